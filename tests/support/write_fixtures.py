#!/usr/bin/env python3
"""Write the texts of a module's fixture files (tests/fixtures/*.py) as one
line of hex per text, for the C++ harnesses.  A first line "largest <n>"
bounds the bytes one character's conversion can write: the hex escape of
the source's longest sequence (six codes per byte), each code as the target
writes an ASCII character, after what the target writes to leave a shifted
state (both measured with the target's Python codec).  Lines "run <hex>..."
follow, one per run of the fixtures' RUNS, one hex word per character.

usage: write_fixtures.py OUT TARGET_CODEC FIXTURE.py...
"""
import codecs
import runpy
import sys


def main() -> None:
    out, target_codec, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    texts, runs, longest = [], [], 1
    for path in files:
        fixture = runpy.run_path(path)
        texts.extend(fixture["TEXTS"])
        runs.extend(fixture.get("RUNS", []))
        longest = max(longest, fixture.get("LONGEST_SEQUENCE", 4))
    ascii_width = len("A".encode(target_codec))
    # A target with shift states leaves its shifted state before the
    # escape: the extra bytes of an ASCII character written after a Korean
    # one in the same stream.
    encoder = codecs.getincrementalencoder(target_codec)()
    encoder.encode("\uac00")
    unshift = len(encoder.encode("A")) - ascii_width
    with open(out, "w") as f:
        f.write("largest %d\n" % (6 * longest * ascii_width + unshift))
        for text in texts:
            f.write(bytes(text).hex() + "\n")
        for run in runs:
            f.write("run " + " ".join(bytes(char).hex() for char in run) + "\n")


if __name__ == "__main__":
    main()
