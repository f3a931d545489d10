#!/usr/bin/env python3
"""Positions in messages when a line end stands inside an illegal sequence:
the line still ends there, whichever way the decoders read the bytes (one
bad sequence at a time under --check, whole blocks once a lossy run has met
damage, character by character when a character must be named).

usage: test_positions.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
import unittest

from cli_support import HINT, Tmp, main, run

SO_KR = b"\x1b$)C"


class LineEndsInBadSequences(Tmp):
    # name, FROM, TO, extra arguments, input, the positions of the messages
    # that name one (in order: a summary comes last), status
    CASES = [
        ("EUC-KR: BE 0A is one sequence and ends line 1", "EUC-KR", "UTF-8", ["--check"],
         b"a\xbe\nb\xb0\x41\n", ["1:2 (byte 1)", "2:2 (byte 4)"], 1),
        ("EUC-KR: two such sequences, and a clean line end between", "EUC-KR", "UTF-8",
         ["--check"], b"a\xbe\n\xbe\nxy\n\xff\xa1z\xb0",
         ["1:2 (byte 1)", "2:1 (byte 3)", "4:1 (byte 8)", "4:3 (byte 11)"], 1),
        ("EUC-KR: fail mode names the first only", "EUC-KR", "UTF-8", [],
         b"\xbe\n\xb0\x41", ["1:1 (byte 0)"], 1),
        ("EUC-KR: the position after damage in a dropping run", "EUC-KR", "UTF-8", ["-c"],
         b"a\xbe\nb\xbe\nc\xb0", ["3:2 (byte 7)", "1:2 (byte 1)"], 1),
        ("EUC-KR: a character the target lacks after damage, dropping", "EUC-KR", "JOHAB",
         ["-c"], b"a\xbe\nb\xc9\xa1\n", ["1:2 (byte 1)", "2:2 (byte 4)"], 1),
        ("EUC-KR: a character the target lacks, --check", "EUC-KR", "JOHAB", ["--check"],
         b"a\xbe\nb\xbe\n\xc9\xa1", ["1:2 (byte 1)", "2:2 (byte 4)", "3:1 (byte 6)"], 1),
        ("EUC-KR: hex escapes after damage, then a cut character", "EUC-KR", "UTF-8",
         ["--illegal=hex"], b"\xbe\n\xbe\n\xbe\nab\xb0", ["4:3 (byte 8)", "1:1 (byte 0)"], 1),
        ("UTF-8: a lead byte before 0A is alone, the 0A a line end", "UTF-8", "EUC-KR",
         ["--check"], b"a\xe2\x98\nb\xff\n", ["1:2 (byte 1)", "2:2 (byte 5)"], 1),
        ("ISO-2022-KR: an 0A in SO mode is an illegal sequence that ends its line",
         "ISO-2022-KR", "UTF-8", ["--check"], SO_KR + b"\x0e\x21\n\x0f\x1b\nx",
         ["1:1 (byte 5)", "1:2 (byte 6)", "2:1 (byte 8)"], 1),
        ("ISO-2022-KR: the same in blocks, after damage", "ISO-2022-KR", "UTF-8", ["-c"],
         SO_KR + b"\x0e\x21\n\x0f\x1b\nx\x0e\x30", ["3:2 (byte 12)", "1:1 (byte 5)"], 1),
        ("CP949: a lead byte before 0A is alone", "CP949", "UTF-8", ["--check"],
         b"a\xbe\nb\xff\n", ["1:2 (byte 1)", "2:2 (byte 4)"], 1),
        ("JOHAB: a lead byte before 0A is alone", "JOHAB", "UTF-8", ["--check"],
         b"a\x88\nb\xff\n", ["1:2 (byte 1)", "2:2 (byte 4)"], 1),
    ]

    def test_positions(self):
        for name, src, dst, extra, data, expected, status in self.CASES:
            with self.subTest(name):
                path = self.file("in", data)
                got, _, err = run(["-f", src, "-t", dst] + extra + [path])
                self.assertEqual(got, status, err)
                found = [line.split(path + ":", 1)[1].split(")", 1)[0] + ")"
                         for line in err.splitlines() if path + ":" in line]
                self.assertEqual(found, expected, err)

    def test_whole_message(self):
        # The example as a user types it, the message in full.
        status, _, err = run(["--check", "-f", "EUC-KR", "-t", "UTF-8", "-"],
                             stdin=b"a\xbe\nb\xb0\x41\n")
        self.assertEqual(status, 1)
        self.assertEqual(err,
                         "icvconv: standard input:1:2 (byte 1): illegal input sequence BE 0A\n"
                         "icvconv: standard input:2:2 (byte 4): illegal input sequence B0 41\n"
                         "icvconv: checked 1 file: 2 illegal sequences, 0 incomplete characters\n"
                         + HINT)

    def test_in_a_long_file(self):
        # Damage near the start, so the decoders read the rest in blocks;
        # many swallowed line ends, and the cut character counted after them.
        body = b"".join(b"line %d\xbe\n" % i for i in range(20000))
        path = self.file("long", b"x\xbe\n" + body + b"end\xb0")
        status, _, err = run(["-c", "-f", "EUC-KR", "-t", "UTF-8", path])
        self.assertEqual(status, 1)
        self.assertIn("%s:20002:4 (byte %d): incomplete character" % (path, 3 + len(body) + 3),
                      err)


if __name__ == "__main__":
    main()
