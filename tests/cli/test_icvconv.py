#!/usr/bin/env python3
"""icvconv end to end: output, messages, exit status, streams and -o.

usage: test_icvconv.py ICVCONV SOURCE_DIR [unittest arguments]
"""
import hashlib
import os
import pathlib
import stat
import subprocess
import sys
import tempfile
import unittest

ICVCONV = sys.argv[1]
SOURCE = pathlib.Path(sys.argv[2])
CONVERT = ["-f", "EUC-KR", "-t", "UCS-4BE"]


def ucs4(text):
    return text.encode("utf-32-be")


def run(args, stdin=b"", cwd=None, env=None):
    p = subprocess.run([ICVCONV] + args, input=stdin, capture_output=True, cwd=cwd, env=env)
    return p.returncode, p.stdout, p.stderr.decode()


class Tmp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def assertSameBytes(self, got, expected):
        """Compares outputs without diffing them, so that a wrong output of
        megabytes fails at once: digests first, then where they part."""
        if hashlib.sha256(got).digest() == hashlib.sha256(expected).digest():
            return
        at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                  min(len(got), len(expected)))
        self.fail("outputs of %d and %d bytes differ from byte %d: got %s, expected %s"
                  % (len(got), len(expected), at, got[max(0, at - 8):at + 16].hex(" "),
                     expected[max(0, at - 8):at + 16].hex(" ")))

    def file(self, name, data):
        p = self.path / name
        p.write_bytes(data)
        return str(p)


class Messages(Tmp):
    # name, input, extra arguments, status, stderr (exact, "" for none), output
    CASES = [
        ("clean file", b"A\xb0\xa1", [], 0, "", ucs4("A가")),
        ("fail mode stops at the first illegal sequence", b"AB\xb0\x41C\xb0\x41", [], 1,
         "icvconv: in:1:3 (byte 2): illegal input sequence B0 41\n", ucs4("AB")),
        ("lines count LF, columns count characters", b"ab\n\xb0\xa1x\xa2\xe8", [], 1,
         "icvconv: in:2:3 (byte 6): illegal input sequence A2 E8\n", ucs4("ab\n가x")),
        ("incomplete character at the end", b"A\xb0", [], 1,
         "icvconv: in:1:2 (byte 1): incomplete character at end of input: B0\n", ucs4("A")),
        ("drop, with a summary", b"A\xb0\x41B\xff\xa1", ["-c"], 1,
         "icvconv: 2 illegal sequences dropped, first at in:1:2 (byte 1)\n", ucs4("AB")),
        ("--illegal=drop is -c", b"A\xb0\x41B", ["--illegal=drop"], 1,
         "icvconv: 1 illegal sequence dropped, first at in:1:2 (byte 1)\n", ucs4("AB")),
        ("subst", b"A\xb0\x41B", ["--illegal=subst"], 1,
         "icvconv: 1 illegal sequence replaced, first at in:1:2 (byte 1)\n", ucs4("A?B")),
        ("hex names every byte", b"A\xb0\x41B", ["--illegal", "hex"], 1,
         "icvconv: 1 illegal sequence written as hex escapes, first at in:1:2 (byte 1)\n",
         ucs4("AIL--B0IL--41B")),
        ("silent", b"A\xb0\x41B", ["-c", "-s"], 1, "", ucs4("AB")),
        ("subst covers an incomplete character too", b"A\xb0", ["--illegal=subst"], 1,
         "icvconv: in:1:2 (byte 1): incomplete character at end of input: B0\n", ucs4("A?")),
        ("hex covers an incomplete character too", b"A\xb0", ["--illegal=hex", "-s"], 1, "",
         ucs4("AIL--B0")),
        ("unhex restores raw bytes", b"xIL--B0y", ["--unhex"], 0, "", ucs4("x") + b"\xb0" + ucs4("y")),
        ("unhex-nonid", b"NI--41IL--41", ["--unhex-nonid"], 0, "", b"\x41" + ucs4("IL--41")),
        ("escape-looking text is pointed out", b"x\nzIL--41", ["--illegal=hex"], 0,
         "icvconv: in:2:2 (byte 3): the input already holds text that looks like a hex escape; "
         "a later --unhex cannot tell it from one written for illegal input\n", ucs4("x\nzIL--41")),
    ]

    def test_table(self):
        for name, data, extra, status, message, output in self.CASES:
            with self.subTest(name):
                self.file("in", data)
                got = run(CONVERT + extra + ["in"], cwd=self.path)
                self.assertEqual(got, (status, output, message))

    def test_check_lists_everything_and_writes_nothing(self):
        self.file("a", b"A\xb0\x41B\n\xff\xa1C\xb0")
        self.file("b", b"clean")
        status, out, err = run(CONVERT + ["--check", "a", "b"], cwd=self.path)
        self.assertEqual(status, 1)
        self.assertEqual(out, b"")
        self.assertEqual(err, "icvconv: a:1:2 (byte 1): illegal input sequence B0 41\n"
                              "icvconv: a:2:1 (byte 5): illegal input sequence FF A1\n"
                              "icvconv: a:2:3 (byte 8): incomplete character at end of input: B0\n"
                              "icvconv: checked 2 files: 2 illegal sequences, 1 incomplete character\n")
        self.assertEqual(run(CONVERT + ["--check", "b"], cwd=self.path),
                         (0, b"", "icvconv: checked 1 file: 0 illegal sequences, 0 incomplete characters\n"))

    def test_inputs(self):
        self.file("one", b"A")
        self.file("two", b"\xb0\xa1")
        self.assertEqual(run(CONVERT + ["one", "-", "two"], stdin=b"B", cwd=self.path),
                         (0, ucs4("AB가"), ""))
        self.assertEqual(run(CONVERT, stdin=b"A"), (0, ucs4("A"), ""))

    def test_each_file_is_flushed(self):
        # An escape cut by the end of one file is not completed by the next.
        self.file("one", b"IL-")
        self.file("two", b"-41")
        self.assertEqual(run(CONVERT + ["--unhex", "one", "two"], cwd=self.path),
                         (0, ucs4("IL--41"), ""))


class Trouble(Tmp):
    def test_usage_and_setup_errors(self):
        self.file("in", b"A")
        cases = [
            (["--bogus"] + CONVERT + ["in"], "icvconv: unknown option --bogus\n"),
            (CONVERT + ["--illegal=maybe", "in"],
             "icvconv: --illegal takes fail, drop, subst or hex, not 'maybe'\n"),
            (["-f", "EUC-KR", "in"], "icvconv: both -f FROM and -t TO are needed\n"),
            (CONVERT + ["--unhex=1", "in"], "icvconv: option --unhex takes no value\n"),
            (CONVERT + ["in", "nosuchfile"], "icvconv: nosuchfile: No such file or directory\n"),
            (["-f", "../x", "-t", "UCS-4BE", "in"], "icvconv: '../x' is not a valid encoding name\n"),
        ]
        for args, message in cases:
            with self.subTest(args):
                status, out, err = run(args, cwd=self.path)
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertEqual(err.splitlines()[0] + "\n", message)

    def test_unknown_pair_says_where_it_looked(self):
        status, out, err = run(["--module-dir", str(self.path), "-f", "EUC-KR", "-t", "UTF-7"])
        self.assertEqual((status, out), (2, b""))
        self.assertEqual(err, "icvconv: no module converts EUC-KR to UTF-7 (looked for %s/EUC-KR%%UTF-7.so)\n"
                         % self.path)

    def test_module_path_from_the_environment(self):
        env = dict(os.environ, ICVCONV_MODULE_PATH="/nowhere")
        status, _, err = run(CONVERT, stdin=b"A", env=env)
        self.assertEqual(status, 2)
        self.assertIn("looked for /nowhere/EUC-KR%UCS-4BE.so", err)

    def test_read_error(self):
        status, _, err = run(CONVERT + [str(self.path)])
        self.assertEqual(status, 2)
        self.assertIn("read error: Is a directory", err)

    def test_full_disk(self):
        with open("/dev/full", "wb") as full:
            p = subprocess.run([ICVCONV] + CONVERT, input=b"A" * 1000, stdout=full,
                               stderr=subprocess.PIPE)
        self.assertEqual(p.returncode, 2)
        self.assertEqual(p.stderr.decode(),
                         "icvconv: standard output: write error: No space left on device\n")

    def test_closed_pipe(self):
        big = self.file("big", b"A" * (4 << 20))
        p = subprocess.Popen([ICVCONV] + CONVERT + [big], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdout.read(10)
        p.stdout.close()
        err = p.stderr.read().decode()
        self.assertEqual(p.wait(), 2)
        self.assertEqual(err, "icvconv: standard output: write error: Broken pipe\n")

    def test_progress_bar_when_asked(self):
        self.file("in", b"\xb0\xa1" * 5000)
        status, out, err = run(CONVERT + ["--progress", "in"], cwd=self.path)
        self.assertEqual(status, 0)
        self.assertSameBytes(out, ucs4("가" * 5000))
        self.assertIn("in [####################] 100%", err)
        self.assertTrue(err.endswith("\r\x1b[K"), repr(err))  # erased at the end
        # Not asked, and standard error is no terminal: no bar.
        self.assertEqual(run(CONVERT + ["in"], cwd=self.path)[2], "")
        self.assertEqual(run(CONVERT + ["--progress", "--no-progress", "in"], cwd=self.path)[2], "")

    def test_help_version_list(self):
        status, out, _ = run(["--help"])
        self.assertEqual(status, 0)
        self.assertIn(b"--illegal=POLICY", out)
        self.assertEqual(run(["--version"]), (0, b"icvconv 1.0.0\n", ""))
        # Every module of the build's module folder, whatever modules the
        # family has by now.
        folder = pathlib.Path(ICVCONV).parent.parent / "lib" / "iconv"
        pairs = sorted(f.name[:-3].replace("%", " -> ") for f in folder.iterdir()
                       if "%" in f.name and f.name.endswith(".so"))
        self.assertIn("EUC-KR -> UCS-4BE", pairs)
        self.assertIn("UCS-4BE -> EUC-KR", pairs)
        self.assertEqual(run(["-l"]), (0, "".join(p + "\n" for p in pairs).encode(), ""))


class OutputFile(Tmp):
    def leftovers(self):
        return sorted(p.name for p in self.path.iterdir() if ".icvconv-" in p.name)

    def test_success_replaces_and_keeps_the_mode(self):
        self.file("in", b"A")
        out = self.file("out", b"old")
        os.chmod(out, 0o640)
        self.assertEqual(run(CONVERT + ["-o", "out", "in"], cwd=self.path), (0, b"", ""))
        self.assertEqual(pathlib.Path(out).read_bytes(), ucs4("A"))
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o640)
        self.assertEqual(self.leftovers(), [])

    def test_failed_runs_leave_the_old_file(self):
        self.file("bad", b"A\xb0\x41")
        self.file("good", b"A")
        out = self.file("out", b"old")
        for args in (["-o", "out", "bad"], ["-o", "out", "good", "missing"],
                     ["-o", "out", "--illegal=nope", "good"]):
            with self.subTest(args):
                status, _, _ = run(CONVERT + args, cwd=self.path)
                self.assertNotEqual(status, 0)
                self.assertEqual(pathlib.Path(out).read_bytes(), b"old")
                self.assertEqual(self.leftovers(), [])

    def test_lossy_policies_still_write_the_file(self):
        self.file("bad", b"A\xb0\x41")
        out = self.path / "new"
        status, _, _ = run(CONVERT + ["-c", "-o", "new", "bad"], cwd=self.path)
        self.assertEqual(status, 1)
        self.assertEqual(out.read_bytes(), ucs4("A"))


class Streams(Tmp):
    BLOCK = 64 * 1024

    def test_characters_and_escapes_cut_by_every_read(self):
        tail = b"\xb0\xa1IL--B0\xa4\xd4z"
        expected_tail = ucs4("가") + b"\xb0" + ucs4("\u3164z")
        for pad in range(self.BLOCK - 8, self.BLOCK + 1):
            with self.subTest(pad=pad):
                data = b"a" * pad + tail
                self.file("in", data)
                status, out, err = run(CONVERT + ["--unhex", "in"], cwd=self.path)
                self.assertEqual((status, err), (0, ""))
                self.assertSameBytes(out, ucs4("a" * pad) + expected_tail)

    def test_one_byte_pipe_writes(self):
        data = b"\xb0\xa1 IL--41 \xc8\xfe\n" * 20
        writer = subprocess.Popen([sys.executable, "-c",
                                   "import os, sys\n"
                                   "for b in sys.stdin.buffer.read(): os.write(1, bytes([b]))"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        conv = subprocess.Popen([ICVCONV] + CONVERT + ["--unhex"], stdin=writer.stdout,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        writer.stdin.write(data)
        writer.stdin.close()
        out, err = conv.communicate()
        writer.wait()
        self.assertEqual((conv.returncode, err), (0, b""))
        self.assertSameBytes(out, (ucs4("가 ") + b"\x41" + ucs4(" 힝\n")) * 20)

    def test_sample(self):
        status, out, _ = run(CONVERT + [str(SOURCE / "samples/korean.euckr.txt")])
        self.assertEqual(status, 0)
        self.assertSameBytes(out, (SOURCE / "tests/fixtures/korean.ucs4be").read_bytes())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
