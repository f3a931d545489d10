#!/usr/bin/env python3
"""The shipped transliteration library, alone and through the modules that
find it beside them:
- its call contract, over every code point;
- every Hangul syllable through UTF-8 (and UCS-4BE) -> EUC-KR with
  ICVF_TRANSLIT, byte for byte against CPython's euc_kr encoder, which
  writes the syllables KS X 1001 lacks in the same four-jamo form; and
  -> ISO-2022-KR against CPython's iso2022_kr encoder of those jamo (it
  refuses such syllables itself);
- Latin letters and punctuation against the C library's //TRANSLIT, where
  they differ only as docs/transliteration.md lists;
- the committed table is what the generator makes of this Python's
  Unicode database.

usage: test_translit.py MODULE_DIR SOURCE_DIR LIBRARY_NAME [unittest arguments]
"""
import ctypes
import ctypes.util
import pathlib
import re
import subprocess
import sys
import unicodedata
import unittest

SOURCE = pathlib.Path(sys.argv[2])
sys.path.insert(0, str(SOURCE / "tests" / "cpython"))
import icv_module  # noqa: E402

MODULES = pathlib.Path(sys.argv[1])
LIBRARY = MODULES / sys.argv[3]
ICVF_TRANSLIT = 0x4000
SYLLABLES = [chr(c) for c in range(0xAC00, 0xD7A4)]
# The five syllables this EUC-KR has in its user-defined area (C9FA-C9FE),
# as identical characters: CPython writes them in the four-jamo form.
EXTRA = {"\uB894": b"\xc9\xfa", "\uC330": b"\xc9\xfb", "\uC3BC": b"\xc9\xfc",
         "\uC4D4": b"\xc9\xfd", "\uCB2C": b"\xc9\xfe"}
BUF_CODES = 16  # what the engine gives; the library promises at most 10


def transliterate(lib, codes, buf_codes=BUF_CODES, sentinel=0xDEADBEEF):
    """(result, codes written or None, the buffer after them untouched)."""
    buf = (ctypes.c_uint32 * buf_codes)(*([sentinel] * buf_codes))
    length = ctypes.c_size_t(0x5A5A)
    arg = (ctypes.c_uint32 * max(len(codes), 1))(*codes)
    r = lib.transliterate(buf, ctypes.byref(length), arg, ctypes.c_size_t(4 * len(codes)))
    if not r:
        return 0, None, length.value == 0x5A5A and all(v == sentinel for v in buf)
    n = length.value
    assert n % 4 == 0 and n // 4 <= buf_codes, n
    return r, list(buf[:n // 4]), all(v == sentinel for v in buf[n // 4:])


def load_library():
    lib = ctypes.CDLL(str(LIBRARY))
    lib.transliterate.restype = ctypes.c_int
    return lib


class Contract(unittest.TestCase):
    def test_every_code_point(self):
        lib = load_library()
        longest = 0
        for code in range(0x110000):
            r, out, clean = transliterate(lib, [code])
            self.assertTrue(clean, "U+%04X wrote past what it reported" % code)
            if r:
                longest = max(longest, len(out))
                self.assertNotEqual(out, [code], "U+%04X becomes itself" % code)
        self.assertLessEqual(longest, 10)

    def test_cases(self):
        lib = load_library()
        cases = [
            ("a letter with an accent", [0xE9], [0x65]),
            ("a ligature", [0xFB01], [0x66, 0x69]),
            ("full-width", [0xFF21], [0x41]),
            ("quotation marks", [0x201C], [0x22]),
            ("ellipsis", [0x2026], [0x2E] * 3),
            ("a combining accent is dropped", [0x0301], []),
            ("a syllable with a final", [0xB620], [0x3164, 0x3138, 0x3157, 0x3141]),
            ("a syllable without one: the filler again", [0xAC00], [0x3164, 0x3131, 0x314F, 0x3164]),
            ("the last syllable", [0xD7A3], [0x3164, 0x314E, 0x3163, 0x314E]),
            ("ASCII has nothing", [0x41], None),
            ("nor has a code beyond Unicode", [0x110000], None),
            ("nor an emoji", [0x1F600], None),
            ("only one character at a time", [0xE9, 0xE9], None),
            ("no character", [], None),
        ]
        for what, codes, want in cases:
            with self.subTest(what):
                r, out, clean = transliterate(lib, codes)
                self.assertEqual(out, want)
                self.assertEqual(r != 0, want is not None)
                self.assertTrue(clean)

    def test_exports_one_symbol_and_needs_only_libc(self):
        nm = subprocess.run(["nm", "-D", "--defined-only", str(LIBRARY)], capture_output=True,
                            text=True, check=True).stdout.split()
        self.assertEqual([w for w in nm if not re.fullmatch(r"[0-9a-f]+|[A-Za-z]", w)],
                         ["transliterate"])
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]",
                            subprocess.run(["readelf", "-d", str(LIBRARY)], capture_output=True,
                                           text=True, check=True).stdout)
        self.assertEqual(needed, ["libc.so.6"])


def jamo_form(text):
    """CPython's euc_kr bytes of text, read back two bytes at a time, so the
    four-jamo form stays four characters.  The decoder holds a lone filler
    (A4 D4) back as the start of such a form: it is U+3164."""
    data = text.encode("euc_kr")
    out, i = [], 0
    while i < len(data):
        n = 2 if data[i] >= 0x80 else 1
        pair = data[i:i + n]
        out.append("\u3164" if pair == b"\xa4\xd4" else pair.decode("euc_kr"))
        i += n
    return "".join(out)


def euc_kr(text):
    return b"".join(EXTRA.get(s) or s.encode("euc_kr") for s in text)


def iso2022_kr(text):
    """CPython's iso2022_kr of the jamo form of text, a run of syllables;
    the extra syllables take the places of stand-ins there."""
    units = [u for s in text for u in ("\u3000" if s in EXTRA else jamo_form(s))]
    data = bytearray("".join(units).encode("iso2022_kr"))
    assert data[:5] == b"\x1b$)C\x0e" and len(data) == 6 + 2 * len(units)  # two bytes a unit
    extra = iter(EXTRA[s] for s in text if s in EXTRA)
    for i, u in enumerate(units):
        if u == "\u3000":
            data[5 + 2 * i:7 + 2 * i] = bytes(b & 0x7F for b in next(extra))
    return bytes(data)


class Hangul(unittest.TestCase):
    def each(self, module, encode, flush=False):
        wrong = []
        with module.open(ICVF_TRANSLIT) as h:
            for s in SYLLABLES:
                src = encode(s)
                c = h.convert(src)
                out = c.output + (h.flush().output if flush else b"")
                want_count = 0 if len(jamo_form(s)) == 1 or s in EXTRA else len(src)
                if (c.result, c.consumed) != (want_count, len(src)) or out != self.want(s):
                    wrong.append("U+%04X: %r" % (ord(s), c))
        return wrong

    def test_every_syllable_to_euc_kr(self):
        self.want = euc_kr
        for src, codec in (("UTF-8", "utf-8"), ("UCS-4BE", "utf-32-be")):
            with self.subTest(src):
                m = icv_module.Module(MODULES / ("%s%%EUC-KR.so" % src))
                wrong = self.each(m, lambda s: s.encode(codec))
                self.assertEqual(wrong, [], "%d syllables" % len(wrong))
                text = "".join(SYLLABLES)
                self.assertEqual(icv_module.convert_all(m, text.encode(codec), ICVF_TRANSLIT),
                                 euc_kr(text))

    def test_every_syllable_to_iso_2022_kr(self):
        # CPython's iso2022_kr refuses the syllables KS X 1001 lacks.
        with self.assertRaises(UnicodeEncodeError):
            "\uAC02".encode("iso2022_kr")
        self.want = iso2022_kr
        m = icv_module.Module(MODULES / "UTF-8%ISO-2022-KR.so")
        wrong = []
        for s in SYLLABLES:
            if icv_module.convert_all(m, s.encode(), ICVF_TRANSLIT) != self.want(s):
                wrong.append("U+%04X" % ord(s))
        self.assertEqual(wrong, [], "%d syllables" % len(wrong))
        text = "".join(SYLLABLES)
        self.assertEqual(icv_module.convert_all(m, text.encode(), ICVF_TRANSLIT),
                         iso2022_kr(text))

    def test_targets_with_every_syllable_are_untouched(self):
        text = "".join(SYLLABLES)
        for dst, codec in (("CP949", "cp949"), ("JOHAB", "johab")):
            with self.subTest(dst):
                m = icv_module.Module(MODULES / ("UTF-8%%%s.so" % dst))
                self.assertEqual(icv_module.convert_all(m, text.encode(), ICVF_TRANSLIT),
                                 text.encode(codec))


class CLibrary:
    """The C library's iconv through ctypes, in the locale whose
    transliteration tables it has in full."""

    def __init__(self):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.setlocale.restype = ctypes.c_char_p
        self.libc.setlocale.argtypes = [ctypes.c_int, ctypes.c_char_p]
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]
        LC_CTYPE = 0
        self.ok = self.libc.setlocale(LC_CTYPE, b"C.UTF-8") is not None

    def convert(self, text, to):
        cd = self.libc.iconv_open(to.encode(), b"UTF-8")
        data = text.encode()
        src = ctypes.c_char_p(data)
        src_left = ctypes.c_size_t(len(data))
        out = ctypes.create_string_buffer(16 * len(data) + 16)
        dst = ctypes.c_char_p(ctypes.addressof(out))
        dst_left = ctypes.c_size_t(len(out))
        r = self.libc.iconv(ctypes.c_void_p(cd), ctypes.byref(src), ctypes.byref(src_left),
                            ctypes.byref(dst), ctypes.byref(dst_left))
        self.libc.iconv_close(ctypes.c_void_p(cd))
        assert r != ctypes.c_size_t(-1).value, text
        return out.raw[:len(out) - dst_left.value]


# Latin letters and punctuation, where the C library's tables and ours meet.
LATIN = [(0x00A0, 0x0250), (0x1E00, 0x1F00), (0x2000, 0x2070), (0x2100, 0x2150),
         (0xFB00, 0xFB07), (0xFF01, 0xFF5F)]
PROSE = ("Ça coûte 5 € — « très » cher… "
         "Größe, Ærøskøbing, Łódź, Dvořák, naïve café, Tiếng Việt, “ﬁnal” ‘ﬂow’ – ½ ﬀ Ｆｕｌｌ")


def kept_differences():
    """The table in docs/transliteration.md: code -> (ours, the C library's)."""
    rows = {}
    for line in (SOURCE / "docs" / "transliteration.md").read_text().splitlines():
        m = re.match(r"\| U\+([0-9A-F]{4,6}) \|[^|]*\| `([^`]*)` \| `([^`]*)` \|", line)
        if m:
            rows[int(m.group(1), 16)] = (m.group(2), m.group(3))
    return rows


class AgainstTheCLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.c = CLibrary()
        if not cls.c.ok:
            raise unittest.SkipTest("no C.UTF-8 locale: the C library's tables are not complete")
        cls.m = icv_module.Module(MODULES / "UTF-8%EUC-KR.so")

    def ours(self, text):
        return icv_module.convert_all(self.m, text.encode(), ICVF_TRANSLIT)

    def test_latin_characters(self):
        differ = {}
        for lo, hi in LATIN:
            for code in range(lo, hi):
                ch = chr(code)
                if unicodedata.category(ch) == "Cn":
                    continue
                ours, theirs = self.ours(ch), self.c.convert(ch, "EUC-KR//TRANSLIT")
                if ours != theirs:
                    differ[code] = (ours.decode("euc_kr"), theirs.decode("euc_kr"))
        self.assertEqual(differ, kept_differences())

    def test_prose(self):
        ours = self.ours(PROSE)
        self.assertEqual(ours, self.c.convert(PROSE, "EUC-KR//TRANSLIT"))
        self.assertEqual(ours.decode("euc_kr"),
                         "Ca coute 5 € -- << tres >> cher… Große, Ærøskøbing, Łodz, Dvorak, "
                         "naive cafe, Tieng Viet, “final” ‘flow’ - ½ ff Ｆｕｌｌ")


class Generator(unittest.TestCase):
    def test_committed_table_is_current(self):
        gen = SOURCE / "translit" / "gen_translit.py"
        version = re.search(r'UCD_VERSION = "(.*)"', gen.read_text()).group(1)
        if unicodedata.unidata_version != version:
            self.skipTest("this Python's Unicode database is %s" % unicodedata.unidata_version)
        made = subprocess.run([sys.executable, str(gen)], capture_output=True, check=True).stdout
        self.assertEqual(made, (SOURCE / "translit" / "translit_table.h").read_bytes())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
