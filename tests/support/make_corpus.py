#!/usr/bin/env python3
"""Write a harnesses' corpus for a module: clean text in the module's source
encoding, CHARS characters at most.  Made from a benchmark text (EUC-KR, made
by bench/gen_corpora.py) through Python's codec CODEC of the source, less the
characters it lacks; a source without a codec ("-"), or one that lacks every
character of the text, takes the characters of its fixture file's RUNS
instead, in turn, as many times as CHARS asks (at most as many as the text
has).

usage: make_corpus.py TEXT.euckr CODEC CHARS OUT FIXTURE.py
"""
import itertools
import runpy
import sys


def main() -> None:
    source, codec, chars, out, fixture = sys.argv[1:6]
    chars = int(chars)
    with open(source, "rb") as f:
        text = f.read().decode("euc_kr")
    chars = min(chars, len(text))
    if codec != "-":
        # What the source lacks is left out (ASCII keeps the ASCII of the
        # text).
        text = text.encode(codec, "ignore").decode(codec)
        # A text of nothing but what it lacks (ASCII and Hangul) becomes
        # the characters of its RUNS, as many as the text had.
        if not text:
            codec = "-"
    if codec != "-":
        data = text[:chars].encode(codec)  # the text may be shorter now
    else:
        runs = runpy.run_path(fixture).get("RUNS")
        if not runs:
            sys.exit("%s: a source without a Python codec needs RUNS for its corpus" % fixture)
        characters = [bytes(c) for run in runs for c in run]
        data = b"".join(itertools.islice(itertools.cycle(characters), chars))
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
