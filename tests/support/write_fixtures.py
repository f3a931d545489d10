#!/usr/bin/env python3
"""Write the texts of module fixture files (tests/fixtures/*.py) as one line
of hex per text, for the C++ harnesses; a first line "largest <n>" gives the
largest unit (the least of the files' bounds).

usage: write_fixtures.py OUT FIXTURE.py...
"""
import runpy
import sys


def main() -> None:
    out, files = sys.argv[1], sys.argv[2:]
    texts, largest = [], []
    for path in files:
        fixture = runpy.run_path(path)
        texts.extend(fixture["TEXTS"])
        largest.append(fixture.get("LARGEST_UNIT", 96))
    with open(out, "w") as f:
        f.write("largest %d\n" % min(largest or [96]))
        for text in texts:
            f.write(bytes(text).hex() + "\n")


if __name__ == "__main__":
    main()
