#!/usr/bin/env python3
"""icvconv with the encodings users meet first: ASCII under the C locale's
name and as --detect names it, the UTF-16 and UTF-32 forms, and byte-order
marks: a signature first in a file is dropped without a word, a U+FEFF
later is a character the target lacks like any other (named, counted,
status 1).

usage: test_signatures.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
import locale
import os
import unittest

from cli_support import Tmp, main, run

C_LOCALE = dict(os.environ, LC_ALL="C")


class Ascii(Tmp):
    def test_the_c_locale_names_ascii(self):
        path = self.file("in", b"plain text\n")
        self.assertEqual(run(["-f", "EUC-KR", path], env=C_LOCALE), (0, b"plain text\n", ""))
        # Korean text under the C locale: a character ASCII lacks.
        path = self.file("ko", "a\uac00b\n".encode("euc_kr"))
        status, out, err = run(["-f", "EUC-KR", path], env=C_LOCALE)
        self.assertEqual((status, out), (1, b"a?b\n"), err)
        self.assertIn("(U+AC00)", err)

    def test_the_locale_codeset_is_a_name_of_ascii(self):
        locale.setlocale(locale.LC_CTYPE, "C")
        codeset = locale.nl_langinfo(locale.CODESET)
        self.assertEqual(run(["-f", codeset, "-t", "ASCII"], stdin=b"x\n")[:2], (0, b"x\n"))

    def test_what_detect_answers_is_accepted(self):
        path = self.file("in", b"only ASCII here\n")
        status, out, err = run(["--detect", path])
        self.assertEqual(status, 0, err)
        name = out.decode().rsplit(":", 1)[1].split()[0]
        self.assertEqual(name, "ASCII")
        self.assertEqual(run(["-f", name, "-t", "UTF-16LE", path])[:2],
                         (0, "only ASCII here\n".encode("utf-16-le")))

    def test_bytes_from_0x80_are_illegal(self):
        status, out, err = run(["--check", "-f", "ASCII", "-t", "UTF-8", "-"], stdin=b"a\xe9b\n")
        self.assertEqual(status, 1)
        self.assertIn("standard input:1:2 (byte 1): illegal input sequence E9", err)


class Signatures(Tmp):
    # FROM, TO, input, output, status, what the messages hold
    CASES = [
        ("UTF-8", "CP949", b"\xef\xbb\xbfabc\n", b"abc\n", 0, None),
        ("UTF-8", "ISO-2022-KR", "\ufeff\uac00\n".encode(), b"\x1b$)C\x0e0!\x0f\n", 0, None),
        ("UTF-16", "EUC-KR", "\ufeff\uac00\n".encode("utf-16-be"), "\uac00\n".encode("euc_kr"),
         0, None),
        ("UTF-16LE", "ASCII", "\ufeffab\n".encode("utf-16-le"), b"ab\n", 0, None),
        ("UTF-8", "EUC-KR", "a\ufeffb\n".encode(), b"a?b\n", 1, "1:2 (byte 1) (U+FEFF)"),
        ("UTF-8", "ASCII", "\ufeffa\ufeff\n".encode(), b"a?\n", 1, "1:2 (byte 4) (U+FEFF)"),
        ("UTF-16LE", "CP949", "\ufeffb\ufeffa".encode("utf-16-le"), b"b?a", 1,
         "1:2 (byte 4) (U+FEFF)"),
        ("UTF-8", "UTF-16", b"\xef\xbb\xbfa", b"\xff\xfea\x00", 0, None),
        ("UTF-8", "UTF-8", b"\xef\xbb\xbfa", b"\xef\xbb\xbfa", 0, None),
    ]

    def test_cases(self):
        for src, dst, data, output, status, message in self.CASES:
            with self.subTest(src=src, dst=dst, data=data):
                path = self.file("in", data)
                got, out, err = run(["-f", src, "-t", dst, path])
                self.assertEqual((got, out), (status, output), err)
                if message:
                    self.assertIn(message, err)
                else:
                    self.assertEqual(err, "")
                got, out, err = run(["--check", "-f", src, "-t", dst, path])
                self.assertEqual(got, status, err)
                self.assertEqual("1 character not in" in err, message is not None, err)


if __name__ == "__main__":
    main()
