#!/usr/bin/env python3
"""EUC-KR <-> UTF-8 against CPython's codec, live: every two-byte position,
CPython's own test file, round trips, and hex escapes restored from UTF-8.

usage: test_euckr_utf8.py MODULE_DIR [unittest arguments]
"""
import re
import unittest

from icv_module import (FAIL, ICVF_HEX_ILLEGAL, ICVF_HEX_NONID, ICVF_UNHEX_ILLEGAL,
                        cjk_test_file, convert_all, load, main)

DECODER = load("EUC-KR%UTF-8")
ENCODER = load("UTF-8%EUC-KR")

# This project's additions to the code table: the user-defined rows, mapped
# onto the private use area and (0xC9FA-0xC9FE) five syllables.
USER_ROWS = (0xC9, 0xFE)


def cpython_inverse():
    inverse = {}
    for code in range(0x80, 0x10000):
        try:
            inverse.setdefault(chr(code).encode("euc_kr"), chr(code))
        except UnicodeEncodeError:
            pass
    return inverse


CPYTHON_ENCODED = cpython_inverse()


def cpython_pair(pair):
    """CPython's character for a pair read alone.  Its decoder takes the
    Hangul filler 0xA4D4 only as the start of an eight-byte composed
    syllable; its encoder writes U+3164 as 0xA4D4, and that is the
    character here."""
    try:
        return pair.decode("euc_kr")
    except UnicodeDecodeError:
        return CPYTHON_ENCODED.get(pair)


def every_pair():
    for lead in range(0xA1, 0xFF):
        for trail in range(0xA1, 0xFF):
            yield bytes([lead, trail])


class EveryPosition(unittest.TestCase):
    def test_decoding_and_round_trip(self):
        mapped = []
        with DECODER.open() as h, ENCODER.open() as back:
            for pair in every_pair():
                c = h.convert(pair)
                ours = c.output.decode() if c.result != FAIL else None
                if pair[0] not in USER_ROWS:
                    self.assertEqual(ours, cpython_pair(pair), pair.hex())
                if ours is not None:
                    mapped.append(pair)
                    self.assertEqual(back.convert(c.output).output, pair, pair.hex())
        self.assertEqual(len(mapped), 8226 + 188)
        text = b"".join(mapped)
        self.assertEqual(convert_all(ENCODER, convert_all(DECODER, text)), text)

    def test_encoding_against_cpython(self):
        # Every character of CPython's table written as CPython writes it.
        chars = [c for c in map(cpython_pair, every_pair()) if c is not None]
        text = "".join(chars)
        self.assertEqual(convert_all(ENCODER, text.encode()), text.encode("euc_kr"))


class CPythonTestFile(unittest.TestCase):
    euc = cjk_test_file("euc_kr.txt")
    utf8 = cjk_test_file("euc_kr-utf8.txt").decode()

    def test_composed_sequences_stay_jamo(self):
        # CPython composes the eight-byte sequences that begin with the
        # Hangul filler 0xA4D4 into one syllable; here each pair of them is
        # its own character, as CPython reads it alone.
        segments = re.split(rb"(\xa4\xd4(?:\xa4[\xa1-\xfe]){3})", self.euc)
        composed = segments[1::2]
        self.assertEqual(len(composed), 7)
        self.assertEqual("".join(s.decode("euc_kr") for s in segments), self.utf8)
        expected = "".join(
            "".join(cpython_pair(s[k:k + 2]) for k in range(0, 8, 2)) if i % 2 else s.decode("euc_kr")
            for i, s in enumerate(segments))
        self.assertEqual(convert_all(DECODER, self.euc).decode(), expected)
        self.assertEqual(convert_all(ENCODER, expected.encode()), self.euc)

    def test_split_at_every_point(self):
        whole = convert_all(DECODER, self.euc)
        for cut in range(len(self.euc) + 1):
            self.assertEqual(convert_all(DECODER, self.euc, chunks=[self.euc[:cut], self.euc[cut:]]),
                             whole, cut)


class HexEscapes(unittest.TestCase):
    def test_illegal_euckr_survives_a_trip_through_utf8(self):
        # Escaped on the way to UTF-8, restored on the way back.
        euc = b"A\xb0\x41\xb0\xa1\xff\xa1\xa2\xe8Z\xc9\xa1"
        utf8 = convert_all(DECODER, euc, ICVF_HEX_ILLEGAL)
        self.assertEqual(utf8, b"AIL--B0IL--41\xea\xb0\x80IL--FFIL--A1IL--A2IL--E8Z\xef\x9c\x80")
        self.assertEqual(convert_all(ENCODER, utf8, ICVF_UNHEX_ILLEGAL), euc)

    def test_characters_outside_euckr_escaped(self):
        text = "가À나\U0001F600"
        self.assertEqual(convert_all(ENCODER, text.encode(), ICVF_HEX_NONID),
                         "가NI--C3NI--80나NI--F0NI--9FNI--98NI--80".encode("euc_kr"))
        with ENCODER.open() as h:
            c = h.convert(text.encode())
            self.assertEqual((c.result, c.output), (6, "가?나?".encode("euc_kr")))


if __name__ == "__main__":
    main()
