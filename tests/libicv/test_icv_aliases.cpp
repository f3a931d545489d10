// Alias files and module file names are read as strictly as names from the
// user: whatever is not a valid name never becomes one.

#include <errno.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icv.h"
#include "module_folder.h"

namespace {

// A refused name comes back as "(invalid)", so a failure shows as a plain mismatch in the caller's
// EXPECT_EQ.
std::string canonical(const char *name) {
    char buf[128];
    if (icv_canonical_name(name, buf, sizeof buf) != 0)
        return "(invalid)";
    return buf;
}

// Closes at once, as only the opening matters. After a failure errno and icv_last_error() are
// still those of icv_open, and some callers check them next.
bool opens(const char *to, const char *from) {
    icv_t cd = icv_open(to, from);
    if (cd == (icv_t)-1)
        return false;
    icv_close(cd);
    return true;
}

// A folder with the EUC-KR module and no alias files of the build.
struct euckr_folder : module_folder {
    // The base constructor has already made the folder. The link's file name, source%target.so, is
    // what tells the library which pair the module converts.
    euckr_folder() { link("EUC-KR%UCS-4BE.so", ICV_EUCKR_MODULE); }
};

TEST(alias_files, give_names_that_open_the_module) {
    euckr_folder f;
    // One line makes two aliases. The comment line and the empty line before it must not disturb
    // it, and the lookups below differ in case from the names written here.
    f.write("EUC-KR.aliases", "# a comment line\n\nEUC-KR MYKOREAN other.name  # trailing\n");
    EXPECT_EQ(canonical("mykorean"), "EUC-KR");
    EXPECT_EQ(canonical("OTHER.NAME"), "EUC-KR");
    EXPECT_TRUE(opens("UCS-4BE", "MyKorean"));
    EXPECT_EQ(canonical("trailing"), "trailing"); // after "#"
}

TEST(alias_files, a_line_with_any_invalid_name_is_ignored_whole) {
    euckr_folder f;
    // The ways to be invalid: path parts, a leading dot, a slash, the % that separates names in
    // module files, bytes beyond ASCII, a control character, and a name of 65 letters.
    const std::vector<std::string> bad = {
        "../evil", ".hidden", "a/b", "50%", "caf\xC3\xA9", "tab\x01", std::string(65, 'L'),
    };
    std::string text;
    // GOOD0, GOOD1 and so on stand before the bad name, so a reader that registered names as it
    // went would already have taken them.
    for (size_t i = 0; i < bad.size(); ++i)
        text += "EUC-KR GOOD" + std::to_string(i) + " " + bad[i] + "\n";
    text += "EUC-KR FINE\r\n"; // a CRLF line still counts
    f.write("x.aliases", text);
    // A valid name that nothing claims comes back as it was given, so GOOD0 giving "GOOD0" shows
    // that its line was dropped.
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(canonical(("GOOD" + std::to_string(i)).c_str()), "GOOD" + std::to_string(i))
            << "line with " << bad[i] << " was used";
    EXPECT_EQ(canonical("FINE"), "EUC-KR");
}

TEST(alias_files, the_first_claim_wins_in_file_name_order) {
    euckr_folder f;
    f.link("UCS-4BE%EUC-KR.so", ICV_EUCKR_MODULE); // a stand-in, only its name counts
    // b.aliases is written before a.aliases, so the order of creation differs from the order of
    // names. SHARED is claimed by a and b, LATER by a and c; a must win both.
    f.write("b.aliases", "UCS-4BE SHARED\n");
    f.write("a.aliases", "EUC-KR SHARED\nEUC-KR LATER\n");
    f.write("c.aliases", "UCS-4BE LATER\n");
    EXPECT_EQ(canonical("SHARED"), "EUC-KR");
    EXPECT_EQ(canonical("LATER"), "EUC-KR");
}

TEST(alias_files, cannot_take_a_name_that_a_module_carries) {
    euckr_folder f;
    // UCS-4BE claims two names here: EUC-KR, which the module's file name carries, and euckr,
    // which no module has.
    f.write("a.aliases", "UCS-4BE EUC-KR euckr\n");
    EXPECT_EQ(canonical("euc-kr"), "EUC-KR");
    EXPECT_EQ(canonical("EUCKR"), "UCS-4BE"); // not a module name: the alias holds
    EXPECT_TRUE(opens("UCS-4BE", "EUC-KR"));
}

TEST(alias_files, whose_names_are_not_valid_or_that_are_too_large_are_ignored) {
    euckr_folder f;
    f.write(".hidden.aliases", "EUC-KR HIDDEN\n");
    f.write("bad name.aliases", "EUC-KR SPACED\n");
    f.write("EUC-KR.alias", "EUC-KR WRONGSUFFIX\n");
    std::string big = "EUC-KR BIG\n" + std::string(64 * 1024, '#');
    f.write("big.aliases", big);
    std::string fits = "EUC-KR FITS\n";
    fits += std::string(64 * 1024 - fits.size(), '#');
    f.write("fits.aliases", fits);
    // The limit holds to the byte.
    std::string over = "EUC-KR OVER\n";
    over += std::string(64 * 1024 + 1 - over.size(), '#');
    f.write("over.aliases", over);
    EXPECT_EQ(canonical("HIDDEN"), "HIDDEN");
    EXPECT_EQ(canonical("SPACED"), "SPACED");
    EXPECT_EQ(canonical("WRONGSUFFIX"), "WRONGSUFFIX");
    EXPECT_EQ(canonical("BIG"), "BIG");
    EXPECT_EQ(canonical("FITS"), "EUC-KR");
    EXPECT_EQ(canonical("OVER"), "OVER");
}

TEST(alias_files, a_canonical_name_without_a_module_resolves_but_does_not_open) {
    euckr_folder f;
    f.write("CP949.aliases", "CP949 UHC\n");
    EXPECT_EQ(canonical("uhc"), "CP949");
    errno = 0;
    EXPECT_FALSE(opens("UCS-4BE", "UHC"));
    EXPECT_EQ(errno, EINVAL);
    // The message names CP949, the name that "UHC" resolved to, so the alias was followed before
    // the search for a module failed.
    EXPECT_NE(std::string(icv_last_error()).find("CP949"), std::string::npos) << icv_last_error();
}

TEST(module_files, with_names_that_are_not_valid_are_not_modules) {
    module_folder f;
    // In order: a leading dot, two separators, no separator, something after .so, an empty source
    // and an empty target.
    for (const char *name : {".X%UCS-4BE.so", "A%B%UCS-4BE.so", "NOSEP.so", "X%UCS-4BE.so.1",
                             "%UCS-4BE.so", "X%.so"})
        f.link(name, ICV_EUCKR_MODULE);
    errno = 0;
    EXPECT_FALSE(opens("UCS-4BE", ".X"));
    EXPECT_FALSE(opens("UCS-4BE", "A%B"));
    EXPECT_FALSE(opens("UCS-4BE", "X"));
    // A static member function of a local struct can serve as the C callback; `data` carries the
    // vector to fill.
    struct seen {
        static int fn(const char *from, const char *to, int, void *data) {
            static_cast<std::vector<std::string> *>(data)->push_back(std::string(from) + "%" + to);
            return 0;
        }
    };
    std::vector<std::string> list;
    EXPECT_EQ(icv_list_conversions(seen::fn, &list), 0);
    // list.front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(list.empty()) << list.front();
}

TEST(module_files, names_match_without_regard_to_case) {
    euckr_folder f;
    EXPECT_TRUE(opens("ucs-4be", "euc-kr"));
    EXPECT_EQ(canonical("Euc-Kr"), "EUC-KR");
}

// Gathers what the two listing calls report. The callbacks return 0 to go on, and copy the names
// into strings that outlast the call.
struct listed {
    std::vector<std::vector<std::string>> encodings;
    std::vector<std::string> conversions;
    static int encoding(unsigned n, const char *const *names, void *data) {
        auto *l = static_cast<listed *>(data);
        l->encodings.emplace_back(names, names + n);
        return 0;
    }
    static int conversion(const char *from, const char *to, int chained, void *data) {
        static_cast<listed *>(data)->conversions.push_back(std::string(from) + (chained ? " ~> " : " -> ") + to);
        return 0;
    }
};

TEST(listing, gives_each_encoding_with_the_aliases_that_lead_to_it) {
    euckr_folder f;
    f.link("UCS-4BE%TOY.so", TOY_TARGET_MODULE);
    f.link("TOY%UCS-4BE.so", TOY_SOURCE_MODULE);
    f.write("a.aliases", "EUC-KR EUCKR euc-kr KOREAN\nUCS-4BE UCS4 KOREAN\nCP949 UHC\n");
    listed l;
    ASSERT_EQ(icv_list_encodings(listed::encoding, &l), 0);
    const std::vector<std::vector<std::string>> expected = {
        {"EUC-KR", "EUCKR", "KOREAN"}, {"TOY"}, {"UCS-4BE", "UCS4"}};
    EXPECT_EQ(l.encodings, expected);
    ASSERT_EQ(icv_list_conversions(listed::conversion, &l), 0);
    // Only the pairs with a module: nothing is chained through UCS-4BE.
    const std::vector<std::string> pairs = {"EUC-KR -> UCS-4BE", "TOY -> UCS-4BE",
                                            "UCS-4BE -> TOY"};
    EXPECT_EQ(l.conversions, pairs);
}

TEST(listing, stops_when_asked) {
    euckr_folder f;
    f.link("TOY%UCS-4BE.so", TOY_SOURCE_MODULE);
    int calls = 0;
    // Without captures the lambda converts to the plain function pointer wanted. Three encodings
    // could be listed, so one call shows that returning 1 ended it, and that is no error.
    auto once = [](unsigned, const char *const *, void *data) {
        ++*static_cast<int *>(data);
        return 1;
    };
    EXPECT_EQ(icv_list_encodings(once, &calls), 0);
    EXPECT_EQ(calls, 1);
}

TEST(listing, of_a_folder_that_cannot_be_read_fails) {
    // Choosing a missing folder succeeds; the failure comes when it is read.
    ASSERT_EQ(icv_set_module_dir("/nonexistent/icv-modules"), 0);
    listed l;
    errno = 0;
    EXPECT_EQ(icv_list_encodings(listed::encoding, &l), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(opens("UCS-4BE", "EUC-KR"));
    EXPECT_NE(std::string(icv_last_error()).find("/nonexistent/icv-modules"), std::string::npos);
    // No module_folder object lives here to reset the folder in its destructor.
    icv_set_module_dir(nullptr);
}

} // namespace
