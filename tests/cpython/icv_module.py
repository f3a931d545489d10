"""A built conversion module, loaded with ctypes and driven as a host drives
it: open, conversion calls with chosen input splits and output room,
flushes, flag changes, close."""
import ctypes
import errno
import os
import pathlib
import sys

ICVF_SKIP_NUL = 0x0001
ICVF_SUBST_ILLEGAL = 0x0002
ICVF_DROP_ILLEGAL = 0x0100
ICVF_HEX_ILLEGAL = 0x0200
ICVF_UNHEX_ILLEGAL = 0x0400
ICVF_DROP_NONID = 0x0800
ICVF_HEX_NONID = 0x1000
ICVF_UNHEX_NONID = 0x2000

ICVCTL_SET_FLAGS = 4
FAIL = ctypes.c_size_t(-1).value

_c = ctypes
_char_pp = _c.POINTER(_c.c_char_p)
_size_p = _c.POINTER(_c.c_size_t)


class Call:
    """The outcome of one conversion or flush call."""

    def __init__(self, result, err, consumed, output):
        self.result, self.err, self.consumed, self.output = result, err, consumed, output

    def __repr__(self):
        return "Call(result=%r, err=%s, consumed=%d, output=%r)" % (
            self.result if self.result != FAIL else -1,
            os.strerror(self.err) if self.err else 0, self.consumed,
            self.output if len(self.output) <= 48 else
            self.output[:24] + b"..." + self.output[-24:])


class Module:
    def __init__(self, path):
        self.path = str(path)
        self.dl = _c.CDLL(self.path, mode=os.RTLD_NOW | os.RTLD_LOCAL, use_errno=True)
        self.dl._icv_open.restype = _c.c_void_p
        self.dl._icv_open.argtypes = []
        self.dl._icv_close.argtypes = [_c.c_void_p]
        self.dl._icv_iconv.restype = _c.c_size_t
        self.dl._icv_iconv.argtypes = [_c.c_void_p, _char_pp, _size_p, _char_pp, _size_p]
        self.dl._icv_iconvctl.restype = _c.c_int
        self.dl._icv_iconvctl.argtypes = [_c.c_void_p, _c.c_int, _c.c_void_p]

    def open(self, flags=0):
        return Handle(self, flags)


class Handle:
    def __init__(self, module, flags):
        self.m = module
        self.cd = module.dl._icv_open()
        if self.cd in (None, ctypes.c_void_p(-1).value):
            raise OSError(ctypes.get_errno(), "open failed: " + module.path)
        if flags:
            self.set_flags(flags)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.cd is not None:
            self.m.dl._icv_close(self.cd)
            self.cd = None

    def set_flags(self, flags):
        value = _c.c_int(flags)
        assert self.m.dl._icv_iconvctl(self.cd, ICVCTL_SET_FLAGS, _c.byref(value)) == 0

    def _call(self, data, room):
        out = _c.create_string_buffer(max(room, 1))
        out_p = _c.c_char_p(_c.addressof(out))
        out_left = _c.c_size_t(room)
        if data is None:
            in_pp = None
            in_left_p = None
        else:
            keep = _c.create_string_buffer(data, max(len(data), 1))
            in_p = _c.c_char_p(_c.addressof(keep))
            in_pp = _c.byref(in_p)
            in_left = _c.c_size_t(len(data))
            in_left_p = _c.byref(in_left)
        _c.set_errno(0)
        r = self.m.dl._icv_iconv(self.cd, in_pp, in_left_p, _c.byref(out_p), _c.byref(out_left))
        err = _c.get_errno()
        consumed = 0 if data is None else len(data) - in_left.value
        return Call(r, err, consumed, out.raw[:room - out_left.value])

    def convert(self, data, room=None):
        """One conversion call; room defaults to plenty."""
        return self._call(data, 16 * len(data) + 64 if room is None else room)

    def flush(self, room=64):
        return self._call(None, room)


def convert_all(module, data, flags=0, chunks=None, room=None):
    """Converts data and flushes, as a host streaming it would: in one call,
    or over the given chunks (a character cut at the end of a chunk waits
    for the next), each call with the given output room, repeated while
    output remains.  Returns the output; any other failure raises."""
    out = bytearray()
    with module.open(flags) as h:
        pending = b""
        for chunk in (chunks if chunks is not None else [data]):
            pending += chunk
            while pending:
                c = h.convert(pending, room)
                out += c.output
                pending = pending[c.consumed:]
                if c.result != FAIL or c.err == errno.EINVAL:
                    break
                if c.err != errno.E2BIG or (c.consumed == 0 and not c.output):
                    raise ConversionError(c, len(out), len(data) - len(pending))
        if pending:
            raise ConversionError(Call(FAIL, errno.EINVAL, 0, b""), len(out), len(data) - len(pending))
        while True:
            c = h.flush(64 if room is None else room)
            out += c.output
            if c.result != FAIL:
                break
            if c.err != errno.E2BIG or not c.output:
                raise ConversionError(c, len(out), len(data))
    return bytes(out)


def call(module, data, flags=0, room=None):
    """One conversion call on a fresh handle, without a flush: for text of
    an encoding without shift states, one character or one failure."""
    with module.open(flags) as h:
        return h.convert(data, room)


class ConversionError(AssertionError):
    def __init__(self, call, out_len, in_pos):
        super().__init__("%r at input byte %d, after %d output bytes" % (call, in_pos, out_len))
        self.call, self.in_pos = call, in_pos


def load(name):
    """The module of a pair, e.g. "UTF-8%UCS-4BE", from the folder given as
    the first command-line argument."""
    return Module(pathlib.Path(sys.argv[1]) / (name + ".so"))


def main():
    import unittest
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])


def cjk_test_file(name):
    """CPython's own test file, from the running interpreter's test package."""
    import test
    path = pathlib.Path(test.__file__).parent / "cjkencodings" / name
    if not path.exists():
        raise FileNotFoundError(
            "%s missing: this python3 lacks its test suite (Debian: libpython3.X-testsuite; "
            "scripts/ensure-deps.sh installs it)" % path)
    return path.read_bytes()
