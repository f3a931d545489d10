#!/usr/bin/env python3
"""The JOHAB modules against CPython's johab codec, live.

usage: test_johab.py MODULE_DIR [unittest arguments]
"""
import unittest

from icv_module import convert_all, main
from two_byte_codec import (DecodingChecks, EncodingChecks, IllegalSequenceChecks,
                            RoundTripChecks, read_pair)


class Johab:
    ENCODING, CODEC = "JOHAB", "johab"


class Decoding(Johab, DecodingChecks, unittest.TestCase):
    def test_every_pair_as_cpython(self):
        wrong, mapped, syllables = [], 0, 0
        for b0 in range(0x80, 0x100):
            for b1 in range(0x100):
                data = bytes([b0, b1])
                ours, r = read_pair(self.decoder, data)
                if ours is not None:
                    mapped += 1
                    syllables += 0xAC00 <= ours <= 0xD7A3
                if ours != self.cpython_char(data):
                    wrong.append((data.hex(), ours, self.cpython_char(data), r))
        self.assertEqual(wrong[:10], [])
        self.assertEqual((mapped, syllables), (17065, 11172))

    def test_single_bytes_are_ascii(self):
        """0x5C is the backslash, as in CPython (the C library reads the won
        sign U+20A9)."""
        data = bytes(range(0x80))
        self.assertEqual(convert_all(self.decoder, data).decode("utf-32-be"), data.decode("johab"))
        self.assertEqual(convert_all(self.decoder, data).decode("utf-32-be"), data.decode("ascii"))


class Encoding(Johab, EncodingChecks, unittest.TestCase):
    def test_every_bmp_code_as_cpython(self):
        self.assert_bmp_codes_written(self.cpython_bytes)


class RoundTrip(Johab, RoundTripChecks, unittest.TestCase):
    def test_every_mapped_pair(self):
        """X -> UCS-4BE -> X; a character with a second position (a consonant
        both initial and final, the ideographic space) comes back where
        CPython writes it."""
        trips = self.assert_round_trips(range(0x84, 0xFA), range(0x31, 0xFF),
                                        lambda data, code: self.cpython_bytes(code))
        moved = sum(self.cpython_bytes(code) != data for data, code in trips)
        self.assertEqual((len(trips), moved), (17065, 17))


class IllegalSequences(Johab, IllegalSequenceChecks, unittest.TestCase):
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
    CUT = ("84", "41 D3", "D9", "F9")


if __name__ == "__main__":
    main()
