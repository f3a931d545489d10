"""What the icvconv test files share: the tool under test, a runner and a
scratch folder.  Each test file takes ICVCONV SOURCE_DIR MODULE_DIR as its
first arguments."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

ICVCONV = sys.argv[1]
SOURCE = pathlib.Path(sys.argv[2])
# "-": the modules are sanitized and cannot be loaded into Python.
MODULES = None if sys.argv[3] == "-" else pathlib.Path(sys.argv[3])
sys.path.insert(0, str(SOURCE / "tests" / "cpython"))

# B0 41 and the like are illegal in EUC-KR and a character in CP949.
HINT = "icvconv: the input looks like CP949; try -f CP949\n"


def ucs4(text):
    return text.encode("utf-32-be")


def run(args, stdin=b"", cwd=None, env=None, program=None):
    """(status, stdout, stderr as text) of one run."""
    p = subprocess.run([program or ICVCONV] + args, input=stdin, capture_output=True, cwd=cwd,
                       env=env, timeout=60)
    return p.returncode, p.stdout, p.stderr.decode(errors="replace")


class Tmp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name, data):
        p = self.path / name
        p.write_bytes(data)
        return str(p)


def main():
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
