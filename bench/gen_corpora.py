#!/usr/bin/env python3
"""Write the benchmark corpora, deterministically, as EUC-KR files.

  mixed.euckr   16 MiB of Korean-like prose: Hangul syllables with a skewed
                frequency, spaces and punctuation, ASCII words and numbers,
                some Hanja and symbols
  hangul.euckr  16 MiB of Hangul syllables only
  ascii.euckr   16 MiB of ASCII text
  asciiheavy.euckr  16 MiB of what is mostly ASCII with some Korean in it:
                log lines, markup and source code with Korean messages
  damaged.euckr the mixed prose with about 3 bad sequences per KiB: pairs of
                the unassigned rows 0xAD-0xAF and pairs with a bad second
                byte, which every converter skips as two bytes
  cpython.euckr CPython's own EUC-KR test text (test/cjkencodings/euc_kr.txt
                of the running python) repeated to the size; left out, with
                a message, when that python has no test package
  gettext.euckr the Korean translations of the system's programs (every
                /usr/share/locale/ko/LC_MESSAGES/*.mo, the messages EUC-KR
                holds, without backslashes) repeated to the size; left out
                when there are none

usage: python3 bench/gen_corpora.py OUTDIR [MiB]
No text is downloaded: every character comes from the codec's own table or
from files of the running python.
"""
import pathlib
import random
import struct
import sys

BAD_PER_KIB = 3

SEED = 20261220


def ks_chars(lead_lo, lead_hi):
    chars = []
    for lead in range(lead_lo, lead_hi + 1):
        for trail in range(0xA1, 0xFF):
            pair = bytes([lead, trail])
            try:
                pair.decode("euc_kr")
            except UnicodeDecodeError:
                continue
            chars.append(pair)
    return chars


def zipf_cum_weights(n, s=1.1):
    total, cum = 0.0, []
    for rank in range(1, n + 1):
        total += 1.0 / (rank ** s)
        cum.append(total)
    return cum


def fill(size, make_token):
    parts, total = [], 0
    while total < size:
        token = make_token()
        parts.append(token)
        total += len(token)
    return cut(b"".join(parts), size)


def cut(data, size):
    """At most `size` bytes of the text, never ending inside a two-byte
    character."""
    data = data[:size]
    high = len(data) - len(data.rstrip(bytes(range(0x80, 0x100))))
    return data[: len(data) - (high % 2)]


def main():
    out = pathlib.Path(sys.argv[1])
    size = int(sys.argv[2] if len(sys.argv) > 2 else 16) * 1024 * 1024
    out.mkdir(parents=True, exist_ok=True)
    rng = random.Random(SEED)

    hangul = ks_chars(0xB0, 0xC8)
    rng.shuffle(hangul)  # which syllables are frequent is arbitrary but fixed
    cum = zipf_cum_weights(len(hangul))
    hanja = ks_chars(0xCA, 0xFD)
    symbols = ks_chars(0xA1, 0xA3)
    ascii_words = ["the", "of", "data", "EUC-KR", "UTF-8", "server", "file", "OK",
                   "http", "www", "Seoul", "KS", "X", "1001", "version", "test"]
    punctuation = [b".", b",", b"?", b"!", b" ", b" ", b" ", b"\n", b"(", b")", b"\""]

    def word():
        n = rng.choice((1, 2, 2, 2, 3, 3, 4))
        return b"".join(rng.choices(hangul, cum_weights=cum, k=n))

    def mixed_token():
        r = rng.random()
        if r < 0.70:
            return word() + b" "
        if r < 0.80:
            return rng.choice(ascii_words).encode() + b" "
        if r < 0.86:
            return str(rng.randint(0, 99999)).encode() + b" "
        if r < 0.92:
            return rng.choice(punctuation)
        if r < 0.96:
            return b"".join(rng.choices(hanja, k=rng.randint(1, 3))) + b" "
        return rng.choice(symbols)

    def hangul_token():
        return b"".join(rng.choices(hangul, cum_weights=cum, k=64))

    ascii_text = (b"The quick brown fox jumps over the lazy dog; 0123456789 "
                  b"conversion modules read bytes and write code points.\n")

    def ascii_token():
        return ascii_text[rng.randint(0, 20):]

    texts = {}
    for name, make in (("mixed", mixed_token), ("hangul", hangul_token), ("ascii", ascii_token)):
        texts[name] = fill(size, make)
    texts["damaged"] = damage(texts["mixed"], rng)

    def ascii_heavy_token():
        r, n = rng.random(), rng.randint(0, 99999)
        if r < 0.4:
            return (b"2026-12-%02d %02d:%02d:%02d INFO [worker-%d] request=%d status=200 "
                    b"path=/api/v1/items/%d msg=\"" % (rng.randint(1, 28), rng.randint(0, 23),
                                                      rng.randint(0, 59), rng.randint(0, 59),
                                                      rng.randint(1, 16), n, n % 997)
                    + word() + b" " + word() + b"\"\n")
        if r < 0.75:
            return (b'<li class="item"><a href="/wiki/page_%d" title="' % n + word()
                    + b'">' + word() + b"</a></li>\n")
        # No backslash: JOHAB in the C library reads 0x5C as the won sign.
        return b'    log_message(LOG_INFO, "%s: %d", "' + word() + b'", count);\n'

    texts["asciiheavy"] = fill(size, ascii_heavy_token)
    cpython = cpython_text()
    if cpython is None:
        print("no test/cjkencodings/euc_kr.txt in this python: cpython.euckr left out",
              file=sys.stderr)
    else:
        texts["cpython"] = cpython * (size // len(cpython))
    translations = gettext_text()
    if translations is None:
        print("no Korean translations in " + str(LOCALE) + ": gettext.euckr left out",
              file=sys.stderr)
    else:
        texts["gettext"] = cut(translations * max(1, size // len(translations)), size)
    for name, data in texts.items():
        path = out / (name + ".euckr")
        path.write_bytes(data)
        print(path, path.stat().st_size)


def damage(text, rng):
    """Insert bad sequences at character boundaries, BAD_PER_KIB per KiB."""
    bad = [bytes([lead, trail]) for lead in (0xAD, 0xAE, 0xAF) for trail in range(0xA1, 0xFF)]
    bad += [b"\xa1\xa0", b"\xb0\xff", b"\xc7\xa0"]
    parts, pos, i = [], 0, 0
    gap = 1024 // BAD_PER_KIB
    while True:
        i = min(len(text), pos + rng.randint(gap // 2, gap * 3 // 2))
        while i < len(text) and not boundary(text, i):
            i += 1
        parts.append(text[pos:i])
        if i >= len(text):
            break
        parts.append(rng.choice(bad))
        pos = i
    return b"".join(parts)


def boundary(text, i):
    """Whether a character begins at text[i]: an even count of high bytes
    since the last ASCII byte before it."""
    j = i
    while j > 0 and text[j - 1] >= 0x80:
        j -= 1
    return (i - j) % 2 == 0


def cpython_text():
    try:
        import test
    except ImportError:
        return None
    path = pathlib.Path(test.__file__).parent / "cjkencodings" / "euc_kr.txt"
    return path.read_bytes() if path.is_file() else None


LOCALE = pathlib.Path("/usr/share/locale/ko/LC_MESSAGES")


def mo_messages(data):
    """The translations of a .mo file, in its order, as UTF-8 bytes; plural
    forms one after the other.  The header entry (empty msgid) is left out."""
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    if order == ">" and data[:4] != b"\x95\x04\x12\xde":
        return []
    count, originals, translations = struct.unpack(order + "III", data[8:20])
    out = []
    for i in range(count):
        olen, _ = struct.unpack(order + "II", data[originals + 8 * i: originals + 8 * i + 8])
        tlen, toff = struct.unpack(order + "II", data[translations + 8 * i:
                                                      translations + 8 * i + 8])
        if olen:
            out.append(data[toff: toff + tlen].replace(b"\0", b"\n"))
    return out


def gettext_text():
    if not LOCALE.is_dir():
        return None
    lines = []
    for mo in sorted(LOCALE.glob("*.mo")):
        for message in mo_messages(mo.read_bytes()):
            try:
                line = message.decode("utf-8").encode("euc_kr")
            except (UnicodeDecodeError, UnicodeEncodeError):
                continue  # another charset, or a character EUC-KR lacks
            if b"\\" not in line:  # JOHAB in the C library reads 0x5C as the won sign
                lines.append(line)
    return b"\n".join(lines) + b"\n" if lines else None


if __name__ == "__main__":
    main()
