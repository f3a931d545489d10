#!/usr/bin/env python3
"""icvconv beside the C library's iconv program: the same arguments (names,
options, suffixes) given to both, with what each must do.  A row that
differs on purpose says why; the difference is checked to be there, so the
table stays true.

usage: test_like_iconv.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
import os
import shutil

from cli_support import HINT, Tmp, main, run, ucs4

ICONV = shutil.which("iconv")

FILES = {
    "k.txt": b"A\xb0\xa1B\n",                 # A, U+AC00, B in EUC-KR
    "bad.txt": b"A\xb0\x41B",                 # an illegal EUC-KR pair (a CP949 character)
    "ff.txt": b"A\xff\xffB",                  # an illegal pair in both
    "cut.txt": b"A\xb0",                      # cut in a character
    "cp.txt": b"\x8c\x63",                    # a syllable only CP949 has
    "johab.txt": b"\x88\x61",                 # U+AC00 in JOHAB
    "iso.txt": "가A".encode("iso2022_kr"),
    "emoji.txt": "😀x".encode(),               # a character EUC-KR lacks
    "cafe.txt": "café".encode(),              # one EUC-KR lacks, with a transliteration
    "emoji4.txt": "😀x".encode("utf-32-be"),
    "c9.txt": b"\xc9\xa1",                    # the user-defined row 0xC9
    "fe.txt": b"\xfe\xa1",                    # the user-defined row 0xFE
    "c9fa.txt": b"\xc9\xfa",                  # one of the five syllables at 0xC9FA-0xC9FE
    "a2e8.txt": b"\xa2\xe8",                  # no character here, U+327E there
    "lone80.txt": b"A\x80",                   # a lone 0x80 at the end
}
UTF8_K = "A가B\n".encode()

SAME = None
# Why we differ, said once for the rows it covers.
STATUS_FOR_TROUBLE = "status 2 for usage, unknown conversions and I/O errors, 1 only for the input"
LOSSY_IS_STILL_1 = "dropping or replacing still ends in status 1, so that a script notices"
NONID_SUBST = '"?" for a character the target lacks, reported with status 1, where iconv stops'
OWN_MAPPING = "our EUC-KR mapping (docs/differences.md)"

# name, arguments, standard input, our (status, output), SAME or why we differ
CASES = [
    # Names as users type them.
    ("exact names", ["-f", "EUC-KR", "-t", "UTF-8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("lower case", ["-f", "euc-kr", "-t", "utf-8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("aliases", ["-f", "EUCKR", "-t", "UTF8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("aliases in any case", ["-f", "eucKR", "-t", "utf8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("CSEUCKR", ["-f", "CSEUCKR", "-t", "UTF-8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("KS C 5601 means EUC-KR", ["-f", "KSC5601", "-t", "UTF-8", "k.txt"], b"", (0, UTF8_K),
     "KS C 5601's names are EUC-KR here, as in Python; the C library has no such name"),
    ("UHC is CP949", ["-f", "UHC", "-t", "UTF-8", "cp.txt"], b"", (0, "똠".encode()), SAME),
    ("CP949", ["-f", "CP949", "-t", "UTF-8", "cp.txt"], b"", (0, "똠".encode()), SAME),
    ("JOHAB", ["-f", "JOHAB", "-t", "UTF-8", "johab.txt"], b"", (0, "가".encode()), SAME),
    ("ISO-2022-KR", ["-f", "ISO-2022-KR", "-t", "UTF-8", "iso.txt"], b"", (0, "가A".encode()),
     SAME),
    ("UCS-4 without an order is big-endian", ["-f", "EUC-KR", "-t", "UCS-4", "k.txt"], b"",
     (0, ucs4("A가B\n")), SAME),
    ("a pair through UCS-4BE", ["-f", "EUC-KR", "-t", "CP949", "k.txt"], b"",
     (0, b"A\xb0\xa1B\n"), SAME),
    ("the locale's encoding without -t", ["-f", "EUC-KR", "k.txt"], b"", (0, UTF8_K), SAME),
    ("an unknown name", ["-f", "EUC-KR", "-t", "NOPE", "k.txt"], b"", (2, b""),
     STATUS_FOR_TROUBLE),
    # Options.
    ("long options", ["--from-code=EUC-KR", "--to-code=UTF-8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("abbreviated long options", ["--from=EUC-KR", "--to=UTF-8", "k.txt"], b"", (0, UTF8_K),
     SAME),
    ("values joined to short options", ["-fEUC-KR", "-tUTF-8", "k.txt"], b"", (0, UTF8_K), SAME),
    ("options after the files", ["k.txt", "-f", "EUC-KR", "-t", "UTF-8"], b"", (0, UTF8_K), SAME),
    ("standard input as -", ["-f", "EUC-KR", "-t", "UTF-8", "-"], b"\xb0\xa1",
     (0, "가".encode()), SAME),
    ("files after --", ["-f", "EUC-KR", "-t", "UTF-8", "--", "k.txt"], b"", (0, UTF8_K), SAME),
    ("-o", ["-f", "EUC-KR", "-t", "UTF-8", "-o", "out.txt", "k.txt"], b"", (0, b""), SAME),
    ("--output=", ["-f", "EUC-KR", "-t", "UTF-8", "--output=out.txt", "k.txt"], b"", (0, b""),
     SAME),
    ("-c drops illegal input", ["-c", "-f", "EUC-KR", "-t", "UTF-8", "ff.txt"], b"",
     (1, b"AB"), LOSSY_IS_STILL_1),
    ("bundled -cs", ["-cs", "-f", "EUC-KR", "-t", "UTF-8", "ff.txt"], b"", (1, b"AB"),
     LOSSY_IS_STILL_1),
    ("-c drops characters the target lacks", ["-c", "-f", "UTF-8", "-t", "EUC-KR", "emoji.txt"],
     b"", (1, b"x"), LOSSY_IS_STILL_1),
    ("-?", ["-?"], b"", (0, None), SAME),
    ("--help", ["--help"], b"", (0, None), SAME),
    ("-h", ["-h"], b"", (0, None), "-h is the help too"),
    ("-V", ["-V"], b"", (0, None), SAME),
    ("--version", ["--version"], b"", (0, None), SAME),
    ("an unknown option", ["--bogus", "-f", "EUC-KR", "-t", "UTF-8", "k.txt"], b"", (2, b""),
     STATUS_FOR_TROUBLE),
    # Suffixes.
    ("//IGNORE", ["-f", "EUC-KR", "-t", "UTF-8//IGNORE", "ff.txt"], b"", (1, b"AB"), SAME),
    ("//IGNORE in lower case", ["-f", "EUC-KR", "-t", "utf-8//ignore", "ff.txt"], b"",
     (1, b"AB"), SAME),
    ("//TRANSLIT", ["-f", "UTF-8", "-t", "EUC-KR//TRANSLIT", "emoji.txt"], b"", (1, b"?x"),
     "a character only transliterated is still reported, with status 1"),
    ("//TRANSLIT with a transliteration", ["-f", "UTF-8", "-t", "EUC-KR//TRANSLIT", "cafe.txt"],
     b"", (1, b"cafe"), "the same text, but a transliterated character is reported, with status 1"),
    ("suffixes on the source are ignored", ["-f", "EUC-KR//IGNORE", "-t", "UTF-8", "ff.txt"],
     b"", (1, b"A"), SAME),
    ("an unknown suffix", ["-f", "EUC-KR", "-t", "UTF-8//BOGUS", "k.txt"], b"", (2, b""),
     "an unknown suffix is refused, not ignored"),
    # Statuses.
    ("illegal input stops the run", ["-f", "EUC-KR", "-t", "UTF-8", "ff.txt"], b"", (1, b"A"),
     SAME),
    ("an incomplete last character", ["-f", "EUC-KR", "-t", "UTF-8", "cut.txt"], b"",
     (1, b"A"), SAME),
    ("a character the target lacks", ["-f", "UTF-8", "-t", "EUC-KR", "emoji.txt"], b"",
     (1, b"?x"), NONID_SUBST),
    ("one UCS-4BE unit the target lacks", ["-f", "UCS-4BE", "-t", "EUC-KR", "emoji4.txt"], b"",
     (1, b"?x"), NONID_SUBST),
    ("a missing file", ["-f", "EUC-KR", "-t", "UTF-8", "nosuch"], b"", (2, b""),
     STATUS_FOR_TROUBLE),
    # The mapping.
    ("the user-defined row 0xC9", ["-f", "EUC-KR", "-t", "UTF-8", "c9.txt"], b"",
     (0, "\uf700".encode()), OWN_MAPPING),
    ("the user-defined row 0xFE", ["-f", "EUC-KR", "-t", "UTF-8", "fe.txt"], b"",
     (0, "\uf75e".encode()), OWN_MAPPING),
    ("a syllable at 0xC9FA", ["-f", "EUC-KR", "-t", "UTF-8", "c9fa.txt"], b"",
     (0, "\ub894".encode()), OWN_MAPPING),
    ("0xA2E8", ["-f", "EUC-KR", "-t", "UTF-8", "a2e8.txt"], b"", (1, b""), OWN_MAPPING),
    ("a lone 0x80 at the end", ["-f", "EUC-KR", "-t", "UTF-8", "lone80.txt"], b"", (1, b"A"),
     OWN_MAPPING),
]


class LikeIconv(Tmp):
    def setUp(self):
        super().setUp()
        if ICONV is None:
            self.skipTest("the C library's iconv program is not installed")
        for name, data in FILES.items():
            self.file(name, data)
        self.env = dict(os.environ, LC_ALL="C.UTF-8")

    def outcome(self, program, args, stdin):
        out = self.path / "out.txt"
        if out.exists():
            out.unlink()
        status, stdout, _ = run(args, stdin=stdin, cwd=self.path, env=self.env, program=program)
        if "-o" in args or any(a.startswith("--output") for a in args):
            stdout = out.read_bytes() if out.exists() else None
        return status, stdout

    def test_table(self):
        for name, args, stdin, (status, output), differs in CASES:
            with self.subTest(name):
                ours = self.outcome(None, args, stdin)
                theirs = self.outcome(ICONV, args, stdin)
                if output is None:  # help and version: only the status
                    ours, theirs = ours[0], theirs[0]
                    self.assertEqual(ours, status)
                elif "-o" in args or any(a.startswith("--output") for a in args):
                    self.assertEqual(ours, (status, UTF8_K))
                else:
                    self.assertEqual(ours, (status, output))
                if differs is SAME:
                    self.assertEqual(theirs, ours, "the C library's iconv")
                else:
                    self.assertNotEqual(theirs, ours, "no longer differs: " + differs)

    def test_verbose_names_each_file(self):
        args = ["--verbose", "-f", "EUC-KR", "-t", "UTF-8", "k.txt", "k.txt"]
        ours = run(args, cwd=self.path, env=self.env)
        self.assertEqual(ours, (0, UTF8_K * 2, "k.txt:\nk.txt:\n"))
        self.assertEqual(run(args, cwd=self.path, env=self.env, program=ICONV), ours)

    def test_what_we_say_where_iconv_says_little(self):
        # The messages are ours: a position with line and column, the bytes,
        # the code of a character the target lacks, a summary.
        cases = [
            (["-f", "EUC-KR", "-t", "UTF-8", "bad.txt"],
             "icvconv: bad.txt:1:2 (byte 1): illegal input sequence B0 41\n" + HINT),
            (["-f", "UTF-8", "-t", "EUC-KR", "emoji.txt"],
             "icvconv: 1 character not in EUC-KR replaced, first at emoji.txt:1:1 (byte 0) "
             "(U+1F600)\n"),
            (["-c", "-f", "EUC-KR", "-t", "UTF-8", "ff.txt"],
             "icvconv: 1 illegal sequence dropped, first at ff.txt:1:2 (byte 1)\n"),
        ]
        for args, message in cases:
            with self.subTest(args):
                self.assertEqual(run(args, cwd=self.path, env=self.env)[2], message)


if __name__ == "__main__":
    main()
