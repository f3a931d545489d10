#!/usr/bin/env python3
"""CP949 and JOHAB <-> UTF-8 against CPython's codecs, live: CPython's own
test files both ways, every mapped pair through UTF-8 and back, every Basic
Multilingual Plane scalar written as CPython writes it, and rows of illegal
and non-identical input with literal expected bytes.

usage: test_cp949_johab_utf8.py MODULE_DIR [unittest arguments]
"""
import errno
import unittest

from icv_module import (FAIL, ICVF_DROP_NONID, ICVF_HEX_ILLEGAL, ICVF_HEX_NONID,
                        ICVF_SUBST_ILLEGAL, ICVF_UNHEX_ILLEGAL, ICVF_UNHEX_NONID, call,
                        cjk_test_file, convert_all, load, main)


def cp949_extra(pair):
    """What this project's CP949 reads where CPython's reads nothing: the
    user-defined rows 0xC9 and 0xFE, private use by arithmetic, and five
    syllables in the last cells of 0xC9 (EUC-KR's own)."""
    b0, b1 = pair
    if b0 not in (0xC9, 0xFE) or not 0xA1 <= b1 <= 0xFE:
        return None
    syllables = {0xFA: "\uB894", 0xFB: "\uC330", 0xFC: "\uC3BC", 0xFD: "\uC4D4", 0xFE: "\uCB2C"}
    if b0 == 0xC9:
        return syllables.get(b1) or chr(0xF700 + b1 - 0xA1)
    return chr(0xF75E + b1 - 0xA1)


def cp949_extra_form(char):
    code = ord(char)
    if 0xF700 <= code <= 0xF7BB:
        cell = code - 0xF700
        return bytes([0xC9, 0xA1 + cell]) if cell < 94 else bytes([0xFE, 0xA1 + cell - 94])
    return None


class Cases:
    """The tests of one encoding X through X%UTF-8 and UTF-8%X."""
    NAME = CODEC = None
    LEADS = TRAILS = ()
    PAIRS = MOVED = 0     # mapped pairs; those that come back at another position
    extra = staticmethod(lambda pair: None)       # what X reads beyond CPython
    extra_form = staticmethod(lambda char: None)  # what X writes beyond CPython

    @classmethod
    def setUpClass(cls):
        cls.decoder = load(cls.NAME + "%UTF-8")
        cls.encoder = load("UTF-8%" + cls.NAME)

    @classmethod
    def cpython_char(cls, pair):
        try:
            text = pair.decode(cls.CODEC)
        except UnicodeDecodeError:
            return cls.extra(pair)
        return text if len(text) == 1 else None

    @classmethod
    def cpython_form(cls, char):
        try:
            return char.encode(cls.CODEC)
        except UnicodeEncodeError:
            return cls.extra_form(char)

    def test_cpython_test_file_both_ways(self):
        native = cjk_test_file(self.CODEC + ".txt")
        utf8 = cjk_test_file(self.CODEC + "-utf8.txt")
        self.assertEqual(convert_all(self.decoder, native), utf8)
        self.assertEqual(convert_all(self.encoder, utf8), native)

    def test_cpython_test_file_split_at_every_point(self):
        for module, text, expected in ((self.decoder, cjk_test_file(self.CODEC + ".txt"),
                                        cjk_test_file(self.CODEC + "-utf8.txt")),
                                       (self.encoder, cjk_test_file(self.CODEC + "-utf8.txt"),
                                        cjk_test_file(self.CODEC + ".txt"))):
            for cut in range(len(text) + 1):
                self.assertEqual(convert_all(module, text, chunks=[text[:cut], text[cut:]]),
                                 expected, (module.path, cut))

    def test_every_mapped_pair_through_utf8_and_back(self):
        """X -> UTF-8 as CPython reads the pair, UTF-8 -> X where CPython
        writes the character: the pair itself but for characters with a
        second position."""
        wrong, mapped, moved = [], [], 0
        for b0 in self.LEADS:
            for b1 in self.TRAILS:
                pair = bytes([b0, b1])
                c = call(self.decoder, pair)
                ours = (c.output.decode(errors="backslashreplace")
                        if c.result != FAIL and c.consumed == 2 else None)
                expected = self.cpython_char(pair)
                if ours != expected:
                    wrong.append((pair.hex(), ours, expected, c))
                if ours is None:
                    continue
                mapped.append(pair)
                back = call(self.encoder, c.output)
                form = self.cpython_form(ours)
                moved += form != pair
                if (back.result, back.output) != (0, form):
                    wrong.append((pair.hex(), "back", back, form))
        self.assertEqual(wrong[:10], [])
        self.assertEqual((len(mapped), moved), (self.PAIRS, self.MOVED))
        # All of them as one text, both ways.
        text = b"".join(mapped)
        utf8 = convert_all(self.decoder, text)
        self.assertEqual(utf8, "".join(self.cpython_char(p) for p in mapped).encode())
        self.assertEqual(convert_all(self.encoder, utf8),
                         b"".join(self.cpython_form(self.cpython_char(p)) for p in mapped))

    def test_every_bmp_scalar_written_as_cpython_writes_it(self):
        """By blocks of 256: what CPython cannot write is non-identical, "?"
        here, and its UTF-8 bytes are counted in the result."""
        wrong = []
        for block in range(0, 0x10000, 0x100):
            chars = [chr(c) for c in range(block, block + 0x100) if not 0xD800 <= c <= 0xDFFF]
            if not chars:
                continue
            forms = [self.cpython_form(ch) for ch in chars]
            expected = b"".join(f if f is not None else b"?" for f in forms)
            lacking = sum(len(ch.encode()) for ch, f in zip(chars, forms) if f is None)
            c = call(self.encoder, "".join(chars).encode())
            if (c.result, c.output) != (lacking, expected):
                wrong.append(("U+%04X" % block, c, lacking))
        self.assertEqual(wrong[:5], [])

    def test_escapes_there_and_restored_back(self):
        # Illegal X escaped into UTF-8, restored on the way back; characters
        # X lacks escaped into X, restored into UTF-8.
        for data in self.ILLEGAL:
            with self.subTest(data.hex()):
                utf8 = convert_all(self.decoder, data, ICVF_HEX_ILLEGAL)
                self.assertEqual(convert_all(self.encoder, utf8, ICVF_UNHEX_ILLEGAL), data)
        text = "가À나\U0001F600\u00A0".encode()
        native = convert_all(self.encoder, text, ICVF_HEX_NONID)
        self.assertEqual(convert_all(self.decoder, native, ICVF_UNHEX_NONID), text)


class CP949(Cases, unittest.TestCase):
    NAME, CODEC = "CP949", "cp949"
    LEADS, TRAILS = range(0x81, 0xFF), range(0x41, 0xFF)
    PAIRS, MOVED = 17048 + 2 * 94, 5
    extra = staticmethod(cp949_extra)
    extra_form = staticmethod(cp949_extra_form)
    ILLEGAL = [b"A\x80\xC7\x41Z\xFF\xA2\xE8.", b"\x81\x30\xC9\x5B\xFE\x61"]


class JOHAB(Cases, unittest.TestCase):
    NAME, CODEC = "JOHAB", "johab"
    LEADS, TRAILS = range(0x84, 0xFA), range(0x31, 0xFF)
    PAIRS, MOVED = 17065, 17
    ILLEGAL = [b"A\x80\x84\x62Z\xD8\x31\x88\x42.", b"\x84\x30\xD9\x7F\xDA\xA1"]


class LiteralRows(unittest.TestCase):
    """Illegal and non-identical input, with the bytes expected written out."""

    ROWS = [
        # module, flags, input, output, result
        ("UTF-8%CP949", 0, "가À나😀".encode(), b"\xB0\xA1?\xB3\xAA?", 6),
        ("UTF-8%CP949", ICVF_HEX_NONID, "가À나😀".encode(),
         b"\xB0\xA1NI--C3NI--80\xB3\xAANI--F0NI--9FNI--98NI--80", 6),
        ("UTF-8%CP949", ICVF_DROP_NONID, "가À나😀".encode(), b"\xB0\xA1\xB3\xAA", 6),
        ("UTF-8%CP949", 0, "똠\uF700\uF7BB\uFEFF\\".encode(), b"\x8C\x63\xC9\xA1\xFE\xFE?\\", 3),
        ("UTF-8%JOHAB", 0, "가À나😀".encode(), b"\x88\x61?\x90\x61?", 6),
        ("UTF-8%JOHAB", ICVF_HEX_NONID, "가À나😀".encode(),
         b"\x88\x61NI--C3NI--80\x90\x61NI--F0NI--9FNI--98NI--80", 6),
        ("UTF-8%JOHAB", 0, "똠\\\u3000\u3164ㄱ\uF700".encode(),
         b"\x99\xB1\\\xD9\x31\xDA\xD4\x88\x41?", 3),
        # Illegal UTF-8: maximal subparts, each its own sequence.
        ("UTF-8%CP949", ICVF_SUBST_ILLEGAL, b"A\xC0\x80B\xED\xA0\x80C\xE1\x80Z", b"A??B???C?Z", 0),
        ("UTF-8%CP949", ICVF_HEX_ILLEGAL, b"A\xC0\x80B\xED\xA0\x80C",
         b"AIL--C0IL--80BIL--EDIL--A0IL--80C", 0),
        ("UTF-8%JOHAB", ICVF_HEX_ILLEGAL, b"\xE1\x80Z\xF4\x90\xF0\x90\x80\xFF",
         b"IL--E1IL--80ZIL--F4IL--90IL--F0IL--90IL--80IL--FF", 0),
        # Illegal CP949 and JOHAB into UTF-8.
        ("CP949%UTF-8", ICVF_HEX_ILLEGAL, b"A\x80\xC7\x41Z\x8C\x63",
         b"AIL--80IL--C7IL--41Z\xEB\x98\xA0", 0),
        ("CP949%UTF-8", ICVF_SUBST_ILLEGAL, b"\x81\x30\xA2\xFF\xC9\xFA", b"?0??\xEB\xA2\x94", 0),
        ("CP949%UTF-8", 0, b"\xC9\xA1\xFE\xFE", b"\xEF\x9C\x80\xEF\x9E\xBB", 0),
        ("JOHAB%UTF-8", ICVF_HEX_ILLEGAL, b"\x88\x61\x84\x62\xD8\x31\x5C",
         b"\xEA\xB0\x80IL--84IL--62IL--D81\\", 0),
        ("JOHAB%UTF-8", ICVF_SUBST_ILLEGAL, b"\x99\xB1\x88\x5E\xD9\x31", b"\xEB\x98\xA0?^\xE3\x80\x80", 0),
    ]

    def test_rows(self):
        for pair, flags, data, output, result in self.ROWS:
            with self.subTest(pair=pair, flags=flags, data=data):
                c = call(load(pair), data, flags)
                self.assertEqual((c.result, c.consumed, c.output), (result, len(data), output))

    def test_failures_without_a_policy(self):
        # module, input, error, bytes consumed, output before the failure
        cases = [
            ("UTF-8%CP949", b"a\xC0\x80", errno.EILSEQ, 1, b"a"),
            ("UTF-8%JOHAB", "가".encode() + b"\xED\xA0\x80", errno.EILSEQ, 3, b"\x88\x61"),
            ("UTF-8%CP949", b"ab\xEA\xB0", errno.EINVAL, 2, b"ab"),   # cut by the end
            ("UTF-8%JOHAB", b"\xF0\x9F\x98", errno.EINVAL, 0, b""),
            ("CP949%UTF-8", b"A\xC7\x41", errno.EILSEQ, 1, b"A"),
            ("CP949%UTF-8", b"A\x81", errno.EINVAL, 1, b"A"),
            ("JOHAB%UTF-8", b"\x88\x61\x84\x62", errno.EILSEQ, 2, b"\xEA\xB0\x80"),
            ("JOHAB%UTF-8", b"\x88\x61\xD9", errno.EINVAL, 2, b"\xEA\xB0\x80"),
        ]
        for pair, data, err, consumed, output in cases:
            with self.subTest(pair=pair, data=data):
                c = call(load(pair), data)
                self.assertEqual((c.result, c.err, c.consumed, c.output),
                                 (FAIL, err, consumed, output))


if __name__ == "__main__":
    main()
