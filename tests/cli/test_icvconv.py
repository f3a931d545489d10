#!/usr/bin/env python3
"""icvconv end to end: output, messages, exit status, streams and -o.

usage: test_icvconv.py ICVCONV SOURCE_DIR NO_TMPFILE_SHIM [unittest arguments]
"""
import errno
import hashlib
import os
import pathlib
import pwd
import random
import re
import resource
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ICVCONV = sys.argv[1]
SOURCE = pathlib.Path(sys.argv[2])
NO_TMPFILE_SHIM = sys.argv[3]
CONVERT = ["-f", "EUC-KR", "-t", "UCS-4BE"]
# B0 41 and the like are illegal in EUC-KR and a character in CP949.
HINT = "icvconv: the input looks like CP949; try -f CP949\n"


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
         "icvconv: in:1:3 (byte 2): illegal input sequence B0 41\n" + HINT, ucs4("AB")),
        ("lines count LF, columns count characters", b"ab\n\xb0\xa1x\xa2\xe8", [], 1,
         "icvconv: in:2:3 (byte 6): illegal input sequence A2 E8\n", ucs4("ab\n가x")),
        ("incomplete character at the end", b"A\xb0", [], 1,
         "icvconv: in:1:2 (byte 1): incomplete character at end of input: B0\n", ucs4("A")),
        ("drop, with a summary", b"A\xb0\x41B\xff\xa1", ["-c"], 1,
         "icvconv: 2 illegal sequences dropped, first at in:1:2 (byte 1)\n" + HINT, ucs4("AB")),
        ("--illegal=drop is -c", b"A\xb0\x41B", ["--illegal=drop"], 1,
         "icvconv: 1 illegal sequence dropped, first at in:1:2 (byte 1)\n" + HINT, ucs4("AB")),
        ("subst", b"A\xb0\x41B", ["--illegal=subst"], 1,
         "icvconv: 1 illegal sequence replaced, first at in:1:2 (byte 1)\n" + HINT, ucs4("A?B")),
        ("hex names every byte", b"A\xb0\x41B", ["--illegal", "hex"], 1,
         "icvconv: 1 illegal sequence written as hex escapes, first at in:1:2 (byte 1)\n" + HINT,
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
                              "icvconv: checked 2 files: 2 illegal sequences, 1 incomplete character\n"
                              + HINT)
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


    def test_fail_mode_stops_at_a_file_cut_in_a_character(self):
        # As at an illegal sequence: the next file is not converted and -o
        # FILE stays as it was; a lossy policy goes on.
        self.file("cut", b"A\xb0")
        self.file("next", b"B")
        out = self.file("out", b"old")
        message = "icvconv: cut:1:2 (byte 1): incomplete character at end of input: B0\n"
        self.assertEqual(run(CONVERT + ["cut", "next"], cwd=self.path), (1, ucs4("A"), message))
        self.assertEqual(run(CONVERT + ["-o", "out", "cut", "next"], cwd=self.path),
                         (1, b"", message))
        self.assertEqual(pathlib.Path(out).read_bytes(), b"old")
        self.assertEqual(run(CONVERT + ["-c", "cut", "next"], cwd=self.path),
                         (1, ucs4("AB"), message))

    def test_damaged_files_count_as_check_does(self):
        # Past a file's first illegal sequence the lossy policies work in
        # whole blocks and count by what dropping and substituting write;
        # --check stops at every sequence.  Both must agree, on files of
        # every kind of damage, dense and sparse, across 64 KiB reads.
        pieces = [b"a", b"\n", b"\xb0\xa1", b"\xc8\xfe", b"\x80", b"\x80\x41", b"\xff\xff",
                  b"\xb0\n", b"\xa1", b"\xb0\x41", b"IL--B0", b"IL-", b"NI--41", b"\xfe"]
        rng = random.Random(10)
        for n, density in enumerate((0.02, 0.3, 0.9)):
            data = b"".join(rng.choice(pieces[4:] if rng.random() < density else pieces[:4])
                            for _ in range(60000)) + b"\xb0"
            name = "damaged%d" % n
            self.file(name, data)
            for flags in ([], ["--unhex", "--unhex-nonid"]):
                with self.subTest(density=density, flags=flags):
                    status, _, err = run(CONVERT + flags + ["--check", name], cwd=self.path)
                    lines = err.splitlines()
                    first = re.match(r"icvconv: (\S+ \(byte \d+\)): illegal", lines[0]).group(1)
                    illegal = sum(": illegal input sequence " in line for line in lines)
                    self.assertGreater(illegal, 100)
                    for policy, verb in (("drop", "dropped"), ("subst", "replaced"),
                                         ("hex", "written as hex escapes")):
                        status, _, err = run(CONVERT + flags + ["--illegal=" + policy, name],
                                             cwd=self.path)
                        self.assertEqual(status, 1)
                        summary = [line for line in err.splitlines() if " first at " in line]
                        self.assertEqual(summary, ["icvconv: %d illegal sequences "
                                                   "%s, first at %s" % (illegal, verb, first)])


class Trouble(Tmp):
    def test_usage_and_setup_errors(self):
        self.file("in", b"A")
        cases = [
            (["--bogus"] + CONVERT + ["in"], "icvconv: unknown option --bogus\n"),
            (CONVERT + ["--illegal=maybe", "in"],
             "icvconv: --illegal takes fail, drop, subst, hex or replace, not 'maybe'\n"),
            (CONVERT + ["--nonid=fail", "in"],
             "icvconv: --nonid takes subst, drop, hex or translit, not 'fail'\n"),
            (CONVERT + ["--ver", "in"], "icvconv: ambiguous option --ver\n"),
            (CONVERT + ["-x", "in"], "icvconv: unknown option -x\n"),
            (CONVERT + ["in", "-o"], "icvconv: option -o needs a value\n"),
            (CONVERT + ["in", "--output"], "icvconv: option --output needs a value\n"),
            (CONVERT + ["--unhex=1", "in"], "icvconv: option --unhex takes no value\n"),
            (CONVERT + ["in", "nosuchfile"], "icvconv: nosuchfile: No such file or directory\n"),
            (["-f", "../x", "-t", "UCS-4BE", "in"],
             "icvconv: source encoding '../x' is not a valid encoding name\n"),
            (["-f", "EUC-KR", "-t", "UCS-4BE//NOPE", "in"],
             "icvconv: target encoding 'UCS-4BE//NOPE' has an unknown suffix (known: //IGNORE, "
             "//TRANSLIT)\n"),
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
        self.assertEqual(err, "icvconv: no module converts EUC-KR to UTF-7 (looked in %s)\n"
                         % self.path)

    def test_module_path_from_the_environment(self):
        # The library's variable, and the tool's older one where the
        # library's is not set.
        built = str(pathlib.Path(ICVCONV).parent.parent / "lib" / "iconv")
        plain = {k: v for k, v in os.environ.items() if "MODULE_PATH" not in k}
        for env, folder in ((dict(plain, ICV_MODULE_PATH="/nowhere"), "/nowhere"),
                            (dict(plain, ICVCONV_MODULE_PATH="/nowhere"), "/nowhere"),
                            (dict(plain, ICV_MODULE_PATH=built, ICVCONV_MODULE_PATH="/nowhere"),
                             None)):
            with self.subTest(env={k: v for k, v in env.items() if "MODULE_PATH" in k}):
                status, out, err = run(CONVERT, stdin=b"A", env=env)
                if folder is None:
                    self.assertEqual((status, out, err), (0, ucs4("A"), ""))
                else:
                    self.assertEqual((status, out), (2, b""))
                    self.assertEqual(err, "icvconv: cannot read the module folder %s: "
                                          "No such file or directory\n" % folder)
        # --module-dir comes before both.
        env = dict(plain, ICV_MODULE_PATH="/nowhere", ICVCONV_MODULE_PATH="/nowhere")
        self.assertEqual(run(["--module-dir", built] + CONVERT, stdin=b"A", env=env),
                         (0, ucs4("A"), ""))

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
        # Quiet, as a filter ends, and not a success.
        self.assertEqual(p.wait(), -signal.SIGPIPE)
        self.assertEqual(err, "")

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

    def test_progress_without_a_total(self):
        # From a pipe: what is done and how fast, no percentage, no time left.
        status, out, err = run(CONVERT + ["--progress"], stdin=b"A" * 100000)
        self.assertEqual((status, out), (0, ucs4("A" * 100000)))
        self.assertRegex(err, r"^(\r\x1b\[Kstandard input [0-9.]+ MiB [0-9]+ MiB/s)+\r\x1b\[K$")

    def test_help_version_list(self):
        status, out, _ = run(["--help"])
        self.assertEqual(status, 0)
        self.assertIn(b"--illegal=POLICY", out)
        self.assertEqual(run(["--version"]), (0, b"icvconv 1.0.0\n", ""))
        # Every module of the build's module folder, whatever modules the
        # family has by now, and each pair that two of them make through
        # UCS-4BE; each encoding with the names of its alias file.
        folder = pathlib.Path(ICVCONV).parent.parent / "lib" / "iconv"
        direct = {tuple(f.name[:-3].split("%")) for f in folder.iterdir()
                  if "%" in f.name and f.name.endswith(".so")}
        self.assertIn(("EUC-KR", "UCS-4BE"), direct)
        self.assertIn(("UCS-4BE", "EUC-KR"), direct)
        names = {n for pair in direct for n in pair}
        chained = {(f, t) for f in names for t in names if (f, t) not in direct and
                   "UCS-4BE" not in (f, t) and (f, "UCS-4BE") in direct and ("UCS-4BE", t) in direct}
        lines = ["  %s -> %s%s" % (f, t, " (through UCS-4BE)" if (f, t) in chained else "")
                 for f, t in sorted(direct | chained)]
        status, out, err = run(["-l"])
        self.assertEqual((status, err), (0, ""))
        listing = out.decode().splitlines()
        self.assertEqual(listing[listing.index("conversions:") + 1:], lines)
        encodings = listing[1:listing.index("conversions:")]
        for line in open(folder / "EUC-KR.aliases"):
            if line.strip() and not line.startswith("#"):
                self.assertIn("  " + " ".join(line.split()), encodings)
        self.assertEqual(sorted(e.split()[0] for e in encodings), sorted(names))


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


SAMPLE = b"A\xb0\xa1"
CONVERTED = ucs4("A가")


def becomes(uid=None, gid=None, umask=None, limits=()):
    """A preexec_fn: the umask, resource limits, then uid and gid."""
    def preexec():
        if umask is not None:
            os.umask(umask)
        for which, value in limits:
            resource.setrlimit(which, (value, value))
        if uid is not None and uid != os.geteuid():
            os.setgroups([])
            os.setgid(gid)
            os.setuid(uid)
    return preexec


def unprivileged():
    """(uid, gid) of a user without privileges: the runner when it is one,
    else nobody; None when nobody cannot run icvconv from here.  As root,
    permission checks are bypassed, so those cases drop to this user."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    try:
        user = pwd.getpwnam("nobody")
    except KeyError:
        return None
    ids = user.pw_uid, user.pw_gid
    try:
        ok = subprocess.run([ICVCONV, "--version"], capture_output=True,
                            preexec_fn=becomes(*ids)).returncode == 0
    except OSError:
        ok = False
    return ids if ok else None


def leftovers(folder):
    return sorted(str(p.relative_to(folder)) for p in pathlib.Path(folder).rglob("*")
                  if ".icvconv-" in p.name)


def shim(**refusals):
    env = dict(os.environ, LD_PRELOAD=NO_TMPFILE_SHIM, ASAN_OPTIONS="verify_asan_link_order=0")
    env.update({"ICV_SHIM_" + k: "1" for k in refusals})
    return env


class Scratch(Tmp):
    def setUp(self):
        super().setUp()
        os.chmod(self.path, 0o755)  # an unprivileged user must get in
        self.source = self.file("sample", SAMPLE)
        self.converted = self.file("converted", CONVERTED)
        self.runs = 0

    def tearDown(self):
        for p in self.path.rglob("*"):
            if p.is_dir() and not p.is_symlink():
                os.chmod(p, 0o755)
        super().tearDown()

    def folder(self, owner=None):
        """A fresh folder for one run, owned by `owner` where root can do that."""
        self.runs += 1
        d = self.path / ("run%d" % self.runs)
        d.mkdir()
        if owner and os.geteuid() == 0:
            os.chown(d, *owner)
        return d


class OutputLikeARedirect(Scratch):
    """-o FILE set against the shell's `> FILE`.  Each row builds FILE in a
    fresh folder twice, writes it once through a redirect (sh, cat) and once
    with icvconv, and checks what each did."""

    def table(self, user):
        root = os.geteuid() == 0
        me = (os.geteuid(), os.getegid())
        other = user if root and user else me
        seen = {}  # what a setup hands to its check

        def content(name):
            def check(d, result):
                self.assertEqual(result[0], 0, result)
                self.assertEqual((d / name).read_bytes(), CONVERTED)
            return check

        def existing(name, mode=0o644, owner=None):
            def setup(d):
                (d / name).write_bytes(b"old")
                os.chmod(d / name, mode)
                if owner and root:
                    os.chown(d / name, *owner)
                return name
            return setup

        def kept(name, mode, owner):
            def check(d, result):
                content(name)(d, result)
                sb = os.stat(d / name)
                self.assertEqual((stat.S_IMODE(sb.st_mode), sb.st_uid, sb.st_gid), (mode,) + owner)
            return check

        def device(d):
            try:
                os.mknod(d / "out", 0o644 | stat.S_IFCHR, os.makedev(1, 3))
                open(d / "out", "wb").close()
            except OSError as e:
                self.skipTest("cannot make and open a device node here: %s" % e)
            return "out"

        def still_the_device(d, result):
            self.assertEqual(result[0], 0, result)
            sb = os.lstat(d / "out")
            self.assertTrue(stat.S_ISCHR(sb.st_mode))
            self.assertEqual(sb.st_rdev, os.makedev(1, 3))

        def fifo(d):
            os.mkfifo(d / "out")
            seen["reader"] = threading.Thread(
                target=lambda: seen.__setitem__("read", (d / "out").read_bytes()), daemon=True)
            seen["reader"].start()
            return "out"

        def the_reader_got_it(d, result):
            seen["reader"].join(10)
            self.assertEqual(result[0], 0, result)
            self.assertEqual(seen.pop("read", None), CONVERTED)
            self.assertTrue(stat.S_ISFIFO(os.lstat(d / "out").st_mode))

        def listening_socket(d):
            server = socket.socket(socket.AF_UNIX)
            server.bind(str(d / "out"))
            server.listen(1)

            def serve():
                try:
                    conn, _ = server.accept()
                except OSError:
                    return  # shut down: nobody came
                seen["read"] = b"".join(iter(lambda: conn.recv(4096), b""))
                conn.close()
            seen["server"] = server
            seen["reader"] = threading.Thread(target=serve, daemon=True)
            seen["reader"].start()
            return "out"

        def stop_listening():
            seen["server"].shutdown(socket.SHUT_RDWR)
            seen["server"].close()
            seen["reader"].join(10)

        def socket_refused(d, result):
            stop_listening()
            self.assertNotEqual(result[0], 0)
            self.assertIn("No such device or address", result[1])

        def the_listener_got_it(d, result):
            seen["reader"].join(10)
            stop_listening()
            self.assertEqual(result[0], 0, result)
            self.assertEqual(seen.pop("read", None), CONVERTED)

        def symlink(d):
            (d / "file").write_bytes(b"old")
            os.symlink("file", d / "out")
            return "out"

        def chain(d):
            (d / "sub").mkdir()
            (d / "file").write_bytes(b"old")
            os.symlink("../file", d / "sub" / "link")
            os.symlink("sub/link", d / "out")
            return "out"

        def dangling(d):
            os.symlink("new", d / "out")
            return "out"

        def links_kept(*links):
            def check(d, result):
                for link, to in links:
                    self.assertEqual(os.readlink(d / link), to)
                content("out")(d, result)
            return check

        def hard_link(d):
            (d / "out").write_bytes(b"old")
            os.link(d / "out", d / "other")
            seen["inode"] = os.stat(d / "out").st_ino
            return "out"

        def one_inode_two_names(d, result):
            content("out")(d, result)
            self.assertEqual((d / "other").read_bytes(), CONVERTED)
            self.assertEqual(os.stat(d / "out").st_ino, seen["inode"])
            self.assertEqual(os.stat(d / "out").st_nlink, 2)

        def locked_folder(with_file):
            def setup(d):
                (d / "ro").mkdir()
                if with_file:
                    (d / "ro" / "out").write_bytes(b"old")
                    seen["inode"] = os.stat(d / "ro" / "out").st_ino
                    if root:
                        os.chown(d / "ro" / "out", *user)
                if root:
                    os.chown(d / "ro", *user)
                os.chmod(d / "ro", 0o555)
                return "ro/out"
            return setup

        def written_in_place(d, result):
            content("ro/out")(d, result)
            self.assertEqual(os.stat(d / "ro" / "out").st_ino, seen["inode"])
            self.assertEqual(os.listdir(d / "ro"), ["out"])

        def refused(message):
            def check(d, result):
                self.assertNotEqual(result[0], 0)
                self.assertIn(message, result[1])
                self.assertEqual(os.listdir(d / "ro"), [])
            return check

        def own_descriptor(d):
            (d / "log").write_bytes(b"old\n")
            seen["fd"] = os.open(d / "log", os.O_WRONLY | os.O_APPEND)
            os.symlink("/proc/self/fd/%d" % seen["fd"], d / "out")
            return "out", [seen["fd"]]

        def log_is(data):
            def check(d, result):
                os.close(seen["fd"])
                self.assertEqual(result[0], 0, result)
                self.assertEqual((d / "log").read_bytes(), data)
                self.assertTrue(os.path.islink(d / "out"))
            return check

        long = "n" * 255
        # Who runs it: the test runner, root only, an unprivileged user
        # (nobody when the runner is root), or that user on a file only root
        # can make.
        # name, what a redirect does, what icvconv does, who, umask,
        # setup(folder) -> FILE, check after the redirect, check after
        # icvconv (None: the same check; a redirect check of None: the
        # redirect is not run, its result depends on privileges).
        return [
            ("device node", "writes to the device", "writes to the device; the node stays",
             "root", None, device, still_the_device, None),
            ("FIFO with a reader", "the reader gets the text", "the reader gets the text",
             "runner", None, fifo, the_reader_got_it, None),
            ("Unix socket with a listener", "cannot open it", "connects and writes the text",
             "runner", None, listening_socket, socket_refused, the_listener_got_it),
            ("symlink", "writes the file it points to", "replaces that file; the link stays",
             "runner", None, symlink, links_kept(("out", "file")), None),
            ("relative symlink to a symlink in another folder", "writes the last file",
             "replaces the last file; both links stay", "runner", None, chain,
             links_kept(("out", "sub/link"), ("sub/link", "../file")), None),
            ("dangling symlink", "creates the file it names", "creates the file it names",
             "runner", None, dangling, links_kept(("out", "new")), None),
            ("hard link", "one inode, the new text under both names",
             "writes into the inode after the run succeeded", "runner", None, hard_link,
             one_inode_two_names, None),
            ("another owner's file, mode 0751", "owner, group and mode stay",
             "owner, group and mode stay", "runner", None, existing("out", 0o751, other),
             kept("out", 0o751, other), None),
            ("another owner's file, mode 0755", "owner, group and mode stay",
             "owner, group and mode stay", "runner", None, existing("out", 0o755, other),
             kept("out", 0o755, other), None),
            ("another owner's file, mode 0600", "owner, group and mode stay",
             "owner, group and mode stay", "runner", None, existing("out", 0o600, other),
             kept("out", 0o600, other), None),
            ("root's writable file, written by another user", "owner and mode stay",
             "cannot give root's ownership to a new file, so writes into it", "root-made",
             None, existing("out", 0o666, (0, 0)), kept("out", 0o666, (0, 0)), None),
            ("set-user-ID, set-group-ID file", "kept for root, cleared by the kernel for others",
             "never carried onto the new text", "runner", None, existing("out", 0o6755), None,
             kept("out", 0o755, me)),
            ("new file, umask 022", "mode 0644", "mode 0644", "runner", 0o022, lambda d: "out",
             kept("out", 0o644, me), None),
            ("new file, umask 077", "mode 0600", "mode 0600", "runner", 0o077, lambda d: "out",
             kept("out", 0o600, me), None),
            ("folder without write access, writable file", "writes the file",
             "holds the text aside, writes into the file after the run succeeded",
             "unprivileged", None, locked_folder(True), written_in_place, None),
            ("folder without write access, new file", "Permission denied", "Permission denied",
             "unprivileged", None, locked_folder(False), refused("Permission denied"),
             refused("ro/out: cannot create: Permission denied")),
            ("255-byte name, existing", "writes it", "replaces it", "runner", None,
             existing(long), content(long), None),
            ("255-byte name, new", "creates it", "creates it", "runner", None, lambda d: long,
             content(long), None),
            ("a link to one of the process's descriptors, as /dev/stdout is",
             "opens the file anew and truncates it", "writes through the descriptor: appends",
             "runner", None, own_descriptor, log_is(CONVERTED), log_is(b"old\n" + CONVERTED)),
        ]

    def run_row(self, command, who, umask, setup, user):
        ids = user if who in ("unprivileged", "root-made") else (None, None)
        d = self.folder(user if ids[0] is not None else None)
        target = setup(d)
        target, fds = target if isinstance(target, tuple) else (target, [])
        p = subprocess.run(command(target), cwd=d, capture_output=True, pass_fds=fds,
                           preexec_fn=becomes(*ids, umask=umask), timeout=30)
        return d, (p.returncode, p.stderr.decode())

    def test_table(self):
        user = unprivileged()
        redirect = lambda t: ["sh", "-c", 'cat "$1" > "$2"', "sh", self.converted, t]
        icvconv = lambda t: [ICVCONV] + CONVERT + ["-o", t, self.source]
        for name, by_redirect, by_icvconv, who, umask, setup, check_redirect, check_icvconv \
                in self.table(user):
            with self.subTest(name, redirect=by_redirect, icvconv=by_icvconv):
                if who in ("root", "root-made") and os.geteuid() != 0:
                    self.skipTest("needs root")
                if who in ("unprivileged", "root-made") and user is None:
                    self.skipTest("no unprivileged user can run icvconv from here")
                if check_redirect:
                    check_redirect(*self.run_row(redirect, who, umask, setup, user))
                d, result = self.run_row(icvconv, who, umask, setup, user)
                (check_icvconv or check_redirect)(d, result)
                self.assertEqual(leftovers(d), [])
                if result[0] == 0:
                    self.assertEqual(result[1], "")


class OutputGuarantees(Scratch):
    """What a redirect cannot promise: a failed run leaves FILE as it was,
    and nothing is left behind whatever ends the run."""

    def test_failed_runs_leave_every_kind_of_file_as_it_was(self):
        bad = self.file("bad", b"A\xb0\x41")
        d = self.folder()
        for name in ("plain", "file", "hard", "n" * 255):
            (d / name).write_bytes(b"old")
        os.symlink("file", d / "link")
        os.link(d / "hard", d / "other")
        for target, names in [("plain", ["plain"]), ("link", ["file"]), ("hard", ["hard", "other"]),
                              ("n" * 255, ["n" * 255])]:
            with self.subTest(target[:10]):
                status, _, err = run(CONVERT + ["-o", target, bad], cwd=d)
                self.assertEqual(status, 1, err)
                for n in names:
                    self.assertEqual((d / n).read_bytes(), b"old")
                self.assertEqual(leftovers(d), [])
        user = unprivileged()
        with self.subTest("folder without write access"):
            if user is None:
                self.skipTest("no unprivileged user can run icvconv from here")
            ro = self.folder(user)
            (ro / "out").write_bytes(b"old")
            if os.geteuid() == 0:
                os.chown(ro / "out", *user)
            os.chmod(ro, 0o555)
            p = subprocess.run([ICVCONV] + CONVERT + ["-o", "out", bad], cwd=ro,
                               capture_output=True, preexec_fn=becomes(*user))
            self.assertEqual(p.returncode, 1)
            self.assertEqual((ro / "out").read_bytes(), b"old")

    def test_no_debris_whatever_ends_the_run(self):
        # A redirect has cut FILE to nothing before the command starts.
        # Here each run is ended in the middle, 4 MiB converted and waiting
        # for more input: FILE stays as it was and nothing else is there.
        nameless = [(sig, None) for sig in (signal.SIGKILL, signal.SIGUSR1, signal.SIGALRM,
                                            signal.SIGQUIT, signal.SIGTERM)]
        # Without O_TMPFILE the temporary file has a name, which a handler
        # removes (SIGKILL cannot be handled).
        named = [(sig, shim(NO_TMPFILE=1)) for sig in (signal.SIGUSR1, signal.SIGALRM,
                                                       signal.SIGQUIT, signal.SIGTERM,
                                                       signal.SIGINT, signal.SIGHUP)]
        for sig, env in nameless + named:
            with self.subTest(signal=sig.name, temporary="named" if env else "nameless"):
                if signal.getsignal(sig) == signal.SIG_IGN:
                    self.skipTest("%s is ignored here, and so in icvconv" % sig.name)
                d = self.folder()
                (d / "out").write_bytes(b"old")
                p = subprocess.Popen([ICVCONV] + CONVERT + ["-o", "out"], cwd=d, env=env,
                                     stdin=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     preexec_fn=becomes(limits=[(resource.RLIMIT_CORE, 0)]))
                p.stdin.write(b"A" * (4 << 20))
                p.stdin.flush()
                if env:  # the named file is there when the signal comes
                    deadline = time.time() + 10
                    while not leftovers(d) and time.time() < deadline:
                        time.sleep(0.01)
                    self.assertEqual(len(leftovers(d)), 1)
                p.send_signal(sig)
                self.assertEqual(p.wait(10), -sig)
                p.stdin.close()
                self.assertEqual(os.listdir(d), ["out"])
                self.assertEqual((d / "out").read_bytes(), b"old")

    def test_file_size_limit(self):
        # Under `ulimit -f 64` a redirect leaves FILE cut at the limit;
        # icvconv says so and leaves FILE as it was.
        limit = [(resource.RLIMIT_FSIZE, 64 << 10)]
        big = self.file("big", b"A" * (1 << 20))
        d = self.folder()
        subprocess.run(["sh", "-c", 'cat "$1" > out', "sh", big], cwd=d, capture_output=True,
                       preexec_fn=becomes(limits=limit))
        self.assertEqual((d / "out").stat().st_size, 64 << 10)
        for how, env in [("nameless", None), ("named", shim(NO_TMPFILE=1))]:
            with self.subTest(temporary=how):
                d = self.folder()
                (d / "out").write_bytes(b"old")
                p = subprocess.run([ICVCONV] + CONVERT + ["-o", "out", big], cwd=d, env=env,
                                   capture_output=True, preexec_fn=becomes(limits=limit))
                self.assertEqual((p.returncode, p.stderr.decode()),
                                 (2, "icvconv: out: write error: File too large\n"))
                self.assertEqual(os.listdir(d), ["out"])
                self.assertEqual((d / "out").read_bytes(), b"old")

    def test_without_nameless_files(self):
        # A named temporary file, and a nameless one that cannot be linked
        # (copied into a named one instead): the same results, nothing left.
        for how, env in [("named", shim(NO_TMPFILE=1)), ("nameless, not linkable", shim(NO_LINK=1))]:
            with self.subTest(how):
                d = self.folder()
                (d / "old").write_bytes(b"old")
                os.chmod(d / "old", 0o640)
                for name in ("old", "new"):
                    p = subprocess.run([ICVCONV] + CONVERT + ["-o", name, self.source], cwd=d,
                                       env=env, capture_output=True,
                                       preexec_fn=becomes(umask=0o027))
                    self.assertEqual((p.returncode, p.stderr), (0, b""))
                    self.assertEqual((d / name).read_bytes(), CONVERTED)
                    self.assertEqual(stat.S_IMODE(os.stat(d / name).st_mode), 0o640)
                self.assertEqual(sorted(os.listdir(d)), ["new", "old"])


class InputIsOutput(Scratch):
    MESSAGE = "icvconv: %s: input file is the output file (-o FILE converts a file onto itself)\n"

    def test_reading_what_is_being_written_is_refused(self):
        # `cat f >> f` refuses the same way; icvconv would read its own
        # output until the disk is full.
        d = self.folder()
        f = d / "f"
        os.symlink("/proc/self/fd/1", d / "stdout")
        for name, args, stdin_is_f, mode in [("f >> f", ["f"], False, "ab"),
                                             ("< f >> f", [], True, "ab"),
                                             ("f > f", ["f"], False, "wb"),
                                             ("-o stdout f >> f", ["-o", "stdout", "f"], False, "ab")]:
            with self.subTest(name):
                f.write_bytes(SAMPLE)
                with open(f, mode) as out, open(f if stdin_is_f else self.source, "rb") as inp:
                    p = subprocess.run([ICVCONV] + CONVERT + args, cwd=d, stdin=inp, stdout=out,
                                       stderr=subprocess.PIPE, timeout=10)
                self.assertEqual(p.returncode, 2)
                self.assertEqual(p.stderr.decode(),
                                 self.MESSAGE % ("standard input" if stdin_is_f else "f"))
                self.assertEqual(f.read_bytes(), SAMPLE if mode == "ab" else b"")

    def test_through_a_temporary_file_a_file_converts_onto_itself(self):
        d = self.folder()
        (d / "f").write_bytes(SAMPLE)
        self.assertEqual(run(CONVERT + ["-o", "f", "f"], cwd=d), (0, b"", ""))
        self.assertEqual((d / "f").read_bytes(), CONVERTED)
        # Hard links: read to the end, then written into the same inode.
        (d / "h").write_bytes(SAMPLE)
        os.link(d / "h", d / "i")
        self.assertEqual(run(CONVERT + ["-o", "h", "i"], cwd=d), (0, b"", ""))
        self.assertEqual([(d / n).read_bytes() for n in "hi"], [CONVERTED] * 2)


def blocked_reading_stdin(p, pipe, timeout=10):
    """Waits until `p` has read everything written to `pipe` and waits in a
    read of its standard input for more: by then it has opened its output.
    None when this system does not show what a process waits in."""
    import fcntl
    import termios
    import platform
    read_call = {"x86_64": "0", "aarch64": "63"}.get(platform.machine())
    deadline = time.time() + timeout
    while time.time() < deadline:
        left = bytearray(4)
        fcntl.ioctl(pipe, termios.FIONREAD, left)
        try:
            if read_call is None:
                raise OSError("no number known for read here")
            call = pathlib.Path("/proc/%d/syscall" % p.pid).read_text().split()
            reading = call[:2] == [read_call, "0x0"]  # read(0, ...)
        except OSError:
            try:
                reading = pathlib.Path("/proc/%d/wchan" % p.pid).read_text().endswith("pipe_read")
            except OSError:
                return None
        if int.from_bytes(left, sys.byteorder) == 0 and reading:
            return True
        time.sleep(0.01)
    return False


def injecting(**settings):
    """The shim's environment with ICV_SHIM_<NAME>=value for each setting."""
    env = shim()
    env.update({"ICV_SHIM_" + k: str(v) for k, v in settings.items()})
    return env


class OutputUnderFaults(Scratch):
    """-o FILE when the folder is swapped mid-run, when writing in place
    fails, when the process is killed between two steps, and that the data
    is synced before it takes FILE's name."""

    def test_folder_swapped_for_a_link_mid_run(self):
        # As root, into a folder another user owns: that user swaps the
        # folder for a link to one of root's while the run waits for input.
        # The output still goes into the folder FILE was in at the start.
        a = self.folder()
        (a / "d").mkdir()
        (a / "victim").mkdir()
        (a / "d" / "t").write_bytes(b"old\n")
        (a / "victim" / "t").write_bytes(b"secret\n")
        os.chmod(a / "victim" / "t", 0o600)
        user = unprivileged() if os.geteuid() == 0 else None
        if user:
            for p in (a / "d", a / "d" / "t"):
                os.chown(p, *user)
        owner = user or (os.geteuid(), os.getegid())
        p = subprocess.Popen([ICVCONV, "-f", "EUC-KR", "-t", "UTF-8", "-o", "d/t"], cwd=a,
                             stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        p.stdin.write(b"attacker data\n")
        p.stdin.flush()
        waiting = blocked_reading_stdin(p, p.stdin)
        if waiting is None:
            p.kill()
            p.wait()
            p.stdin.close()
            p.stderr.close()
            self.skipTest("this system does not show what a process waits in")
        self.assertTrue(waiting)
        os.rename(a / "d", a / "d.old")
        os.symlink("victim", a / "d")
        p.stdin.close()
        self.assertEqual((p.wait(10), p.stderr.read()), (0, b""))
        p.stderr.close()
        victim = os.stat(a / "victim" / "t")
        self.assertEqual((a / "victim" / "t").read_bytes(), b"secret\n")
        self.assertEqual((victim.st_uid, stat.S_IMODE(victim.st_mode)), (os.geteuid(), 0o600))
        moved = os.stat(a / "d.old" / "t")
        self.assertEqual((a / "d.old" / "t").read_bytes(), b"attacker data\n")
        self.assertEqual((moved.st_uid, moved.st_gid), owner)
        self.assertEqual(leftovers(a), [])

    def test_failed_writing_in_place_puts_the_old_content_back(self):
        # FILE has a second hard link, so it is written in place: 1 MiB at a
        # time, 6 MiB of new output over 8 MiB of old content.  Whichever
        # step fails, FILE and its other name hold the old content.
        old = random.Random(1).randbytes(1 << 16) * 128
        source = self.file("big", b"A" * (3 << 19))
        for call, err, nth in [("pwrite", errno.EIO, 2), ("pwrite", errno.ENOSPC, 3),
                               ("pwrite", errno.EIO, 6), ("ftruncate", errno.ENOSPC, 1),
                               ("fsync", errno.EIO, 1)]:
            with self.subTest(call=call, errno=errno.errorcode[err], nth=nth):
                d = self.folder()
                (d / "hard").write_bytes(old)
                os.link(d / "hard", d / "other")
                ino = os.stat(d / "hard").st_ino
                p = subprocess.run([ICVCONV] + CONVERT + ["-o", "hard", source], cwd=d,
                                   capture_output=True,
                                   env=injecting(FAIL="%s:%d:%d:%d" % (call, err, nth, ino)))
                for name in ("hard", "other"):
                    self.assertSameBytes((d / name).read_bytes(), old)
                self.assertEqual((p.returncode, p.stderr.decode()),
                                 (2, "icvconv: hard: write error, left as it was: %s\n"
                                  % os.strerror(err)))
                self.assertEqual(sorted(os.listdir(d)), ["hard", "other"])
        with self.subTest("no fault"):
            d = self.folder()
            (d / "hard").write_bytes(old)
            os.link(d / "hard", d / "other")
            self.assertEqual(run(CONVERT + ["-o", "hard", source], cwd=d), (0, b"", ""))
            self.assertSameBytes((d / "other").read_bytes(), ucs4("A" * (3 << 19)))

    def test_unreadable_file_is_not_written_in_place(self):
        # Without a copy of the old content nothing could be put back.
        user = unprivileged()
        if user is None:
            self.skipTest("no unprivileged user can run icvconv from here")
        d = self.folder(user)
        (d / "hard").write_bytes(b"old")
        os.link(d / "hard", d / "other")
        os.chmod(d / "hard", 0o200)
        if os.geteuid() == 0:
            os.chown(d / "hard", *user)
        p = subprocess.run([ICVCONV] + CONVERT + ["-o", "hard", self.source], cwd=d,
                           capture_output=True, preexec_fn=becomes(*user))
        self.assertEqual((p.returncode, p.stderr.decode()),
                         (2, "icvconv: hard: cannot keep a copy of the old content to write over "
                             "it, left as it was: Permission denied\n"))
        os.chmod(d / "hard", 0o600)
        self.assertEqual((d / "hard").read_bytes(), b"old")

    def test_killed_as_it_links_or_renames(self):
        # SIGKILL cannot be held back.  A new FILE is linked straight under
        # its name, so no other name ever exists; an existing one is
        # replaced by a rename from a temporary name, and a kill just before
        # that rename leaves the whole output under that name.
        for call, exists, status, names in [
                ("renameat", False, 0, ["out"]),
                ("linkat", False, -9, []),
                ("linkat", True, -9, ["out"]),
                ("renameat", True, -9, ["out", "temporary"])]:
            with self.subTest(kill_at=call, file_existed=exists):
                d = self.folder()
                if exists:
                    (d / "out").write_bytes(b"old")
                p = subprocess.run([ICVCONV] + CONVERT + ["-o", "out", self.source], cwd=d,
                                   capture_output=True, env=injecting(KILL=call),
                                   preexec_fn=becomes(limits=[(resource.RLIMIT_CORE, 0)]))
                self.assertEqual(p.returncode, status)
                left = leftovers(d)
                self.assertEqual(sorted(os.listdir(d)),
                                 sorted([n for n in names if n != "temporary"] + left))
                self.assertEqual(len(left), names.count("temporary"))
                for name in left:
                    self.assertEqual((d / name).read_bytes(), CONVERTED)
                if "out" in names:
                    self.assertEqual((d / "out").read_bytes(),
                                     b"old" if exists and status else CONVERTED)

    def test_output_is_synced_before_it_takes_the_name(self):
        # A power cut after the rename must not find FILE empty: the data is
        # synced first.  The shim logs each fsync with its inode, and each
        # link and rename with the name it makes.
        for how, exists, links, env in [("new, nameless", False, 1, {}),
                                        ("existing, nameless", True, 1, {}),
                                        ("existing, named", True, 1, {"NO_TMPFILE": 1}),
                                        ("new, named", False, 1, {"NO_TMPFILE": 1}),
                                        ("nameless, not linkable", True, 1, {"NO_LINK": 1}),
                                        ("written in place", True, 2, {})]:
            with self.subTest(how):
                d = self.folder()
                if exists:
                    (d / "out").write_bytes(b"old")
                if links == 2:
                    os.link(d / "out", d / "other")
                log = self.path / ("log%d" % self.runs)
                p = subprocess.run([ICVCONV] + CONVERT + ["-o", "out", self.source], cwd=d,
                                   capture_output=True, env=injecting(LOG=log, **env))
                self.assertEqual((p.returncode, p.stderr), (0, b""))
                self.assertEqual((d / "out").read_bytes(), CONVERTED)
                lines = log.read_text().splitlines() if log.exists() else []
                synced = "fsync %d" % os.stat(d / "out").st_ino
                self.assertIn(synced, lines)
                named = [i for i, l in enumerate(lines) if l in ("linkat out", "renameat out")]
                if links == 1:
                    self.assertEqual(len(named), 1, lines)
                    self.assertLess(lines.index(synced), named[0], lines)
                else:
                    self.assertEqual(named, [])


class ClosedDescriptors(Tmp):
    """Descriptors 0-2 closed at the start are taken by /dev/null, not by
    the first files icvconv opens."""

    def test_table(self):
        self.file("in", b"abc\xb0\x41def\n")
        for name, shell, out_file, status, stdout in [
                ("2>&-, messages not in -o FILE", '"$@" -c -o out <in 2>&-', b"abcdef\n", 1, b""),
                (">&-, the input is not the output", '"$@" in >&-', None, 1, b""),
                ("<&-, standard input is empty", '"$@" -o out <&-', b"", 0, b""),
                ("all three", '"$@" -c -o out in <&- >&- 2>&-', b"abcdef\n", 1, b"")]:
            with self.subTest(name):
                out = self.path / "out"
                if out.exists():
                    out.unlink()
                p = subprocess.run(["sh", "-c", shell, "sh", ICVCONV, "-f", "EUC-KR", "-t",
                                    "UTF-8"], cwd=self.path, capture_output=True, timeout=30)
                self.assertEqual(p.returncode, status, p.stderr)
                self.assertEqual(p.stdout, stdout)
                self.assertNotIn(b"input file is the output file", p.stderr)
                if out_file is not None:
                    self.assertEqual(out.read_bytes(), out_file)


def sanitized():
    """True for a build whose runtime reserves more address space than any
    small limit allows."""
    return b"__asan_init" in pathlib.Path(ICVCONV).read_bytes()


class OutOfMemory(Scratch):
    def test_allocation_failure_is_a_message_and_status_2(self):
        # Standard input is kept for positions, in memory up to 16 MiB:
        # under a 30 MB address space that cannot be had.
        if sanitized():
            self.skipTest("a sanitized build cannot run under a small address-space limit")
        limit = [(resource.RLIMIT_AS, 30000 << 10)]
        if subprocess.run([ICVCONV, "--version"], capture_output=True,
                          preexec_fn=becomes(limits=limit)).returncode != 0:
            self.skipTest("icvconv cannot start under a 30 MB address space here")
        for name, args in [("standard output", []), ("-o FILE", ["-o", "out"]),
                           ("-o FILE with a second link", ["-o", "hard"])]:
            with self.subTest(name):
                d = self.folder()
                (d / "out").write_bytes(b"old")
                (d / "hard").write_bytes(b"old")
                os.link(d / "hard", d / "other")
                p = subprocess.run([ICVCONV] + CONVERT + args, cwd=d, input=b"A" * (20 << 20),
                                   capture_output=True, preexec_fn=becomes(limits=limit))
                self.assertEqual((p.returncode, p.stderr), (2, b"icvconv: out of memory\n"))
                for n in ("out", "hard", "other"):
                    self.assertEqual((d / n).read_bytes(), b"old")
                self.assertEqual(sorted(os.listdir(d)), ["hard", "other", "out"])


    def test_every_allocation_failing_in_turn(self):
        # The first, second, ... allocation of the process made to fail, until
        # a run gets through without one failing.  A run that cannot do
        # without the memory says why in one line with status 2 and leaves
        # FILE as it was; one that can (the dynamic loader, the C++ runtime's
        # reserve, a name looked up again) ends as if nothing had happened.
        if sanitized():
            self.skipTest("a sanitized build has its own allocator")
        self.file("bad", b"A\xb0\x41\xb0\xa1")
        for name, args, stdin, status, output in [
                ("a file", ["-o", "out", "sample"], b"", 0, CONVERTED),
                ("standard input", ["-o", "out"], SAMPLE, 0, CONVERTED),
                ("dropping, with positions", ["-c", "-s", "-o", "out", "bad"], b"", 1,
                 ucs4("A가")),
                ("written in place", ["-o", "hard", "sample"], b"", 0, CONVERTED)]:
            with self.subTest(name):
                fired = self.path / "fired"
                outcomes = set()
                for n in range(1, 5000):
                    d = self.folder()
                    for f in ("sample", "bad"):
                        os.link(self.path / f, d / f)
                    (d / "out").write_bytes(b"old")
                    (d / "hard").write_bytes(b"old")
                    os.link(d / "hard", d / "other")
                    target = d / args[args.index("-o") + 1]
                    p = subprocess.run([ICVCONV] + CONVERT + args, cwd=d, input=stdin,
                                       capture_output=True, timeout=30,
                                       env=injecting(FAIL_ALLOC=n, FIRED=fired))
                    if not fired.exists():
                        self.assertEqual((p.returncode, p.stderr), (status, b""))
                        break
                    fired.unlink()
                    err = p.stderr.decode()
                    what = "allocation %d: status %d, %r" % (n, p.returncode, err)
                    self.assertIn(p.returncode, (status, 2), what)
                    if p.returncode == 2:
                        self.assertRegex(err, r"^icvconv: [^\n]*\w[^\n]*\n$", what)
                        self.assertEqual(target.read_bytes(), b"old", what)
                        outcomes.add(err.split(":")[1])
                    else:
                        self.assertEqual(err, "", what)
                        self.assertEqual(target.read_bytes(), output, what)
                    self.assertEqual(leftovers(d), [], what)
                    shutil.rmtree(d)
                else:
                    self.fail("more allocations than expected")
                self.assertIn(" out of memory\n", outcomes)


class EchoedNames(Tmp):
    """Control bytes of names and other strings the user gave are echoed as
    \\xHH: a name cannot retitle the terminal or fake a line."""

    def test_table(self):
        self.file("in", b"A\xb0")
        self.file("가", b"A")  # a Korean name stays as it is
        esc = "\x1b]0;x\x07"
        shown = "\\x1B]0;x\\x07"
        for args, stream, expected in [
                (["-f", esc, "-t", "UTF-8", "in"], "err", shown),
                (CONVERT + ["no" + esc], "err",
                 "icvconv: no%s: No such file or directory\n" % shown),
                (CONVERT + ["-o", "no\n" + esc + "/out", "in"], "err",
                 "icvconv: no\\x0A%s/out: cannot create: No such file or directory\n" % shown),
                (CONVERT + ["--illegal=" + esc, "in"], "err", "not '%s'\n" % shown),
                (CONVERT + ["--" + esc, "in"], "err", "icvconv: unknown option --%s\n" % shown),
                (CONVERT + ["-\x1b", "in"], "err", "icvconv: unknown option -\\x1B\n"),
                (["--module-dir", "no" + esc] + CONVERT + ["in"], "err",
                 "no%s: No such file or directory\n" % shown),
                (CONVERT + ["--detect", "in" + esc], "err",
                 "icvconv: in%s: No such file or directory\n" % shown),
                (CONVERT + ["가", "no\x9b"], "err",
                 "icvconv: no\\xC2\\x9B: No such file or directory\n"),
                (CONVERT + ["--detect", "가"], "out", "가: ASCII\n")]:
            with self.subTest(args):
                p = subprocess.run([ICVCONV] + args, cwd=self.path, capture_output=True)
                text = (p.stderr if stream == "err" else p.stdout).decode()
                self.assertNotRegex(text, "[\x00-\x09\x0b-\x1f\x7f\x80-\x9f]")
                self.assertIn(expected, text)
        # In the messages of a conversion: the position names the file.
        os.rename(self.path / "in", self.path / ("in" + esc))
        status, _, err = run(CONVERT + ["in" + esc], cwd=self.path)
        self.assertEqual((status, err), (1, "icvconv: in%s:1:2 (byte 1): incomplete character at "
                                            "end of input: B0\n" % shown))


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
            # The same past an illegal sequence, where a substituting
            # handle converts the rest of the file in whole blocks.
            with self.subTest(pad=pad, damaged=True):
                self.file("in", b"\xff\xff" + b"a" * (pad - 2) + tail + b"\xff")
                status, out, err = run(CONVERT + ["--unhex", "--illegal=subst", "in"],
                                       cwd=self.path)
                self.assertEqual(status, 1)
                self.assertRegex(err, r"^icvconv: in:1:\d+ \(byte %d\): incomplete character at "
                                      r"end of input: FF\nicvconv: 1 illegal sequence replaced, "
                                      r"first at in:1:1 \(byte 0\)\n$" % (pad + 11))
                self.assertEqual(out, ucs4("?" + "a" * (pad - 2)) + expected_tail + ucs4("?"))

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


# U+B620 (KS X 1001 lacks it) in the eight-byte form CPython's euc_kr writes.
FORM = "\ub620".encode("euc_kr")
assert len(FORM) == 8


class Compose(Tmp):
    """--compose (FROM//COMPOSE): the eight-byte form read as its syllable,
    everywhere the tool reads the input, positions and --check included."""
    # name, input, arguments, status, stderr (exact), output
    CASES = [
        ("composed", b"a" + FORM + b"\n", ["--compose", "-t", "UTF-8"], 0, "",
         "a\ub620\n".encode()),
        ("the suffix does the same", b"a" + FORM, ["-f", "EUC-KR//COMPOSE", "-t", "UTF-8"], 0, "",
         "a\ub620".encode()),
        ("with another suffix", b"a" + FORM, ["-f", "euckr//ignore", "--compose", "-t", "UTF-8"],
         0, "", "a\ub620".encode()),
        ("without it, four jamo", b"a" + FORM, ["-t", "UTF-8"], 0, "",
         "a\u3164\u3138\u3157\u3141".encode()),
        ("CP949 and a form cut by the end of the file", FORM + b"\xa4\xd4\xa4\xa1",
         ["-f", "CP949", "--compose", "-t", "UTF-8"], 0, "", "\ub620\u3164\u3131".encode()),
        ("a target that lacks the syllable", b"a" + FORM + b"\xb0\xa1",
         ["--compose", "-t", "EUC-KR"], 1,
         "icvconv: 1 character not in EUC-KR replaced, first at in:1:2 (byte 1) (U+B620)\n",
         b"a?\xb0\xa1"),
        ("positions count the syllable as one character", b"a" + FORM + b"\xb0\x41",
         ["--compose", "-t", "UTF-8"], 1,
         "icvconv: in:1:3 (byte 9): illegal input sequence B0 41\n" + HINT, "a\ub620".encode()),
        ("a source without a table", FORM, ["-f", "JOHAB", "--compose", "-t", "UTF-8"], 2, None,
         b""),
        # The composing modules find the transliteration library too: the
        # syllable goes back into the form it came in.
        ("composed, then transliterated", b"a" + FORM,
         ["--compose", "-t", "EUC-KR//TRANSLIT"], 1,
         "icvconv: 1 character not in EUC-KR transliterated or replaced, first at in:1:2 "
         "(byte 1) (U+B620)\n", b"a" + FORM),
    ]

    def test_table(self):
        for name, data, args, status, message, output in self.CASES:
            with self.subTest(name):
                self.file("in", data)
                if "-f" not in args:
                    args = ["-f", "EUC-KR"] + args
                got = run(args + ["in"], cwd=self.path)
                self.assertEqual(got[:2], (status, output))
                if message is not None:
                    self.assertEqual(got[2], message)
                else:
                    self.assertIn("JOHAB text cannot be composed (//COMPOSE)", got[2])

    def test_check_and_iso2022kr(self):
        iso = b"\x1b$)C\x0e" + bytes(b & 0x7F for b in FORM) + b"\x0fA\n"
        self.file("in", iso)
        self.assertEqual(run(["-f", "ISO-2022-KR", "-t", "UTF-8", "--compose", "in"],
                             cwd=self.path), (0, "\ub620A\n".encode(), ""))
        status, out, err = run(["-f", "ISO-2022-KR", "-t", "EUC-KR", "--compose", "--check",
                                "in"], cwd=self.path)
        self.assertEqual((status, out), (1, b""))
        self.assertIn("U+B620", err)

    def test_help_names_it(self):
        self.assertIn("--compose", run(["--help"])[1].decode())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
