#!/usr/bin/env python3
"""icvconv --detect over a table of files: the encoding named is the first
candidate that reads the whole file, by Python's codecs, unless what it
reads does not look like text of its language; a file none reads gets the
place where the candidate that read furthest met a bad byte.  Texts of
several languages, encoded by CPython at test time, must come out as their
encoding where icvconv knows it and as "unknown" where it does not.

usage: test_detect.py ICVCONV SOURCE_DIR MODULE_DIR [unittest arguments]
"""
import subprocess

from cli_support import ICVCONV, SOURCE, Tmp, main, run

TEXT = "한국어 텍스트, Korean text\n둘째 줄\n"
# name, bytes, what --detect says
CASES = [
    ("empty", b"", "ASCII"),
    ("ascii", b"plain text\n", "ASCII"),
    ("utf-8", TEXT.encode(), "UTF-8"),
    ("euc-kr", TEXT.encode("euc_kr"), "EUC-KR"),
    # A syllable only CP949 has.
    ("cp949", (TEXT + "똠\n").encode("cp949"), "CP949"),
    ("johab", TEXT.encode("johab"), "JOHAB"),
    ("iso-2022-kr", TEXT.encode("iso2022_kr"), "ISO-2022-KR"),
    # Without its designator ISO-2022-KR is no candidate, and the shift
    # bytes are ASCII.
    ("shifts without a designator", b"a\x0e\x30\x21\x0fb", "ASCII"),
    # UTF-8 cut in its last character, which EUC-KR reads as a Hanja: no
    # Korean text.
    ("utf-8 cut at the end", "ab가".encode()[:-1],
     "unknown (read as EUC-KR, the text is not Korean)"),
    # Short JOHAB, which EUC-KR and CP949 read as rare syllables.
    ("short johab", "한국어\n".encode("johab"), "JOHAB (guess)"),
    ("johab syllables", "한국어 텍스트\n".encode("johab"), "JOHAB"),
    # Chinese that EUC-KR reads whole.
    ("gb2312", "无法打开文件，请检查权限后重试。\n".encode("gb2312"),
     "unknown (read as EUC-KR, the text is not Korean)"),
    # Too little to be sure: a guess, with the runner-up where one reads it.
    ("one syllable", "예\n".encode("euc_kr"), "EUC-KR (guess)"),
    ("two syllables JOHAB and EUC-KR read", "이이\n".encode("johab"),
     "JOHAB (guess; runner-up EUC-KR)"),
    # A byte-order mark: UTF-8, whatever EUC-KR makes of the rest.
    ("utf-8 signature", b"\xef\xbb\xbf" + "가나".encode(), "UTF-8"),
    ("utf-8 signature alone", b"\xef\xbb\xbf", "UTF-8"),
    # Where several read equally far, the first of them is named.
    ("nothing reads it", b"ab\n\xff\xff\xff", "unknown (ASCII reads furthest: illegal input at "
                                               "%s:2:1 (byte 3))"),
    ("euc-kr reads furthest", b"\xb0\xa1\xb0\xa1\n\xff\xff", "unknown (EUC-KR reads "
     "furthest: illegal input at %s:2:1 (byte 5))"),
    ("cut in every reading", b"xy\n" + b"\xea\xb0\x80" * 3 + b"\xea",
     "unknown (UTF-8 reads furthest: incomplete character at %s:2:4 (byte 12))"),
]


class Detect(Tmp):
    def test_table(self):
        for name, data, said in CASES:
            with self.subTest(name):
                # Python reads the file as said.
                if "unknown" not in said:
                    codec = {"ASCII": "ascii", "UTF-8": "utf-8", "EUC-KR": "euc_kr",
                             "CP949": "cp949", "JOHAB": "johab",
                             "ISO-2022-KR": "iso2022_kr"}[said.split()[0]]
                    data.decode(codec)
                f = self.file("f", data)
                status, out, err = run(["--detect", f])
                self.assertEqual((status, err), (1 if " " in said else 0, ""))
                self.assertEqual(out.decode(), "%s: %s\n" % (f, said.replace("%s", f)))

    def test_several_files_nothing_written(self):
        a = self.file("a", TEXT.encode("euc_kr"))
        b = self.file("b", b"\xff")
        missing = str(self.path / "missing")
        status, out, err = run(["--detect", a, b, missing, "-o", str(self.path / "out")])
        self.assertEqual(status, 2)
        self.assertEqual(out.decode(), "%s: EUC-KR\n%s: unknown (ASCII reads furthest: illegal "
                                       "input at %s:1:1 (byte 0))\n" % (a, b, b))
        self.assertEqual(err, "icvconv: %s: No such file or directory\n" % missing)
        self.assertFalse((self.path / "out").exists())

    def test_long_files_across_reads(self):
        # The first bad byte far into the file, past several 64 KiB reads,
        # where no candidate is sure before: ASCII and ISO-2022-KR (its
        # designator first) read the same; UTF-8 alone reads a file whose
        # only other character is one syllable.
        lines = 20000
        ascii = b"plain text, line after line\n" * lines
        for name, data, said in [
                ("ascii", ascii, "ASCII"),
                ("iso-2022-kr", b"\x1b$)C" + ascii, "ISO-2022-KR"),
                ("utf-8", "가\n".encode() + ascii, "UTF-8")]:
            with self.subTest(name):
                f = self.file("long", data + b"\xff")
                status, out, _ = run(["--detect", f])
                self.assertEqual(status, 1)
                first = data.count(b"\n") + 1
                self.assertEqual(out.decode(), "%s: unknown (%s reads furthest: illegal input at "
                                               "%s:%d:1 (byte %d))\n" % (f, said, f, first,
                                                                          len(data)))

    def test_marker_across_reads(self):
        # ISO-2022-KR's designator cut by the 64 KiB reads, at each place.
        korean = TEXT.encode("iso2022_kr")
        for cut in range(1, 4):
            with self.subTest(cut=cut):
                f = self.file("f", b"x" * (65536 - cut) + korean)
                self.assertEqual(run(["--detect", f]), (0, ("%s: ISO-2022-KR\n" % f).encode(), ""))

    def test_reading_stops_once_sure(self):
        # Clear Korean text: what follows is not read, a bad byte included.
        euc = TEXT.encode("euc_kr") * 5000
        f = self.file("long", TEXT.encode() * 5000 + b"\xff")
        self.assertEqual(run(["--detect", f]), (0, ("%s: UTF-8\n" % f).encode(), ""))
        # The rest might hold what only CP949, a superset, reads: a file
        # read in part is named by the superset, one read whole by EUC-KR.
        f = self.file("long", euc)
        self.assertEqual(run(["--detect", f]), (0, ("%s: CP949\n" % f).encode(), ""))
        unit = TEXT.encode("euc_kr")
        f = self.file("short", unit * (60000 // len(unit)))
        self.assertEqual(run(["--detect", f]), (0, ("%s: EUC-KR\n" % f).encode(), ""))
        # Standard input without end.
        done = subprocess.run("yes '%s' | '%s' --detect" % (TEXT.split("\n")[0], ICVCONV),
                              shell=True, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"standard input: UTF-8\n"))

    def test_signatures_of_the_registry(self):
        # Each signature the registry gives, as the byte-order mark of the
        # Unicode form CPython writes it in, starts a file of that row.
        forms = ["utf-8", "utf-16-le", "utf-16-be", "utf-32-le", "utf-32-be"]
        lines = (SOURCE / "encodings" / "registry.tsv").read_text().splitlines()
        columns = next(l for l in lines if l.startswith("# name\t"))[2:].split("\t")
        rows = [dict(zip(columns, line.split("\t"))) for line in lines
                if line.strip() and not line.startswith("#")]
        tried = 0
        for row in rows:
            for sig in ([] if row["signature"] == "-" else row["signature"].split(",")):
                codec = next(c for c in forms if "\ufeff".encode(c).hex() == sig)
                with self.subTest(row["name"], signature=sig):
                    f = self.file("f", ("\ufeff" + TEXT).encode(codec))
                    self.assertEqual(run(["--detect", f]),
                                     (0, ("%s: %s\n" % (f, row["name"])).encode(), ""))
                    tried += 1
        self.assertGreater(tried, 0)

    def test_standard_input(self):
        # Bare, as with '-', the input is read from standard input.
        euc = TEXT.encode("euc_kr")
        for args in (["--detect"], ["--detect", "-"]):
            with self.subTest(args):
                self.assertEqual(run(args, stdin=euc), (0, b"standard input: EUC-KR\n", ""))
        status, out, err = run(["--detect"], stdin=b"ab\n\xff")
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, b"standard input: unknown (ASCII reads furthest: illegal input at "
                              b"standard input:2:1 (byte 3))\n")


# Texts of several languages, written for these tests.
KOREAN = ["오늘은 날씨가 맑고 바람이 시원해서 공원에 산책하러 나갔다. 아이들이 뛰어놀고 있었다.\n",
          "대한민국(大韓民國)의 수도는 서울이며, 인구는 약 오천만 명이다.\n",
          "파일을 열 수 없습니다. 권한을 확인한 뒤 다시 시도하십시오.\n",
          "그는 창밖을 내다보며 오래된 편지를 천천히 읽어 내려갔다.\n",
          "회의는 다음 주 화요일 오후 세 시에 본관 삼층 회의실에서 열립니다.\n"]
OTHERS = {
    "gb2312": ["今天天气很好，我们一起去公园散步吧。孩子们在草地上玩耍。\n",
               "无法打开文件，请检查权限后重试。\n",
               "会议将于下周二下午三点在主楼三层会议室举行。\n"],
    "big5": ["今天天氣很好，我們一起去公園散步吧。孩子們在草地上玩耍。\n",
             "無法開啟檔案，請檢查權限後重試。\n"],
    "shift_jis": ["今日は天気が良いので、公園へ散歩に行きました。子供たちが遊んでいました。\n",
                  "ファイルを開けません。権限を確認してから、もう一度お試しください。\n",
                  "会議は来週の火曜日、午後三時から本館三階の会議室で行われます。\n"],
    "latin-1": ["Impossible d'ouvrir le fichier : vérifiez les droits d'accès, puis réessayez.\n",
                "Die Datei konnte nicht geöffnet werden. Überprüfen Sie die Zugriffsrechte.\n",
                "No se puede abrir el archivo. ¿Compruebe los permisos? Año, señal.\n"],
}
OTHERS["euc_jp"] = OTHERS["shift_jis"]
KOREAN_CODECS = {"euc_kr": "EUC-KR", "cp949": "EUC-KR", "johab": "JOHAB",
                 "iso2022_kr": "ISO-2022-KR", "utf-8": "UTF-8"}


def head(text, codec, size):
    """The longest start of the text whose bytes fit in `size`."""
    n = len(text)
    while len(text[:n].encode(codec)) > size:
        n -= 1
    return text[:n].encode(codec)


class Languages(Tmp):
    def detect(self, files):
        status, out, err = run(["--detect"] + [self.file(*f) for f in files])
        self.assertEqual(err, "")
        return dict(line.split(": ", 1) for line in out.decode().splitlines())

    def test_korean_named(self):
        files = [("%s.%d" % (codec, i), text.encode(codec))
                 for codec in KOREAN_CODECS for i, text in enumerate(KOREAN)]
        said = self.detect(files)
        for name, _ in files:
            with self.subTest(name):
                self.assertEqual(said[str(self.path / name)], KOREAN_CODECS[name.split(".")[0]])

    def test_other_languages_unknown(self):
        files = [("%s.%d" % (codec, i), text.encode(codec))
                 for codec, texts in OTHERS.items() for i, text in enumerate(texts)]
        said = self.detect(files)
        for name, _ in files:
            with self.subTest(name):
                self.assertTrue(said[str(self.path / name)].startswith("unknown ("),
                                said[str(self.path / name)])

    def test_twenty_bytes(self):
        # Korean is named, at least as a guess; the others never surely as
        # a Korean encoding.
        files = [("ko.%s.%d" % (codec, i), head(text, codec, 20))
                 for codec in KOREAN_CODECS for i, text in enumerate(KOREAN)]
        files += [("other.%s.%d" % (codec, i), head(text, codec, 20))
                  for codec, texts in OTHERS.items() for i, text in enumerate(texts)]
        said = self.detect(files)
        for name, data in files:
            answer = said[str(self.path / name)]
            with self.subTest(name, answer=answer):
                if data.isascii() and b"\x1b" not in data:
                    self.assertEqual(answer, "ASCII")
                elif name.startswith("ko."):
                    self.assertEqual(answer.split()[0], KOREAN_CODECS[name.split(".")[1]])
                else:
                    self.assertTrue(answer.startswith("unknown") or "(guess" in answer, answer)


class Auto(Tmp):
    """-f auto: each input detected, then converted from what it is in."""

    def test_each_input_in_its_own_encoding(self):
        euc = self.file("euc", KOREAN[0].encode("euc_kr"))
        johab = KOREAN[2].encode("johab")
        status, out, err = run(["-f", "auto", "-t", "UTF-8", euc, "-"], stdin=johab)
        self.assertEqual((status, out.decode(), err), (0, KOREAN[0] + KOREAN[2], ""))
        status, out, err = run(["--verbose", "-f", "AUTO", "-t", "UTF-8", euc])
        self.assertEqual((status, err), (0, "icvconv: %s: EUC-KR\n%s:\n" % (euc, euc)))

    def test_stream_read_past_detection(self):
        # Detection stops early; what it read is converted with the rest.
        data = (TEXT * 20000).encode("euc_kr")
        status, out, err = run(["-f", "auto", "-t", "UTF-8"], stdin=data)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, (TEXT * 20000).encode())
        f = self.file("big", data)
        self.assertEqual(run(["-f", "auto", "-t", "UTF-8", f]), (0, (TEXT * 20000).encode(), ""))

    def test_not_sure_stops_before_writing(self):
        euc = self.file("euc", KOREAN[0].encode("euc_kr"))
        gb = self.file("gb", OTHERS["gb2312"][0].encode("gb2312"))
        short = self.file("short", "예\n".encode("euc_kr"))
        out = self.path / "out"
        for bad, said in [(gb, "unknown (read as EUC-KR, the text is not Korean)"),
                          (short, "EUC-KR (guess)")]:
            with self.subTest(said):
                status, written, err = run(["-f", "auto", "-t", "UTF-8", "-o", str(out), euc, bad])
                self.assertEqual((status, written), (1, b""))
                self.assertEqual(err, "icvconv: %s: the encoding is not sure, so nothing is "
                                      "converted: %s; name it with -f\n" % (bad, said))
                self.assertFalse(out.exists())

    def test_check(self):
        f = self.file("f", KOREAN[1].encode("johab") + b"\xff\n")
        # Read whole: no candidate reads the bad byte.
        status, _, err = run(["--check", "-f", "auto", "-t", "UTF-8", f])
        self.assertEqual(status, 1)
        self.assertIn("the encoding is not sure", err)
        f = self.file("f", KOREAN[1].encode("johab"))
        status, _, err = run(["--check", "-f", "auto", "-t", "EUC-KR", f])
        self.assertEqual((status, err.splitlines()[-1]),
                         (0, "icvconv: checked 1 file: 0 illegal sequences, 0 incomplete "
                             "characters"))

    def test_in_place(self):
        # Each file from its own encoding; one not sure stays as it was and
        # the run goes on, status 1.
        euc = self.file("euc", KOREAN[0].encode("euc_kr"))
        gb_data = OTHERS["gb2312"][0].encode("gb2312")
        gb = self.file("gb", gb_data)
        johab = self.file("johab", KOREAN[2].encode("johab"))
        status, out, err = run(["--in-place", "-f", "auto", "-t", "UTF-8", euc, gb, johab])
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, "icvconv: %s: the encoding is not sure, so it is left as it was: "
                              "unknown (read as EUC-KR, the text is not Korean); name it with "
                              "-f\n" % gb)
        self.assertEqual([(self.path / n).read_bytes() for n in ("euc", "gb", "johab")],
                         [KOREAN[0].encode(), gb_data, KOREAN[2].encode()])


if __name__ == "__main__":
    main()
