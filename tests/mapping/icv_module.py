"""A built conversion module loaded with ctypes and called through its entry
points, as a host calls it."""
import ctypes
import os

ICVF_SUBST_ILLEGAL = 0x0002
ICVF_DROP_ILLEGAL = 0x0100
ICVF_HEX_ILLEGAL = 0x0200
ICVF_DROP_NONID = 0x0800
ICVF_HEX_NONID = 0x1000

_FAILED = ctypes.c_size_t(-1).value
_c_char_pp = ctypes.POINTER(ctypes.c_char_p)
_size_p = ctypes.POINTER(ctypes.c_size_t)


class Result:
    """What one conversion call did: its result (None when it failed), the
    errno value, the input bytes consumed and the output written."""

    def __init__(self, value, error, consumed, output):
        self.value, self.error, self.consumed, self.output = value, error, consumed, output

    def __repr__(self):
        return "Result(value=%r, error=%r, consumed=%d, output=%r)" % (
            self.value, self.error and os.strerror(self.error), self.consumed, self.output)


class Module:
    def __init__(self, path: str):
        self.path = path
        self.lib = ctypes.CDLL(path, mode=os.RTLD_NOW | os.RTLD_LOCAL, use_errno=True)
        self.lib._icv_open_attr.restype = ctypes.c_void_p
        self.lib._icv_open_attr.argtypes = [ctypes.c_int, ctypes.c_void_p]
        self.lib._icv_iconv.restype = ctypes.c_size_t
        self.lib._icv_iconv.argtypes = [ctypes.c_void_p, _c_char_pp, _size_p, _c_char_pp, _size_p]
        self.lib._icv_close.restype = None
        self.lib._icv_close.argtypes = [ctypes.c_void_p]
        self._handles = {}

    def handle(self, flags: int):
        """One open handle per set of flags, kept for the module's life: the
        encodings under test keep no state between characters."""
        if flags not in self._handles:
            cd = self.lib._icv_open_attr(flags, None)
            if cd is None or cd == ctypes.c_void_p(-1).value:
                raise OSError(ctypes.get_errno(), "cannot open " + self.path)
            self._handles[flags] = cd
        return self._handles[flags]

    def call(self, data: bytes, flags: int = 0, room: int = None) -> Result:
        """One conversion call on data (no flush)."""
        cd = self.handle(flags)
        room = 8 * len(data) + 64 if room is None else room
        inbuf = ctypes.create_string_buffer(data, len(data) + 1)
        outbuf = ctypes.create_string_buffer(room + 1)
        inp = ctypes.cast(inbuf, ctypes.c_char_p)
        outp = ctypes.cast(outbuf, ctypes.c_char_p)
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(room)
        ctypes.set_errno(0)
        value = self.lib._icv_iconv(cd, ctypes.byref(inp), ctypes.byref(inleft),
                                    ctypes.byref(outp), ctypes.byref(outleft))
        error = ctypes.get_errno() if value == _FAILED else 0
        return Result(None if value == _FAILED else value, error, len(data) - inleft.value,
                      outbuf.raw[:room - outleft.value])

    def convert(self, data: bytes, flags: int = 0) -> bytes:
        """The whole of data; raises when the call fails."""
        r = self.call(data, flags)
        if r.value is None:
            raise ValueError("%s: %r at byte %d" % (self.path, r, r.consumed))
        return r.output

    def close(self):
        for cd in self._handles.values():
            self.lib._icv_close(cd)
        self._handles.clear()


def ucs4be(text: str) -> bytes:
    return text.encode("utf-32-be")


def from_ucs4be(data: bytes) -> str:
    return data.decode("utf-32-be")
