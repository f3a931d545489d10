#!/usr/bin/env python3
"""The reverse EUC-KR mapping of the module UCS-4BE%EUC-KR, judged by outside
references: every Unicode value of the Basic Multilingual Plane against
CPython's euc_kr codec (live) and against the C library's EUC-KR charmap,
with the documented additions written out here; and every two-byte EUC-KR
position through EUC-KR%UCS-4BE and back.

usage: test_reverse_mapping.py REVERSE_MODULE FORWARD_MODULE
"""
import ctypes
import gzip
import os
import re
import sys
import unittest

ICVF_HEX_NONID = 0x1000
CHARMAP = "/usr/share/i18n/charmaps/EUC-KR.gz"

# What this module adds to the codec's table, by rule:
#   0xC9FA-0xC9FE: five Hangul syllables the codec writes as eight-byte
#   sequences; the user-defined rows by their arithmetic, including
#   U+F759-U+F75D onto 0xC9FA-0xC9FE.
EXTRA_SYLLABLES = {0xB894: 0xC9FA, 0xC330: 0xC9FB, 0xC3BC: 0xC9FC, 0xC4D4: 0xC9FD, 0xCB2C: 0xC9FE}


def user_area(code):
    if 0xF700 <= code <= 0xF75D:
        return 0xC9A1 + code - 0xF700
    if 0xF75E <= code <= 0xF7BB:
        return 0xFEA1 + code - 0xF75E
    return None


def two_bytes(inc):
    return bytes([inc >> 8, inc & 0xFF])


def expected_form(code):
    """The EUC-KR bytes of a code, or None for none."""
    if code in EXTRA_SYLLABLES:
        return two_bytes(EXTRA_SYLLABLES[code])
    if 0xF700 <= code <= 0xF8FF:
        inc = user_area(code)
        return two_bytes(inc) if inc else None
    try:
        form = chr(code).encode("euc_kr")
    except UnicodeEncodeError:
        return None
    # The codec writes Hangul syllables outside the code table as eight-byte
    # sequences of jamo: those have no two-byte form here.
    return form if len(form) <= 2 else None


def nonid_escape(code):
    return b"".join(b"NI--%02X" % b for b in code.to_bytes(4, "big"))


class Module:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path, mode=os.RTLD_LOCAL)
        self.lib._icv_open_attr.restype = ctypes.c_void_p
        self.lib._icv_open_attr.argtypes = [ctypes.c_int, ctypes.c_void_p]
        self.lib._icv_iconv.restype = ctypes.c_size_t
        self.lib._icv_iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self.lib._icv_close.argtypes = [ctypes.c_void_p]

    def convert(self, data, flags=0):
        """One call with plenty of room: (result, bytes consumed, output)."""
        cd = self.lib._icv_open_attr(flags, None)
        src = ctypes.create_string_buffer(data, len(data) or 1)
        in_ptr = ctypes.c_char_p(ctypes.addressof(src))
        in_left = ctypes.c_size_t(len(data))
        room = 24 * len(data) + 16
        out = ctypes.create_string_buffer(room)
        out_ptr = ctypes.c_char_p(ctypes.addressof(out))
        out_left = ctypes.c_size_t(room)
        r = self.lib._icv_iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                                ctypes.byref(out_ptr), ctypes.byref(out_left))
        self.lib._icv_close(cd)
        return r, len(data) - in_left.value, out.raw[:room - out_left.value]


def ucs4(codes):
    return b"".join(c.to_bytes(4, "big") for c in codes)


class ReverseMapping(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reverse = Module(sys.argv[1])
        cls.forward = Module(sys.argv[2])
        # The whole plane but what the UCS-4 reader refuses or drops.
        cls.codes = [c for c in range(0x10000)
                     if not 0xD800 <= c <= 0xDFFF and c not in (0xFEFF, 0xFFFE, 0xFFFF)]

    def test_every_code_of_the_plane_against_the_codec(self):
        expected = [expected_form(c) for c in self.codes]
        r, used, out = self.reverse.convert(ucs4(self.codes), ICVF_HEX_NONID)
        missing = sum(form is None for form in expected)
        self.assertEqual(used, 4 * len(self.codes))
        self.assertEqual(r, 4 * missing)  # each non-identical unit counts its 4 bytes
        want = b"".join(form if form is not None else nonid_escape(c)
                        for c, form in zip(self.codes, expected))
        if out != want:
            for c, form in zip(self.codes, expected):
                got = self.reverse.convert(ucs4([c]), ICVF_HEX_NONID)[2]
                self.assertEqual(got, form if form is not None else nonid_escape(c),
                                 "U+%04X" % c)
        self.assertEqual(out, want)
        # ASCII, the 8231 pairs of the table, the 188 codes of the arithmetic.
        self.assertEqual(len(self.codes) - missing, 128 + 8231 + 188)

    def test_every_code_against_the_charmap_where_they_agree(self):
        if not os.path.exists(CHARMAP):
            self.skipTest(CHARMAP + " is missing (Debian package locales)")
        charmap = {}
        with gzip.open(CHARMAP, "rt", errors="replace") as f:
            for line in f:
                m = re.match(r"<U([0-9A-F]{4,})>\s+((?:/x[0-9a-f]{2})+)", line)
                if m:
                    charmap.setdefault(int(m.group(1), 16),
                                       bytes(int(x, 16) for x in m.group(2).split("/x")[1:]))
        # Where the charmap differs, by design: it gives the C1 controls as
        # single bytes, which are no EUC-KR characters here, and U+327E at
        # 0xA2E8, added to the code table after the 1998 edition this
        # module follows.
        differs = set(range(0x80, 0xA0)) | {0x327E}
        compared = [c for c in charmap if c <= 0xFFFF and c not in differs]
        self.assertGreater(len(compared), 8300)
        r, used, out = self.reverse.convert(ucs4(compared))
        self.assertEqual(r, 0)
        self.assertEqual(out, b"".join(charmap[c] for c in compared))
        for c in differs:
            self.assertEqual(self.reverse.convert(ucs4([c]))[2], b"?", "U+%04X" % c)

    def test_every_position_through_both_modules_comes_back(self):
        mapped = 0
        for lead in range(0xA1, 0xFF):
            for trail in range(0xA1, 0xFF):
                pair = bytes([lead, trail])
                r, used, unit = self.forward.convert(pair)
                if r == 2 ** 64 - 1:
                    continue  # no Unicode value
                mapped += 1
                self.assertEqual(self.reverse.convert(unit)[2], pair, pair.hex())
        self.assertEqual(mapped, 8231 + 188 - 5)

    def test_beyond_the_plane_nothing_has_a_form(self):
        codes = [0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x7FFFFFFF]
        r, used, out = self.reverse.convert(ucs4(codes), ICVF_HEX_NONID)
        self.assertEqual(r, 4 * len(codes))
        self.assertEqual(out, b"".join(nonid_escape(c) for c in codes))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
