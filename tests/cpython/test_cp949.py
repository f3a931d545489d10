#!/usr/bin/env python3
"""The CP949 modules against CPython's cp949 codec, live.

usage: test_cp949.py MODULE_DIR [unittest arguments]
"""
import unittest

from icv_module import FAIL, call, load, main
from two_byte_codec import (DecodingChecks, EncodingChecks, IllegalSequenceChecks,
                            RoundTripChecks, read_pair)

LEADS = range(0x81, 0xFF)
TRAILS = range(0x41, 0xFF)


class Cp949:
    ENCODING, CODEC = "CP949", "cp949"


def in_user_rows(b0, b1):
    return b0 in (0xC9, 0xFE) and 0xA1 <= b1 <= 0xFE


def user_row_value(b0, b1):
    """This project's EUC-KR gives the user-defined rows private-use values by
    arithmetic; the five cells 0xC9FA-0xC9FE hold Hangul syllables instead."""
    if b0 == 0xC9:
        return None if b1 >= 0xFA else 0xF700 + b1 - 0xA1
    return 0xF75E + b1 - 0xA1


class Decoding(Cp949, DecodingChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.euckr = load("EUC-KR%UCS-4BE")

    def read(self, module, data):
        r = call(module, data)
        return r.output.decode("utf-32-be") if r.result != FAIL else r.err

    def test_every_pair_as_cpython_or_the_user_rows(self):
        wrong, mapped = [], 0
        for b0 in LEADS:
            for b1 in TRAILS:
                data = bytes([b0, b1])
                ours, r = read_pair(self.decoder, data)
                expected = self.cpython_char(data)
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
                self.assertEqual(self.read(self.decoder, data), self.read(self.euckr, data),
                                 data.hex())


class Encoding(Cp949, EncodingChecks, unittest.TestCase):
    def test_every_bmp_code_as_cpython_or_the_user_rows(self):
        def expected(code):
            form = self.cpython_bytes(code)
            if form is None and 0xF700 <= code <= 0xF7BB:  # the user rows, by arithmetic
                cell = code - 0xF700
                form = bytes([0xC9, 0xA1 + cell]) if cell < 94 else bytes([0xFE, 0xA1 + cell - 94])
            return form
        self.assert_bmp_codes_written(expected)


class RoundTrip(Cp949, RoundTripChecks, unittest.TestCase):
    def test_every_mapped_pair(self):
        """X -> UCS-4BE -> X; a character with a second position comes back
        where CPython writes it (0xC9FA-0xC9FE: the syllables' own CP949
        positions)."""
        trips = self.assert_round_trips(LEADS, TRAILS,
                                        lambda data, code: self.cpython_bytes(code) or data)
        self.assertEqual(len(trips), 17048 + 2 * 94)


class IllegalSequences(Cp949, IllegalSequenceChecks, unittest.TestCase):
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
    CUT = ("81", "41 A1", "C9", "FE")


if __name__ == "__main__":
    main()
