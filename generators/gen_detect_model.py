#!/usr/bin/env python3
"""The Korean text model of icvconv --detect: how common each character is
in Korean text, as weights of evidence.

Its source is the Korean translations of the gettext catalogs named in
CATALOGS, as a Debian system installs them under
/usr/share/locale/ko/LC_MESSAGES.  `--count` reads them and writes the count
of every non-ASCII character, generators/data/korean_counts.txt, which is
committed, so that the table is made again on machines without them:

    python3 generators/gen_detect_model.py --count > generators/data/korean_counts.txt
    python3 generators/gen_detect_model.py > cli/detect_model.h

A character's weight is log2(P / B), P its share of the non-ASCII
characters of Korean text and B = 1/8192, about the share of each where
text of another encoding is read as a double-byte one; in half bits,
clamped.  Seen characters count with 0.5 added.  Hanja, rare in the
catalogs and common in other Korean text, are taken to share 5 % of it
evenly, against the 55 % that they make of misread text (most of
KS X 1001's rows are Hanja).
The catalogs left out of CATALOGS make the labelled set that
scripts/detect_accuracy.py measures --detect with.
"""
import math
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from gettext_catalog import translations  # noqa: E402

LOCALE_DIR = pathlib.Path("/usr/share/locale/ko/LC_MESSAGES")
CATALOGS = ["appstream", "apt", "bash", "coreutils", "dpkg", "findutils", "gettext-tools",
            "glib20", "gtk20-properties", "iso_3166-1", "iso_639-2", "make", "man-db",
            "postgres-15", "shadow", "systemd", "tar", "xkeyboard-config", "xz"]
COUNTS = HERE / "data" / "korean_counts.txt"

BACKGROUND_BITS = 13      # B = 2**-13
HANJA_SHARE = 0.05
HANJA_MISREAD = 0.55
HANJA_COUNT = 4888        # the Hanja of KS X 1001
SMOOTHING = 0.5
LIMIT = 32                # half bits, either way
COMMON_FLOOR = -8
SYLLABLES = range(0xAC00, 0xD7A4)
JAMO = range(0x3131, 0x318F)


def is_hanja(code: int) -> bool:
    return 0x4E00 <= code <= 0x9FFF or 0xF900 <= code <= 0xFAFF or 0x3400 <= code <= 0x4DBF


def count() -> None:
    counts = {}
    for name in CATALOGS:
        for text in translations(LOCALE_DIR / (name + ".mo")):
            for ch in text:
                if ord(ch) >= 0x80:
                    counts[ord(ch)] = counts.get(ord(ch), 0) + 1
    out = sys.stdout
    out.write("# Non-ASCII characters of the Korean gettext catalogs %s\n" % " ".join(CATALOGS))
    out.write("# (/usr/share/locale/ko/LC_MESSAGES/<name>.mo): code (hex), count.\n")
    out.write("# Written by generators/gen_detect_model.py --count.\n")
    for code in sorted(counts):
        out.write("%04X %d\n" % (code, counts[code]))


def load() -> dict:
    counts = {}
    for line in COUNTS.read_text().splitlines():
        if line and not line.startswith("#"):
            code, n = line.split()
            counts[int(code, 16)] = int(n)
    return counts


def half_bits(share: float) -> int:
    return max(-LIMIT, min(LIMIT, round(2 * (math.log2(share) + BACKGROUND_BITS))))


def rows(values, per_line=16) -> str:
    return "\n".join("    " + ", ".join("%d" % v for v in values[i:i + per_line]) + ","
                     for i in range(0, len(values), per_line))


def generate() -> None:
    counts = load()
    hanja = {c: n for c, n in counts.items() if is_hanja(c)}
    rest = {c: n for c, n in counts.items() if not is_hanja(c)}
    total = sum(rest.values()) / (1 - HANJA_SHARE)
    weight = lambda code: half_bits((rest.get(code, 0) + SMOOTHING) / total)
    # KS X 1001 chose its 2,350 syllables as the common ones: one the
    # catalogs lack is taken as rare, not as never written.
    common = lambda code: len(chr(code).encode("euc_kr")) == 2
    syllables = [max(weight(c), COMMON_FLOOR) if common(c) else weight(c) for c in SYLLABLES]
    jamo = [weight(c) for c in JAMO]
    # Other characters the catalogs hold more than once; the rest are as
    # rare as an unseen syllable.
    others = sorted(c for c, n in rest.items()
                    if n > 1 and c not in SYLLABLES and c not in JAMO)
    unseen = half_bits(SMOOTHING / total)
    hanja_weight = round(2 * math.log2(HANJA_SHARE / HANJA_MISREAD))
    out = sys.stdout
    out.write("""// Written by generators/gen_detect_model.py from generators/data/korean_counts.txt.
#ifndef ICVCONV_DETECT_MODEL_H
#define ICVCONV_DETECT_MODEL_H

#include <stdint.h>

// How common a character is in Korean text, in half bits of evidence for
// Korean against text of another encoding read as Korean (see the
// generator).  Characters below U+0080 carry none.
namespace korean_model {

inline constexpr uint32_t SYLLABLE_FIRST = 0x%04X, JAMO_FIRST = 0x%04X;
inline constexpr int HANJA = %d, UNSEEN = %d;

inline constexpr int8_t SYLLABLES[%d] = {
%s
};

inline constexpr int8_t JAMO[%d] = {
%s
};

struct other {
    uint32_t code;
    int8_t weight;
};
inline constexpr other OTHERS[%d] = {
%s
};

} // namespace korean_model

#endif
""" % (SYLLABLES[0], JAMO[0], hanja_weight, unseen, len(syllables), rows(syllables),
       len(jamo), rows(jamo), len(others),
       "\n".join("    {0x%04X, %d}," % (c, weight(c)) for c in others)))


if __name__ == "__main__":
    count() if sys.argv[1:] == ["--count"] else generate()
