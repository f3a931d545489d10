#!/usr/bin/env python3
"""Every registered module whose two encodings have a CPython codec in the
registry, against CPython on a table of texts: Hangul, Hanja, symbols,
ASCII, characters the target lacks and illegal input of the source, under
each illegal-input policy (fail, drop, subst, hex) and each policy for
characters the target lacks (subst, drop, hex), whole and split in two at
every point.

What the module must write comes from CPython: the input decoded with the
source's codec, each illegal sequence found by an error handler that
records it, and what is left encoded with the target's codec, the escapes
written as the engine writes them ("IL--XX" for each byte of an illegal
sequence, "NI--XX" for each byte the caller gave for a character the target
lacks).  Where the modules differ from CPython on purpose, the model says
so (Encoding.form, one_sequence, illegal_sequences) instead of leaving the
case out.  There is no policy that fails on a character the target lacks:
the modules' default writes "?" and counts it.

usage: test_every_pair.py MANIFEST REGISTRY [unittest arguments]
"""
import codecs
import errno
import pathlib
import sys
import unittest

from icv_module import (FAIL, ICVF_DROP_ILLEGAL, ICVF_DROP_NONID, ICVF_HEX_ILLEGAL,
                        ICVF_HEX_NONID, ICVF_SUBST_ILLEGAL, Module)

MANIFEST, REGISTRY = sys.argv[1:3]


class Encoding:
    def __init__(self, fields):
        self.name, self.unit, self.codec, self.family = (fields[0], int(fields[2]), fields[4],
                                                          fields[5])

    def form(self, ch):
        """The bytes of the character alone in this encoding, or None.  A
        form that starts with the Hangul filler 0xA4D4 is CPython's
        eight-byte composed sequence of a syllable KS X 1001 lacks: the
        modules read it as its four jamo and write no such sequence, so
        for them the encoding lacks the syllable."""
        try:
            data = ch.encode(self.codec)
        except UnicodeEncodeError:
            return None
        # A codec that writes a byte-order mark first (utf-16, utf-32): the
        # character's bytes follow it.
        data = data[len(self.mark()):]
        if data.startswith(b"\xa4\xd4"):
            return None
        if self.family == "iso2022":  # the caller's bytes of the character: its pair
            so, si = data.find(b"\x0e"), data.rfind(b"\x0f")
            if so >= 0:
                data = data[so + 1:si]
        return data

    def mark(self):
        return "".encode(self.codec)

    def encode(self, text):
        """The text as the module writes it: a mark comes with the first
        character, none without one."""
        return text.encode(self.codec) if text else b""


def registry():
    encodings = {}
    for line in pathlib.Path(REGISTRY).read_text().splitlines():
        if line.startswith("#") or not line.strip():
            continue
        e = Encoding(line.split("\t"))
        if e.codec != "-":
            encodings[e.name] = e
    return encodings


def registered_pairs():
    """(name, module file) of every module the build registered."""
    pairs = []
    for line in pathlib.Path(MANIFEST).read_text().splitlines():
        fields = line.split("\t")
        pairs.append((fields[0], fields[1]))
    return pairs


# The texts: pieces of text, each either characters or, as a number, one of
# the candidates for illegal input of the source's unit width (those that
# the source reads as one or more illegal sequences and nothing else).
HANGUL, HANJA, SYMBOLS, ASCII = "한국어", "漢字", "※€¡", "ab\r\n"
LACKED = ("똠", "😀", "é")  # lacked by some targets: a syllable, beyond the BMP, Latin
ILLEGAL = {1: (b"\xff\xff", b"\xa2\xe8", b"\xb0\x41", b"\xed\xa0\x80", b"\xe4\xb8A",
               b"\xc0\xaf", b"\x80", b"\xa1 ", b"\x0e\"h\x0f", b"\x0e0\x0f", b"\x0e \x0f"),
           # unpaired surrogates, in one order or the other; two highs
           2: (b"\x00\xd8", b"\xd8\x00", b"\x00\xdc", b"\xdc\x00", b"\x00\xd8\x00\xd8",
               b"\xdb\xff\xdb\xff"),
           # the last two: illegal in the little-endian order too
           4: (b"\x80\x00\x00\x00", b"\x00\x00\xd8\x00", b"\x80\xd8\x00\x00",
               b"\x00\x00\x11\x80")}
TEXTS = [
    [HANGUL, " ", ASCII],
    [HANJA, SYMBOLS, "x"],
    ["a", LACKED[0], "b", LACKED[1], "c", LACKED[2], HANGUL],
    ["a", 0, "b", HANGUL, 1, "c"],
    [HANGUL, 2, HANJA, 3, "z"],
    ["q", 4, SYMBOLS, 5, LACKED[1], "w"],
    [LACKED[0] + LACKED[2], 6, "e", 7, "f"],
    [HANGUL, -3, "g", -2, HANJA, -1, "h"],  # the last candidates: shifted ones where they apply
]
DESIGNATOR = b"\x1b$)C"  # begins the texts of an encoding of the iso2022 family
ILLEGAL_POLICIES = {"fail": 0, "drop": ICVF_DROP_ILLEGAL, "subst": ICVF_SUBST_ILLEGAL,
                    "hex": ICVF_HEX_ILLEGAL}
NONID_POLICIES = {"subst": 0, "drop": ICVF_DROP_NONID, "hex": ICVF_HEX_NONID}


def hexes(prefix, data):
    return "".join("%s--%02X" % (prefix, b) for b in data)


def pair_shape(src):
    """(leads, trails, EUC form) of an encoding of byte pairs, as CPython
    reads it: the bytes that begin and end its pairs, and whether it has
    the EUC form, pairs only from lead bytes 0xA1-0xFE."""
    if src.name not in PAIR_SHAPE:
        leads, trails = set(), set()
        for b in range(0x80, 0x100):
            for t in range(0x21, 0x100):
                try:
                    if len(bytes([b, t]).decode(src.codec)) == 1:
                        leads.add(b)
                        trails.add(t)
                except UnicodeDecodeError:
                    pass
        PAIR_SHAPE[src.name] = leads, trails, leads <= set(range(0xA1, 0xFF))
    return PAIR_SHAPE[src.name]


PAIR_SHAPE = {}


def one_sequence(src, first, second):
    """Whether the module of a pair encoding reads `first`, which CPython
    calls illegal alone, and the byte after it as one illegal sequence: a
    pair of the right shape with no character, and in the EUC form any byte
    from 0x80 and the next (docs/differences.md: "every byte from 0x80 on
    begins a pair"), where
    CPython may see an illegal byte and a character after it."""
    leads, trails, euc = pair_shape(src)
    if euc:
        return first >= 0x80
    return first in leads and second in trails


def illegal_sequences(src, bad):
    """The illegal sequences the source reads in `bad` (in a text where it
    follows ASCII and an ASCII letter follows it), or None when it reads
    anything else there.  CPython's decoder finds them, and in a pair
    encoding a byte may take the next with it (one_sequence); a lone lead
    byte at the end would take the letter after it: no candidate there."""
    spans = []

    def record(e):
        spans.append((e.start, e.end))
        return ("", e.end)

    codecs.register_error("icv-record", record)
    if src.family == "iso2022":
        # After the designator, as in the texts; in the shifted state an
        # illegal sequence never takes a shift byte with it, which keeps its
        # meaning (where CPython reads it into the sequence).
        text = (DESIGNATOR + bad).decode(src.codec, "icv-record")
        spans = [(start - len(DESIGNATOR), end - len(DESIGNATOR)) for start, end in spans]
        spans = [(start, end - 1) if bad[end - 1] in (0x0E, 0x0F) else (start, end)
                 for start, end in spans]
    else:
        text = bad.decode(src.codec, "icv-record")
    if src.family == "pair":
        merged, at = [], 0
        for start, end in spans:
            if start < at:
                continue
            if end - start == 1 and bad[start] >= 0x80:
                if start + 1 == len(bad):
                    if one_sequence(src, bad[start], ord("b")):
                        return None
                elif one_sequence(src, bad[start], bad[start + 1]):
                    end = start + 2
            merged.append((start, end))
            at = end
        spans = merged
        if sum(end - start for start, end in spans) == len(bad):
            text = ""
    if not spans or text:
        return None
    return [(start, bad[start:end]) for start, end in spans]


class Source:
    """A text in the source encoding: its bytes, and the pieces the model
    reads there, (kind, bytes, character, where the bytes begin)."""

    def __init__(self, src, pieces):
        self.data, self.read = b"", []
        if src.family == "iso2022":
            self.data = DESIGNATOR
        candidates = [(bad, illegal_sequences(src, bad)) for bad in ILLEGAL[src.unit]]
        candidates = [c for c in candidates if c[1]]
        for piece in pieces:
            if isinstance(piece, int):
                if candidates:
                    bad, sequences = candidates[piece % len(candidates)]
                    for at, seq in sequences:
                        self.read.append(("bad", seq, "", len(self.data) + at))
                    self.data += bad
                continue
            for ch in piece:
                form = src.form(ch)
                if form is None:
                    continue  # the source cannot hold it
                if src.family == "iso2022" and not ch.isascii():
                    self.read.append(("char", form, ch, len(self.data) + 1))
                    self.data += b"\x0e" + form + b"\x0f"
                else:
                    self.read.append(("char", form, ch, len(self.data)))
                    self.data += form


def expected(source, dst, illegal, nonid):
    """(output bytes, where the conversion stops at illegal input or None)."""
    text = ""
    for kind, data, ch, at in source.read:
        if kind == "bad":
            if illegal == "fail":
                return dst.encode(text), at
            text += {"drop": "", "subst": "?", "hex": hexes("IL", data)}[illegal]
        elif dst.form(ch) is None:
            text += {"subst": "?", "drop": "", "hex": hexes("NI", data)}[nonid]
        else:
            text += ch
    return dst.encode(text), None


def convert(module, data, flags, cut=None):
    """(output, where it stopped at illegal input or None), the input in
    one call or in two at `cut`, as a streaming host gives it, then
    flushed."""
    out, stopped, pos = bytearray(), None, 0
    with module.open(flags) as h:
        pending = b""
        for chunk in ([data] if cut is None else [data[:cut], data[cut:]]):
            pending += chunk
            c = h.convert(pending)
            out += c.output
            pending, pos = pending[c.consumed:], pos + c.consumed
            if c.result == FAIL and c.err == errno.EILSEQ:
                stopped = pos
                break
            if c.result == FAIL and c.err != errno.EINVAL:
                raise AssertionError("%r" % c)
        if stopped is None and pending:
            raise AssertionError("%d bytes left incomplete" % len(pending))
        f = h.flush()
        assert f.result != FAIL, f
        out += f.output
    return bytes(out), stopped


class EveryPair(unittest.TestCase):
    def test_against_cpython(self):
        encodings = registry()
        checked = 0
        for name, path in registered_pairs():
            src_name, dst_name = name.split("%")
            if src_name not in encodings or dst_name not in encodings:
                continue
            src, dst = encodings[src_name], encodings[dst_name]
            module = Module(path)
            wrong = []
            for number, pieces in enumerate(TEXTS):
                source = Source(src, pieces)
                n = len(source.data)
                for illegal, i_flag in ILLEGAL_POLICIES.items():
                    for nonid, n_flag in NONID_POLICIES.items():
                        want = expected(source, dst, illegal, nonid)
                        for cut in [None, *range(n + 1)]:
                            got = convert(module, source.data, i_flag | n_flag, cut)
                            checked += 1
                            if got != want:
                                wrong.append((number, illegal, nonid, cut, source.data.hex(),
                                              got, want))
            with self.subTest(module=name):
                self.assertEqual(wrong[:3], [], "%d cases wrong" % len(wrong))
        print("every pair against CPython: %d conversions" % checked, file=sys.stderr)
        self.assertGreater(checked, 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
