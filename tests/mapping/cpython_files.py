"""CPython's own test files for its CJK codecs (test/cjkencodings of the
running python3; Debian ships them in libpython3.X-testsuite, which
scripts/ensure-deps.sh installs)."""
import os
import pathlib
import unittest


def cjk_test_file(name: str) -> bytes:
    try:
        import test
        folder = pathlib.Path(os.path.dirname(test.__file__)) / "cjkencodings"
    except ImportError:
        folder = None
    if folder is None or not (folder / name).is_file():
        raise unittest.SkipTest(
            "this python3 has no test/cjkencodings/%s (Debian: libpython3.X-testsuite)" % name)
    return (folder / name).read_bytes()
