"""The translated strings of a compiled gettext catalog (.mo), read without
the gettext tools: the header's charset decodes them."""
import re
import struct


def translations(path) -> list:
    """The catalog's translations as text, its header left out."""
    data = open(path, "rb").read()
    order = "<" if struct.unpack("<I", data[:4])[0] == 0x950412DE else ">"
    count, _, table = struct.unpack(order + "3I", data[8:20])
    strings = []
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        strings.append(data[offset:offset + length])
    header = strings[0] if strings else b""
    found = re.search(rb"charset=([-\w]+)", header)
    charset = found.group(1).decode() if found else "utf-8"
    texts = []
    for raw in strings[1:]:
        try:
            texts.append(raw.decode(charset))
        except (UnicodeDecodeError, LookupError):
            continue
    # Plural forms stand together, split by NUL.
    return [part for text in texts for part in text.split("\0") if part]
