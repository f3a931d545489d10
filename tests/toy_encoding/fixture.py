"""Fixtures of modules that read X-TOY."""

TEXTS = [
    b"\x80\x81\x82 text",                                # 가각갂 text
    b"a\xC0b\xFFc",                                      # bytes that are no character
    b"a\0b\x80\0",                                       # NUL characters
    b"IL--C0 \x80 NI--41 IL--4",                         # escapes whole and cut
]

LONGEST_SEQUENCE = 1

# No Python codec reads X-TOY: the tests' corpus of it is made of these.
RUNS = [
    [bytes([b]) for b in b"The quick brown fox jumps over the lazy dog.\n"],
    [bytes([b]) for b in range(0x80, 0xC0)],
    [b"a", b"\x80", b"b", b"\xBF"],
]
