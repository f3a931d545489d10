#!/usr/bin/env python3
"""Generate translit/translit_table.h, the data of the transliteration
library, from the Unicode Character Database as Python's unicodedata module
carries it (UCD 14.0.0; the script refuses another version, so that the
committed table can always be rebuilt exactly).

What a character becomes:
- its compatibility decomposition (NFKD) with the combining diacritics
  dropped: e with acute -> e, the fi ligature -> fi, full-width A -> A;
  conjoining Hangul jamo in the result become compatibility jamo, which
  KS X 1001 has;
- typographic punctuation and a few letters without a decomposition, from
  the table PLAIN below, also inside decompositions (1/2 with its fraction
  slash);
- a Hangul syllable: the filler U+3164, then the compatibility jamo of its
  initial, medial and final (the filler again when it has no final), the
  four-character form of KS X 1001's annex.  This one is computed in the
  library from the three jamo tables written here, not listed per syllable;
- a combining diacritic or an invisible format character: nothing (dropped).
A character whose result would be itself, only spaces, or longer than
MAX_CODES is left out: the library has nothing for it.

usage: python3 translit/gen_translit.py > translit/translit_table.h
"""
import re
import sys
import unicodedata

UCD_VERSION = "14.0.0"
MAX_CODES = 10  # the engine's buffer holds at least this many
HANGUL_FIRST, HANGUL_LAST = 0xAC00, 0xD7A3
FILLER = 0x3164  # HANGUL FILLER, KS X 1001 0xA4D4

# The diacritics that are dropped: the combining marks of these blocks.
MARK_BLOCKS = [(0x0300, 0x036F), (0x1AB0, 0x1AFF), (0x1DC0, 0x1DFF), (0x20D0, 0x20FF),
               (0xFE20, 0xFE2F)]
# Invisible characters that are dropped.
DROPPED = [0x200B, 0x2060, 0x2061, 0x2062, 0x2063]

# Typographic punctuation, spacing accents and letters the database does not
# decompose, in plain ASCII.
PLAIN = {
    0x00A2: "c", 0x00A3: "GBP", 0x00A5: "JPY", 0x00A6: "|", 0x00A9: "(C)", 0x00AB: "<<", 0x00AD: "-", 0x00AE: "(R)", 0x00B4: "'", 0x00B7: ".",
    0x00B8: ",", 0x00BB: ">>", 0x00C6: "AE", 0x00D0: "D", 0x00D7: "x", 0x00D8: "O",
    0x00DE: "TH", 0x00DF: "ss", 0x00E6: "ae", 0x00F0: "d", 0x00F7: "/", 0x00F8: "o",
    0x00FE: "th", 0x0110: "D", 0x0111: "d", 0x0126: "H", 0x0127: "h", 0x0131: "i",
    0x0141: "L", 0x0142: "l", 0x0152: "OE", 0x0153: "oe", 0x0166: "T", 0x0167: "t",
    0x02BC: "'", 0x02C6: "^", 0x02DC: "~", 0x02DD: "''", 0x1E9E: "SS",
    0x2010: "-", 0x2012: "-", 0x2013: "-", 0x2014: "--", 0x2015: "-", 0x2018: "'",
    0x2019: "'", 0x201A: ",", 0x201B: "'", 0x201C: '"', 0x201D: '"', 0x201E: ",,",
    0x201F: '"', 0x2022: "o", 0x2032: "'", 0x2033: '"', 0x2035: "`", 0x2039: "<",
    0x203A: ">", 0x2044: "/", 0x2212: "-", 0x2215: "/",
}


def is_mark(code):
    return any(lo <= code <= hi for lo, hi in MARK_BLOCKS) and \
        unicodedata.category(chr(code)) == "Mn"


def jamo_names():
    """Conjoining jamo -> compatibility jamo, matched by their names."""
    letters = {}
    for code in range(0x3131, 0x318F):
        name = unicodedata.name(chr(code))
        letters[name.replace("HANGUL LETTER ", "")] = code
    compat = {}
    for code in range(0x1100, 0x1200):
        name = unicodedata.name(chr(code), "")
        for kind in ("CHOSEONG ", "JUNGSEONG ", "JONGSEONG "):
            if name.startswith("HANGUL " + kind) and name[len("HANGUL " + kind):] in letters:
                compat[code] = letters[name[len("HANGUL " + kind):]]
    return compat


def syllable_jamo(compat):
    """The compatibility jamo of each initial, medial and final index."""
    initial = [compat[0x1100 + i] for i in range(19)]
    medial = [compat[0x1161 + i] for i in range(21)]
    final = [FILLER] + [compat[0x11A7 + i] for i in range(1, 28)]
    # Every one of them lies in KS X 1001's row A4, as the four-character
    # form needs.
    for code in initial + medial + final:
        assert 0x3131 <= code <= 0x318E or code == FILLER, hex(code)
    return initial, medial, final


# Letters the database gives no decomposition, named after a base letter:
# "LATIN SMALL LETTER B WITH STROKE" -> b, "... DB DIGRAPH" -> db.
LETTER_NAME = re.compile(r"LATIN (CAPITAL|SMALL) LETTER (?:([A-Z]) WITH .*|([A-Z]{2}) DIGRAPH)$")


def base_letters(code):
    m = LETTER_NAME.match(unicodedata.name(chr(code), ""))
    if not m:
        return None
    letters = m.group(2) or m.group(3)
    return [ord(c) for c in (letters if m.group(1) == "CAPITAL" else letters.lower())]


def vulgar_fraction(code):
    return unicodedata.name(chr(code), "").startswith("VULGAR FRACTION")


def transliteration(code, compat):
    if code in PLAIN:
        return [ord(c) for c in PLAIN[code]]
    if is_mark(code) or code in DROPPED:
        return []
    text = unicodedata.normalize("NFKD", chr(code))
    if text == chr(code):
        return base_letters(code)
    out, dropped = [], False
    for ch in text:
        c = ord(ch)
        if is_mark(c):
            dropped = True
            continue
        # Letters stay (the Korean sets have AE and O with stroke); the
        # fraction slash and other punctuation in a decomposition become
        # plain.
        if c in PLAIN and not unicodedata.category(ch).startswith("L"):
            out.extend(ord(p) for p in PLAIN[c])
        else:
            out.append(compat.get(c, c))
    if vulgar_fraction(code):
        out = [0x20] + out + [0x20]  # "1 1/2", not "11/2"
    # A spacing accent (diaeresis: a space and the combining mark) is no
    # space.
    if out == [code] or not out or dropped and all(c == 0x20 for c in out):
        return None
    if len(out) > MAX_CODES:
        return None
    return out


def table(compat):
    entries = []
    for code in range(0x110000):
        if HANGUL_FIRST <= code <= HANGUL_LAST or 0xD800 <= code <= 0xDFFF:
            continue
        if code < 0x80:
            continue  # every target has ASCII
        if unicodedata.category(chr(code)) == "Cn":
            continue
        out = transliteration(code, compat)
        if out is not None:
            entries.append((code, out))
    # A standalone conjoining jamo becomes its compatibility jamo.
    known = {code for code, _ in entries}
    for code, letter in sorted(compat.items()):
        if code not in known:
            entries.append((code, [letter]))
    entries.sort()
    return entries


def c_array(values, per_line, fmt):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def main():
    if unicodedata.unidata_version != UCD_VERSION:
        sys.exit("this Python's unicodedata is UCD %s, the table is made from %s"
                 % (unicodedata.unidata_version, UCD_VERSION))
    compat = jamo_names()
    initial, medial, final = syllable_jamo(compat)
    entries = table(compat)
    text, index, starts = [], [], {}
    for code, out in entries:
        key = tuple(out)
        if key not in starts:
            starts[key] = len(text)
            text.extend(out)
        index.append((code, starts[key], len(out)))
    assert len(text) < 1 << 16
    w = sys.stdout.write
    w("// Generated by translit/gen_translit.py from the Unicode Character\n")
    w("// Database %s (Python's unicodedata); do not edit.\n" % UCD_VERSION)
    w("#ifndef ICV_TRANSLIT_TABLE_H\n#define ICV_TRANSLIT_TABLE_H\n\n#include <stdint.h>\n\n")
    w("namespace {\n\n")
    w("constexpr uint32_t HANGUL_FIRST = 0x%04X, HANGUL_LAST = 0x%04X;\n"
      % (HANGUL_FIRST, HANGUL_LAST))
    w("constexpr uint32_t HANGUL_FILLER = 0x%04X;\n" % FILLER)
    w("constexpr uint32_t TRANSLIT_MAX_CODES = %d;\n\n" % MAX_CODES)
    for name, values in (("HANGUL_INITIAL_JAMO", initial), ("HANGUL_MEDIAL_JAMO", medial),
                         ("HANGUL_FINAL_JAMO", final)):
        w("// Compatibility jamo by %s index%s.\n"
          % (name.split("_")[1].lower(), "; 0 (no final) is the filler" if "FINAL" in name else ""))
        w("constexpr uint16_t %s[%d] = {\n%s\n};\n\n" % (name, len(values),
                                                        c_array(values, 10, "0x%04X")))
    w("// The transliterations, end to end; entries point into it.\n")
    w("constexpr uint32_t TRANSLIT_TEXT[%d] = {\n%s\n};\n\n"
      % (len(text), c_array(text, 10, "0x%04X")))
    w("struct translit_entry {\n    uint32_t code;\n    uint16_t start;\n    uint16_t len;\n};\n\n")
    w("// By code, ascending: %d characters.\n" % len(index))
    w("constexpr translit_entry TRANSLIT_ENTRIES[%d] = {\n%s\n};\n\n"
      % (len(index), c_array(index, 4, "{0x%04X, %d, %d}")))
    w("} // namespace\n\n#endif\n")


if __name__ == "__main__":
    main()
