#!/usr/bin/env python3
"""UTF-8 against CPython's codec, live: illegal sequences (their number,
length and place, as the 'replace', 'ignore' and 'backslashreplace' error
handlers see them), truncated sequences, every scalar value in both
directions, and random byte strings.

usage: test_utf8.py MODULE_DIR [unittest arguments]
"""
import codecs
import errno
import functools
import itertools
import random
import re
import unittest

from icv_module import (FAIL, ICVF_DROP_ILLEGAL, ICVF_HEX_ILLEGAL, ICVF_SUBST_ILLEGAL,
                        convert_all, load, main)

DECODER = load("UTF-8%UCS-4BE")
ENCODER = load("UCS-4BE%UTF-8")
IDENTITY = load("UTF-8%UTF-8")

# First bytes of every class (ASCII, continuation, overlong lead, each lead
# with its own second-byte range, never a lead) and bytes on both sides of
# every range boundary, to follow them.  No "?": it stands for a replacement.
LEADS = [0x41, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF,
         0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFE, 0xFF]
FOLLOWERS = [0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE1, 0xF0,
             0xFF]


def class_table():
    """Every lead followed by zero to three followers."""
    for lead in LEADS:
        for n in range(4):
            for rest in itertools.product(FOLLOWERS, repeat=n):
                yield bytes([lead, *rest])


@functools.lru_cache(maxsize=None)
def completes(prefix):
    """Whether some continuation bytes make the prefix one character."""
    for n in range(1, 4 - len(prefix) + 1):
        for b in range(0x80, 0xC0):
            try:
                if len((prefix + bytes([b]) + b"\x80" * (n - 1)).decode("utf-8")) == 1:
                    return True
            except UnicodeDecodeError:
                pass
    return False


def cut_prefix_length(data):
    """How many bytes at the end of data begin a character not yet whole."""
    for k in (3, 2, 1):
        if k <= len(data) and completes(data[-k:]):
            return k
    return 0


def ours(data, flags=ICVF_SUBST_ILLEGAL):
    return convert_all(DECODER, data, flags).decode("utf-32-be")


def cpython(data, errors="replace"):
    return data.decode("utf-8", errors).replace("\ufffd", "?")


class IllegalSequences(unittest.TestCase):
    def test_class_table_replace(self):
        # Each case between two ASCII bytes, so none is cut by the end.
        cases = list(class_table())
        data = b"".join(b"<" + c + b">" for c in cases)
        if ours(data) != cpython(data):
            for c in cases:
                case = b"<" + c + b">"
                self.assertEqual(ours(case), cpython(case), c.hex(" "))

    def test_class_table_first_failure(self):
        # Without a flag the call stops in front of the first illegal byte,
        # where CPython's strict decoder reports its error.
        with DECODER.open() as h:
            for c in class_table():
                case = b"<" + c + b">"
                call = h.convert(case)
                try:
                    case.decode("utf-8")
                    self.assertNotEqual(call.result, FAIL, c.hex(" "))
                except UnicodeDecodeError as e:
                    self.assertEqual((call.result, call.err, call.consumed),
                                     (FAIL, errno.EILSEQ, e.start), c.hex(" "))

    def test_cut_by_the_end_of_the_input(self):
        # EINVAL exactly when the input ends with the start of a character
        # that some continuation would complete (CPython's strict decoder
        # judges the completions); the bytes before it are converted.
        # CPython's incremental decoder agrees but for ED A0-BF, the start of
        # a surrogate, which it holds back for its 'surrogatepass' handler:
        # no well-formed character begins so, and it is illegal here.
        with DECODER.open(ICVF_SUBST_ILLEGAL) as h:
            for c in class_table():
                held = cut_prefix_length(c)
                dec = codecs.getincrementaldecoder("utf-8")("replace")
                dec.decode(c, final=False)
                cpython_held = dec.getstate()[0]
                if cpython_held[:1] != b"\xed" or cpython_held[1:2] < b"\xa0":
                    self.assertEqual(len(cpython_held), held, c.hex(" "))
                call = h.convert(c)
                if held:
                    self.assertEqual((call.result, call.err), (FAIL, errno.EINVAL), c.hex(" "))
                else:
                    self.assertNotEqual(call.result, FAIL, c.hex(" "))
                self.assertEqual(call.consumed, len(c) - held, c.hex(" "))
                self.assertEqual(call.output.decode("utf-32-be"), cpython(c[:len(c) - held]),
                                 c.hex(" "))

    def test_unicode_standard_examples(self):
        # The standard's own examples of maximal subparts.
        for data, replaced in [
            (b"\xed\xa0\x80", "???"),
            (b"\xe4\xb8A", "?A"),
            (b"\xf0\x80\x80", "???"),
            (b"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64", "a???b?c??d"),
            (b"\xc0\xaf\xe0\x80\xbf\xf0\x81\x82\x41", "????????A"),
            (b"\xed\xa0\x80\xed\xbf\xbf\xed\xaf\x41", "????????A"),
            (b"\xf4\x91\x92\x93\xff\x41\x80\xbf\x42", "?????A??B"),
            (b"\xe1\x80\xe2\xf0\x91\x92\xf1\xbf\x41", "????A"),
        ]:
            self.assertEqual(ours(data), replaced, data.hex(" "))
            self.assertEqual(cpython(data), replaced, data.hex(" "))


# Half from the classes above, half anything; never "?", "-" or "\\",
# which stand in the replacement and the escapes being compared.
CLASS_POOL = sorted(b for b in set(LEADS + FOLLOWERS) if b not in b"?-\\")
ANY_POOL = [b for b in range(256) if b not in b"?-\\"]


def random_bytes(rng, n):
    return bytes(rng.choice(CLASS_POOL if rng.random() < 0.5 else ANY_POOL) for _ in range(n))


def hex_as_backslashes(text):
    return re.sub(r"IL--([0-9A-F]{2})", lambda m: "\\x" + m.group(1).lower(), text)


class RandomBytes(unittest.TestCase):
    def test_against_the_error_handlers(self):
        rng = random.Random(12)
        for _ in range(1500):
            data = random_bytes(rng, rng.randrange(1, 40)) + b"."
            self.assertEqual(ours(data), cpython(data), data.hex(" "))
            self.assertEqual(ours(data, ICVF_DROP_ILLEGAL), cpython(data, "ignore"), data.hex(" "))
            self.assertEqual(hex_as_backslashes(ours(data, ICVF_HEX_ILLEGAL)),
                             data.decode("utf-8", "backslashreplace"), data.hex(" "))

    def test_split_anywhere(self):
        # Two calls at any split point give what one call gives.
        rng = random.Random(13)
        for _ in range(150):
            data = random_bytes(rng, 24) + b"."
            whole = convert_all(DECODER, data, ICVF_SUBST_ILLEGAL)
            for cut in range(len(data) + 1):
                self.assertEqual(
                    convert_all(DECODER, data, ICVF_SUBST_ILLEGAL, chunks=[data[:cut], data[cut:]]),
                    whole, (data.hex(" "), cut))


ALL_SCALARS = "".join(chr(c) for c in itertools.chain(range(0xD800), range(0xE000, 0x110000)))


class EveryScalarValue(unittest.TestCase):
    def test_decoding(self):
        data = ALL_SCALARS.encode("utf-8")
        self.assertEqual(convert_all(DECODER, data), ALL_SCALARS.encode("utf-32-be"))

    def test_encoding(self):
        # The UCS-4 reader takes U+FFFE and U+FFFF for illegal and drops
        # U+FEFF as a byte-order mark.
        text = ALL_SCALARS.translate({0xFEFF: None, 0xFFFE: None, 0xFFFF: None})
        self.assertEqual(convert_all(ENCODER, text.encode("utf-32-be")), text.encode("utf-8"))

    def test_codes_above_the_range_are_non_identical(self):
        data = b"".join(c.to_bytes(4, "big") for c in [0x41, 0x110000, 0x7FFFFFFF, 0x42])
        with ENCODER.open() as h:
            call = h.convert(data)
            self.assertEqual((call.result, call.output), (8, b"A??B"))


def cleaned(data, flags=ICVF_SUBST_ILLEGAL):
    return convert_all(IDENTITY, data, flags)


class Identity(unittest.TestCase):
    """UTF-8%UTF-8 validates as its reader does and passes every character
    byte for byte, U+FEFF, U+FFFE and U+FFFF included (the UCS-4 reader's
    rule for them is its own)."""

    def test_class_table(self):
        cases = list(class_table())
        data = b"".join(b"<" + c + b">" for c in cases)
        if cleaned(data) != cpython(data).encode("utf-8"):
            for c in cases:
                case = b"<" + c + b">"
                self.assertEqual(cleaned(case), cpython(case).encode("utf-8"), c.hex(" "))
        for c in cases:
            case = b"<" + c + b">"
            try:
                case.decode("utf-8")
            except UnicodeDecodeError:
                continue
            self.assertEqual(convert_all(IDENTITY, case), case, c.hex(" "))

    def test_unicode_standard_examples_and_random_bytes(self):
        for data in [b"\xed\xa0\x80", b"\xe4\xb8A", b"\xf0\x80\x80",
                     b"\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
                     b"\xf4\x91\x92\x93\xff\x41\x80\xbf\x42"]:
            self.assertEqual(cleaned(data), cpython(data).encode("utf-8"), data.hex(" "))
        rng = random.Random(14)
        for _ in range(1500):
            data = random_bytes(rng, rng.randrange(1, 40)) + b"."
            self.assertEqual(cleaned(data), cpython(data).encode("utf-8"), data.hex(" "))
            self.assertEqual(cleaned(data, ICVF_DROP_ILLEGAL),
                             cpython(data, "ignore").encode("utf-8"), data.hex(" "))

    def test_every_scalar_value_unchanged(self):
        data = ALL_SCALARS.encode("utf-8")
        self.assertEqual(convert_all(IDENTITY, data), data)
        for marks in [b"\xef\xbb\xbf", b"\xef\xbb\xbfA\xef\xbf\xbe\xef\xbf\xbf\xef\xbb\xbf"]:
            self.assertEqual(convert_all(IDENTITY, marks), marks)

    def test_cut_and_split_anywhere(self):
        rng = random.Random(15)
        for _ in range(100):
            data = random_bytes(rng, 24) + b"."
            whole = cleaned(data)
            for cut in range(len(data) + 1):
                self.assertEqual(cleaned(data) if cut == 0 else convert_all(
                    IDENTITY, data, ICVF_SUBST_ILLEGAL, chunks=[data[:cut], data[cut:]]),
                    whole, (data.hex(" "), cut))


if __name__ == "__main__":
    main()
