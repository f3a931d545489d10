#!/usr/bin/env python3
"""The registry of encodings (encodings/registry.tsv) as the build uses it,
read here on its own: every row has its folder and fixture file, its alias
file beside the modules names it and its aliases, and icvconv opens it by
each of them in any case.

usage: test_registry.py SOURCE_DIR MODULE_DIR ICVCONV
"""
import pathlib
import subprocess
import sys

src, modules, icvconv = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
COLUMNS = ["name", "folder", "unit", "longest", "codec", "family", "index", "aliases",
           "detect", "marker", "extends", "compose", "language", "signature", "bom"]

rows = []
for line in (src / "encodings" / "registry.tsv").read_text().splitlines():
    if line.strip() and not line.startswith("#"):
        fields = line.split("\t")
        assert len(fields) == len(COLUMNS), line
        rows.append(dict(zip(COLUMNS, fields)))
names = [row["name"] for row in rows]
failures = []
for row in rows:
    name = row["name"]
    aliases = [] if row["aliases"] == "-" else row["aliases"].split(",")
    if not (src / "encodings" / row["folder"] / "CMakeLists.txt").is_file():
        failures.append("%s: no folder encodings/%s" % (name, row["folder"]))
    if not (src / "tests" / "fixtures" / (name + ".py")).is_file():
        failures.append("%s: no fixture file" % name)
    # --detect's columns: byte-order marks in hex, and a language it has a
    # model of (cli/detect_evidence.cpp).
    for sig in ([] if row["signature"] == "-" else row["signature"].split(",")):
        if not sig or len(sig) % 2 or any(c not in "0123456789abcdef" for c in sig):
            failures.append("%s: signature %r is not lower-case hex bytes" % (name, sig))
    if row["language"] not in ("-", "ko"):
        failures.append("%s: --detect has no model of the language %r" % (name, row["language"]))
    if row["extends"] not in ["-"] + names:
        failures.append("%s extends %s, which has no row" % (name, row["extends"]))
    lines = [l.split() for l in (modules / (name + ".aliases")).read_text().splitlines()
             if l.strip() and not l.startswith("#")]
    if lines != [[name] + aliases]:
        failures.append("%s.aliases holds %r" % (name, lines))
    # Text that only this encoding reads as "가\n" where a codec gives it
    # ("z\n" where it has no Hangul).
    sample = "\uac00\n"
    try:
        text = sample.encode(row["codec"]) if row["codec"] != "-" else b""
    except UnicodeEncodeError:
        sample = "z\n"
        text = sample.encode(row["codec"])
    expected = sample.encode() if text else b""
    for alias in [name] + aliases:
        for spelling in (alias, alias.lower()):
            done = subprocess.run([icvconv, "-f", spelling, "-t", "UTF-8"], input=text,
                                  capture_output=True)
            if (done.returncode, done.stdout) != (0, expected):
                failures.append("icvconv -f %s: %d %r %r" % (spelling, done.returncode,
                                                             done.stdout, done.stderr))
if failures:
    sys.exit("\n".join(failures))
print("%d encodings, their aliases as the registry gives them" % len(rows))
