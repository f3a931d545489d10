#!/usr/bin/env python3
"""icvconv in every direction with every policy.

A text is a list of pieces, each with its bytes in the source encoding: a
character, bytes that give none (a shift, a byte-order mark), an illegal
sequence, an incomplete last character.  A small model, written from the
policies' descriptions and Python's codecs, says what icvconv must write and
say for each; damaged random texts are checked against the modules
themselves, loaded with ctypes, and against --check.

usage: test_directions.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
import ctypes
import os
import random
import re
import subprocess

from cli_support import HINT, ICVCONV, MODULES, Tmp, main, run, ucs4
import icv_module  # from tests/cpython, which cli_support puts on the path

CODECS = {"EUC-KR": "euc_kr", "CP949": "cp949", "JOHAB": "johab", "UTF-8": "utf-8",
          "UCS-4BE": "utf-32-be", "ISO-2022-KR": "iso2022_kr"}
# Where U+FFFD has a form, --illegal=replace writes it; elsewhere "?".
HAS_FFFD = {"UTF-8", "UCS-4BE"}
TRANSLIT_LIBRARY = "/usr/lib/iconv/quorlex.so.1"
# The transliteration library the modules find first, beside them.
SHIPPED_TRANSLIT = MODULES / os.path.basename(TRANSLIT_LIBRARY) if MODULES else None


# Pieces: (kind, source bytes, text).
def c(text, codec):
    return ("char", text.encode(codec), text)


def raw(data, text):
    return ("char", data, text)


def nothing(data):
    return ("none", data, "")


def bad(data):
    return ("bad", data, "")


def tail(data):
    return ("tail", data, "")


def encodable(text, dst):
    """The target has a form for the character.  Python's euc_kr writes
    the syllables KS X 1001 lacks as eight-byte jamo sequences, which are
    no form of their own."""
    try:
        data = text.encode(CODECS[dst])
    except UnicodeEncodeError:
        return False
    return dst != "EUC-KR" or len(data) <= 2


def transliterated(text, dst):
    """What the shipped library makes of the character, where dst has all
    of it; else "?"."""
    lib = ctypes.CDLL(str(SHIPPED_TRANSLIT))
    buf, length = (ctypes.c_uint32 * 16)(), ctypes.c_size_t(0)
    code = ctypes.c_uint32(ord(text))
    if not lib.transliterate(buf, ctypes.byref(length), ctypes.byref(code), ctypes.c_size_t(4)):
        return "?"
    out = "".join(chr(c) for c in buf[:length.value // 4])
    return out if all(encodable(ch, dst) for ch in out) else "?"


def hexes(prefix, data):
    return "".join("%s--%02X" % (prefix, b) for b in data)


class Model:
    """What icvconv writes and says for `pieces` from `src` to `dst`."""

    def __init__(self, pieces, src, dst, illegal="fail", nonid="subst", silent=False):
        self.out, self.messages, self.summary = "", [], []
        line, column, offset = 1, 1, 0
        illegal_count = nonid_count = 0
        first_bad = first_nonid = None
        hinted = False
        stopped = incomplete = False
        codec = CODECS[dst]
        for kind, data, text in pieces:
            where = "in:%d:%d (byte %d)" % (line, column, offset)
            if kind == "char":
                if encodable(text, dst):
                    self.out += text
                else:
                    nonid_count += 1
                    first_nonid = first_nonid or "%s (U+%04X)" % (where, ord(text))
                    # The escapes name the caller's bytes.
                    if nonid == "translit":
                        self.out += transliterated(text, dst)
                    else:
                        self.out += {"subst": "?", "drop": "", "hex": hexes("NI", data)}[nonid]
            elif kind in ("bad", "tail"):
                is_tail = kind == "tail"
                if is_tail:
                    incomplete = True
                    if illegal == "fail" or not silent:
                        self.messages.append("icvconv: %s: incomplete character at end of "
                                             "input: %s" % (where, data.hex(" ").upper()))
                else:
                    illegal_count += 1
                    first_bad = first_bad or where
                    # A lossy run looks at its first sequence only.
                    if illegal_count == 1 or illegal == "replace" and dst in HAS_FFFD:
                        hinted = hinted or (src == "EUC-KR" and cp949_reads(data))
                    if illegal == "fail":
                        self.messages.append("icvconv: %s: illegal input sequence %s"
                                             % (where, data.hex(" ").upper()))
                if illegal == "fail":
                    stopped = True
                    break
                self.out += {"drop": "", "subst": "?", "hex": hexes("IL", data),
                             "replace": "\ufffd" if dst in HAS_FFFD else "?"}[illegal]
            offset += len(data)
            if kind != "none":
                line, column = (line + 1, 1) if text == "\n" else (line, column + 1)
        verbs = {"drop": "dropped", "subst": "replaced", "hex": "written as hex escapes",
                 "replace": "replaced by U+FFFD" if dst in HAS_FFFD else "replaced"}
        if illegal_count and illegal != "fail":
            self.summary.append("icvconv: %d illegal sequence%s %s, first at %s" % (
                illegal_count, "" if illegal_count == 1 else "s", verbs[illegal], first_bad))
        nonid_verbs = {"subst": "replaced", "drop": "dropped", "hex": "written as hex escapes",
                       "translit": "transliterated or replaced"}
        if nonid_count:
            self.summary.append("icvconv: %d character%s not in %s %s, first at %s" % (
                nonid_count, "" if nonid_count == 1 else "s", dst, nonid_verbs[nonid],
                first_nonid))
        if hinted:
            self.summary.append(HINT.rstrip("\n"))
        if silent:
            self.summary = []
        self.status = 1 if (illegal_count or nonid_count or incomplete or stopped) else 0
        self.stderr = "".join(m + "\n" for m in self.messages + self.summary)
        self.output = self.out.encode(codec)


def cp949_reads(data):
    """Python's cp949 codec reads the bytes as one character."""
    try:
        return len(data.decode("cp949")) == 1
    except UnicodeDecodeError:
        return False


E = "euc_kr"
U = "utf-32-be"
U8 = "utf-8"
SO, SI, DESIGNATOR = b"\x0e", b"\x0f", b"\x1b$)C"
# Texts of each direction, with everything its policies meet.
DIRECTIONS = [
    ("UCS-4BE", "EUC-KR", [
        c("A", U), c("가", U), c("😀", U), c("\n", U), c("é", U), bad(b"\x00\x00\xd8\x00"),
        nothing(b"\x00\x00\xfe\xff"), c("나", U), bad(b"\xff\xff\xff\xff"), c("B", U),
        tail(b"\x00\xac")]),
    ("UTF-8", "EUC-KR", [
        c("a", U8), c("😀", U8), bad(b"\xe0"), c("A", U8), bad(b"\x80"), c("가", U8),
        c("\n", U8), c("€", U8), c("힝", U8), tail(b"\xea\xb0")]),
    ("EUC-KR", "UTF-8", [
        c("A", E), bad(b"\xb0\x41"), c("가", E), c("\n", E), bad(b"\xff\xff"), c("B", E),
        bad(b"\xa2\xe8"), tail(b"\xb0")]),
    ("EUC-KR", "UCS-4BE", [
        c("가", E), bad(b"\x80\x41"), c("\n", E), c("x", E), bad(b"\x8c\x63"), c("y", E)]),
    ("ISO-2022-KR", "UTF-8", [
        nothing(DESIGNATOR), c("A", U8), nothing(SO), raw(b"\x30\x21", "가"), bad(b"\x80"),
        raw(b"\x33\x2a", "나"), nothing(SI), c("\n", U8), bad(b"\x1b$)"), c("B", U8),
        nothing(SO), tail(b"\x21")]),
    ("UTF-8", "ISO-2022-KR", [
        c("a", U8), c("가", U8), c("😀", U8), c("나", U8), bad(b"\xff"), c("다", U8),
        c("\n", U8), c("é", U8), tail(b"\xe0\xa0")]),
    ("CP949", "EUC-KR", [
        c("가", "cp949"), raw(b"\x8c\x63", "똠"), bad(b"\x80"), c("A", "cp949"),
        tail(b"\x81")]),
    # The noncharacters and a byte-order mark inside the text are
    # characters of UTF-8 that it writes, as CPython's codec does.
    ("UTF-8", "UTF-8", [
        c("a", U8), c("\ufffe", U8), c("b", U8), c("\ufeff", U8), c("\uffff", U8),
        bad(b"\xff"), c("\n", U8), c("가", U8), tail(b"\xea")]),
    ("UCS-4BE", "UCS-4BE", [
        c("A", U), nothing(b"\x00\x00\xfe\xff"), bad(b"\x00\x00\xff\xfe"), c("가", U),
        tail(b"\x00")]),
]
ILLEGAL = ["fail", "drop", "subst", "hex", "replace"]
NONID = ["subst", "drop", "hex", "translit"]


class EveryPolicy(Tmp):
    def test_directions_by_the_model(self):
        for src, dst, pieces in DIRECTIONS:
            data = b"".join(p[1] for p in pieces)
            self.file("in", data)
            for illegal in ILLEGAL:
                for nonid in NONID:
                    if nonid == "translit" and not SHIPPED_TRANSLIT:
                        continue  # a sanitized library, which this process cannot ask
                    with self.subTest(src=src, dst=dst, illegal=illegal, nonid=nonid):
                        want = Model(pieces, src, dst, illegal, nonid)
                        got = run(["-f", src, "-t", dst, "--illegal=" + illegal,
                                   "--nonid=" + nonid, "in"], cwd=self.path)
                        self.assertEqual(got, (want.status, want.output, want.stderr))

    def test_check_lists_what_the_model_meets(self):
        for src, dst, pieces in DIRECTIONS:
            with self.subTest(src=src, dst=dst):
                self.file("in", b"".join(p[1] for p in pieces))
                status, out, err = run(["-f", src, "-t", dst, "--check", "in"], cwd=self.path)
                self.assertEqual((status, out), (1, b""))
                lines = err.splitlines()
                # Each illegal sequence, the incomplete tail and each
                # character the target lacks, in the model's positions.
                want = []
                model = Model(pieces, src, dst, "drop", "subst")
                line, column, offset = 1, 1, 0
                for kind, data, text in pieces:
                    where = "in:%d:%d (byte %d)" % (line, column, offset)
                    if kind == "bad":
                        want.append("icvconv: %s: illegal input sequence %s"
                                    % (where, data.hex(" ").upper()))
                    elif kind == "tail":
                        want.append("icvconv: %s: incomplete character at end of input: %s"
                                    % (where, data.hex(" ").upper()))
                    elif kind == "char" and not encodable(text, dst):
                        want.append("icvconv: %s: U+%04X cannot be written in %s"
                                    % (where, ord(text), dst))
                    offset += len(data)
                    if kind != "none":
                        line, column = (line + 1, 1) if text == "\n" else (line, column + 1)
                self.assertEqual([l for l in lines if not l.startswith("icvconv: checked")
                                  and l + "\n" != HINT], want)

    def test_silent(self):
        src, dst, pieces = DIRECTIONS[0]
        self.file("in", b"".join(p[1] for p in pieces))
        want = Model(pieces, src, dst, "subst", "subst", silent=True)
        self.assertEqual(run(["-f", src, "-t", dst, "--illegal=subst", "-s", "in"], cwd=self.path),
                         (want.status, want.output, ""))


class Characters(Tmp):
    """Characters the target lacks."""

    def test_hex_escapes_come_back(self):
        # Escaped on the way there, restored on the way back: the bytes of
        # each character EUC-KR lacks come back as they were.
        text = "가😀 é\nIL--41 x\U00010348\n"
        self.file("in", text.encode())
        status, escaped, err = run(["-f", "UTF-8", "-t", "EUC-KR", "--nonid=hex", "-s", "in"],
                                   cwd=self.path)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(escaped, "가".encode("euc_kr") + hexes("NI", "😀".encode()).encode() +
                         b" " + hexes("NI", "é".encode()).encode() + b"\nIL--41 x" +
                         hexes("NI", "\U00010348".encode()).encode() + b"\n")
        back = run(["-f", "EUC-KR", "-t", "UTF-8", "--unhex-nonid"], stdin=escaped)
        self.assertEqual(back, (0, text.encode(), ""))

    def test_ignore_suffix_and_options(self):
        # a, U+1F600, a lone continuation byte, b, U+00E9.
        self.file("in", b"a" + "😀".encode() + b"\xb0b" + "é".encode())
        illegal = "icvconv: 1 illegal sequence %s, first at in:1:3 (byte 5)"
        lacking = "icvconv: 2 characters not in EUC-KR %s, first at in:1:2 (byte 1) (U+1F600)"
        cases = [
            (["-t", "EUC-KR//IGNORE"], b"ab", [illegal % "dropped", lacking % "dropped"]),
            # An option comes before the suffix.
            (["-t", "EUC-KR//IGNORE", "--nonid=hex"],
             b"a" + hexes("NI", "😀".encode()).encode() + b"b" + hexes("NI", "é".encode()).encode(),
             [illegal % "dropped", lacking % "written as hex escapes"]),
            (["-t", "EUC-KR", "-c", "--illegal=subst"], b"a?b",
             [illegal % "replaced", lacking % "dropped"]),
        ]
        for args, output, lines in cases:
            with self.subTest(args):
                self.assertEqual(run(["-f", "UTF-8"] + args + ["in"], cwd=self.path),
                                 (1, output, "".join(l + "\n" for l in lines)))

    def test_counted_across_blocks_and_lines(self):
        # Many, in every block, some cut by the 64 KiB reads, on long lines
        # and short: the count and the first are exact.
        rng = random.Random(13)
        pieces = ["a", "가", "\n", "😀", "é", "\u4e02", "xyz" * 50]
        text = "".join(rng.choice(pieces) for _ in range(40000))
        self.file("in", text.encode())
        lacking = [ch for ch in text if not encodable(ch, "EUC-KR")]
        status, out, err = run(["-f", "UTF-8", "-t", "EUC-KR", "in"], cwd=self.path)
        self.assertEqual((status, out), (1, "".join(ch if encodable(ch, "EUC-KR") else "?"
                                                   for ch in text).encode("euc_kr")))
        first = min(text.index(ch) for ch in set(lacking))
        before = text[:first]
        where = "in:%d:%d (byte %d)" % (before.count("\n") + 1,
                                        len(before) - (before.rfind("\n") + 1) + 1,
                                        len(before.encode()))
        self.assertEqual(err, "icvconv: %d characters not in EUC-KR replaced, first at %s "
                              "(U+%04X)\n" % (len(lacking), where, ord(text[first])))
        status, _, err = run(["-f", "UTF-8", "-t", "EUC-KR", "--check", "in"], cwd=self.path)
        self.assertEqual(sum(" cannot be written in EUC-KR" in l for l in err.splitlines()),
                         len(lacking))


class EscapeLookalikes(Tmp):
    """Text that already looks like an escape is pointed out once, in any
    source encoding: found by the prefix's bytes, confirmed by a decoder."""

    WARNING = ("icvconv: in:%s: the input already holds text that looks like a hex escape; "
               "a later %s cannot tell it from one written for %s\n")

    def test_in_every_source_encoding(self):
        cases = [
            ("UCS-4BE", "EUC-KR", ucs4("가\nxIL--4fIL--41"), ["--illegal=hex"],
             self.WARNING % ("2:2 (byte 12)", "--unhex", "illegal input")),
            ("UTF-8", "EUC-KR", "😀 NI--F0".encode(), ["--nonid=hex", "-s"],
             self.WARNING % ("1:3 (byte 5)", "--unhex-nonid", "a character EUC-KR lacks")),
            # In ISO-2022-KR the same bytes between SO and SI are pairs, no
            # text: only the ones after SI are pointed out.
            ("ISO-2022-KR", "UTF-8", DESIGNATOR + SO + b"IL--41" + SI + b"IL--41",
             ["--illegal=hex", "-s"],
             self.WARNING % ("1:4 (byte 12)", "--unhex", "illegal input")),
            ("EUC-KR", "UTF-8", b"IL-4 IL--4", ["--illegal=hex"], ""),  # no digits, no escape
            # The prefix cut by the end of a 64 KiB read.
            ("EUC-KR", "UTF-8", b"a" * 65533 + b"IL--41\n", ["--illegal=hex"],
             self.WARNING % ("1:65534 (byte 65533)", "--unhex", "illegal input")),
        ]
        for src, dst, data, args, warning in cases:
            with self.subTest(src=src):
                self.file("in", data)
                status, _, err = run(["-f", src, "-t", dst] + args + ["in"], cwd=self.path)
                self.assertEqual([l + "\n" for l in err.splitlines() if "looks like" in l],
                                 [warning] if warning else [])


class CP949Hint(Tmp):
    def test_said_once_where_cp949_reads_the_sequence(self):
        cases = [
            (b"A\xb0\x41B\x8c\x63", ["-c"], True),
            (b"A\xff\xffB\x8c\x63", ["-c"], False),
            (b"A\xff\xffB\x8c\x63", ["--check"], True),
            (b"A\x8c\x63", [], True),
            (b"\x8c\x63", ["--check"], True),
            (b"A\xff\xffB", ["-c"], False),      # no character in CP949 either
            (b"A\x80\x41B", ["-c"], False),
        ]
        for data, args, hint in cases:
            with self.subTest(data=data, args=args):
                # A lossy run looks at its first illegal sequence; --check
                # at every one.
                status, _, err = run(["-f", "EUC-KR", "-t", "UTF-8"] + args, stdin=data)
                self.assertEqual(status, 1)
                self.assertEqual(err.count(HINT), 1 if hint else 0, err)
                if hint:
                    self.assertTrue(err.endswith(HINT), err)
        # Not for CP949 itself, nor for another source.
        self.assertEqual(run(["-f", "CP949", "-t", "UTF-8"], stdin=b"\xb0\x41"),
                         (0, "캚".encode(), ""))
        self.assertNotIn(HINT, run(["-f", "UTF-8", "-t", "EUC-KR"], stdin=b"\xb0\x41")[2])


# Damaged random texts, against the modules themselves.
ILLEGAL_FLAGS = {"drop": icv_module.ICVF_DROP_ILLEGAL, "subst": icv_module.ICVF_SUBST_ILLEGAL,
                 "hex": icv_module.ICVF_HEX_ILLEGAL}
NONID_FLAGS = {"subst": 0, "drop": icv_module.ICVF_DROP_NONID, "hex": icv_module.ICVF_HEX_NONID}
GOOD = {
    "EUC-KR": [b"a", b"\n", b"\xb0\xa1", b"\xc8\xfe", b"IL--41 ", b"xyz"],
    "UTF-8": [b"a", b"\n", "가".encode(), "😀".encode(), "é".encode(), b"NI--41 "],
    "ISO-2022-KR": [b"a", b"\n", SO + b"\x30\x21" + SI, SO + b"\x30\x21\x48\x7e" + SI, b"xyz"],
    "UCS-4BE": [ucs4("a"), ucs4("\n"), ucs4("가"), ucs4("😀"), b"\x00\x00\xfe\xff"],
}
BAD = {
    "EUC-KR": [b"\x80", b"\x80\x41", b"\xff\xff", b"\xb0\n", b"\xa2\xe8", b"\xb0\x41"],
    "UTF-8": [b"\x80", b"\xe0\x41", b"\xed\xa0\x80", b"\xf4\x90", b"\xc0\xaf", b"\xff"],
    "ISO-2022-KR": [b"\x80", SO + b"\x21\x80" + SI, b"\x1b$)", SO + b"\x7f" + SI, b"\xfe"],
    "UCS-4BE": [b"\x00\x00\xd8\x00", b"\xff\xff\xff\xff", b"\x00\x00\xff\xfe"],
}
PAIRS = [("EUC-KR", "UCS-4BE"), ("EUC-KR", "UTF-8"), ("UTF-8", "EUC-KR"),
         ("ISO-2022-KR", "UTF-8"), ("UTF-8", "ISO-2022-KR"), ("UCS-4BE", "EUC-KR"),
         ("UCS-4BE", "UCS-4BE")]


def damaged_text(src, rng, density, pieces):
    parts = [rng.choice(BAD[src] if rng.random() < density else GOOD[src])
             for _ in range(pieces)]
    if src == "ISO-2022-KR":
        parts.insert(0, DESIGNATOR)
    return b"".join(parts) + GOOD[src][0]


def by_the_module(src, dst, data, illegal, nonid):
    """The module over the whole text at once, under the policies' flags."""
    flags = ILLEGAL_FLAGS[illegal] | NONID_FLAGS[nonid]
    return icv_module.convert_all(icv_module.Module(MODULES / ("%s%%%s.so" % (src, dst))), data,
                                  flags)


class Damaged(Tmp):
    def setUp(self):
        super().setUp()
        if MODULES is None:
            self.skipTest("sanitized modules: Python cannot load them to compare with")

    def test_lossy_runs_write_what_the_module_writes_and_count_as_check_does(self):
        # Past the first illegal sequence the module applies the policy in
        # whole blocks, and two decoders count; --check stops at every
        # sequence.  Texts dense and sparse, of several 64 KiB reads, in
        # stateful encodings too.
        rng = random.Random(21)
        for src, dst in PAIRS:
            for density in (0.01, 0.5):
                data = damaged_text(src, rng, density, 30000 if density < 0.1 else 8000)
                self.file("in", data)
                with self.subTest(src=src, dst=dst, density=density):
                    args = ["-f", src, "-t", dst, "in"]
                    status, _, err = run(args + ["--check"], cwd=self.path)
                    lines = err.splitlines()
                    illegal = [l for l in lines if ": illegal input sequence " in l]
                    lacking = [l for l in lines if " cannot be written in " in l]
                    self.assertGreater(len(illegal), 10)
                    first = re.match(r"icvconv: (\S+ \(byte \d+\)): illegal", illegal[0]).group(1)
                    for policy, verb in (("drop", "dropped"), ("subst", "replaced"),
                                         ("hex", "written as hex escapes")):
                        for nonid in ("subst", "hex"):
                            status, out, err = run(args + ["--illegal=" + policy,
                                                           "--nonid=" + nonid], cwd=self.path)
                            self.assertEqual(status, 1)
                            self.assertEqual(out, by_the_module(src, dst, data, policy, nonid),
                                             (policy, nonid))
                            summary = [l for l in err.splitlines() if "illegal sequence" in l]
                            self.assertEqual(summary, ["icvconv: %d illegal sequences %s, first "
                                                       "at %s" % (len(illegal), verb, first)])
                            counted = re.search(r"(\d+) characters? not in", err)
                            self.assertEqual(int(counted.group(1)) if counted else 0,
                                             len(lacking))


class PositionsPastDamage(Tmp):
    def test_positions_past_damage_are_exact(self):
        # A message after a damaged stretch names its line and column as
        # --check does, a bad sequence being one column.
        data = b"ab\n" + b"\xff\xff" * 40000 + b"\n" + b"x\x80\x41" * 30000 + b"c\xb0"
        self.file("in", data)
        _, _, checked = run(["-f", "EUC-KR", "-t", "UTF-8", "--check", "in"], cwd=self.path)
        tail_line = [l for l in checked.splitlines() if "incomplete character at" in l]
        self.assertEqual(tail_line, ["icvconv: in:3:60002 (byte %d): incomplete character at end "
                                     "of input: B0" % (len(data) - 1)])
        for policy in ("drop", "subst", "hex", "replace"):
            with self.subTest(policy):
                _, _, err = run(["-f", "EUC-KR", "-t", "UTF-8", "--illegal=" + policy, "in"],
                                cwd=self.path)
                self.assertEqual(err.splitlines()[0], tail_line[0])

    def test_positions_from_a_pipe_past_what_memory_keeps(self):
        # From a pipe the input is kept in memory up to 16 MiB, then in a
        # temporary file; without one, only the last 16 MiB are kept and the
        # decoders catch up before older bytes go.  Either way a position far
        # beyond is as exact as from a file.
        data = (b"\xb0\xa1" * 50 + b"\n") * 180000 + b"z\xff\xff" + b"\xb0"
        self.file("in", data)
        want = ("icvconv: in:180001:2 (byte %d): illegal input sequence FF FF\n"
                "icvconv: in:180001:3 (byte %d): incomplete character at end of input: B0\n"
                % (len(data) - 3, len(data) - 1))
        args = ["-f", "EUC-KR", "-t", "UCS-4BE", "--check"]
        self.assertEqual(run(args + ["in"], cwd=self.path)[2].splitlines(True)[:2],
                         want.splitlines(True))
        for tmpdir in (str(self.path), str(self.path / "none")):
            with self.subTest(tmpdir=tmpdir), open(self.path / "in", "rb") as f:
                cat = subprocess.Popen(["cat"], stdin=f, stdout=subprocess.PIPE)
                p = subprocess.run([ICVCONV] + args, stdin=cat.stdout, capture_output=True,
                                   timeout=120, env=dict(os.environ, TMPDIR=tmpdir))
                cat.wait()
                self.assertEqual(p.stderr.decode().replace("standard input", "in")
                                 .splitlines(True)[:2], want.splitlines(True))
                self.assertEqual(os.listdir(self.path), ["in"])  # nothing left behind
        # Converting, the same bytes through a pipe as from the file.
        with open(self.path / "in", "rb") as f:
            cat = subprocess.Popen(["cat"], stdin=f, stdout=subprocess.PIPE)
            p = subprocess.run([ICVCONV, "-f", "EUC-KR", "-t", "UTF-8", "--illegal=subst"],
                               stdin=cat.stdout, capture_output=True, timeout=120)
            cat.wait()
        self.assertEqual(p.stdout, run(["-f", "EUC-KR", "-t", "UTF-8", "--illegal=subst", "in"],
                                       cwd=self.path)[1])


if __name__ == "__main__":
    main()
