#!/usr/bin/env python3
"""The identity modules (EUC-KR%EUC-KR, ..., UTF-8%UTF-8) against the path
through UCS-4BE: under every illegal-input policy each gives what
<E>%UCS-4BE then UCS-4BE%<E> give, on random bytes of each encoding, so an
identity checks characters, not only the shape of the bytes.  (UTF-8's
U+FEFF, U+FFFE and U+FFFF, which the UCS-4 reader treats by its own rule,
are in test_utf8.py.)

usage: test_identities.py MODULE_DIR [unittest arguments]
"""
import random
import unittest

from icv_module import (ICVF_DROP_ILLEGAL, ICVF_HEX_ILLEGAL, ICVF_SUBST_ILLEGAL,
                        ICVF_UNHEX_ILLEGAL, convert_all, load, main)

# Bytes each encoding's readers treat in their own ways: ASCII, leads and
# trails of every range, shifts; for UTF-8 no EF, which begins U+FEFF.
POOLS = {
    "EUC-KR": [0x41, 0x0A, 0x80, 0xA1, 0xA2, 0xAD, 0xB0, 0xC8, 0xC9, 0xE8, 0xFD, 0xFE, 0xFF],
    "CP949": [0x41, 0x0A, 0x80, 0x81, 0x41, 0x5A, 0x61, 0x7A, 0x9A, 0xA0, 0xA1, 0xC6, 0xC9,
              0xED, 0xF4, 0x44, 0x90, 0xFE, 0xFF],
    "JOHAB": [0x41, 0x0A, 0x84, 0x88, 0x61, 0x63, 0xD3, 0xD8, 0xD9, 0xE0, 0xF9, 0xFE, 0x31,
              0x91, 0xA1, 0xFF],
    "ISO-2022-KR": [0x1B, 0x24, 0x29, 0x43, 0x0E, 0x0F, 0x30, 0x21, 0x22, 0x41, 0x7E, 0x0A,
                    0x80, 0xB0],
    "UTF-8": [0x41, 0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xA0, 0xED, 0x9F, 0xF0, 0x90, 0xF4, 0x8F,
              0xFF, 0xEA, 0xB0],
}
# Restoring escapes (the texts have none) sends every call through the
# engine's own loop instead of the module's.
POLICIES = [ICVF_SUBST_ILLEGAL, ICVF_DROP_ILLEGAL, ICVF_HEX_ILLEGAL,
            ICVF_DROP_ILLEGAL | ICVF_HEX_ILLEGAL,
            ICVF_DROP_ILLEGAL | ICVF_HEX_ILLEGAL | ICVF_UNHEX_ILLEGAL]


class ThroughUcs4be(unittest.TestCase):
    def test_random_bytes_under_every_policy(self):
        for name, pool in POOLS.items():
            identity = load(name + "%" + name)
            decoder, encoder = load(name + "%UCS-4BE"), load("UCS-4BE%" + name)
            rng = random.Random(name)
            for _ in range(400):
                data = bytes(rng.choice(pool) for _ in range(rng.randrange(1, 24))) + b"."
                if name == "ISO-2022-KR":
                    # Shifted out at the end, so that no pair is cut.
                    data = (b"\x1b$)C" if rng.random() < 0.7 else b"") + data[:-1] + b"\x0f."
                for flags in POLICIES:
                    want = convert_all(encoder, convert_all(decoder, data, flags), flags)
                    self.assertEqual(convert_all(identity, data, flags), want,
                                     (name, data.hex(" "), hex(flags)))

    def test_pairs_without_a_character_are_dropped(self):
        # Byte pairs of the right shape that no character has.
        identity = load("CP949%CP949")
        data = b"A\xed\xa0B\xf4\x44C\xf4\x90D\xb0\xa1"
        for flags in POLICIES[3:]:
            self.assertEqual(convert_all(identity, data, flags), b"ABCD\xb0\xa1", hex(flags))


if __name__ == "__main__":
    main()
