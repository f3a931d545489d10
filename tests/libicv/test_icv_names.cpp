// Names and suffixes as users type them, with the alias files the build
// installs, side by side with what the C library's iconv_open and Python's
// codecs accept; the rows where we differ on purpose say why.

#include <errno.h>
#include <iconv.h>
#include <stdio.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icv.h"

namespace {

// A return of 0 from icv_canonical_name does not mean the encoding is known: 64 letters A also
// succeed and come back unchanged. Membership in this set is what separates a real encoding from a
// name that is merely well formed.
const std::set<std::string> OURS = {"EUC-KR", "CP949", "JOHAB", "ISO-2022-KR", "UTF-8", "UCS-4BE"};

struct name_case {
    const char *name;
    const char *ours;  // the encoding it means here, or null for none
    bool libc;         // the C library's iconv_open accepts it
    const char *differs; // why we differ from the C library, or null
    // googletest finds this by argument-dependent lookup and prints the typed name for a failing
    // row; otherwise it would dump the struct's bytes, pointers included.
    friend void PrintTo(const name_case &c, std::ostream *os) { *os << c.name; }
};

// Names must be distinct and free of single quotes: python_codecs quotes each one for the shell
// and keys its answers by name, and a duplicate would leave its map smaller than this table.
const name_case NAME_CASES[] = {
    {"EUC-KR", "EUC-KR", true, nullptr},
    {"euc-kr", "EUC-KR", true, nullptr},
    {"EUCKR", "EUC-KR", true, nullptr},
    {"eucKR", "EUC-KR", true, nullptr},
    {"CSEUCKR", "EUC-KR", true, nullptr},
    {"csEUCKR", "EUC-KR", true, nullptr},
    {"EUC_KR", "EUC-KR", false, "Python's spelling"},
    {"KSC5601", "EUC-KR", false, "the KS C 5601 names, as Python reads them"},
    {"KSC_5601", "EUC-KR", false, "KS C 5601"},
    {"KS_C_5601", "EUC-KR", false, "KS C 5601"},
    {"KS_C_5601-1987", "EUC-KR", false, "KS C 5601 (ICU reads it as CP949)"},
    {"ks_c_5601-1987", "EUC-KR", false, "KS C 5601"},
    {"KS_C_5601-1989", "EUC-KR", false, "KS C 5601"},
    {"KS_X_1001", "EUC-KR", false, "KS X 1001, the set's present name"},
    {"KSX1001", "EUC-KR", false, "KS X 1001"},
    {"korean", "EUC-KR", false, "Python's and ICU's name"},
    {"ISO-IR-149", "EUC-KR", false, "the set's registration"},
    {"csKSC56011987", "EUC-KR", false, "the MIME name of KS C 5601"},
    {"KSC5636", nullptr, true, "ISO646-KR, a set no module here converts"},
    {"CP949", "CP949", true, nullptr},
    {"cp949", "CP949", true, nullptr},
    {"UHC", "CP949", true, nullptr},
    {"uhc", "CP949", true, nullptr},
    {"MSCP949", "CP949", true, nullptr},
    {"MS949", "CP949", false, "Python's and ICU's name"},
    {"windows-949", "CP949", false, "ICU's and the web's name"},
    {"949", "CP949", false, "Python's name"},
    {"JOHAB", "JOHAB", true, nullptr},
    {"johab", "JOHAB", true, nullptr},
    {"CP1361", "JOHAB", true, nullptr},
    {"MSCP1361", "JOHAB", true, nullptr},
    {"MS1361", "JOHAB", false, "Python's name"},
    {"ISO-2022-KR", "ISO-2022-KR", true, nullptr},
    {"ISO2022KR", "ISO-2022-KR", true, nullptr},
    {"csISO2022KR", "ISO-2022-KR", true, nullptr},
    {"iso_2022_kr", "ISO-2022-KR", false, "Python's spelling"},
    {"UTF-8", "UTF-8", true, nullptr},
    {"utf-8", "UTF-8", true, nullptr},
    {"UTF8", "UTF-8", true, nullptr},
    {"utf8", "UTF-8", true, nullptr},
    {"utf_8", "UTF-8", false, "Python's spelling"},
    {"CP65001", "UTF-8", false, "Python's and Windows' name"},
    {"UCS-4BE", "UCS-4BE", true, nullptr},
    {"ucs-4be", "UCS-4BE", true, nullptr},
    {"UCS4BE", "UCS-4BE", false, "the spelling without a hyphen, as UCS4 has"},
    {"UCS-4", "UCS-4BE", true, nullptr},
    {"UCS4", "UCS-4BE", true, nullptr},
    {"CSUCS4", "UCS-4BE", true, nullptr},
    {"10646-1:1993", "UCS-4BE", true, nullptr},
    {"ISO-10646-UCS-4", "UCS-4BE", false, "ICU's name"},
    {"UTF-32BE", nullptr, true, "UCS-4BE carries codes above 0x10FFFF, UTF-32BE does not"},
    {"EUC KR", nullptr, true, "names are taken as typed; the C library drops the space"},
    {"ISO-10646/UCS4", nullptr, true, "a slash only introduces suffixes"},
    {"EUC.KR", nullptr, false, nullptr},
    {"../EUC-KR", nullptr, false, nullptr},
    {".EUC-KR", nullptr, false, nullptr},
    {"LATIN1", nullptr, true, "no module here converts it"},
};

// What `name` means here, or "" for none of our encodings.
std::string ours(const char *name) {
    char buf[128];
    // A refused name and a well-formed name of some other encoding both end as an empty string,
    // which is what the table's null in ours is compared with.
    if (icv_canonical_name(name, buf, sizeof buf) != 0)
        return "";
    return OURS.count(buf) ? buf : "";
}

bool libc_accepts(const char *name) {
    // The target is fixed at UTF-8, so the answer turns on the source name. Failure is
    // (iconv_t)-1, not null.
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == (iconv_t)-1)
        return false;
    iconv_close(cd);
    return true;
}

// Python's codec for each name ("" for none), all asked in one run.
std::map<std::string, std::string> python_codecs() {
    // The script sits in single quotes for the shell, so it uses double quotes inside. It prints
    // "-" for an unknown codec to keep one answer line per name; a skipped line would shift each
    // later answer to the wrong name.
    std::string cmd = "python3 -c 'import codecs, sys\n"
                      "for n in sys.argv[1:]:\n"
                      "    try: print(codecs.lookup(n).name)\n"
                      "    except LookupError: print(\"-\")\n'";
    // The quotes keep "EUC KR" one argument; split in two, it would produce an extra answer line.
    for (const name_case &c : NAME_CASES)
        cmd += std::string(" '") + c.name + "'";
    std::map<std::string, std::string> result;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return result;
    char line[128];
    // Answers are matched to names by position alone, so this loop must run in the order the
    // arguments were added. If the output ends early the map stays short, and the caller detects
    // that by its size.
    for (const name_case &c : NAME_CASES) {
        if (!fgets(line, sizeof line, p))
            break;
        std::string s(line);
        // Strips the newline: for "cp949\n" the last other character is at 4, so erasing starts at
        // 5. For a line holding just a newline, npos + 1 wraps to 0 and the string becomes empty.
        s.erase(s.find_last_not_of('\n') + 1);
        result[c.name] = s == "-" ? "" : s;
    }
    pclose(p);
    return result;
}

// Parameterized tests run under the suite name table/names, so the plain TEST(names, ...) cases
// below, which do not use this fixture, do not clash with it.
class names : public testing::TestWithParam<name_case> {};

TEST_P(names, mean_what_the_table_says_beside_the_c_library) {
    const name_case &c = GetParam();
    EXPECT_EQ(ours(c.name), c.ours ? c.ours : "");
    EXPECT_EQ(libc_accepts(c.name), c.libc) << "the C library's iconv changed";
    // A row without a reason must be accepted by both sides or refused by both, as "EUC.KR" is. A
    // new difference therefore cannot enter the table unexplained.
    if (c.differs == nullptr) {
        EXPECT_EQ(c.ours != nullptr, c.libc) << "agrees with the C library unless marked";
    }
}

INSTANTIATE_TEST_SUITE_P(table, names, testing::ValuesIn(NAME_CASES));

TEST(names, mean_the_encoding_python_gives_them_where_python_knows_them) {
    // Keys are the names codecs.lookup reports, not the spellings asked for: "korean" comes back
    // as "euc_kr" and so must mean EUC-KR here. Codecs not listed, and the empty string for
    // unknown names, find no entry and are not compared.
    const std::map<std::string, std::string> ours_of_python = {
        {"euc_kr", "EUC-KR"}, {"cp949", "CP949"},         {"johab", "JOHAB"},
        {"iso2022_kr", "ISO-2022-KR"}, {"utf-8", "UTF-8"},
    };
    std::map<std::string, std::string> py = python_codecs();
    // Stops the test here, since with a missing or partial answer the lookups below would yield
    // empty strings and the comparisons would be skipped silently.
    ASSERT_EQ(py.size(), std::size(NAME_CASES)) << "python3 did not answer";
    for (const name_case &c : NAME_CASES) {
        char buf[128];
        if (icv_canonical_name(c.name, buf, sizeof buf) != 0)
            continue; // not a name here at all: Python, too, drops spaces
        auto known = ours_of_python.find(py[c.name]);
        if (known != ours_of_python.end()) {
            EXPECT_EQ(ours(c.name), known->second) << c.name;
        }
    }
}

TEST(names, longer_than_64_characters_are_not_names) {
    // Checks both sides of the limit: 65 characters fail with EINVAL, then pop_back leaves 64,
    // which succeed.
    std::string n(65, 'A');
    char buf[128];
    errno = 0;
    EXPECT_EQ(icv_canonical_name(n.c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(errno, EINVAL);
    n.pop_back();
    EXPECT_EQ(icv_canonical_name(n.c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(buf, n);
}

TEST(names, canonical_name_reports_a_small_buffer) {
    // "EUC-KR" needs 7 bytes with its terminator, so 4 are too few. ERANGE tells this apart from
    // the EINVAL of a bad name.
    char buf[4];
    errno = 0;
    EXPECT_EQ(icv_canonical_name("euckr", buf, sizeof buf), -1);
    EXPECT_EQ(errno, ERANGE);
}

struct suffix_case {
    const char *tocode;
    bool ours;        // icv_open accepts it
    // Compared just for rows that open; in refused rows the 0 is a filler.
    unsigned flags;   // the flags it selects
    bool libc;        // the C library's iconv_open accepts it
    const char *differs;
    friend void PrintTo(const suffix_case &c, std::ostream *os) { *os << c.tocode; }
};

// The suffix selects two policies at once: dropping illegal input and dropping characters the
// target lacks.
constexpr unsigned IGNORE = ICVF_DROP_ILLEGAL | ICVF_DROP_NONID;

const suffix_case SUFFIX_CASES[] = {
    {"UCS-4BE", true, 0, true, nullptr},
    {"UCS-4BE//IGNORE", true, IGNORE, true, nullptr},
    {"ucs-4be//ignore", true, IGNORE, true, nullptr},
    {"UCS-4BE//TRANSLIT", true, ICVF_TRANSLIT, true, nullptr},
    {"UCS-4BE//TRANSLIT//IGNORE", true, IGNORE | ICVF_TRANSLIT, true, nullptr},
    {"UCS-4BE//IGNORE//TRANSLIT", true, IGNORE | ICVF_TRANSLIT, true, nullptr},
    {"UCS-4BE//TRANSLIT,IGNORE", true, IGNORE | ICVF_TRANSLIT, true, nullptr},
    {"UCS-4BE//", true, 0, true, nullptr},
    {"UCS-4BE//IGNORE//", true, IGNORE, true, nullptr},
    {"UCS4//IGNORE", true, IGNORE, true, nullptr},
    {"UCS-4BE//FOO", false, 0, true, "an unknown suffix is refused, not ignored: a typo must not pass"},
    {"UCS-4BE//IGNROE", false, 0, true, "an unknown suffix is refused"},
    // Only whole words: an abbreviation, or a word with more after it, is
    // an unknown suffix.
    {"UCS-4BE//IG", false, 0, true, "an abbreviation is refused"},
    {"UCS-4BE//I", false, 0, true, "an abbreviation is refused"},
    {"UCS-4BE//TRANS", false, 0, true, "an abbreviation is refused"},
    {"UCS-4BE//TRANSLIT,IG", false, 0, true, "an abbreviation is refused"},
    {"UCS-4BE//IGNOREX", false, 0, true, "an unknown suffix is refused"},
    {"UCS-4BE//TRANSLITERATE", false, 0, true, "an unknown suffix is refused"},
    {"UCS-4BE//COMPOSE", false, 0, true, "//COMPOSE belongs to the source name"},
    {"UCS-4BE/", false, 0, true, "a single slash is refused"},
    {"UCS-4BE/IGNORE", false, 0, false, nullptr},
    {"//IGNORE", false, 0, true, "an empty name (the C library's locale encoding) is not a name"},
};

class suffixes : public testing::TestWithParam<suffix_case> {};

TEST_P(suffixes, on_the_target_select_flags_beside_the_c_library) {
    const suffix_case &c = GetParam();
    errno = 0;
    icv_t cd = icv_open(c.tocode, "EUC-KR");
    ASSERT_EQ(cd != (icv_t)-1, c.ours) << icv_last_error();
    if (cd != (icv_t)-1) {
        // An arbitrary start value, so that a call returning 0 without storing the flags fails the
        // rows that expect 0.
        unsigned flags = 12345;
        EXPECT_EQ(icv_get_flags(cd, &flags), 0);
        EXPECT_EQ(flags, c.flags);
        icv_close(cd);
    } else {
        // Must be checked before the iconv_open below, which may set errno itself.
        EXPECT_EQ(errno, EINVAL);
    }
    iconv_t lc = iconv_open(c.tocode, "EUC-KR");
    EXPECT_EQ(lc != (iconv_t)-1, c.libc) << "the C library's iconv changed";
    if (lc != (iconv_t)-1)
        iconv_close(lc);
    if (c.differs == nullptr) {
        EXPECT_EQ(c.ours, c.libc);
    }
}

INSTANTIATE_TEST_SUITE_P(table, suffixes, testing::ValuesIn(SUFFIX_CASES));

TEST(suffixes, on_the_source_are_accepted_and_change_nothing_as_in_the_c_library) {
    icv_t cd = icv_open("UCS-4BE", "EUC-KR//IGNORE");
    ASSERT_NE(cd, (icv_t)-1) << icv_last_error();
    // Starts nonzero so that the 0 expected below has to be stored by the call. The same suffix on
    // the target would have given both drop flags.
    unsigned flags = 1;
    EXPECT_EQ(icv_get_flags(cd, &flags), 0);
    EXPECT_EQ(flags, 0u);
    icv_close(cd);
    iconv_t lc = iconv_open("UCS-4BE", "EUC-KR//IGNORE");
    EXPECT_NE(lc, (iconv_t)-1);
    iconv_close(lc);
}

// One whole conversion through iconv(3) or icv, which share the calling form.
template <class Cd, class Fn>
std::string convert(Cd cd, Fn fn, const std::string &input, size_t *result, int *err) {
    // Both functions take a pointer to non-const input, so they work on a copy and the caller's
    // string can serve for two conversions.
    std::string in = input;
    char *ip = in.data();
    size_t il = in.size();
    // Sized for four output bytes per input byte, the UCS-4BE worst case here of one code per
    // byte, plus 16 spare: 7 bytes of input get 44.
    std::string out(4 * in.size() + 16, '\0');
    char *op = out.data();
    size_t ol = out.size();
    // Cleared so that an error left by an earlier call is not taken for this one's.
    errno = 0;
    *result = fn(cd, &ip, &il, &op, &ol);
    *err = errno;
    // Holds even when the call returns -1: with //IGNORE the C library consumes everything and
    // still reports an error.
    EXPECT_EQ(il, 0u);
    // ol is the room left over, so the difference is the number of bytes written.
    out.resize(out.size() - ol);
    return out;
}

TEST(suffixes, ignore_drops_what_the_c_library_drops_but_ends_in_success) {
    // The literal is split because a hex escape takes in every hex digit after it: "\x41B" would
    // be read as one escape, and so would "\xB0C".
    const std::string input = "A\xB0\x41" "B\xFF\xB0" "C";
    icv_t cd = icv_open("UCS-4BE//IGNORE", "EUC-KR");
    ASSERT_NE(cd, (icv_t)-1);
    size_t r_ours, r_libc;
    int e_ours, e_libc;
    std::string ours_out = convert(cd, icv, input, &r_ours, &e_ours);
    icv_close(cd);
    iconv_t lc = iconv_open("UCS-4BE//IGNORE", "EUC-KR");
    ASSERT_NE(lc, (iconv_t)-1);
    std::string libc_out = convert(lc, iconv, input, &r_libc, &e_libc);
    iconv_close(lc);
    EXPECT_EQ(ours_out, libc_out);
    // Dropped input is not counted in the return value either: it is 0 although bytes were
    // skipped.
    EXPECT_EQ(r_ours, 0u);
    // Differs on purpose: the C library reports EILSEQ after converting
    // everything; the dropping was asked for, so this is a success here.
    EXPECT_EQ(r_libc, (size_t)-1);
    EXPECT_EQ(e_libc, EILSEQ);
}

} // namespace
