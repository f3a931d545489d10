#!/usr/bin/env python3
"""The CP949 modules against CPython's cp949 codec, live.

usage: test_cp949.py MODULE_DIR [unittest arguments]
"""
import errno
import unittest

from icv_module import FAIL, ICVF_SUBST_ILLEGAL, call, cjk_test_file, convert_all, load, main

TRAILS = range(0x41, 0xFF)


# Every code the UCS-4BE reader passes on: no surrogates, no U+FFFE or U+FFFF,
# and no byte-order mark U+FEFF, which it drops.
BMP_CODES = [c for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF and c not in (0xFEFF, 0xFFFE, 0xFFFF)]


def cpython_char(data: bytes):
    try:
        text = data.decode("cp949")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def cpython_bytes(code: int):
    try:
        return chr(code).encode("cp949")
    except UnicodeEncodeError:
        return None


def in_user_rows(b0, b1):
    return b0 in (0xC9, 0xFE) and 0xA1 <= b1 <= 0xFE


def user_row_value(b0, b1):
    """This project's EUC-KR gives the user-defined rows private-use values by
    arithmetic; the five cells 0xC9FA-0xC9FE hold Hangul syllables instead."""
    if b0 == 0xC9:
        return None if b1 >= 0xFA else 0xF700 + b1 - 0xA1
    return 0xF75E + b1 - 0xA1


class Decoding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cp949 = load("CP949%UCS-4BE")
        cls.euckr = load("EUC-KR%UCS-4BE")

    def read(self, module, data):
        r = call(module, data)
        return r.output.decode("utf-32-be") if r.result != FAIL else r.err

    def test_every_pair_as_cpython_or_the_user_rows(self):
        wrong, mapped = [], 0
        for b0 in range(0x81, 0xFF):
            for b1 in TRAILS:
                data = bytes([b0, b1])
                r = call(self.cp949, data)
                ours = ord(r.output.decode("utf-32-be")) if r.result != FAIL else None
                expected = cpython_char(data)
                if expected is None and in_user_rows(b0, b1):
                    expected = user_row_value(b0, b1)
                    if expected is None:  # 0xC9FA-0xC9FE: a syllable, as in EUC-KR
                        expected = ord(self.read(self.euckr, data))
                        self.assertTrue(0xAC00 <= expected <= 0xD7A3, data.hex())
                if ours is not None:
                    mapped += 1
                if ours != expected:
                    wrong.append((data.hex(), ours, expected, r))
        self.assertEqual(wrong[:10], [])
        self.assertEqual(mapped, 17048 + 2 * 94)

    def test_euckr_text_reads_the_same(self):
        for b0 in range(0xA1, 0xFF):
            for b1 in range(0xA1, 0xFF):
                data = bytes([b0, b1])
                self.assertEqual(self.read(self.cp949, data), self.read(self.euckr, data),
                                 data.hex())

    def test_cpython_test_file(self):
        text = cjk_test_file("cp949-utf8.txt").decode("utf-8")
        self.assertEqual(convert_all(self.cp949, cjk_test_file("cp949.txt")).decode("utf-32-be"),
                         text)


class Encoding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.encoder = load("UCS-4BE%CP949")

    def write(self, code):
        """The CP949 bytes of one code, or None when it has no CP949 form."""
        r = call(self.encoder, code.to_bytes(4, "big"))
        self.assertNotEqual(r.result, FAIL, hex(code))
        return None if r.result else r.output

    def test_every_bmp_code_as_cpython_or_the_user_rows(self):
        wrong = []
        for code in BMP_CODES:
            expected = cpython_bytes(code)
            if expected is None and 0xF700 <= code <= 0xF7BB:  # the user rows, by arithmetic
                cell = code - 0xF700
                expected = bytes([0xC9, 0xA1 + cell]) if cell < 94 else bytes([0xFE, 0xA1 + cell - 94])
            ours = self.write(code)
            if ours != expected:
                wrong.append(("U+%04X" % code, ours, expected))
        self.assertEqual(wrong[:10], [])

    def test_codes_beyond_the_bmp_have_no_form(self):
        for code in (0x10000, 0x1F600, 0x10FFFF, 0x7FFFFFFF):
            self.assertIsNone(self.write(code), hex(code))

    def test_cpython_test_file(self):
        text = cjk_test_file("cp949-utf8.txt").decode("utf-8")
        self.assertEqual(convert_all(self.encoder, text.encode("utf-32-be")),
                         cjk_test_file("cp949.txt"))


class RoundTrip(unittest.TestCase):
    def test_every_mapped_pair(self):
        """X -> UCS-4BE -> X; a character with a second position comes back
        where CPython writes it (0xC9FA-0xC9FE: the syllables' own CP949
        positions)."""
        decoder, encoder = load("CP949%UCS-4BE"), load("UCS-4BE%CP949")
        wrong, pairs = [], 0
        for b0 in range(0x81, 0xFF):
            for b1 in TRAILS:
                data = bytes([b0, b1])
                r = call(decoder, data)
                if r.result == FAIL:
                    continue
                pairs += 1
                back = convert_all(encoder, r.output)
                expected = cpython_bytes(ord(r.output.decode("utf-32-be"))) or data
                if back != expected:
                    wrong.append((data.hex(), back.hex()))
        self.assertEqual(wrong, [])
        self.assertEqual(pairs, 17048 + 2 * 94)


class IllegalSequences(unittest.TestCase):
    """How much a bad sequence is, seen through ICVF_SUBST_ILLEGAL: one "?"
    per illegal sequence, the rest read afresh."""

    # input, output, same as CPython's decode('cp949', 'replace') (U+FFFD for "?")
    CASES = [
        ("81 30", "?0", True),      # a lead byte never swallows an ASCII byte
        ("A1 20", "? ", True),
        ("C9 5B", "?[", True),      # "[" lies between the two ranges of ASCII trails
        ("81 7F", "?\x7f", True),
        ("80 41", "?A", True),      # 0x80 and 0xFF never begin a character
        ("FF 41", "?A", True),
        ("81 80", "??", True),      # a lead byte, then a byte that is no trail
        ("A2 FF", "??", True),
        ("C7 41", "?", False),      # valid lead and trail, no character: two bytes
        ("C9 41", "?", False),      # CPython keeps the "A" of these unmapped pairs
        ("FE 61", "?", False),
        ("A2 E8", "?", False),     # CPython reads E8 afresh as a lead byte
        ("AD A1", "?", False),
        ("C6 53", "?", False),
        ("41 81 41", "A갂", True),
        ("80", "?", True),          # a bad byte at the end is illegal, not truncated
        ("FF", "?", True),
    ]

    def test_table(self):
        decoder = load("CP949%UCS-4BE")
        for hexbytes, expected, as_cpython in self.CASES:
            data = bytes.fromhex(hexbytes)
            with self.subTest(hexbytes):
                self.assertEqual(convert_all(decoder, data, ICVF_SUBST_ILLEGAL).decode("utf-32-be"),
                                 expected)
                cpython = data.decode("cp949", "replace").replace("\ufffd", "?")
                self.assertEqual(cpython == expected, as_cpython, cpython)

    def test_a_lead_byte_cut_by_the_end_is_truncated(self):
        decoder = load("CP949%UCS-4BE")
        for hexbytes in ("81", "41 A1", "C9", "FE"):
            data = bytes.fromhex(hexbytes)
            with self.subTest(hexbytes):
                r = call(decoder, data, ICVF_SUBST_ILLEGAL)
                self.assertEqual((r.result, r.err, r.consumed), (FAIL, errno.EINVAL, len(data) - 1))


if __name__ == "__main__":
    main()
