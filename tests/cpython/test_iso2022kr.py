#!/usr/bin/env python3
"""ISO-2022-KR against CPython's codec, live: CPython's own test files, the
encoder's bytes for a table of texts and for random texts, input split at
every point, output in every room, the closing SI of a flush, escapes that
meet the shift state, and round trips through UTF-8 and UCS-4BE.

usage: test_iso2022kr.py MODULE_DIR [unittest arguments]
"""
import errno
import random
import unittest

from icv_module import (FAIL, ICVF_HEX_ILLEGAL, ICVF_HEX_NONID, ICVF_UNHEX_ILLEGAL,
                        ICVF_UNHEX_NONID, cjk_test_file, convert_all, load, main)

DECODER = load("ISO-2022-KR%UTF-8")
DECODER_UCS4 = load("ISO-2022-KR%UCS-4BE")
ENCODER = load("UTF-8%ISO-2022-KR")
ENCODER_UCS4 = load("UCS-4BE%ISO-2022-KR")

DESIGNATOR, SO, SI = b"\x1b$)C", b"\x0e", b"\x0f"


def encode(text, module=ENCODER, **kw):
    data = text.encode("utf-32-be" if module is ENCODER_UCS4 else "utf-8")
    return convert_all(module, data, **kw)


def pairs():
    for row in range(0x21, 0x7F):
        for cell in range(0x21, 0x7F):
            yield bytes([row, cell])


def cpython_char(pair):
    try:
        return (DESIGNATOR + SO + pair + SI).decode("iso2022_kr")
    except UnicodeDecodeError:
        return None


# Every character CPython's codec has in KS X 1001.
KS_CHARS = [c for c in map(cpython_char, pairs()) if c is not None]


class CPythonTestFiles(unittest.TestCase):
    iso = cjk_test_file("iso2022_kr.txt")
    utf8 = cjk_test_file("iso2022_kr-utf8.txt")

    def test_decoding(self):
        self.assertEqual(convert_all(DECODER, self.iso), self.utf8)
        self.assertEqual(convert_all(DECODER_UCS4, self.iso),
                         self.utf8.decode("utf-8").encode("utf-32-be"))

    def test_encoding(self):
        self.assertEqual(convert_all(ENCODER, self.utf8), self.iso)
        self.assertEqual(encode(self.utf8.decode("utf-8"), ENCODER_UCS4), self.iso)

    def test_split_at_every_point(self):
        for data, module, expected in [(self.iso, DECODER, self.utf8),
                                       (self.utf8, ENCODER, self.iso)]:
            for cut in range(len(data) + 1):
                self.assertEqual(convert_all(module, data, chunks=[data[:cut], data[cut:]]),
                                 expected, (module.path, cut))

    def test_every_output_room(self):
        # Room for one character at least: 7 bytes for the designator, SO
        # and a pair; 3 for a UTF-8 character.
        for room in range(7, 40):
            self.assertEqual(convert_all(ENCODER, self.utf8, room=room), self.iso, room)
        for room in range(3, 20):
            self.assertEqual(convert_all(DECODER, self.iso, room=room), self.utf8, room)


class EncoderAgainstCPython(unittest.TestCase):
    TEXTS = [
        "", "abc", "ASCII only, one line\n", "가", "한국어", "한국어 텍스트", "ASCII 다음 한글",
        "한글 다음 ASCII", "한글로 끝나는 줄\n", "한글로 끝나는 줄\r\n", "\n", "\n\n\n",
        "첫 줄\n\n셋째 줄\n", "한\n글\n", "\r\n한\r\n\r\n글\r\n", "가a나b다c", "  공백  ",
        "한글\n" * 3, "tab\t한\t글", "기호 € ¡ ㄱ ㅏ ① ㈜", "漢字 丁 乾", "mixed 漢字와 한글 and ASCII\n",
        "줄\n\n", "끝에 한글", "\n맨 앞이 빈 줄",
    ]

    def test_table_of_texts(self):
        for text in self.TEXTS:
            self.assertEqual(encode(text), text.encode("iso2022_kr"), text)
            self.assertEqual(encode(text, ENCODER_UCS4), text.encode("iso2022_kr"), text)

    def test_random_texts(self):
        # Runs of Korean, ASCII and line ends, in any order; decoding
        # CPython's bytes gives the text back.
        rng = random.Random(16)
        ascii_chars = [chr(c) for c in range(0x20, 0x7F)] + ["\n", "\r\n", "\t"]
        for _ in range(400):
            text = ""
            while len(text) < rng.randrange(80):
                pool = KS_CHARS if rng.random() < 0.5 else ascii_chars
                text += "".join(rng.choice(pool) for _ in range(rng.randrange(1, 6)))
            expected = text.encode("iso2022_kr")
            self.assertEqual(encode(text), expected, text)
            self.assertEqual(convert_all(DECODER, expected), text.encode("utf-8"), text)

    def test_long_texts_in_every_room(self):
        # Words of Korean and ASCII between spaces and line ends, long
        # enough for whole blocks of the encoders' specialised loops, whole
        # and into rooms that end anywhere.
        rng = random.Random(2022)
        ascii_chars = [chr(c) for c in range(0x20, 0x7F)] + ["\n", "\r\n", "\t"]
        for _ in range(40):
            words = []
            while len(words) < rng.randrange(50, 400):
                pool = KS_CHARS if rng.random() < 0.6 else ascii_chars
                words.append("".join(rng.choice(pool) for _ in range(rng.randrange(1, 40))))
            text = " ".join(words)
            expected = text.encode("iso2022_kr")
            for module in (ENCODER, ENCODER_UCS4):
                self.assertEqual(encode(text, module), expected, module.path)
                room = rng.randrange(7, 200)
                self.assertEqual(encode(text, module, room=room), expected, (module.path, room))


class Flush(unittest.TestCase):
    def test_closing_si_with_0_1_and_2_bytes_of_room(self):
        for room in (0, 1, 2):
            with ENCODER.open() as h:
                self.assertEqual(h.convert("가".encode()).output, DESIGNATOR + SO + b"0!")
                c = h.flush(room)
                if room == 0:
                    self.assertEqual((c.result, c.err, c.output), (FAIL, errno.E2BIG, b""))
                    c = h.flush(1)
                self.assertEqual((c.result, c.output), (0, SI), room)
                self.assertEqual((h.flush(room).result, h.flush(room).output), (0, b""))

    def test_nothing_to_close_in_ascii(self):
        with ENCODER.open() as h:
            self.assertEqual(h.convert("가\n".encode()).output, DESIGNATOR + SO + b"0!" + SI + b"\n")
            self.assertEqual((h.flush(0).result, h.flush(0).output), (0, b""))


class EscapesAndShifts(unittest.TestCase):
    # Illegal UTF-8 and characters outside KS X 1001 between Korean runs.
    PIECES = ["가", b"\xff", "나", "À", "다", b"\xed\xa0\x80", "a", "라", "\U0001F600", "\n", "마"]

    def expected(self):
        # The escapes as text, written by CPython's encoder.
        text = ""
        for piece in self.PIECES:
            if isinstance(piece, bytes):
                text += "".join("IL--%02X" % b for b in piece)
            else:
                try:
                    piece.encode("iso2022_kr")
                    text += piece
                except UnicodeEncodeError:
                    text += "".join("NI--%02X" % b for b in piece.encode("utf-8"))
        return text.encode("iso2022_kr")

    def test_escapes_are_written_unshifted_in_every_room(self):
        data = b"".join(p if isinstance(p, bytes) else p.encode() for p in self.PIECES)
        expected = self.expected()
        # From room for the longest escape, SI and four "NI--XX", up: each
        # call fails somewhere inside an escape it has begun.
        for room in [None] + list(range(25, 80)):
            self.assertEqual(convert_all(ENCODER, data, ICVF_HEX_ILLEGAL | ICVF_HEX_NONID,
                                         room=room), expected, room)


class RestoredBytes(unittest.TestCase):
    """Escapes restored into raw bytes come out unshifted: the output CPython
    reads is that of the text with each escape replaced by its byte, and
    its encoder writes the same bytes for that text."""
    UNHEX = ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID
    # (text with escapes, the text they restore to)
    TEXTS = [
        ("가IL--41나", "가A나"),
        ("가NI--41나", "가A나"),
        ("가IL--41IL--42NI--0a나", "가AB\n나"),
        ("한국IL--20어IL--2CIL--20텍스트IL--0D", "한국 어, 텍스트\r"),
        ("가IL--41", "가A"),
        ("IL--41가IL--42", "A가B"),
        ("aIL--41가", "aA가"),
        ("가IL-나IL--4", "가IL-나IL--4"),
    ]

    def check(self, module, escaped, restored, **kw):
        data = escaped.encode("utf-32-be" if module is ENCODER_UCS4 else "utf-8")
        out = convert_all(module, data, self.UNHEX, **kw)
        self.assertEqual(out.decode("iso2022_kr"), restored, (module.path, escaped, kw))
        self.assertEqual(out, restored.encode("iso2022_kr"), (module.path, escaped, kw))

    def test_table_of_texts(self):
        for escaped, restored in self.TEXTS:
            for module in (ENCODER, ENCODER_UCS4):
                self.check(module, escaped, restored)

    def test_split_at_every_point_and_every_room(self):
        escaped, restored = "가IL--41나IL--42IL--43다aIL-라IL--44", "가A나BC다aIL-라D"
        for module in (ENCODER, ENCODER_UCS4):
            data = escaped.encode("utf-32-be" if module is ENCODER_UCS4 else "utf-8")
            for cut in range(len(data) + 1):
                self.check(module, escaped, restored, chunks=[data[:cut], data[cut:]])
            # From room for the designator, SO and a pair up.
            for room in range(7, 30):
                self.check(module, escaped, restored, room=room)

    def test_si_and_byte_need_two_bytes_of_room(self):
        for module in (ENCODER, ENCODER_UCS4):
            enc = "utf-32-be" if module is ENCODER_UCS4 else "utf-8"
            with module.open(self.UNHEX) as h:
                self.assertEqual(h.convert("가IL-".encode(enc)).output, DESIGNATOR + SO + b"0!")
                rest = "-41나".encode(enc)
                c = h.convert(rest, 1)
                self.assertEqual((c.result, c.err, c.consumed, c.output),
                                 (FAIL, errno.E2BIG, 0, b""))
                c = h.convert(rest, 2)
                self.assertEqual((c.err, c.output), (errno.E2BIG, SI + b"A"))
                tail = h.convert(rest[c.consumed:]).output + h.flush().output
                self.assertEqual((DESIGNATOR + SO + b"0!" + SI + b"A" + tail).decode("iso2022_kr"),
                                 "가A나")

    def test_random_texts(self):
        # Korean, ASCII and escapes of printable ASCII bytes in any order,
        # cut anywhere and written into any room from 7 bytes.
        rng = random.Random(12)
        ascii_chars = [chr(c) for c in range(0x20, 0x7F)] + ["\n", "\r\n"]
        for _ in range(300):
            escaped = restored = ""
            while len(restored) < rng.randrange(40):
                kind = rng.random()
                if kind < 0.4:
                    piece = "".join(rng.choice(KS_CHARS) for _ in range(rng.randrange(1, 4)))
                    escaped, restored = escaped + piece, restored + piece
                elif kind < 0.7:
                    piece = rng.choice(ascii_chars)
                    escaped, restored = escaped + piece, restored + piece
                else:
                    byte = rng.choice(range(0x20, 0x7F))
                    digits = "%02X" % byte if rng.random() < 0.8 else "%02x" % byte
                    escaped += rng.choice(["IL--", "NI--"]) + digits
                    restored += chr(byte)
            module = rng.choice([ENCODER, ENCODER_UCS4])
            data = escaped.encode("utf-32-be" if module is ENCODER_UCS4 else "utf-8")
            cut = rng.randrange(len(data) + 1)
            self.check(module, escaped, restored, chunks=[data[:cut], data[cut:]],
                       room=rng.choice([None, rng.randrange(7, 40)]))


class LongTextsAgainstCPython(unittest.TestCase):
    """Every pair CPython maps, in shifted runs of every length between
    ASCII words and line ends, as running text: long enough for the bulk
    steps of the decoders' own loops, which take whole blocks at a time."""

    def text(self, seed):
        rng = random.Random(seed)
        mapped = [p for p in pairs() if cpython_char(p) is not None]
        rng.shuffle(mapped)
        iso, at = bytearray(DESIGNATOR), 0
        while at < len(mapped):
            n = rng.choice([1, 2, 3, 4, 7, 15, 16, 17, 40])
            iso += SO + b"".join(mapped[at:at + n]) + SI
            iso += rng.choice([b" ", b"\n", b"\r\n", b", ", b" ASCII words of a line ",
                               b"x" * rng.randrange(1, 70)])
            at += n
        return bytes(iso)

    def test_decoding(self):
        for seed in range(3):
            iso = self.text(seed)
            expected = iso.decode("iso2022_kr")
            self.assertEqual(convert_all(DECODER, iso), expected.encode("utf-8"), seed)
            self.assertEqual(convert_all(DECODER_UCS4, iso), expected.encode("utf-32-be"), seed)


class RoundTrips(unittest.TestCase):
    def test_every_pair(self):
        # Every pair this decoder maps is CPython's character, or one of the
        # user-defined rows 0x49 and 0x7E (EUC-KR's 0xC9 and 0xFE), which
        # CPython leaves unmapped.
        mapped = {}
        with DECODER.open() as h:
            for pair in pairs():
                c = h.convert(SO + pair + SI)
                ours = c.output.decode() if c.result != FAIL else None
                theirs = cpython_char(pair)
                if theirs is not None or pair[0] not in (0x49, 0x7E):
                    self.assertEqual(ours, theirs, pair.hex())
                if ours is not None:
                    mapped[pair] = ours
        self.assertEqual(len(mapped), len(KS_CHARS) + 2 * 94)
        # The text in the form the encoder writes: one shifted run a row.
        rows = {}
        for pair in mapped:
            rows.setdefault(pair[0], []).append(pair)
        iso = bytearray()
        for row in sorted(rows):
            iso += (DESIGNATOR if not iso else b"") + SO + b"".join(rows[row]) + SI + b"\n"
        iso = bytes(iso)
        self.assertEqual(convert_all(ENCODER, convert_all(DECODER, iso)), iso)
        self.assertEqual(convert_all(ENCODER_UCS4, convert_all(DECODER_UCS4, iso)), iso)


if __name__ == "__main__":
    main()
