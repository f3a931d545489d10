#!/usr/bin/env python3
"""Write a harnesses' corpus for a module: a benchmark text (EUC-KR, made by
bench/gen_corpora.py) as CHARS characters at most, in the module's source
encoding through Python's codec CODEC.

usage: make_corpus.py TEXT.euckr CODEC CHARS OUT
"""
import sys


def main() -> None:
    source, codec, chars, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    with open(source, "rb") as f:
        text = f.read().decode("euc_kr")
    with open(out, "wb") as f:
        f.write(text[:chars].encode(codec))


if __name__ == "__main__":
    main()
