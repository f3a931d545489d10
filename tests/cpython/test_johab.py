#!/usr/bin/env python3
"""The JOHAB modules against CPython's johab codec, live.

usage: test_johab.py MODULE_DIR [unittest arguments]
"""
import errno
import unittest

from icv_module import FAIL, ICVF_SUBST_ILLEGAL, call, cjk_test_file, convert_all, load, main


# Every code the UCS-4BE reader passes on: no surrogates, no U+FFFE or U+FFFF,
# and no byte-order mark U+FEFF, which it drops.
BMP_CODES = [c for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF and c not in (0xFEFF, 0xFFFE, 0xFFFF)]


def cpython_char(data: bytes):
    try:
        text = data.decode("johab")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def cpython_bytes(code: int):
    try:
        return chr(code).encode("johab")
    except UnicodeEncodeError:
        return None


class Decoding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.johab = load("JOHAB%UCS-4BE")

    def test_every_pair_as_cpython(self):
        wrong, mapped, syllables = [], 0, 0
        for b0 in range(0x80, 0x100):
            for b1 in range(0x100):
                data = bytes([b0, b1])
                r = call(self.johab, data)
                # A pair of one character, or a failure (a bad pair, or a bad
                # byte and then a byte of its own: CPython maps neither).
                ours = None
                if r.result != FAIL and r.consumed == 2 and len(r.output) == 4:
                    ours = ord(r.output.decode("utf-32-be"))
                    mapped += 1
                    syllables += 0xAC00 <= ours <= 0xD7A3
                if ours != cpython_char(data):
                    wrong.append((data.hex(), ours, cpython_char(data), r))
        self.assertEqual(wrong[:10], [])
        self.assertEqual((mapped, syllables), (17065, 11172))

    def test_single_bytes_are_ascii(self):
        """0x5C is the backslash, as in CPython (the C library reads the won
        sign U+20A9)."""
        data = bytes(range(0x80))
        self.assertEqual(convert_all(self.johab, data).decode("utf-32-be"), data.decode("johab"))
        self.assertEqual(convert_all(self.johab, data).decode("utf-32-be"), data.decode("ascii"))

    def test_cpython_test_file(self):
        text = cjk_test_file("johab-utf8.txt").decode("utf-8")
        self.assertEqual(convert_all(self.johab, cjk_test_file("johab.txt")).decode("utf-32-be"),
                         text)


class Encoding(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.encoder = load("UCS-4BE%JOHAB")

    def write(self, code):
        """The JOHAB bytes of one code, or None when it has no JOHAB form."""
        r = call(self.encoder, code.to_bytes(4, "big"))
        self.assertNotEqual(r.result, FAIL, hex(code))
        return None if r.result else r.output

    def test_every_bmp_code_as_cpython(self):
        wrong = []
        for code in BMP_CODES:
            ours, expected = self.write(code), cpython_bytes(code)
            if ours != expected:
                wrong.append(("U+%04X" % code, ours, expected))
        self.assertEqual(wrong[:10], [])

    def test_codes_beyond_the_bmp_have_no_form(self):
        for code in (0x10000, 0x1F600, 0x10FFFF, 0x7FFFFFFF):
            self.assertIsNone(self.write(code), hex(code))

    def test_cpython_test_file(self):
        text = cjk_test_file("johab-utf8.txt").decode("utf-8")
        self.assertEqual(convert_all(self.encoder, text.encode("utf-32-be")),
                         cjk_test_file("johab.txt"))


class RoundTrip(unittest.TestCase):
    def test_every_mapped_pair(self):
        """X -> UCS-4BE -> X; a character with a second position (a consonant
        both initial and final, the ideographic space) comes back where
        CPython writes it."""
        decoder, encoder = load("JOHAB%UCS-4BE"), load("UCS-4BE%JOHAB")
        wrong, pairs, moved = [], 0, 0
        for b0 in range(0x84, 0xFA):
            for b1 in range(0x31, 0xFF):
                data = bytes([b0, b1])
                r = call(decoder, data)
                if r.result == FAIL or r.consumed != 2:
                    continue
                pairs += 1
                back = convert_all(encoder, r.output)
                expected = cpython_bytes(ord(r.output.decode("utf-32-be")))
                moved += expected != data
                if back != expected:
                    wrong.append((data.hex(), back.hex()))
        self.assertEqual(wrong, [])
        self.assertEqual((pairs, moved), (17065, 17))


class IllegalSequences(unittest.TestCase):
    """How much a bad sequence is, seen through ICVF_SUBST_ILLEGAL: one "?"
    per illegal sequence, the rest read afresh."""

    # input, output, same as CPython's decode('johab', 'replace') (U+FFFD for "?")
    CASES = [
        ("84 30", "?0", True),      # a lead byte never swallows an ASCII byte
        ("88 40", "?@", True),      # Hangul: final field 0 ...
        ("88 52", "?R", True),      # ... 18 ...
        ("88 5E", "?^", True),      # ... and 30 are never used
        ("88 7E", "?~", True),
        ("88 7F", "?\x7f", True),
        ("D9 30", "?0", True),      # symbols: trails from 0x31
        ("D9 7F", "?\x7f", True),
        ("D9 80", "??", True),      # a lead byte, then a byte that begins nothing
        ("80 41", "?A", True),      # bytes that never begin a pair
        ("83 41", "?A", True),
        ("D4 41", "?A", True),
        ("D8 31", "?1", True),
        ("DF 31", "?1", True),
        ("FA 31", "?1", True),
        ("FF 41", "?A", True),
        ("84 62", "?", False),      # valid lead and trail, no character: two bytes
        ("88 42", "?", False),      # an initial and a final without a medial
        ("87 C1", "?", False),      # medial field 30
        ("DA A1", "?", False),      # the jamo of KS X 1001 live among the Hangul pairs
        ("D9 E8", "?", False),
        ("41 88 61 41", "A가A", True),
        ("80", "?", True),          # a bad byte at the end is illegal, not truncated
        ("D8", "?", True),
    ]

    def test_table(self):
        decoder = load("JOHAB%UCS-4BE")
        for hexbytes, expected, as_cpython in self.CASES:
            data = bytes.fromhex(hexbytes)
            with self.subTest(hexbytes):
                self.assertEqual(convert_all(decoder, data, ICVF_SUBST_ILLEGAL).decode("utf-32-be"),
                                 expected)
                cpython = data.decode("johab", "replace").replace("\ufffd", "?")
                self.assertEqual(cpython == expected, as_cpython, cpython)

    def test_a_lead_byte_cut_by_the_end_is_truncated(self):
        decoder = load("JOHAB%UCS-4BE")
        for hexbytes in ("84", "41 D3", "D9", "F9"):
            data = bytes.fromhex(hexbytes)
            with self.subTest(hexbytes):
                r = call(decoder, data, ICVF_SUBST_ILLEGAL)
                self.assertEqual((r.result, r.err, r.consumed), (FAIL, errno.EINVAL, len(data) - 1))


if __name__ == "__main__":
    main()
