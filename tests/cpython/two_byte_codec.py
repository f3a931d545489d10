"""What the tests of a two-byte encoding (CP949, JOHAB) check alike against
CPython's codec, as mixins for unittest.TestCase.  The test class names the
encoding: ENCODING, the modules' name for it; CODEC, CPython's codec, also
the stem of CPython's test files <CODEC>.txt and <CODEC>-utf8.txt."""
import errno

from icv_module import FAIL, ICVF_SUBST_ILLEGAL, call, cjk_test_file, convert_all, load

# Every code the UCS-4BE reader passes on: no surrogates, no U+FFFE or U+FFFF,
# and no byte-order mark U+FEFF, which it drops.
BMP_CODES = [c for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF and c not in (0xFEFF, 0xFFFE, 0xFFFF)]


class Codec:
    ENCODING = CODEC = None

    def cpython_char(self, data: bytes):
        """The code of the one character CPython reads from data, or None."""
        try:
            text = data.decode(self.CODEC)
        except UnicodeDecodeError:
            return None
        return ord(text) if len(text) == 1 else None

    def cpython_bytes(self, code: int):
        try:
            return chr(code).encode(self.CODEC)
        except UnicodeEncodeError:
            return None


def read_pair(module, data):
    """(code, call): the one character a module reads from both bytes of a
    pair in one call, or None (a bad pair, or a bad byte and then a byte of
    its own)."""
    r = call(module, data)
    if r.result != FAIL and r.consumed == 2 and len(r.output) == 4:
        return ord(r.output.decode("utf-32-be")), r
    return None, r


class DecodingChecks(Codec):
    @classmethod
    def setUpClass(cls):
        cls.decoder = load(cls.ENCODING + "%UCS-4BE")

    def test_cpython_test_file(self):
        text = cjk_test_file(self.CODEC + "-utf8.txt").decode("utf-8")
        self.assertEqual(convert_all(self.decoder, cjk_test_file(self.CODEC + ".txt")).decode("utf-32-be"),
                         text)


class EncodingChecks(Codec):
    @classmethod
    def setUpClass(cls):
        cls.encoder = load("UCS-4BE%" + cls.ENCODING)

    def write(self, code):
        """The bytes of one code, or None when it has no form."""
        r = call(self.encoder, code.to_bytes(4, "big"))
        self.assertNotEqual(r.result, FAIL, hex(code))
        return None if r.result else r.output

    def assert_bmp_codes_written(self, expected_bytes):
        """Every BMP code written as expected_bytes(code) says, None: no form."""
        wrong = []
        for code in BMP_CODES:
            ours, expected = self.write(code), expected_bytes(code)
            if ours != expected:
                wrong.append(("U+%04X" % code, ours, expected))
        self.assertEqual(wrong[:10], [])

    def test_codes_beyond_the_bmp_have_no_form(self):
        for code in (0x10000, 0x1F600, 0x10FFFF, 0x7FFFFFFF):
            self.assertIsNone(self.write(code), hex(code))

    def test_cpython_test_file(self):
        text = cjk_test_file(self.CODEC + "-utf8.txt").decode("utf-8")
        self.assertEqual(convert_all(self.encoder, text.encode("utf-32-be")),
                         cjk_test_file(self.CODEC + ".txt"))


class RoundTripChecks(Codec):
    def assert_round_trips(self, leads, trails, expected_back):
        """X -> UCS-4BE -> X for every pair of leads x trails that the
        decoder reads as one character: what comes back is what
        expected_back(pair, code) says.  Returns those (pair, code)."""
        decoder, encoder = load(self.ENCODING + "%UCS-4BE"), load("UCS-4BE%" + self.ENCODING)
        trips, wrong = [], []
        for b0 in leads:
            for b1 in trails:
                data = bytes([b0, b1])
                code, r = read_pair(decoder, data)
                if code is None:
                    continue
                trips.append((data, code))
                back = convert_all(encoder, r.output)
                if back != expected_back(data, code):
                    wrong.append((data.hex(), back.hex()))
        self.assertEqual(wrong, [])
        return trips


class IllegalSequenceChecks(Codec):
    """How much a bad sequence is, seen through ICVF_SUBST_ILLEGAL: one "?"
    per illegal sequence, the rest read afresh.

    CASES: (input, output, whether that is CPython's decode(CODEC, 'replace')
    with "?" for U+FFFD); CUT: inputs that end in a lead byte."""

    def test_table(self):
        decoder = load(self.ENCODING + "%UCS-4BE")
        for hexbytes, expected, as_cpython in self.CASES:
            data = bytes.fromhex(hexbytes)
            with self.subTest(hexbytes):
                self.assertEqual(convert_all(decoder, data, ICVF_SUBST_ILLEGAL).decode("utf-32-be"),
                                 expected)
                cpython = data.decode(self.CODEC, "replace").replace("\ufffd", "?")
                self.assertEqual(cpython == expected, as_cpython, cpython)

    def test_a_lead_byte_cut_by_the_end_is_truncated(self):
        decoder = load(self.ENCODING + "%UCS-4BE")
        for hexbytes in self.CUT:
            data = bytes.fromhex(hexbytes)
            with self.subTest(hexbytes):
                r = call(decoder, data, ICVF_SUBST_ILLEGAL)
                self.assertEqual((r.result, r.err, r.consumed), (FAIL, errno.EINVAL, len(data) - 1))
