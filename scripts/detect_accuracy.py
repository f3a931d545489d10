#!/usr/bin/env python3
"""How often icvconv --detect is right on a labelled set of Korean and
other files, beside uchardet where it is installed.

The set is made from the gettext catalogs of this system: Korean ones left
out of the Korean model's source (generators/gen_detect_model.py), and
Chinese, Japanese, French, German, Spanish and English (the catalogs'
original strings) ones, encoded with CPython's codecs into the Korean
encodings, UTF-8 and the other languages' own encodings, in sizes from
20 bytes to 100 KB.  A file's right answers are its encoding (EUC-KR and
CP949 both for text they read alike), ASCII where all its bytes are, and
"unknown" for an encoding --detect does not know.  uchardet's answers are
taken in the same terms: a name outside icvconv's encodings is "unknown".

usage: detect_accuracy.py ICVCONV [--keep DIR] [--list] [--seed N]
"""
import argparse
import collections
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "generators"))
from gettext_catalog import translations  # noqa: E402
from gen_detect_model import CATALOGS  # noqa: E402

LOCALES = pathlib.Path("/usr/share/locale")
SIZES = [20, 40, 80, 160, 400, 1000, 3000, 10000, 30000, 100000]
# language: [(label, codec)]; a label that is no encoding of icvconv's is
# one --detect must call unknown.
CLASSES = {
    "ko": [("EUC-KR", "euc_kr"), ("CP949", "cp949"), ("JOHAB", "johab"),
           ("ISO-2022-KR", "iso2022_kr"), ("UTF-8", "utf-8"), ("UTF-8", "utf-8-sig")],
    "zh_CN": [("GB2312", "gb2312"), ("UTF-8", "utf-8")],
    "zh_TW": [("Big5", "big5"), ("UTF-8", "utf-8")],
    "ja": [("Shift_JIS", "shift_jis"), ("EUC-JP", "euc_jp"), ("UTF-8", "utf-8")],
    "fr": [("Latin-1", "latin-1"), ("UTF-8", "utf-8")],
    "de": [("Latin-1", "latin-1")],
    "es": [("Latin-1", "latin-1")],
    "en": [("ASCII", "ascii")],
}
KNOWN = {"ASCII", "UTF-8", "EUC-KR", "CP949", "JOHAB", "ISO-2022-KR", "UTF-16", "UTF-32"}
# uchardet's names, in icvconv's terms.
UCHARDET = {"ASCII": "ASCII", "UTF-8": "UTF-8", "EUC-KR": "EUC-KR", "UHC": "CP949",
            "CP949": "CP949", "JOHAB": "JOHAB", "ISO-2022-KR": "ISO-2022-KR",
            "UTF-16": "UTF-16", "UTF-32": "UTF-32"}


def registry_names():
    lines = (HERE.parent / "encodings" / "registry.tsv").read_text().splitlines()
    return {line.split("\t")[0] for line in lines if line.strip() and not line.startswith("#")}


# The forms with byte-order marks, where the registry has them.
for name, codec in [("UTF-16", "utf-16"), ("UTF-32", "utf-32")]:
    if name in registry_names():
        CLASSES["ko"].append((name, codec))
        CLASSES["ja"].append((name, codec))


def texts(language):
    """The catalogs' strings in a language, as one list."""
    out = []
    if language == "en":
        # The originals: the msgids of the Korean catalogs.
        for path in sorted((LOCALES / "ko" / "LC_MESSAGES").glob("*.mo")):
            out += [t for t in msgids(path) if t.isascii()]
        return out
    for path in sorted((LOCALES / language / "LC_MESSAGES").glob("*.mo")):
        if language == "ko" and path.stem in CATALOGS:
            continue
        out += translations(path)
    return out


def msgids(path):
    import struct
    data = open(path, "rb").read()
    order = "<" if struct.unpack("<I", data[:4])[0] == 0x950412DE else ">"
    count, table = struct.unpack(order + "2I", data[8:16])
    ids = []
    for i in range(1, count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        ids.append(data[offset:offset + length].decode("utf-8", "replace"))
    return ids


def sample(strings, codec, size, rng):
    """Whole strings from a random place, encoded, cut to about `size`
    bytes at a character's end; None if the codec cannot encode them."""
    start = rng.randrange(len(strings))
    text, data = "", b""
    for i in range(start, start + len(strings)):
        s = strings[i % len(strings)]
        try:
            s.encode(codec)
        except UnicodeEncodeError:
            continue
        text += s.strip() + "\n"
        if len(text.encode(codec)) >= size:
            break
    # Cut at a character: the longest prefix of characters that fits.
    lo, hi = 1, len(text)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if len(text[:mid].encode(codec)) <= size:
            lo = mid
        else:
            hi = mid - 1
    data = text[:lo].encode(codec)
    return data if data else None


def right_answers(label, codec, data):
    # CPython writes ISO-2022-KR's designator only before Korean text.
    if data.isascii() and b"\x1b$)C" not in data:
        return {"ASCII"}
    if label not in KNOWN:
        return {"unknown"}
    # The modules read what EUC-KR reads alike in CP949, its superset (and
    # CPython's composed eight-byte syllables as their four jamo in both).
    if label == "EUC-KR":
        return {"EUC-KR", "CP949"}
    if label == "CP949":
        try:
            data.decode("euc_kr")
            return {"EUC-KR", "CP949"}
        except UnicodeDecodeError:
            pass
    return {label}


def make_set(folder, seed):
    rng = random.Random(seed)
    files = []
    for language, classes in CLASSES.items():
        strings = texts(language)
        if not strings:
            continue
        for label, codec in classes:
            for size in SIZES:
                for n in range(3 if size < 1000 else 2):
                    data = sample(strings, codec, size, rng)
                    if data is None:
                        continue
                    path = folder / ("%s.%s.%d.%d" % (language, codec, size, n))
                    path.write_bytes(data)
                    files.append((path, language, label, right_answers(label, codec, data)))
    return files


def icvconv_answers(icvconv, paths):
    done = subprocess.run([icvconv, "--detect"] + [str(p) for p in paths], capture_output=True)
    answers = {}
    for line in done.stdout.decode().splitlines():
        name, said = line.split(": ", 1)
        word = said.split(" ")[0]
        answers[name] = (word, "(guess" in said)
    return answers


def uchardet_answers(paths):
    if not shutil.which("uchardet"):
        return None
    done = subprocess.run(["uchardet"] + [str(p) for p in paths], capture_output=True)
    answers = {}
    for line in done.stdout.decode().splitlines():
        name, said = line.rsplit(": ", 1)
        answers[name] = (UCHARDET.get(said.strip().upper(), "unknown"), False)
    return answers


def score(files, answers, who, listing):
    right = wrong = guessed_right = fooled = 0
    per_class = collections.defaultdict(lambda: [0, 0])
    for path, language, label, rights in files:
        word, guess = answers.get(str(path), ("missing", False))
        ok = word in rights
        right += ok
        wrong += not ok
        guessed_right += ok and guess
        # Named a Korean encoding for a file in none of them.
        fooled += not ok and word in KNOWN and "unknown" in rights
        cls = per_class["%s %s" % (language, label)]
        cls[0] += ok
        cls[1] += 1
        if listing and not ok:
            print("  %s %s: %s%s, wanted %s" % (who, path.name, word, " (guess)" if guess else "",
                                             "/".join(sorted(rights))))
    total = right + wrong
    print("%-9s right %d of %d (%.1f %%; %.1f %% without the guesses among them), wrong %d, "
          "of which %d named a Korean or Unicode encoding for another"
          % (who, right, total, 100.0 * right / total, 100.0 * (right - guessed_right) / total,
             wrong, fooled))
    return per_class


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("icvconv")
    ap.add_argument("--keep", help="write the set here and keep it")
    ap.add_argument("--list", action="store_true", help="list the wrong answers")
    ap.add_argument("--seed", type=int, default=22, help="of the choice of strings")
    args = ap.parse_args()
    folder = pathlib.Path(args.keep or tempfile.mkdtemp())
    folder.mkdir(parents=True, exist_ok=True)
    try:
        files = make_set(folder, args.seed)
        paths = [f[0] for f in files]
        print("%d files, %d to %d bytes" % (len(files), min(p.stat().st_size for p in paths),
                                           max(p.stat().st_size for p in paths)))
        mine = score(files, icvconv_answers(args.icvconv, paths), "icvconv", args.list)
        theirs_answers = uchardet_answers(paths)
        theirs = score(files, theirs_answers, "uchardet", args.list) if theirs_answers else None
        print("%-22s %9s %9s" % ("class", "icvconv", "uchardet"))
        for cls in sorted(mine):
            a = mine[cls]
            b = theirs[cls] if theirs else None
            print("%-22s %5d/%-3d %s" % (cls, a[0], a[1], "%5d/%-3d" % tuple(b) if b else "-"))
    finally:
        if not args.keep:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
