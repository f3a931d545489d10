#!/usr/bin/env python3
"""Reading the eight-byte form of a Hangul syllable back (the twins in the
module folder's compose/, which libicv opens for FROM//COMPOSE), against
CPython's euc_kr codec: its encoder writes each syllable KS X 1001 lacks as
the Hangul filler 0xA4D4 and the initial, medial and final jamo of row 0xA4,
and its decoder composes every such form.  CPython's cp949 and iso2022_kr
decoders do not compose; the twins of those sources do (docs/compose.md).

usage: test_compose.py MODULE_DIR [unittest arguments]
"""
import ctypes
import errno
import random
import re
import sys
import unittest

from icv_module import (FAIL, ICVF_HEX_NONID, ICVF_SUBST_ILLEGAL, cjk_test_file, convert_all,
                        load, main)

SOURCES = ("EUC-KR", "CP949", "ISO-2022-KR")
TARGETS = ("UTF-8", "UCS-4BE", "CP949", "JOHAB", "EUC-KR", "ISO-2022-KR")
FILLER = b"\xa4\xd4"
SYLLABLES = [chr(c) for c in range(0xAC00, 0xD7A4)]
CODECS = {"UTF-8": "utf-8", "UCS-4BE": "utf-32-be", "CP949": "cp949", "JOHAB": "johab",
          "EUC-KR": "euc_kr", "ISO-2022-KR": "iso2022_kr"}


def twin(source, target):
    return load("compose/%s%%%s" % (source, target))


def plain(source, target):
    return load("%s%%%s" % (source, target))


def cpython_forms():
    """The eight-byte form of every syllable, from CPython alone: its
    encoder writes the 8,822 syllables KS X 1001 lacks so; the jamo of the
    other 2,350 are those its encoder writes for a syllable with the same
    initial, medial or final."""
    initial, medial, final, forms = {}, {}, {}, {}
    for s in SYLLABLES:
        b = s.encode("euc_kr")
        if len(b) == 8:
            i = ord(s) - 0xAC00
            initial[i // 588], medial[i // 28 % 21], final[i % 28] = b[2:4], b[4:6], b[6:8]
            forms[s] = b
    assert (len(initial), len(medial), len(final), len(forms)) == (19, 21, 28, 8822)
    for s in SYLLABLES:
        i = ord(s) - 0xAC00
        forms.setdefault(s, FILLER + initial[i // 588] + medial[i // 28 % 21] + final[i % 28])
    return forms


FORMS = cpython_forms()


def as_iso2022kr(euc):
    """EUC-KR bytes in ISO-2022-KR: the designator, then each run of pairs
    shifted out (SO, the pairs in GL, SI), ASCII as it is."""
    out = bytearray(b"\x1b$)C")
    for run in re.split(rb"((?:[\xa1-\xfe][\xa1-\xfe])+)", euc):
        out += b"\x0e" + bytes(b & 0x7F for b in run) + b"\x0f" if run[:1] >= b"\xa1" else run
    return bytes(out)


def in_source(source, euc):
    return as_iso2022kr(euc) if source == "ISO-2022-KR" else euc


class EverySyllable(unittest.TestCase):
    def test_cpython_reads_every_form_as_its_syllable(self):
        for s, form in FORMS.items():
            self.assertEqual(form.decode("euc_kr"), s, form.hex())

    def test_every_form_composes_in_every_source(self):
        text = "".join(SYLLABLES)
        euc = b"".join(FORMS[s] for s in SYLLABLES)
        for source in SOURCES:
            with self.subTest(source):
                self.assertEqual(convert_all(twin(source, "UTF-8"), in_source(source, euc)),
                                 text.encode())

    def test_cpython_encoder_bytes_round_trip(self):
        # What CPython's euc_kr writes for a text of every syllable, with
        # ASCII and other KS X 1001 characters between them, is read back as
        # the text, as CPython's decoder reads it.
        text = "".join(s + ("a" if k % 3 else "") + ("漢 " if k % 7 == 0 else "")
                       for k, s in enumerate(SYLLABLES))
        encoded = text.encode("euc_kr")
        self.assertEqual(encoded.decode("euc_kr"), text)
        # The filler standing alone is text CPython writes but cannot read
        # back; here it is read as itself.
        self.assertRaises(UnicodeDecodeError, ("a\u3164b").encode("euc_kr").decode, "euc_kr")
        text += "a\u3164b\u3164"
        encoded = text.encode("euc_kr")
        for target in ("UTF-8", "UCS-4BE"):
            with self.subTest(target):
                out = convert_all(twin("EUC-KR", target), encoded)
                self.assertEqual(out.decode(CODECS[target]), text)

    def test_into_every_target_as_the_syllable_itself(self):
        # One syllable at a time, into every target: what the pair from
        # UTF-8 writes for the syllable (the syllable, or "?" where the
        # target lacks it, counted by the bytes it was read from), which is
        # CPython's bytes for it where CPython writes it in the target's own
        # characters.  EUC-KR and ISO-2022-KR lack 8,822 syllables but for
        # the five of this project's user-defined row 0xC9.
        for target in TARGETS:
            with plain("UTF-8", target).open() as g:
                reference = {}
                for s in SYLLABLES:
                    d = g.convert(s.encode())
                    reference[s] = (d.result == 3, d.output + g.flush().output)
            lacking = sum(1 for s in SYLLABLES if reference[s][0])
            self.assertEqual(lacking, 8817 if target in ("EUC-KR", "ISO-2022-KR") else 0, target)
            for s in SYLLABLES:
                try:
                    ours = s.encode(CODECS[target])
                except UnicodeEncodeError:
                    continue
                if target != "EUC-KR" or len(ours) == 2:
                    self.assertEqual(reference[s], (False, ours), (target, s))
            for source in SOURCES:
                with self.subTest(source=source, target=target), \
                        twin(source, target).open() as h:
                    for s in SYLLABLES:
                        c = h.convert(in_source(source, FORMS[s]))
                        got = (c.result == 8, c.output + h.flush().output)
                        self.assertEqual(got, reference[s], s)
                        if not got[0]:
                            self.assertEqual(c.result, 0, s)

    def test_the_plain_modules_still_read_four_jamo(self):
        # Without //COMPOSE nothing changes: four characters, as CPython's
        # cp949 and iso2022_kr decoders read the form.
        form = FORMS["\ub620"]
        jamo = form.decode("cp949")
        self.assertEqual(jamo, "\u3164\u3138\u3157\u3141")
        self.assertEqual(as_iso2022kr(form).decode("iso2022_kr"), jamo)
        for source in SOURCES:
            with self.subTest(source):
                self.assertEqual(convert_all(plain(source, "UTF-8"), in_source(source, form)),
                                 jamo.encode())
                self.assertEqual(convert_all(twin(source, "UTF-8"), in_source(source, form)),
                                 "\ub620".encode())


class CPythonTestFile(unittest.TestCase):
    euc = cjk_test_file("euc_kr.txt")
    utf8 = cjk_test_file("euc_kr-utf8.txt")

    def test_read_as_cpython_reads_it(self):
        self.assertEqual(len(re.findall(rb"\xa4\xd4(?:\xa4[\xa1-\xfe]){3}", self.euc)), 7)
        self.assertEqual(convert_all(twin("EUC-KR", "UTF-8"), self.euc), self.utf8)

    def test_split_at_every_point(self):
        module = twin("EUC-KR", "UTF-8")
        for cut in range(len(self.euc) + 1):
            chunks = [self.euc[:cut], self.euc[cut:]]
            self.assertEqual(convert_all(module, self.euc, chunks=chunks), self.utf8, cut)


# Forms cut short or broken, each alone and followed by text: what does not
# complete stays the jamo it is made of (CPython's decoder refuses them:
# docs/compose.md).
BROKEN = [
    FILLER,
    FILLER + b"\xa4\xa1",
    FILLER + b"\xa4\xa1\xa4\xbf",
    FILLER + FILLER + b"\xa4\xbf" + FILLER,        # no initial
    FILLER + b"\xa4\xa1\xa4\xa1" + FILLER,         # a consonant as the medial
    FILLER + b"\xa4\xa1\xa4\xbf\xa4\xa8",          # a final no syllable has
    FILLER + b"\xca\xa1\xa4\xbf" + FILLER,         # a Hanja inside
    FILLER + b"\xa4\xd5\xa4\xbf" + FILLER,         # an old jamo (row 0xA4 beyond 0xD4)
]


def jamo_of(euc):
    return "".join(euc[k:k + 2].decode("cp949") for k in range(0, len(euc), 2))


class BrokenForms(unittest.TestCase):
    def test_what_does_not_complete_stays_jamo(self):
        for source in SOURCES:
            module = twin(source, "UTF-8")
            for broken in BROKEN:
                for after, after_text in ((b"", ""), (b"\xb0\xa1", "가"), (b"A", "A")):
                    euc = broken + after
                    with self.subTest(source=source, euc=euc.hex()):
                        expected = (jamo_of(broken) + after_text).encode()
                        self.assertEqual(convert_all(module, in_source(source, euc)), expected)
                        self.assertRaises(UnicodeDecodeError, euc.decode, "euc_kr")

    def test_ascii_after_a_cut_form(self):
        # In ISO-2022-KR the jamo are shifted and the ASCII after them is
        # not: the jamo read again after a match fails are read shifted.
        for broken in BROKEN:
            for module, data, text in (
                    (twin("EUC-KR", "UTF-8"), broken + b"AB\n", jamo_of(broken) + "AB\n"),
                    (twin("ISO-2022-KR", "UTF-8"), as_iso2022kr(broken) + b"AB\n",
                     jamo_of(broken) + "AB\n")):
                with self.subTest(module=module.path, broken=broken.hex()):
                    self.assertEqual(convert_all(module, data), text.encode())

    def test_a_cut_form_waits_for_the_next_call_then_the_flush(self):
        with twin("EUC-KR", "UTF-8").open() as h:
            c = h.convert(b"a" + FILLER + b"\xa4\xa8")
            self.assertEqual((c.result, c.consumed, c.output), (0, 5, b"a"))
            c = h.flush()
            self.assertEqual((c.result, c.output), (0, "\u3164\u3138".encode()))
            # All or nothing: room for the filler only writes nothing.
            h.convert(FILLER + b"\xa4\xa8")
            c = h.flush(room=3)
            self.assertEqual((c.result, c.err, c.output), (FAIL, errno.E2BIG, b""))
            self.assertEqual(h.flush().output, "\u3164\u3138".encode())

    def test_identities_flush_what_they_hold(self):
        # Held codes of a pair of one encoding with itself are written at the
        # flush as that encoding's own characters.
        for source in SOURCES:
            for broken in BROKEN:
                data = in_source(source, b"a" + broken)
                with self.subTest(source=source, broken=broken.hex()):
                    self.assertEqual(convert_all(twin(source, source), data),
                                     convert_all(plain(source, source), data))

    def test_a_cut_pair_after_a_partial_form_is_einval(self):
        with twin("EUC-KR", "UTF-8").open() as h:
            c = h.convert(FILLER + b"\xa4\xa8\xa4")
            self.assertEqual((c.result, c.err, c.consumed), (FAIL, errno.EINVAL, 4))
            c = h.convert(b"\xa4\xc7\xa4\xb1")
            self.assertEqual((c.result, c.output), (0, "\ub620".encode()))

    def test_one_shot_conversion_writes_a_cut_form_as_jamo(self):
        dl = twin("EUC-KR", "UTF-8").dl
        dl._icv_iconvstr.restype = ctypes.c_size_t
        dl._icv_iconvstr.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t),
                                     ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t), ctypes.c_int]
        for data, text in ((FORMS["\ub620"] + b"x", "\ub620x"), (b"x" + FILLER + b"\xa4\xa8",
                                                                    "x\u3164\u3138")):
            out = ctypes.create_string_buffer(64)
            inlen, outlen = ctypes.c_size_t(len(data)), ctypes.c_size_t(64)
            r = dl._icv_iconvstr(data, ctypes.byref(inlen), out, ctypes.byref(outlen), 0)
            self.assertEqual((r, inlen.value, out.raw[:64 - outlen.value]), (0, 0, text.encode()))


class Streams(unittest.TestCase):
    def mixed(self):
        return (b"a" + FORMS["\ub620"] + FILLER + b"\xa4\xa1" + b"\xb0\xa1" + FORMS["\ud7a3"] +
                FILLER + b"\n" + FORMS["\uac00"] + b"z")

    def test_every_split_point_and_small_room(self):
        euc = self.mixed()
        text = ("a\ub620\u3164\u3131가\ud7a3\u3164\n\uac00z").encode()
        for source in SOURCES:
            module = twin(source, "UTF-8")
            data = in_source(source, euc)
            self.assertEqual(convert_all(module, data), text, source)
            for cut in range(len(data) + 1):
                for second in (cut, min(cut + 3, len(data))):
                    chunks = [data[:cut], data[cut:second], data[second:]]
                    self.assertEqual(convert_all(module, data, chunks=chunks), text,
                                     (source, cut, second))
            for room in (3, 4, 5, 7):
                self.assertEqual(convert_all(module, data, room=room), text, (source, room))

    def test_non_identical_syllable_escapes_all_its_bytes(self):
        form = FORMS["\ub620"]
        self.assertEqual(convert_all(twin("EUC-KR", "EUC-KR"), b"a" + form, ICVF_HEX_NONID),
                         b"a" + b"".join(b"NI--%02X" % b for b in form))
        self.assertEqual(convert_all(twin("EUC-KR", "EUC-KR"), form + FORMS["\uac00"]),
                         b"?\xb0\xa1")

    def test_illegal_input_inside_a_form_as_without_composing(self):
        # Whatever breaks a form is what it is without //COMPOSE: the same
        # text, the same stop.
        for source in SOURCES:
            for bad in (b"\xff", b"\xffA", b"\xc9\xa1\xff\xa4\xa1", b"\xa4\x0a", b"\x80"):
                for data in (FILLER + b"\xa4\xa1" + bad, FILLER + bad + FILLER,
                             FORMS["\uac00"][:6] + bad):
                    data = in_source(source, data + b"AB\n")
                    with self.subTest(source=source, data=data.hex()):
                        self.assertEqual(
                            convert_all(twin(source, "UTF-8"), data, ICVF_SUBST_ILLEGAL),
                            convert_all(plain(source, "UTF-8"), data, ICVF_SUBST_ILLEGAL))
                        with twin(source, "UTF-8").open() as h, \
                                plain(source, "UTF-8").open() as g:
                            c, d = h.convert(data), g.convert(data)
                            self.assertEqual((c.result, c.err, c.consumed, c.output),
                                             (d.result, d.err, d.consumed, d.output))
                            self.assertEqual(h.flush().output, g.flush().output)


def compose_model(text):
    """Left to right, each filler and the three characters after it that
    CPython's euc_kr decoder reads, as eight bytes, as one syllable."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\u3164" and i + 3 < len(text):
            try:
                syllable = text[i:i + 4].encode("euc_kr").decode("euc_kr")
            except UnicodeError:
                syllable = ""
            if len(syllable) == 1:
                out.append(syllable)
                i += 4
                continue
        out.append(text[i])
        i += 1
    return "".join(out)


class AgainstAModel(unittest.TestCase):
    def test_random_jamo_streams(self):
        # Fillers, jamo, syllables, ASCII and illegal bytes at random: what
        # the twin writes is the plain module's text with the forms that
        # CPython composes composed (an illegal sequence, written "?",
        # breaks a form as any other character does).
        rng = random.Random(5)
        pool = [FILLER, FILLER, b"\xa4\xa1", b"\xa4\xbf", b"\xa4\xa8", b"\xa4\xc7", b"\xa4\xb1",
                b"\xa4\xd3", b"\xa4\xbe", b"A", b"\n", b"\xff", b"\xb0\xa1", b"\xa4\xd5"]
        pieces = []
        for _ in range(20000):
            r = rng.random()
            form = FORMS[rng.choice(SYLLABLES)]
            pieces.append(form if r < 0.1 else form[:rng.choice((2, 4, 6))] if r < 0.2
                          else rng.choice(pool))
        data = b"".join(pieces) + b"\n"
        for source in ("EUC-KR", "CP949"):
            with self.subTest(source):
                text = convert_all(plain(source, "UTF-8"), data, ICVF_SUBST_ILLEGAL).decode()
                composed = convert_all(twin(source, "UTF-8"), data, ICVF_SUBST_ILLEGAL).decode()
                self.assertEqual(composed, compose_model(text))
                self.assertGreater(len(text) - len(composed), 3 * 1000)


class Transliterated(unittest.TestCase):
    """UTF-8 -> EUC-KR//TRANSLIT -> composed -> UTF-8, where the
    transliteration library writes each syllable KS X 1001 lacks in the
    eight-byte form."""

    def skip_loudly(self, reason):
        sys.stderr.write("skipped: %s\n" % reason)
        self.skipTest(reason)

    def test_round_trip_of_every_syllable(self):
        encoder = plain("UTF-8", "EUC-KR")
        ICVF_TRANSLIT = 0x4000
        probe = convert_all(encoder, "\ub620".encode(), ICVF_TRANSLIT)
        if probe != FORMS["\ub620"]:
            self.skip_loudly("no transliteration library that writes the eight-byte form is "
                          "loaded by UTF-8%%EUC-KR (it writes %r for U+B620): build and "
                          "install the project's transliteration library" % probe)
        # Byte for byte CPython's encoder, but for the five syllables this
        # project has in the user-defined row 0xC9 (0xC9FA-0xC9FE), which
        # stay two bytes there.
        user_row = {}
        with encoder.open() as h:
            for s in SYLLABLES:
                c = h.convert(s.encode())
                if c.result == 0 and len(FORMS[s]) == 8 and len(s.encode("euc_kr")) == 8:
                    user_row[s] = c.output
        self.assertEqual(sorted(user_row.values()), [b"\xc9\xfa", b"\xc9\xfb", b"\xc9\xfc",
                                                    b"\xc9\xfd", b"\xc9\xfe"])
        text = "".join(SYLLABLES) + "\n"
        euc = convert_all(encoder, text.encode(), ICVF_TRANSLIT)
        self.assertEqual(euc, b"".join(user_row.get(s) or s.encode("euc_kr") for s in text))
        self.assertEqual(convert_all(twin("EUC-KR", "UTF-8"), euc), text.encode())
        cpython_part = "".join(s for s in text if s not in user_row)
        self.assertEqual(convert_all(encoder, cpython_part.encode(), ICVF_TRANSLIT).decode("euc_kr"),
                         cpython_part)


if __name__ == "__main__":
    main()
