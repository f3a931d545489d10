#!/usr/bin/env python3
"""icvconv --in-place FILE...: each file through the -o FILE path, a file
that fails left byte for byte as it was, the run going on with the next.

usage: test_in_place.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
import os
import pathlib
import stat

from cli_support import HINT, Tmp, main, run

TO_UTF8 = ["--in-place", "-f", "EUC-KR", "-t", "UTF-8"]
# Literal bytes: 가 is B0 A1 in EUC-KR, EA B0 80 in UTF-8; B0 41 is illegal.
GOOD = [(b"one \xb0\xa1\n", b"one \xea\xb0\x80\n"), (b"two \xb0\xa2\n", b"two \xea\xb0\x81\n"),
        (b"three\n", b"three\n")]


def read(path):
    return pathlib.Path(path).read_bytes()


BAD = b"bad \xb0\xa1 \xb0\x41 tail\n"


class InPlace(Tmp):
    def test_a_bad_file_in_the_middle_stays_and_the_others_are_converted(self):
        a = self.file("a", GOOD[0][0])
        b = self.file("b", BAD)
        c = self.file("c", GOOD[1][0])
        status, out, err = run(TO_UTF8 + [a, b, c])
        self.assertEqual((status, out), (1, b""), err)
        self.assertEqual(err, "icvconv: %s:1:7 (byte 7): illegal input sequence B0 41\n"
                              "icvconv: %s: left as it was\n%s" % (b, b, HINT))
        self.assertEqual(read(a), GOOD[0][1])
        self.assertEqual(read(b), BAD)
        self.assertEqual(read(c), GOOD[1][1])
        self.assertEqual(sorted(os.listdir(self.path)), ["a", "b", "c"])  # nothing left beside

    def test_a_file_named_twice_is_converted_once(self):
        # The second pass would read the UTF-8 the first wrote as EUC-KR.
        for second in ("same name", "hard link", "symbolic link"):
            with self.subTest(second):
                a = self.file("a", GOOD[0][0])
                other = a
                if second == "hard link":
                    other = str(self.path / "a-link")
                    os.link(a, other)
                elif second == "symbolic link":
                    other = str(self.path / "a-symlink")
                    os.symlink("a", other)
                status, _, err = run(TO_UTF8 + [a, other])
                self.assertEqual(status, 0, err)
                self.assertEqual(err, "icvconv: %s: already converted in this run, left as it is\n"
                                 % other)
                self.assertEqual(read(a), GOOD[0][1])
                if other != a:
                    os.unlink(other)

    def test_statuses(self):
        # files, status: 2 for a file that cannot be read, whatever else came
        cases = [
            (["good"], 0),
            (["good", "bad"], 1),
            (["missing", "good"], 2),
            (["bad", "missing", "good"], 2),
            (["good", "missing", "bad"], 2),
        ]
        for names, expected in cases:
            with self.subTest(names):
                paths = []
                for i, n in enumerate(names):
                    p = str(self.path / ("%s%d" % (n, i)))
                    if n != "missing":
                        self.file(os.path.basename(p), GOOD[0][0] if n == "good" else BAD)
                    paths.append(p)
                status, _, err = run(TO_UTF8 + paths)
                self.assertEqual(status, expected, err)
                for n, p in zip(names, paths):
                    if n == "good":
                        self.assertEqual(read(p), GOOD[0][1])
                    elif n == "bad":
                        self.assertEqual(read(p), BAD)
                    else:
                        self.assertIn("%s: No such file or directory" % p, err)

    def test_a_lossy_policy_converts_the_damaged_file(self):
        b = self.file("b", BAD)
        c = self.file("c", GOOD[2][0])
        status, _, err = run(TO_UTF8 + ["-c", b, c])
        self.assertEqual(status, 1, err)
        self.assertEqual(read(b), b"bad \xea\xb0\x80  tail\n")
        self.assertEqual(read(c), GOOD[2][1])
        self.assertIn("1 illegal sequence dropped, first at %s:1:7 (byte 7)" % b, err)

    def test_modes_owner_and_links(self):
        files = []
        for i, mode in enumerate([0o600, 0o640, 0o755, 0o444]):
            p = self.file("m%d" % i, GOOD[i % 3][0])
            os.chmod(p, mode)
            files.append((p, mode, GOOD[i % 3][1]))
        target = self.file("behind", GOOD[1][0])
        link = str(self.path / "link")
        os.symlink("behind", link)
        hard = self.file("hard", GOOD[0][0])
        other = str(self.path / "hard2")
        os.link(hard, other)
        status, _, err = run(TO_UTF8 + [p for p, _, _ in files] + [link, hard])
        self.assertEqual(status, 0, err)
        for p, mode, expected in files:
            st = os.stat(p)
            self.assertEqual(stat.S_IMODE(st.st_mode), mode, p)
            self.assertEqual(read(p), expected, p)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "behind")
        self.assertEqual(read(target), GOOD[1][1])
        # A file with another hard link is written in place: both names see it.
        self.assertEqual(os.stat(hard).st_nlink, 2)
        self.assertEqual(read(other), GOOD[0][1])

    def test_each_file_is_a_text_of_its_own(self):
        # A stateful target gives each file its own designator.
        a = self.file("a", GOOD[0][0])
        c = self.file("c", GOOD[1][0])
        status, _, err = run(["--in-place", "-f", "EUC-KR", "-t", "ISO-2022-KR", a, c])
        self.assertEqual(status, 0, err)
        self.assertEqual(read(a), b"one \x1b$)C\x0e0!\x0f\n")
        self.assertEqual(read(c), b"two \x1b$)C\x0e0\"\x0f\n")

    def test_what_is_refused(self):
        a = self.file("a", GOOD[0][0])
        fifo = str(self.path / "fifo")
        os.mkfifo(fifo)
        cases = [
            (["-o", str(self.path / "out"), a],
             "icvconv: --in-place writes each FILE itself, so -o makes no sense with it\n"),
            (["--check", a], "icvconv: --in-place writes each FILE itself, so --check makes no "
                             "sense with it\n"),
            ([], "icvconv: --in-place needs files, not standard input\n"),
            ([a, "-"], "icvconv: --in-place needs files, not standard input\n"),
        ]
        for extra, message in cases:
            with self.subTest(extra):
                status, _, err = run(TO_UTF8 + extra, stdin=GOOD[0][0])
                self.assertEqual(status, 2)
                self.assertEqual(err, message + "Try 'icvconv --help' for more information.\n")
                self.assertEqual(read(a), GOOD[0][0])
        status, _, err = run(TO_UTF8 + [fifo, a])
        self.assertEqual(status, 2)
        self.assertEqual(err, "icvconv: %s: not a regular file, left as it was\n" % fifo)
        self.assertEqual(read(a), GOOD[0][1])


if __name__ == "__main__":
    main()
