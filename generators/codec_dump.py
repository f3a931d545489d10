"""The main loop of the dump_<codec>_codec.py scripts: every two-byte
position of a Python codec that decodes to one character, as "0xXXXX 0xUUUU"
lines under a header that says which Python made it and how."""
import sys


def dump(codec: str, leads: range, trails: range) -> None:
    out = sys.stdout
    out.write("# source: Python %s codec '%s', two-byte positions 0x%02X%02X-0x%02X%02X\n"
              % (sys.version.split()[0], codec, leads[0], trails[0], leads[-1], trails[-1]))
    out.write("# made by: python3 generators/dump_%s_codec.py > generators/data/%s_codec.txt\n"
              % (codec, codec))
    for lead in leads:
        for trail in trails:
            try:
                text = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                out.write("0x%02X%02X 0x%04X\n" % (lead, trail, ord(text)))
