#!/usr/bin/env python3
"""Byte-order marks as signatures (docs/byte-order-marks.md), on a table of
files through every module between the registry's encodings, against
CPython and against ICU's uconv.

A U+FEFF first in a UTF-8 stream, or in a stream of a UTF-16 or UTF-32
form, is a signature.  Into an encoding that is no Unicode form (and into
UCS-4BE, whose reader drops every U+FEFF) it is dropped, not written as
"?" and not counted; between the Unicode forms each module reads its source
as CPython's codec below reads it and writes its target as the target's
codec writes it, but UTF-8%UTF-8, which keeps its input byte for byte.  A
U+FEFF later in the text is a character: into a target without it, "?",
counted.

usage: test_byte_order_marks.py MODULE_DIR REGISTRY [unittest arguments]
"""
import pathlib
import shutil
import subprocess
import sys
import unittest

from icv_module import FAIL, load

REGISTRY = sys.argv.pop(2)

# How CPython reads a stream of each Unicode form: UTF-8 as utf-8-sig; the
# forms with the order in their names as theirs, which keep a U+FEFF;
# UTF-16 and UTF-32 as theirs, which take a mark of either order first.
READ_AS = {"UTF-8": "utf-8-sig", "UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be",
           "UTF-32LE": "utf-32-le", "UTF-32BE": "utf-32-be", "UTF-16": "utf-16",
           "UTF-32": "utf-32"}
UNICODE_FORMS = set(READ_AS)
ORDERED = {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}

BODY = "\uac00z\n"


def f(name, source, data):
    return name, source, data


FILES = [
    f("UTF-8 signed", "UTF-8", b"\xef\xbb\xbf" + BODY.encode()),
    f("UTF-8 signed twice", "UTF-8", b"\xef\xbb\xbf\xef\xbb\xbf" + BODY.encode()),
    f("UTF-8 U+FEFF later", "UTF-8", ("a\ufeff" + BODY).encode()),
    f("UTF-8 signature only", "UTF-8", b"\xef\xbb\xbf"),
    f("UTF-16LE signed", "UTF-16LE", ("\ufeff" + BODY).encode("utf-16-le")),
    f("UTF-16BE signed", "UTF-16BE", ("\ufeff" + BODY).encode("utf-16-be")),
    f("UTF-16BE U+FEFF later", "UTF-16BE", ("a\ufeff" + BODY).encode("utf-16-be")),
    f("UTF-32LE signed", "UTF-32LE", ("\ufeff" + BODY).encode("utf-32-le")),
    f("UTF-32BE signed", "UTF-32BE", ("\ufeff" + BODY).encode("utf-32-be")),
    f("UTF-16 LE mark", "UTF-16", b"\xff\xfe" + BODY.encode("utf-16-le")),
    f("UTF-16 BE mark", "UTF-16", b"\xfe\xff" + BODY.encode("utf-16-be")),
    f("UTF-16 no mark", "UTF-16", BODY.encode("utf-16-le")),
    f("UTF-16 mark, then U+FEFF", "UTF-16", b"\xfe\xff" + ("\ufeff" + BODY).encode("utf-16-be")),
    f("UTF-32 LE mark", "UTF-32", b"\xff\xfe\x00\x00" + BODY.encode("utf-32-le")),
    f("UTF-32 BE mark", "UTF-32", b"\x00\x00\xfe\xff" + BODY.encode("utf-32-be")),
    f("UTF-32 no mark", "UTF-32", BODY.encode("utf-32-le")),
    f("UCS-4BE U+FEFF first", "UCS-4BE", ("\ufeff" + BODY).encode("utf-32-be")),
]


def registry():
    rows = {}
    for line in pathlib.Path(REGISTRY).read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            fields = line.split("\t")
            rows[fields[0]] = fields[4]
    return rows


def read(source, target, data):
    """The text a module of the pair reads in the file."""
    if source == target == "UTF-8":
        return data.decode("utf-8")
    if source not in READ_AS:  # UCS-4BE: its reader drops every U+FEFF
        return data.decode("utf-32-be").replace("\ufeff", "")
    text = data.decode(READ_AS[source])
    # A form with the order in its name keeps a U+FEFF first as a
    # character into the Unicode forms only.  (CPython's utf-8-sig, utf-16
    # and utf-32 have taken theirs.)
    if source in ORDERED and target not in UNICODE_FORMS and text.startswith("\ufeff"):
        text = text[1:]
    return text


def expected(source, target, data, codec):
    """(output, non-identical bytes) as the rule says."""
    unit = {"UTF-8": "utf-8", "UCS-4BE": "utf-32-be", "UTF-16": "utf-16-le",
            "UTF-32": "utf-32-le"}.get(source, READ_AS.get(source))
    out, lacking = "", 0
    for ch in read(source, target, data):
        try:
            ch.encode(codec)
            out += ch
        except UnicodeEncodeError:
            out += "?"
            lacking += len(ch.encode(unit))
    return (out.encode(codec) if out else b""), lacking


def convert(module, data):
    with module.open() as h:
        c = h.convert(data)
        assert c.result != FAIL and c.consumed == len(data), c
        flushed = h.flush()
        return c.output + flushed.output, c.result


class Signatures(unittest.TestCase):
    def test_every_module_on_the_files(self):
        codecs_of = registry()
        wrong, checked = [], 0
        for name, source, data in FILES:
            for target, codec in codecs_of.items():
                got = convert(load("%s%%%s" % (source, target)), data)
                want = expected(source, target, data, codec)
                checked += 1
                if got != want:
                    wrong.append((name, target, got, want))
        self.assertEqual(wrong, [])
        self.assertEqual(checked, len(FILES) * len(codecs_of))

    def test_the_rule_by_hand(self):
        """A few rows with their bytes typed out."""
        rows = [
            ("UTF-8", "CP949", b"\xef\xbb\xbfa", b"a", 0),
            ("UTF-8", "ISO-2022-KR", b"\xef\xbb\xbf\xea\xb0\x80", b"\x1b$)C\x0e0!\x0f", 0),
            ("UTF-8", "EUC-KR", b"a\xef\xbb\xbfb", b"a?b", 3),
            ("UTF-8", "UTF-16LE", b"\xef\xbb\xbfa", b"a\x00", 0),
            ("UTF-8", "UTF-8", b"\xef\xbb\xbfa", b"\xef\xbb\xbfa", 0),
            ("UTF-8", "UCS-4BE", b"\xef\xbb\xbfa", b"\x00\x00\x00a", 0),
            ("UTF-16LE", "UTF-8", b"\xff\xfea\x00", b"\xef\xbb\xbfa", 0),
            ("UTF-16LE", "ASCII", b"\xff\xfea\x00\xff\xfe", b"a?", 2),
            ("UTF-16LE", "UCS-4BE", b"\xff\xfea\x00", b"\x00\x00\x00a", 0),
            ("UTF-16", "UTF-16LE", b"\xfe\xff\x00a", b"a\x00", 0),
            ("UTF-16", "UTF-16", b"\xfe\xff\x00a", b"\xff\xfea\x00", 0),
            ("UTF-16", "EUC-KR", b"\xff\xfe\xff\xfea\x00", b"?a", 2),
            ("UTF-32BE", "UTF-16", b"\x00\x00\xfe\xff\x00\x00\x00a", b"\xff\xfe\xff\xfea\x00", 0),
        ]
        for source, target, data, out, count in rows:
            self.assertEqual(convert(load("%s%%%s" % (source, target)), data), (out, count),
                             (source, target, data))

    def test_after_a_reset_the_next_stream_may_be_signed(self):
        with load("UTF-8%EUC-KR").open() as h:
            got = [h.convert(b"\xef\xbb\xbfa\xef\xbb\xbf"), h.flush(), h.convert(b"\xef\xbb\xbfb")]
        self.assertEqual([(c.result, c.output) for c in got], [(3, b"a?"), (0, b""), (0, b"b")])

    def test_a_signature_split_between_calls(self):
        data = b"\xef\xbb\xbfab"
        for cut in range(1, 4):
            with load("UTF-8%CP949").open() as h:
                first = h.convert(data[:cut])
                second = h.convert(data[first.consumed:])
            self.assertEqual(first.output + second.output, b"ab", cut)
            self.assertEqual(second.result, 0, cut)


# What ICU's uconv does otherwise, kept: it reads no UTF-8 signature (it
# keeps the U+FEFF into the other Unicode forms), reads UTF-16 and UTF-32
# without a mark as big-endian, and drops every U+FEFF into the encodings
# without one, wherever it stands.
ICU_DIFFERENCES = {
    ("UTF-8 signed", t) for t in ("UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "UTF-16", "UTF-32")
} | {
    ("UTF-8 signed twice", t) for t in ("UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "UTF-16",
                                        "UTF-32", "EUC-KR", "CP949")
} | {
    ("UTF-8 signature only", t) for t in ("UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "UTF-16",
                                          "UTF-32")
} | {
    (name, t) for name in ("UTF-16 no mark", "UTF-32 no mark")
    for t in ("UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "UTF-16", "UTF-32",
              "EUC-KR", "CP949")
} | {
    (name, t) for name in ("UTF-8 U+FEFF later", "UTF-16BE U+FEFF later", "UTF-16 mark, then U+FEFF")
    for t in ("EUC-KR", "CP949")
}


@unittest.skipUnless(shutil.which("uconv"), "no uconv")
class AgainstUconv(unittest.TestCase):
    def test_the_files_through_uconv(self):
        targets = sorted(UNICODE_FORMS) + ["EUC-KR", "CP949"]
        differences = set()
        for name, source, data in FILES:
            if source not in UNICODE_FORMS:
                continue
            for target in targets:
                icu = subprocess.run(["uconv", "-f", source, "-t", target], input=data,
                                     capture_output=True)
                ours = convert(load("%s%%%s" % (source, target)), data)[0]
                if icu.returncode != 0 or icu.stdout != ours:
                    differences.add((name, target))
        self.assertEqual(sorted(differences - ICU_DIFFERENCES), [], "new differences")
        self.assertEqual(sorted(ICU_DIFFERENCES - differences), [], "differences gone")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
