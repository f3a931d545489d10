#!/usr/bin/env python3
"""Random texts through the built modules of the 13 encodings, against
CPython's codecs: a hunt for faults in the kernel loops, run by hand at each
CPU level (ICV_CPU_LEVEL=sse2, x86-64-v3, avx512-vbmi2), not in CI.

Each round takes every pair once: a random text (runs of ASCII, KS X 1001
Hangul, Hanja and symbols, other syllables, controls, NUL, U+FEFF, U+FFFE,
U+FFFF, characters beyond the BMP; or one long run of one kind, a few odd
characters placed near the 1024-character blocks' ends), written in the
source by CPython, sometimes with one illegal sequence put in (strict: the
module must stop there with EILSEQ, as CPython's decoder does), or for the
Unicode forms damaged in several places under ICVF_SUBST_ILLEGAL or
ICVF_HEX_ILLEGAL (one "?" or the escapes per maximal subpart, as CPython's
error handler sees them).  The module takes it cut at random points, with
random output room per call (nothing may be written past it), then a flush;
the same text again one-shot through _icv_iconvstr, with and without
ICVF_SKIP_NUL; and two texts on one handle with a flush between them (the
second begins a stream again: byte-order marks, signatures, designators).

The model follows docs/byte-order-marks.md (signatures, UCS-4BE's reader
dropping U+FEFF and refusing U+FFFE, U+FFFF) and docs/differences.md: a
character the target lacks is "?"; texts leave out what the modules read
otherwise on purpose (the user-defined rows 0xC9 and 0xFE and 0xC9FA-0xC9FE,
EUC-KR's eight-byte syllables, ESC, SO and SI in ISO-2022-KR text), and
ISO-2022-KR output is compared as the text it reads as, its shifts being
free to stand elsewhere.

usage: random_against_cpython.py MODULE_DIR SEED ROUNDS [PAIR-SUBSTRING]
Faults are printed; the input of each is written under $ICV_FAULT_DIR (else
the temporary folder).  Exit status 1 when there are any."""
import codecs
import ctypes as C
import errno
import os
import random
import sys
import tempfile

FAULT_DIR = os.environ.get("ICV_FAULT_DIR", tempfile.gettempdir())
CODEC = {"UTF-8": "utf-8", "UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be", "UTF-16": "utf-16",
         "UTF-32LE": "utf-32-le", "UTF-32BE": "utf-32-be", "UTF-32": "utf-32", "UCS-4BE": "utf-32-be",
         "ASCII": "ascii", "EUC-KR": "euc_kr", "CP949": "cp949", "JOHAB": "johab",
         "ISO-2022-KR": "iso2022_kr"}
KOREAN = {"EUC-KR", "CP949", "JOHAB", "ISO-2022-KR", "ASCII"}
KEEP = {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}
MARKED = {"UTF-16", "UTF-32"}
FAIL = C.c_size_t(-1).value

def form(enc, ch):
    try:
        d = ch.encode(CODEC[enc])
    except UnicodeEncodeError:
        return None
    if enc in MARKED:
        d = d[len("".encode(CODEC[enc])):]
    if enc in ("EUC-KR", "ISO-2022-KR") and len(d) > 3 and b"\xa4\xd4" in d:
        return None
    if enc == "ISO-2022-KR" and ch in "\x0e\x0f\x1b":
        return None
    return d

def readable(enc, ch):
    if enc == "UCS-4BE" and ch in "\ufffe\uffff":
        return False
    return form(enc, ch) is not None

EUC = []
for b1 in range(0xA1, 0xFF):
    for b2 in range(0xA1, 0xFF):
        try:
            ch = bytes([b1, b2]).decode("euc_kr")
            if len(ch) == 1 and ch != "\u3164":
                EUC.append(ch)
        except UnicodeDecodeError:
            pass
HANGUL_KS = [c for c in EUC if 0xAC00 <= ord(c) <= 0xD7A3]
HANJA = [c for c in EUC if 0x4E00 <= ord(c) <= 0x9FFF or 0xF900 <= ord(c) <= 0xFAFF]
SYMBOLS = [c for c in EUC if c not in HANGUL_KS and c not in HANJA]
ASCII = [chr(c) for c in range(0x20, 0x7F)] + ["\n", "\r\n", "\t"]
CTRL = [chr(c) for c in range(0, 0x20)] + ["\x7f"]
SPECIAL = ["\ufeff", "\ufffe", "\uffff", "\u00e9", "\u00a0", "\u20ac", "\U0001F600", "\U0010FFFF",
           "\ue000", "\u3164", "\u1100", "\u0080", "\u07ff", "\u0800"]
POOLS = [(ASCII, 6), (HANGUL_KS, 6), (HANJA, 2), (SYMBOLS, 2), (CTRL, 1), (["\0"], 1),
         ([chr(c) for c in range(0xAC00, 0xD7A4)], 2), (SPECIAL, 1)]

def text(rng):
    if rng.random() < 0.35:
        pool = rng.choice([ASCII, HANGUL_KS, HANJA, SYMBOLS, HANGUL_KS + ASCII, ["\0"] + ASCII])
        n = rng.choice([rng.randint(1000, 1100), rng.randint(2000, 2100), rng.randint(1, 5000)])
        out = [rng.choice(pool) for _ in range(n)]
        for _ in range(rng.randint(0, 3)):
            k = rng.choice([rng.randint(0, n), rng.randint(1015, 1030) % (n + 1), rng.randint(2040, 2055) % (n + 1)])
            out.insert(k, rng.choice(SPECIAL + CTRL + ["\0", "\U0001F600", "\ufeff"]))
        return "".join(c for c in out if c not in "\ub894\uc330\uc3bc\uc4d4\ucb2c")
    n = rng.choice([rng.randint(0, 20), rng.randint(0, 300), rng.randint(500, 3000)])
    out = []
    if rng.random() < 0.2:
        out.append("\ufeff")
    while len(out) < n:
        pool = rng.choices([p for p, w in POOLS], [w for p, w in POOLS])[0]
        run = rng.choice([1, rng.randint(1, 16), rng.randint(16, 200)])
        out.extend(rng.choice(pool) for _ in range(run))
    return "".join(c for c in out[:n] if c not in "\ub894\uc330\uc3bc\uc4d4\ucb2c")

def source_bytes(src, t, rng):
    t = "".join(c for c in t if readable(src, c))
    if src == "EUC-KR" or src == "ISO-2022-KR":
        t = t.replace("\u3164", "")
    if src in MARKED:
        unit = 2 if src == "UTF-16" else 4
        le, be = CODEC[src] + "-le", CODEC[src] + "-be"
        k = rng.randrange(3)
        if k == 0 or t.startswith("\ufffe"):  # without a mark, read as one
            return t.encode(CODEC[src]), t
        if k == 1:
            return "\ufeff".encode(be) + t.encode(be), t
        return t.encode(le), t
    return t.encode(CODEC[src]), t

def reads(src, dst, data):
    """What the module reads: CPython's decode with the documented mark rules."""
    if src in MARKED:
        return data.decode(CODEC[src])
    s = data.decode(CODEC[src])
    if src == "UTF-8" and dst != "UTF-8" and s.startswith("\ufeff"):
        s = s[1:]
    if src in KEEP and (dst in KOREAN or dst == "UCS-4BE") and s.startswith("\ufeff"):
        s = s[1:]
    if src == "UCS-4BE":
        s = s.replace("\ufeff", "")
    return s

def writes(src, dst, s, data):
    if src == "UTF-8" and dst == "UTF-8":
        return data
    t = "".join(c if form(dst, c) is not None else "?" for c in s)
    if dst in MARKED:
        return t.encode(CODEC[dst]) if t else b""
    return t.encode(CODEC[dst])

BAD = {1: [b"\xff", b"\x80", b"\xc0\xaf", b"\xed\xa0\x80", b"\xe4\xb8", b"\xf4\x90\x80\x80",
           b"\xa2\xe8", b"\xa1\x41", b"\xff\xff", b"\x84\x41\x84", b"\xd9\xa1"],
       2: ["\ud800", "\udc00", "\udbff\udbff", "\udfff\ud800"],
       4: [b"\x00\x00\x11\x00", b"\x00\x00\xd8\x00", b"\x80\x00\x00\x00", b"\xff\xff\xff\xff"]}
UNIT = {"UTF-16LE": 2, "UTF-16BE": 2, "UTF-16": 2, "UTF-32LE": 4, "UTF-32BE": 4, "UTF-32": 4,
        "UCS-4BE": 4}

class M:
    def __init__(self, path):
        self.dl = C.CDLL(path, mode=os.RTLD_NOW | os.RTLD_LOCAL, use_errno=True)
        self.dl._icv_open.restype = C.c_void_p
        self.dl._icv_close.argtypes = [C.c_void_p]
        self.dl._icv_iconv.restype = C.c_size_t
        self.dl._icv_iconv.argtypes = [C.c_void_p, C.POINTER(C.c_char_p), C.POINTER(C.c_size_t),
                                       C.POINTER(C.c_char_p), C.POINTER(C.c_size_t)]

def run(m, data, cuts, rooms, flags=0):
    """Streams data in chunks at cuts, each call with room from rooms; returns
    (output, stop position or None, problems)."""
    cd = m.dl._icv_open()
    if flags:
        m.dl._icv_iconvctl.restype = C.c_int
        m.dl._icv_iconvctl.argtypes = [C.c_void_p, C.c_int, C.c_void_p]
        v = C.c_int(flags)
        assert m.dl._icv_iconvctl(cd, 4, C.byref(v)) == 0
    out, pos, problems, stop = bytearray(), 0, [], None
    pieces = [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]
    pending = b""
    ri = 0
    def call(inp):
        nonlocal ri
        room = rooms[ri % len(rooms)]; ri += 1
        buf = C.create_string_buffer(b"\xa5" * (room + 32), room + 32)
        op = C.c_char_p(C.addressof(buf)); ol = C.c_size_t(room)
        if inp is None:
            r = m.dl._icv_iconv(cd, None, None, C.byref(op), C.byref(ol)); used = 0
        else:
            keep = C.create_string_buffer(inp, max(len(inp), 1))
            ip = C.c_char_p(C.addressof(keep)); il = C.c_size_t(len(inp))
            C.set_errno(0)
            r = m.dl._icv_iconv(cd, C.byref(ip), C.byref(il), C.byref(op), C.byref(ol))
            used = len(inp) - il.value
        e = C.get_errno()
        w = room - ol.value
        if buf.raw[room:] != b"\xa5" * 32:
            problems.append("wrote past room %d" % room)
        return r, e, used, buf.raw[:w], room
    for piece in pieces:
        pending += piece
        while True:
            r, e, used, o, room = call(pending)
            out += o; pending = pending[used:]; pos += used
            if r != FAIL:
                if pending:
                    problems.append("success with %d left" % len(pending))
                break
            if e == errno.EINVAL:
                break
            if e == errno.EILSEQ:
                stop = pos; break
            if e == errno.E2BIG:
                if not used and not o:
                    if room >= (128 if flags else 16):
                        problems.append("E2BIG without progress at room %d" % room)
                    rooms = [max(x, 256 if flags else 64) for x in rooms]
                continue
            problems.append("errno %d" % e); break
        if stop is not None or problems:
            break
    if stop is None and not problems:
        if pending:
            problems.append("%d bytes incomplete at end" % len(pending))
        for _ in range(100):
            r, e, used, o, room = call(None)
            out += o
            if r != FAIL:
                break
            if e != errno.E2BIG:
                problems.append("flush errno %d" % e); break
    m.dl._icv_close(cd)
    return bytes(out), stop, problems

def oneshot(m, data, flags):
    f = m.dl._icv_iconvstr
    f.restype = C.c_size_t
    f.argtypes = [C.c_char_p, C.POINTER(C.c_size_t), C.c_char_p, C.POINTER(C.c_size_t), C.c_int]
    room = 16 * len(data) + 64
    out = C.create_string_buffer(room)
    il = C.c_size_t(len(data)); ol = C.c_size_t(room)
    C.set_errno(0)
    r = f(data, C.byref(il), out, C.byref(ol), flags)
    e = C.get_errno()
    return out.raw[:room - ol.value], len(data) - il.value, (e if r == FAIL else 0)

SOUP = {"UTF-8": 1, "UTF-16LE": 2, "UTF-16BE": 2, "UTF-32LE": 4, "UTF-32BE": 4}
U8BAD = [0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF, 0xA0, 0x9F, 0x8F, 0x90]

def soup(src, dst, t, rng):
    """Damaged text of a Unicode form under a policy for illegal input, as
    CPython's decoder finds the illegal sequences (maximal subparts)."""
    unit = SOUP[src]
    codec = CODEC[src]
    data = bytearray(t.encode(codec))
    for _ in range(rng.randint(1, 8)):
        at = rng.randint(0, len(data) // unit) * unit
        if unit == 1:
            k = rng.randrange(3)
            if k == 0:
                data[at:at] = bytes(rng.choice(U8BAD) for _ in range(rng.randint(1, 3)))
            elif k == 1 and at < len(data):
                del data[at]
            elif at < len(data):
                data[at] = rng.choice(U8BAD)
        else:
            bad = rng.choice([0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000, 0xFFFFFFFF, 0xD800DC00])
            if unit == 2:
                b = bad & 0xFFFF if bad <= 0xFFFF or bad == 0xD800DC00 else 0xDC00
                data[at:at] = b.to_bytes(2, "big" if "BE" in src else "little")
            else:
                data[at:at] = (bad & 0xFFFFFFFF).to_bytes(4, "big" if "BE" in src else "little")
    data = bytes(data) + "zz".encode(codec)
    hexmode = rng.random() < 0.5
    def handler(e):
        if hexmode:
            return ("".join("IL--%02X" % b for b in e.object[e.start:e.end]), e.end)
        return ("?", e.end)
    codecs.register_error("icv-test", handler)
    s = data.decode(codec, "icv-test")
    if any("\uf700" <= c <= "\uf7ff" for c in s):
        return None  # damage made a character of the user-defined rows
    if src == "UTF-8" and dst != "UTF-8" and s.startswith("\ufeff"):
        s = s[1:]
    if src in KEEP and (dst in KOREAN or dst == "UCS-4BE") and s.startswith("\ufeff"):
        s = s[1:]
    if src == "UTF-8" and dst == "UTF-8":
        want = s.encode("utf-8", "surrogatepass")
    else:
        t2 = "".join(c if form(dst, c) is not None else "?" for c in s)
        want = (t2.encode(CODEC[dst]) if t2 else b"") if dst in MARKED else t2.encode(CODEC[dst])
    return data, want, None, 0x0200 if hexmode else 0x0002

def two_texts(m, d1, d2, room):
    """Two texts on one handle with a flush (a reset) between them."""
    cd = m.dl._icv_open()
    out = bytearray()
    def call(inp):
        buf = C.create_string_buffer(room)
        op = C.c_char_p(C.addressof(buf)); ol = C.c_size_t(room)
        if inp is None:
            r = m.dl._icv_iconv(cd, None, None, C.byref(op), C.byref(ol)); used = 0
        else:
            keep = C.create_string_buffer(inp, max(len(inp), 1))
            ip = C.c_char_p(C.addressof(keep)); il = C.c_size_t(len(inp))
            r = m.dl._icv_iconv(cd, C.byref(ip), C.byref(il), C.byref(op), C.byref(ol))
            used = len(inp) - il.value
        return r, C.get_errno(), used, buf.raw[:room - ol.value]
    try:
        for d in (d1, d2):
            while True:
                r, e, used, o = call(d)
                out += o; d = d[used:]
                if r != FAIL:
                    break
                if e != errno.E2BIG or (not used and not o):
                    return None
            while True:
                r, e, used, o = call(None)
                out += o
                if r != FAIL:
                    break
                if e != errno.E2BIG or not o:
                    return None
    finally:
        m.dl._icv_close(cd)
    return bytes(out)

def main():
    LIB, SEED, ITER = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    FILTER = sys.argv[4] if len(sys.argv) > 4 else ""
    rng = random.Random(SEED)
    names = list(CODEC)
    pairs = [(a, b) for a in names for b in names if FILTER in "%s%%%s" % (a, b)]
    mods = {p: M(os.path.join(LIB, "%s%%%s.so" % p)) for p in pairs}
    faults = 0; runs = 0
    for it in range(ITER):
        print("round %d: %d runs, %d faults" % (it, runs, faults), flush=True)
        for src, dst in pairs:
            t = text(rng)
            data, t = source_bytes(src, t, rng)
            inserted = False
            if rng.random() < 0.3 and src != "ISO-2022-KR":
                unit = UNIT.get(src, 1)
                bad = rng.choice(BAD[unit])
                if unit == 2:
                    order = "utf-16-be" if (src == "UTF-16BE" or (src == "UTF-16" and data[:2] == b"\xfe\xff")) else "utf-16-le"
                    bad = bad.encode(order, "surrogatepass")
                elif unit == 4 and (src == "UTF-32LE" or (src == "UTF-32" and data[:4] != b"\x00\x00\xfe\xff")):
                    bad = bad[::-1]
                head = 2 if src == "UTF-16" and data[:2] in (b"\xff\xfe", b"\xfe\xff") else \
                       4 if src == "UTF-32" and data[:4] in (b"\xff\xfe\x00\x00", b"\x00\x00\xfe\xff") else 0
                nunits = (len(data) - head) // unit
                at = head + unit * rng.randint(0, nunits)
                if unit == 1:
                    # at a character boundary: re-encode a prefix
                    k = rng.randint(0, len(t)); at = len(t[:k].encode(CODEC[src]))
                tail = {1: b"zz", 2: "zz".encode("utf-16-le"), 4: "zz".encode("utf-32-le")}[unit]
                if unit > 1 and ("BE" in src or src == "UCS-4BE" or data[:2] == b"\xfe\xff" or data[:4] == b"\x00\x00\xfe\xff"):
                    tail = "zz".encode("utf-16-be" if unit == 2 else "utf-32-be")
                data = data[:at] + bad + data[at:] + tail
                inserted = True
            try:
                s = reads(src, dst, data); want_stop = None
                want = writes(src, dst, s, data)
            except UnicodeDecodeError as ex:
                want_stop = ex.start
                if src in ("EUC-KR", "CP949") and data[ex.start] in (0xC9, 0xFE):
                    continue  # the user-defined rows: characters here, illegal to CPython
                prefix = data[:ex.start]
                s = reads(src, dst, prefix)
                want = writes(src, dst, s, prefix)
            if src == "UTF-8" and dst == "UTF-8" and want_stop is not None:
                want = data[:want_stop]
            flags = 0
            if src in SOUP and rng.random() < 0.4:
                damaged = soup(src, dst, t, rng)
                if damaged:
                    data, want, want_stop, flags = damaged
            ncuts = rng.choice([0, 0, 1, 3])
            cuts = sorted(rng.randint(0, len(data)) for _ in range(ncuts))
            rooms = rng.choice([[1 << 20], [rng.randint(8, 40) for _ in range(5)],
                                [rng.randint(100, 5000) for _ in range(3)]])
            got, stop, problems = run(mods[(src, dst)], data, cuts, rooms, flags)
            if rng.random() < 0.3 and not flags:
                # One-shot, with ICVF_SKIP_NUL: the NULs gone; without it:
                # the text up to the first NUL.
                g1, used, e1 = oneshot(mods[(src, dst)], data, 1)
                if want_stop is None:
                    w1 = want.replace(b"\0", b"") if CODEC[dst] in ("utf-8", "ascii", "euc_kr", "cp949", "johab", "iso2022_kr") else None
                    if w1 is not None and dst != "ISO-2022-KR" and not (src == "UTF-8" and dst == "UTF-8") and (g1 != w1 or used != len(data) or e1):
                        problems.append("iconvstr: used %d of %d err %d, out ok %s" % (used, len(data), e1, g1 == w1))
                if want_stop is None and not inserted and "\0" in t and src not in MARKED and src != "ISO-2022-KR" and not flags:
                    pos = len(t[:t.index("\0")].encode(CODEC[src]))
                    w0 = writes(src, dst, reads(src, dst, data[:pos]), data[:pos])
                    g0, used0, e0 = oneshot(mods[(src, dst)], data, 0)
                    if (g0 != w0 and dst != "ISO-2022-KR") or used0 != pos or e0:
                        problems.append("iconvstr at NUL: used %d want %d err %d out ok %s" % (used0, pos, e0, g0 == w0))
                if want_stop is not None and (e1 != errno.EILSEQ or used != want_stop):
                    problems.append("iconvstr stop %d err %d want %d" % (used, e1, want_stop))
            if want_stop is None and not flags and rng.random() < 0.3:
                t2 = text(rng)
                data2, t2 = source_bytes(src, t2, rng)
                want2 = writes(src, dst, reads(src, dst, data2), data2)
                g2 = two_texts(mods[(src, dst)], data, data2, rng.choice([8, 13, 64, 1 << 16]))
                if dst == "ISO-2022-KR":
                    ok = g2 is not None and g2.decode("iso2022_kr") == (want + want2).decode("iso2022_kr")
                else:
                    ok = g2 == want + want2
                if not ok:
                    problems.append("after a reset: got %s want %s" % (None if g2 is None else g2[len(want) - 8:len(want) + 16].hex(), (want + want2)[len(want) - 8:len(want) + 16].hex()))
                    with open(os.path.join(FAULT_DIR, "fault-second-%s%%%s-%d-%d.bin") % (src, dst, SEED, it), "wb") as f:
                        f.write(data2)
            runs += 1
            if dst == "ISO-2022-KR" and got != want:
                # shifts may stand elsewhere: compare what the output reads as
                try:
                    same = got.decode("iso2022_kr") == want.decode("iso2022_kr") and got.endswith(b"\x0f") == want.endswith(b"\x0f")
                except UnicodeDecodeError:
                    same = False
                if same or (stop is not None and got + b"\x0f" == want):
                    got = want
            if got != want or stop != want_stop or problems:
                faults += 1
                if faults <= 30:
                    i = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
                    print("FAULT %s%%%s seed=%d it=%d len=%d cuts=%s rooms=%s stop=%s want_stop=%s problems=%s first diff at %d: got %s want %s" % (
                        src, dst, SEED, it, len(data), cuts, rooms[:5], stop, want_stop, problems, i,
                        got[max(0, i - 8):i + 16].hex(), want[max(0, i - 8):i + 16].hex()))
                    with open(os.path.join(FAULT_DIR, "fault-%s%%%s-%d-%d.bin") % (src, dst, SEED, it), "wb") as f:
                        f.write(data)
    print("level %s, seed %d: %d runs, %d faults" % (os.environ.get("ICV_CPU_LEVEL", "best"),
                                                       SEED, runs, faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
