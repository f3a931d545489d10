#!/usr/bin/env python3
"""The toy encoding's modules, built in a scratch tree, against a reading of
X-TOY written here: its fixture texts and its corpus to UCS-4BE and back,
an illegal byte under each policy, the alias file written from its row.

usage: check_toy_modules.py BUILD_DIR SOURCE_DIR
"""
import errno
import pathlib
import runpy
import sys

build, src = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
sys.path.insert(0, str(src / "tests" / "cpython"))
from icv_module import ICVF_DROP_ILLEGAL, ICVF_SUBST_ILLEGAL, Module  # noqa: E402


def toy_code(b):
    """The character of an X-TOY byte, None for none."""
    return b if b < 0x80 else 0xAC00 + b - 0x80 if b < 0xC0 else None


def ucs4(codes):
    return b"".join(c.to_bytes(4, "big") for c in codes)


modules = build / "lib" / "iconv"
reader = Module(modules / "X-TOY%UCS-4BE.so")
writer = Module(modules / "UCS-4BE%X-TOY.so")
failures = []


def convert(module, data, flags=0):
    with module.open(flags) as h:
        return h.convert(data)


def check(what, got, expected):
    if got != expected:
        failures.append("%s: %r, not %r" % (what, got, expected))


fixture = runpy.run_path(str(src / "tests" / "toy_encoding" / "fixture.py"))
for text in fixture["TEXTS"]:
    codes = [toy_code(b) for b in text]
    clean = [c for c in codes if c is not None]
    got = convert(reader, text, ICVF_DROP_ILLEGAL)
    check("%r read, bad bytes dropped" % text, got.output, ucs4(clean))
    got = convert(reader, text, ICVF_SUBST_ILLEGAL)
    check("%r read, bad bytes replaced" % text, got.output,
          ucs4(ord("?") if c is None else c for c in codes))
    back = convert(writer, ucs4(clean))
    check("%r written back" % text, back.output, bytes(b for b in text if b < 0xC0))

got = convert(reader, b"a\xC0b")
check("an illegal byte stops the conversion", (got.err, got.consumed), (errno.EILSEQ, 1))
got = convert(writer, ucs4([0x61, 0xAC40, 0x62]))
check("a character X-TOY lacks, counted by its input bytes", (got.err, got.result, got.output),
      (0, 4, b"a?b"))

corpus = (build / "tests" / "module_data" / "X-TOY.part.corpus").read_bytes()
check("the corpus is made", len(corpus) > 1000, True)
got = convert(reader, corpus)
check("the corpus read", got.output, ucs4(toy_code(b) for b in corpus))
check("the corpus written back", convert(writer, got.output).output, corpus)

aliases = (modules / "X-TOY.aliases").read_text().splitlines()
check("the alias file", [l for l in aliases if not l.startswith("#")], ["X-TOY TOY X_TOY"])

if failures:
    sys.exit("\n".join(failures))
print("X-TOY converts")
