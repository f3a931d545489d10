#!/usr/bin/env python3
"""Write the texts of an encoding's fixture file (tests/fixtures/*.py) as one
line of hex per text, for the C++ harnesses, once for each module from that
encoding (one process for all of them).  A first line "largest <n>" bounds
the bytes one character's conversion can write: the hex escape of the
source's longest sequence (six codes per byte), each code as the target
writes an ASCII character, after what the target writes to leave a shifted
state (both measured with the target's Python codec; for a target without
one ("-"), its code unit and the bytes its writer may emit for one
character bound them).  Lines "run <hex>..." follow, one per run of the
fixtures' RUNS, one hex word per character.

usage: write_fixtures.py FIXTURE.py [OUT TARGET_CODEC TARGET_UNIT TARGET_LONGEST]...
"""
import codecs
import runpy
import sys


def largest(longest, target_codec, unit, longest_write):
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
    return 6 * longest * ascii_width + unshift


def main() -> None:
    fixture = runpy.run_path(sys.argv[1])
    texts, runs = fixture["TEXTS"], fixture.get("RUNS", [])
    longest = max(1, fixture.get("LONGEST_SEQUENCE", 4))
    lines = [bytes(text).hex() + "\n" for text in texts]
    lines += ["run " + " ".join(bytes(char).hex() for char in run) + "\n" for run in runs]
    jobs = sys.argv[2:]
    if len(jobs) % 4:
        sys.exit("write_fixtures.py: each module takes OUT TARGET_CODEC TARGET_UNIT TARGET_LONGEST")
    for i in range(0, len(jobs), 4):
        out, target_codec, unit, longest_write = jobs[i], jobs[i + 1], int(jobs[i + 2]), int(jobs[i + 3])
        with open(out, "w") as f:
            f.write("largest %d\n" % largest(longest, target_codec, unit, longest_write))
            f.writelines(lines)


if __name__ == "__main__":
    main()
