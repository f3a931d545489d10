#!/usr/bin/env python3
"""icvconv --detect over a table of files: the encoding named is the first
candidate that reads the whole file, by Python's codecs; a file none reads
gets the place where the candidate that read furthest met a bad byte.

usage: test_detect.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
from cli_support import Tmp, main, run

TEXT = "한국어 텍스트, Korean text\n둘째 줄\n"
# name, bytes, what --detect says
CASES = [
    ("empty", b"", "ASCII"),
    ("ascii", b"plain text\n", "ASCII"),
    ("utf-8", TEXT.encode(), "UTF-8"),
    ("euc-kr", TEXT.encode("euc_kr"), "EUC-KR"),
    # A syllable only CP949 has.
    ("cp949", (TEXT + "똠\n").encode("cp949"), "CP949"),
    ("johab", TEXT.encode("johab"), "JOHAB"),
    ("iso-2022-kr", TEXT.encode("iso2022_kr"), "ISO-2022-KR"),
    # Without its designator ISO-2022-KR is no candidate, and the shift
    # bytes are ASCII.
    ("shifts without a designator", b"a\x0e\x30\x21\x0fb", "ASCII"),
    # UTF-8 cut in its last character, which EUC-KR reads as a pair.
    ("utf-8 cut at the end", "ab가".encode()[:-1], "EUC-KR"),
    # Where several read equally far, the first of them is named.
    ("nothing reads it", b"ab\n\xff\xff\xff", "unknown (ASCII reads furthest: illegal input at "
                                               "%s:2:1 (byte 3))"),
    ("euc-kr reads furthest", b"\xb0\xa1\xb0\xa1\n\xff\xff", "unknown (EUC-KR reads "
     "furthest: illegal input at %s:2:1 (byte 5))"),
    ("cut in every reading", b"xy\n" + b"\xea\xb0\x80" * 3 + b"\xea",
     "unknown (UTF-8 reads furthest: incomplete character at %s:2:4 (byte 12))"),
]


class Detect(Tmp):
    def test_table(self):
        for name, data, said in CASES:
            with self.subTest(name):
                # Python reads the file as said, and none of the earlier
                # candidates does.
                if "unknown" not in said:
                    codec = {"ASCII": "ascii", "UTF-8": "utf-8", "EUC-KR": "euc_kr",
                             "CP949": "cp949", "JOHAB": "johab",
                             "ISO-2022-KR": "iso2022_kr"}[said]
                    data.decode(codec)
                f = self.file("f", data)
                status, out, err = run(["--detect", f])
                self.assertEqual((status, err), (0 if "unknown" not in said else 1, ""))
                self.assertEqual(out.decode(), "%s: %s\n" % (f, said.replace("%s", f)))

    def test_several_files_nothing_written(self):
        a = self.file("a", TEXT.encode("euc_kr"))
        b = self.file("b", b"\xff")
        missing = str(self.path / "missing")
        status, out, err = run(["--detect", a, b, missing, "-o", str(self.path / "out")])
        self.assertEqual(status, 2)
        self.assertEqual(out.decode(), "%s: EUC-KR\n%s: unknown (ASCII reads furthest: illegal "
                                       "input at %s:1:1 (byte 0))\n" % (a, b, b))
        self.assertEqual(err, "icvconv: %s: No such file or directory\n" % missing)
        self.assertFalse((self.path / "out").exists())

    def test_long_files_across_reads(self):
        # The first bad byte far into the file, past several 64 KiB reads.
        data = TEXT.encode() * 5000 + b"\xc0\xaf"
        f = self.file("long", data)
        status, out, _ = run(["--detect", f])
        self.assertEqual(status, 1)
        lines = TEXT.count("\n") * 5000
        self.assertEqual(out.decode(), "%s: unknown (UTF-8 reads furthest: illegal input at "
                                       "%s:%d:1 (byte %d))\n" % (f, f, lines + 1, len(data) - 2))

    def test_standard_input(self):
        # Bare, as with '-', the input is read from standard input.
        euc = TEXT.encode("euc_kr")
        for args in (["--detect"], ["--detect", "-"]):
            with self.subTest(args):
                self.assertEqual(run(args, stdin=euc), (0, b"standard input: EUC-KR\n", ""))
        status, out, err = run(["--detect"], stdin=b"ab\n\xff")
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, b"standard input: unknown (ASCII reads furthest: illegal input at "
                              b"standard input:2:1 (byte 3))\n")


if __name__ == "__main__":
    main()
