#!/usr/bin/env python3
"""Write the seed corpus of fuzz_modules: each module's fixture texts
(tests/fixtures/<FROM>.py, the fixture file of its source), behind the
bytes fuzz_modules reads first: the module's place in the build's list, the
flags, the output room and two split points.  Run again whenever a module is
added, since the first byte counts in the list's order.

usage: make_module_seeds.py BUILD/fuzz/fuzz_modules.list OUT_DIR
"""
import os
import runpy
import sys

# Flag selectors (bits of fuzz_modules.cpp's flags_of) cycled over the texts:
# none, each illegal-input policy, escapes both ways, dropping.
FLAG_SELECTORS = [0x00, 0x01, 0x02, 0x04 | 0x20, 0x08 | 0x40, 0x10, 0x82, 0x0C]


def main() -> None:
    listing, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    with open(listing) as f:
        modules = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for index, (pair, fixtures) in enumerate(modules):
        texts = []
        for path in fixtures.split():
            texts.extend(runpy.run_path(path)["TEXTS"])
        for n, text in enumerate(texts):
            cut1, cut2 = len(text) // 3, 2 * len(text) // 3
            head = bytes([index, FLAG_SELECTORS[n % len(FLAG_SELECTORS)], (7 * n) % 64,
                          cut1 & 0xFF, cut1 >> 8, cut2 & 0xFF, cut2 >> 8])
            name = "%s-%02d" % (pair.replace("%", "_to_"), n)
            with open(os.path.join(out, name), "wb") as seed:
                seed.write(head + bytes(text))


if __name__ == "__main__":
    main()
