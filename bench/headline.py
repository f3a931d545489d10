#!/usr/bin/env python3
"""Print the headline table of docs/performance.md from a run's output.

usage: python3 bench/headline.py RUN.txt [RUN.txt]...

Reads the summary table bench_convert prints and sets the rows most users
meet side by side, one column per CPU level: the module's speed over a peer's,
from the same rounds; with several runs, the range over them.
"""
import sys

LEVELS = ["sse2", "x86-64-v3", "avx512-vbmi2"]
PEERS = {"C library": 7, "ICU": 8, "encoding_rs": 9}  # column of the ratio

# pair, text, peer
ROWS = [
    ("EUC-KR → UCS-4BE", "mixed prose", "C library"),
    ("EUC-KR → UCS-4BE", "CPython's euc_kr.txt, repeated", "C library"),
    ("EUC-KR → UCS-4BE", "the system's Korean translations, repeated", "C library"),
    ("EUC-KR → UCS-4BE", "Hangul only", "C library"),
    ("EUC-KR → UCS-4BE", "ASCII-heavy (logs, markup, code)", "C library"),
    ("EUC-KR → UCS-4BE", "ASCII only", "C library"),
    ("EUC-KR → UTF-8", "mixed prose", "C library"),
    ("EUC-KR → UTF-8", "mixed prose", "encoding_rs"),
    ("EUC-KR → UTF-8", "Hangul only", "encoding_rs"),
    ("CP949 → UTF-8", "mixed prose", "encoding_rs"),
    ("CP949 → UTF-8", "Hangul only", "encoding_rs"),
    ("JOHAB → UTF-8", "mixed prose", "C library"),
    ("ISO-2022-KR → UTF-8", "mixed prose", "ICU"),
    ("UTF-8 → EUC-KR", "mixed prose", "C library"),
    ("UTF-8 → EUC-KR", "mixed prose", "ICU"),
    ("UTF-8 → EUC-KR", "mixed prose", "encoding_rs"),
    ("UTF-8 → CP949", "mixed prose", "C library"),
    ("UTF-8 → CP949", "mixed prose", "ICU"),
    ("UTF-8 → CP949", "mixed prose", "encoding_rs"),
    ("UTF-8 → JOHAB", "mixed prose", "C library"),
    ("UTF-8 → ISO-2022-KR", "mixed prose", "ICU"),
    ("UCS-4BE → ISO-2022-KR", "mixed prose", "ICU"),
    ("UTF-8 → UCS-4BE", "mixed prose", "C library"),
    ("UTF-8 → UCS-4BE", "ASCII only", "C library"),
    ("UCS-4BE → UTF-8", "mixed prose", "C library"),
    ("UCS-4BE → UTF-8", "ASCII only", "C library"),
    ("EUC-KR → UCS-4BE", "mixed prose walked in 64 B calls", "C library"),
    ("EUC-KR → UCS-4BE", "damaged prose, 3 bad sequences per KiB", "C library"),
    ("EUC-KR → UCS-4BE", "short strings of 20-200 bytes, one call each", "C library"),
    ("EUC-KR → UCS-4BE", "short strings, open + convert + close each", "C library"),
    ("EUC-KR → UCS-4BE", "open + close", "C library"),
]


def read(path):
    cells = {}
    for line in open(path, encoding="utf-8"):
        f = [x.strip() for x in line.strip().strip("|").split("|")]
        if len(f) >= 10 and f[2] in LEVELS:
            cells[(f[0], f[1], f[2])] = f
    return cells


def cell(runs, key, column):
    """The ratio over the runs ("2.31–2.45×"), or what the line says instead
    (a skipped level)."""
    got = [run[key] for run in runs if key in run]
    if not got:
        return ""
    ratios = [float(g[column].rstrip("×")) for g in got if g[column].endswith("×")]
    if not ratios:
        return got[0][3]
    lo, hi = "%.2f" % min(ratios), "%.2f" % max(ratios)
    return (lo if lo == hi else lo + "–" + hi) + "×"


def main():
    runs = [read(path) for path in sys.argv[1:]]
    print("| pair | work | module / | " + " | ".join(LEVELS) + " |")
    print("| --- | --- | --- |" + " ---: |" * len(LEVELS))
    for pair, text, peer in ROWS:
        cells = [cell(runs, (pair, text, level), PEERS[peer]) for level in LEVELS]
        if any(cells):
            print(f"| {pair} | {text} | {peer} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
