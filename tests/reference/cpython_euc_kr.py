#!/usr/bin/env python3
"""Print how CPython's euc_kr codec reads every two bytes that begin with a
high byte: "LLTT UUUU" when the two bytes decode to exactly one character,
"LLTT -" when they do not.  The tests run it at test time, so the module is
judged by the codec itself, not by a copy of it."""
import sys


def main() -> None:
    lines = []
    for lead in range(0x80, 0x100):
        for trail in range(0x100):
            try:
                text = bytes([lead, trail]).decode("euc_kr")
            except UnicodeDecodeError:
                text = ""
            if len(text) == 1:
                lines.append("%02X%02X %04X" % (lead, trail, ord(text)))
            else:
                lines.append("%02X%02X -" % (lead, trail))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
