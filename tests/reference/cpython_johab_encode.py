#!/usr/bin/env python3
"""Print how CPython's johab codec writes every BMP code: "UUUU BBBB" (the
bytes, one or two of them, in writing order) when it writes the code, and
"UUUU -" when it has no form for it.  The tests run it at test time, so the
loops' index is judged by the codec itself, not by a copy of it."""
import sys


def main() -> None:
    lines = []
    for code in range(0x10000):
        try:
            data = chr(code).encode("johab")
        except UnicodeEncodeError:
            data = b""
        lines.append("%04X %s" % (code, data.hex().upper() if data else "-"))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
