#!/usr/bin/env python3
"""ASCII and the UTF-16 and UTF-32 forms against CPython's codecs, live:
every code unit read (every byte of ASCII, every 16-bit unit and every
surrogate pair of UTF-16, every code point and the units around the
surrogates and U+10FFFF of UTF-32), every BMP code and every supplementary
one written, each illegal sequence found where CPython finds it and as
long; the cut unit at the end, the marks of UTF-16 and UTF-32 read and
written, a reset starting both over.

The modules read into UTF-8 and write from UTF-32BE and UCS-4BE, whose
readers are checked elsewhere; each illegal sequence CPython's decoder
reports the modules write as the escapes of its bytes (ICVF_HEX_ILLEGAL),
or "?" (ICVF_SUBST_ILLEGAL).

usage: test_unicode_forms.py MODULE_DIR [unittest arguments]
"""
import codecs
import errno
import unittest

from icv_module import FAIL, ICVF_HEX_ILLEGAL, ICVF_SUBST_ILLEGAL, call, convert_all, load, main

# name, CPython codec, unit bytes, byte order of its units ("marked": the
# order a leading mark gives, little-endian without one).
FORMS = [("UTF-16LE", "utf-16-le", 2, "little"), ("UTF-16BE", "utf-16-be", 2, "big"),
         ("UTF-32LE", "utf-32-le", 4, "little"), ("UTF-32BE", "utf-32-be", 4, "big"),
         ("UTF-16", "utf-16", 2, "marked"), ("UTF-32", "utf-32", 4, "marked")]
MARK_LE = {2: b"\xff\xfe", 4: b"\xff\xfe\x00\x00"}


def units(codes, width, order):
    return b"".join(c.to_bytes(width, "big" if order == "big" else "little") for c in codes)


def ucs4(codes):
    return b"".join(c.to_bytes(4, "big") for c in codes)


codecs.register_error("icv-subst", lambda e: ("?", e.end))
codecs.register_error("icv-hex", lambda e: ("".join("IL--%02X" % b for b in e.object[e.start:e.end]),
                                            e.end))


def replaced(data, codec):
    """CPython's reading, each illegal sequence as "?", in UTF-8."""
    return data.decode(codec, "icv-subst").encode("utf-8")


def escaped(data, codec):
    """CPython's reading, each illegal sequence as the escapes of its bytes
    (ICVF_HEX_ILLEGAL), in UTF-8."""
    return data.decode(codec, "icv-hex").encode("utf-8")


def bmp_codes():
    return [c for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF]


class Ascii(unittest.TestCase):
    def test_every_byte_read(self):
        data = bytes(range(256))
        got = convert_all(load("ASCII%UTF-8"), data, ICVF_SUBST_ILLEGAL)
        self.assertEqual(got, replaced(data, "ascii"))

    def test_bytes_from_0x80_are_illegal_one_by_one(self):
        module = load("ASCII%UTF-8")
        for b in range(0x80, 0x100):
            c = call(module, b"a" + bytes([b]) + b"b")
            self.assertEqual((c.result, c.err, c.consumed, c.output),
                             (FAIL, errno.EILSEQ, 1, b"a"), hex(b))
            c = call(module, bytes([b, b, 0x41]), ICVF_SUBST_ILLEGAL)
            self.assertEqual((c.result, c.output), (0, b"??A"), hex(b))

    def test_every_bmp_code_written(self):
        codes = bmp_codes()
        for source in ("UCS-4BE", "UTF-32BE"):
            usable = [c for c in codes if source == "UTF-32BE" or c not in (0xFEFF, 0xFFFE, 0xFFFF)]
            with load(source + "%ASCII").open() as h:
                c = h.convert(ucs4(usable))
            self.assertEqual(c.output, "".join(map(chr, usable)).encode("ascii", "replace"), source)
            # Each character ASCII lacks is counted by the bytes it was given in.
            self.assertEqual(c.result, 4 * sum(1 for u in usable if u >= 0x80), source)


class UnicodeForms(unittest.TestCase):
    def test_every_unit_read(self):
        """Each 16-bit unit followed by "A" (a high surrogate without its
        low one is one illegal unit, the "A" read again); each UTF-32 code
        point and the units beyond."""
        for name, codec, width, order in FORMS:
            module = load(name + "%UTF-8")
            if width == 2:
                codes = [u for c in range(0x10000) for u in (c, 0x41)]
            else:
                codes = (list(range(0x10000)) + list(range(0x10000, 0x110000)) +
                         [0x10FFFF, 0x110000, 0x110001, 0x1FFFFF, 0x7FFFFFFF, 0x80000000,
                          0xFFFFFFFF, 0x41])
            # A mark first: without it the marked forms would take the
            # first units (U+0000 here) for the stream's byte order anyway.
            data = units(codes, width, "little" if order == "marked" else order)
            if order == "marked":
                data = MARK_LE[width] + data
            got = convert_all(module, data, ICVF_HEX_ILLEGAL)
            self.assertEqual(got, escaped(data, codec), name)

    def test_every_surrogate_pair_read(self):
        for name, codec, width, order in FORMS:
            if width != 2:
                continue
            module = load(name + "%UTF-8")
            codes = [u for hi in range(0xD800, 0xDC00) for lo in range(0xDC00, 0xE000)
                     for u in (hi, lo)]
            # Out of order: lows before highs, lows after lows.
            codes += [0xDC00, 0xD800, 0xDBFF, 0xDBFF, 0xDFFF, 0xDC00, 0xDC00, 0xDC00, 0xDFFF, 0x41]
            data = units(codes, width, "little" if order == "marked" else order)
            got = convert_all(module, data, ICVF_HEX_ILLEGAL)
            self.assertEqual(got, escaped(data, codec), name)

    def test_illegal_sequences_one_unit_each(self):
        cases = {2: [(0xD800, 0x41), (0xDC00, 0x41), (0xDBFF, 0xDBFF)],
                 4: [(0xD800,), (0xDFFF,), (0x110000,), (0xFFFFFFFF,)]}
        for name, codec, width, order in FORMS:
            module = load(name + "%UTF-8")
            for bad in cases[width]:
                data = units((0x61,) + bad, width, "little" if order == "marked" else order)
                c = call(module, data)
                self.assertEqual((c.result, c.err, c.consumed, c.output),
                                 (FAIL, errno.EILSEQ, width, b"a"), (name, bad))

    def test_a_unit_cut_at_the_end_is_incomplete(self):
        for name, codec, width, order in FORMS:
            module = load(name + "%UTF-8")
            a = units([0x61], width, "little" if order == "marked" else order)
            cut = [a + a[:k] for k in range(1, width)]
            if width == 2:  # a high surrogate waits for its low one
                cut.append(a + units([0xD83D], 2, "little" if order == "marked" else order))
            for data in cut:
                c = call(module, data)
                self.assertEqual((c.result, c.err, c.consumed, c.output),
                                 (FAIL, errno.EINVAL, width, b"a"), (name, data.hex()))

    def test_noncharacters_and_feff_later_pass(self):
        for name, codec, width, order in FORMS:
            text = "a\ufeff\ufffe\uffff\U0010ffffb"
            data = text.encode(codec)
            self.assertEqual(convert_all(load(name + "%UTF-8"), data), text.encode("utf-8"), name)
            self.assertEqual(convert_all(load("UTF-8%" + name), text.encode("utf-8")), data, name)

    def test_every_code_written(self):
        """Every code point but the surrogates."""
        for name, codec, width, order in FORMS:
            codes = bmp_codes() + list(range(0x10000, 0x110000))
            want = "".join(map(chr, codes)).encode(codec)
            self.assertEqual(convert_all(load("UTF-32BE%" + name), ucs4(codes)), want, name)
            usable = [c for c in codes if c not in (0xFEFF, 0xFFFE, 0xFFFF)]
            self.assertEqual(convert_all(load("UCS-4BE%" + name), ucs4(usable)),
                             "".join(map(chr, usable)).encode(codec), name)

    def test_codes_no_form_carries_are_characters_they_lack(self):
        for name, codec, width, order in FORMS:
            with load("UCS-4BE%" + name).open() as h:
                c = h.convert(ucs4([0x61, 0x110000, 0x7FFFFFFF, 0x62]))
            self.assertEqual((c.result, c.output), (8, "a??b".encode(codec)), name)


class Marks(unittest.TestCase):
    """UTF-16 and UTF-32: the mark read in either order and dropped,
    little-endian without one, a mark written first; a reset starts the
    reading and the writing over, as CPython's incremental codecs do."""

    MARKED = [f for f in FORMS if f[3] == "marked"]

    def test_reading_marks(self):
        for name, codec, width, order in self.MARKED:
            be, le = codec + "-be", codec + "-le"
            module = load(name + "%UTF-8")
            for data in ["\ufeffab\ufeff".encode(be), "\ufeffab\ufeff".encode(le),
                         "ab\ufeff".encode(le), "\ufffeab".encode(be), "\ufeff\ufeffa".encode(be),
                         "\ufeff".encode(be)]:
                self.assertEqual(convert_all(module, data, ICVF_SUBST_ILLEGAL),
                                 replaced(data, codec), (name, data.hex()))

    def test_a_mark_split_from_its_text(self):
        for name, codec, width, order in self.MARKED:
            data = "\ufeff\uac00z".encode(codec + "-be")
            for cut in range(len(data) + 1):
                got = convert_all(load(name + "%UTF-8"), data, chunks=[data[:cut], data[cut:]])
                self.assertEqual(got, "\uac00z".encode("utf-8"), (name, cut))

    def test_a_call_failing_at_the_first_character_reads_no_order(self):
        # The call that fails on the first unit (an unpaired surrogate, a
        # character without room) has read nothing of the stream: the next
        # call's first unit may still be a mark, of either order.
        for name, codec, width, order in self.MARKED:
            lone = units([0xDC00], width, "little")
            text = "\ufeffa".encode(codec + "-be")
            with load(name + "%UTF-8").open() as h:
                c = h.convert(lone)
                self.assertEqual((c.result, c.err, c.consumed), (FAIL, errno.EILSEQ, 0), name)
                self.assertEqual(h.convert(text).output, b"a", name)
            with load(name + "%UTF-8").open() as h:
                c = h.convert("\uac00".encode(codec + "-le"), 1)
                self.assertEqual((c.result, c.err, c.consumed), (FAIL, errno.E2BIG, 0), name)
                self.assertEqual(h.convert(text).output, b"a", name)

    def test_writing_a_mark_first(self):
        for name, codec, width, order in self.MARKED:
            module = load("UTF-8%" + name)
            self.assertEqual(convert_all(module, b""), b"", name)  # no character, no mark
            self.assertEqual(convert_all(module, b"a"), "a".encode(codec), name)
            # Room for the character but not for the mark with it: nothing.
            with module.open() as h:
                c = h.convert(b"ab", width)
                self.assertEqual((c.result, c.err, c.consumed, c.output), (FAIL, errno.E2BIG, 0, b""))
                c = h.convert(b"ab", 3 * width)
                self.assertEqual((c.result, c.output), (0, "ab".encode(codec)), name)

    def test_a_reset_starts_over(self):
        for name, codec, width, order in self.MARKED:
            encoder = codecs.getincrementalencoder(codec)()
            want = encoder.encode("a")
            encoder.reset()
            want += encoder.encode("b")
            with load("UTF-8%" + name).open() as h:
                got = h.convert(b"a").output + h.flush().output + h.convert(b"b").output
            self.assertEqual(got, want, name)

            # CPython's incremental decoder refuses a stream without a mark
            # (its one-shot decoding reads it little-endian): the second
            # stream has one.
            decoder = codecs.getincrementaldecoder(codec)()
            first = "\ufeffa".encode(codec + "-be")
            second = "\ufeffb".encode(codec + "-le")
            want = decoder.decode(first)
            decoder.reset()
            want += decoder.decode(second, final=True)
            with load(name + "%UTF-8").open() as h:
                got = h.convert(first).output + h.flush().output + h.convert(second).output
            self.assertEqual(got, want.encode("utf-8"), name)
            self.assertEqual(got, b"ab", name)
            # And without a mark after the reset: little-endian again, not
            # the order of the stream before.
            with load(name + "%UTF-8").open() as h:
                got = h.convert(first).output + h.flush().output + h.convert(second[width:]).output
            self.assertEqual(got, b"ab", name)


if __name__ == "__main__":
    main()
