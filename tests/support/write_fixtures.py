#!/usr/bin/env python3
"""Write the texts of a module's fixture files (tests/fixtures/*.py) as one
line of hex per text, for the C++ harnesses.  A first line "largest <n>"
bounds the bytes one character's conversion can write: the hex escape of
the source's longest sequence (six codes per byte), each code as the target
writes an ASCII character, after what the target writes to leave a shifted
state (both measured with the target's Python codec; for a target without
one ("-"), its code unit and the bytes its writer may emit for one
character bound them).  Lines "run <hex>..." follow, one per run of the
fixtures' RUNS, one hex word per character.

usage: write_fixtures.py OUT TARGET_CODEC TARGET_UNIT TARGET_LONGEST FIXTURE.py...
"""
import codecs
import runpy
import sys


def main() -> None:
    out, target_codec, unit, longest_write = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    files = sys.argv[5:]
    texts, runs, longest = [], [], 1
    for path in files:
        fixture = runpy.run_path(path)
        texts.extend(fixture["TEXTS"])
        runs.extend(fixture.get("RUNS", []))
        longest = max(longest, fixture.get("LONGEST_SEQUENCE", 4))
    if target_codec == "-":
        ascii_width, unshift = unit, longest_write - unit
    else:
        ascii_width = len("A".encode(target_codec))
        # A target with shift states leaves its shifted state before the
        # escape: the extra bytes of an ASCII character written after a
        # Korean one in the same stream.
        encoder = codecs.getincrementalencoder(target_codec)()
        try:
            encoder.encode("\uac00")
            unshift = len(encoder.encode("A")) - ascii_width
        except UnicodeEncodeError:  # a target without Hangul, so without that shift
            unshift = 0
    with open(out, "w") as f:
        f.write("largest %d\n" % (6 * longest * ascii_width + unshift))
        for text in texts:
            f.write(bytes(text).hex() + "\n")
        for run in runs:
            f.write("run " + " ".join(bytes(char).hex() for char in run) + "\n")


if __name__ == "__main__":
    main()
