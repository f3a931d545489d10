// Pairs without a module of their own, converted through UCS-4BE by two
// modules: the tests' toy modules (TOY -> UCS-4BE -> TOY, see toy_module.c)
// judged by a small model of the toy encodings, and the real EUC-KR module
// chained with the toy target.

#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icv.h"
#include "conversion_driver.h"
#include "module_folder.h"

namespace {

// The toy target's bytes for one code; false when it has no toy character.
bool toy_write(uint32_t c, bool &shifted, std::string &out) {
    // One-byte codes are written unshifted, so 0F comes first if a wide character went before.
    if (c < 0x80) {
        if (shifted)
            out += '\x0F';
        out += (char)c;
        shifted = false;
    } else if (c >= 0x10000 && c < 0x14000) {
        // 0E is written only on entering the shift; wide characters in a row share it.
        if (!shifted)
            out += '\x0E';
        // The 14 bits above 0x10000 become a lead byte 80 to BF and a second byte of any value:
        // 0x10041 gives 80 41, 0x11FFF gives 9F FF.
        out += (char)(0x80 + ((c - 0x10000) >> 8));
        out += (char)(c & 0xFF);
        shifted = true;
    } else {
        // Neither `out` nor `shifted` has changed, so a code that cannot be written leaves no
        // shift byte behind.
        return false;
    }
    return true;
}

// The model: TOY read character by character, each character's codes
// written to TOY.  A character the target cannot take stops the conversion
// at its start, or at the start of the bytes without codes right before
// it, which go with it; codes of it written before the failing one stay.
outcome toy_model(const std::string &in, unsigned flags, bool flush = false) {
    outcome r;
    // `shifted` belongs to the writing side, `upper` to the reading side, where FC toggles it.
    bool shifted = false, upper = false;
    // run_start is meaningful only while in_run is set: it is the first of the bytes without codes
    // just before `i`.
    size_t i = 0, run_start = 0;
    bool in_run = false;
    while (i < in.size()) {
        unsigned char b = in[i];
        std::vector<uint32_t> codes;
        size_t len = 1;
        if (b < 0x80) {
            codes = {upper && b >= 'a' && b <= 'z' ? b - 'a' + 'A' : (uint32_t)b};
        } else if (b == 0xFC) {
            upper = !upper;
        } else if (b <= 0xBF) {
            // Only a missing second byte is an error, as any value will do. The stop is at the
            // lead byte itself, not at a run of bytes without codes before it.
            if (i + 1 == in.size()) {
                r.err = EINVAL;
                r.pos = i;
                return r;
            }
            // The reverse of toy_write: 80 41 gives 0x10041.
            codes = {0x10000u + ((uint32_t)(b - 0x80) << 8) + (unsigned char)in[i + 1]};
            len = 2;
        } else if (b == 0xFE) {
            // The one input byte with two codes of its own: 'e' can be written, 0x301 cannot. It
            // makes the second module fail after part of a character is already out.
            codes = {'e', 0x301};
        } else if (b == 0xFD || (flags & ICVF_DROP_ILLEGAL)) {
        } else if (flags & ICVF_SUBST_ILLEGAL) {
            codes = {'?'};
        } else if (flags & ICVF_HEX_ILLEGAL) {
            const char *hex = "0123456789ABCDEF";
            // The escape is made of ordinary codes, so FF comes out as the six characters IL--FF,
            // with a shift back before them where needed.
            for (char c : std::string("IL--") + hex[b >> 4] + hex[b & 15])
                codes.push_back((unsigned char)c);
        } else {
            r.err = EILSEQ;
            r.pos = i;
            return r;
        }
        // Empty for FC, FD and illegal bytes that are dropped. They join one run, whichever of
        // them they are.
        if (codes.empty()) {
            if (!in_run)
                run_start = i;
            in_run = true;
            i += len;
            continue;
        }
        // In "ab\x80\x41" "c\xFD\xFD\xFE" the run starts at 5 and FE is at 7, so a failure of FE
        // is reported at 5.
        size_t start = in_run ? run_start : i;
        in_run = false;
        for (uint32_t c : codes) {
            if (toy_write(c, shifted, r.out))
                continue;
            // Counted per code, not per character: FE adds one for its 0x301 while its 'e' is
            // written.
            if (flags & ICVF_DROP_NONID) {
                ++r.count;
                continue;
            }
            r.err = EILSEQ;
            r.pos = start;
            return r;
        }
        i += len;
    }
    // Callers that compare the output in the middle of a conversion leave `flush` off. The
    // failures above return without closing bytes, just as run() flushes only after success.
    if (flush && shifted)
        r.out += '\x0F';
    r.pos = in.size();
    return r;
}

// A folder with the toy pair and the real EUC-KR module.
struct toy_folder : module_folder {
    // Together the links allow TOY to TOY and EUC-KR to TOY, both only by way of UCS-4BE.
    toy_folder() {
        link("TOY%UCS-4BE.so", TOY_SOURCE_MODULE);
        link("UCS-4BE%TOY.so", TOY_TARGET_MODULE);
        link("EUC-KR%UCS-4BE.so", ICV_EUCKR_MODULE);
    }
};

// Keeps one descriptor open for a scope. A failed open ends the whole program, after its reason is
// printed, since no test could go on with an invalid descriptor.
struct conv {
    icv_t cd;
    conv(const char *to, const char *from, unsigned flags = 0) : cd(icv_open(to, from)) {
        if (cd == (icv_t)-1) {
            ADD_FAILURE() << icv_last_error();
            abort();
        }
        if (flags) {
            EXPECT_EQ(icv_set_flags(cd, flags), 0);
        }
    }
    ~conv() { icv_close(cd); }
};

// Inputs that reach the chain's paths: wide characters (shifts), several
// codes from one character, bytes without codes, illegal bytes.
const std::vector<std::string> INPUTS = {
    "plain ascii",
    "a\x80\x41" "b\x81\x42\x82\x43" "c",
    "\xFD\xFD" "A\xFD" "B\xFD",
    "x\x90\x01\xFD\x91\x02" "y",
    std::string(3000, 'q') + "\x80\x01" + std::string(3000, 'r'),
    "ab\xFC" "cd\x80\x01\xFC" "ef\xFC" "gh",
};

// Text longer than the blocks the first module converts at a time, of
// random pieces: wide characters, bytes without codes, the source's state
// (FC), line ends.
std::vector<std::string> long_toy_pieces(unsigned seed, size_t count) {
    // The standard fixes the sequence of mt19937 for a seed, so a failure comes back with the same
    // text in every run.
    std::mt19937 rng(seed);
    const char *const pieces[] = {"a", "z", "\x80\x05", "\xFD", "\xFC", "\x9F\xFF", "\n", "q"};
    std::vector<std::string> text;
    // None of the eight pieces is FE or an illegal byte, so the text converts to its end until a
    // test puts an FE into it.
    for (size_t i = 0; i < count; ++i)
        text.push_back(pieces[rng() % 8]);
    return text;
}

// Joins the pieces from `from` up to but not including `to`; by default all of them.
std::string joined(const std::vector<std::string> &pieces, size_t from = 0, size_t to = SIZE_MAX) {
    std::string s;
    for (size_t i = from; i < pieces.size() && i < to; ++i)
        s += pieces[i];
    return s;
}

TEST(chain, converts_as_the_model_says_in_one_call) {
    toy_folder f;
    for (const std::string &in : INPUTS) {
        // A new descriptor for each input, so that neither the source's upper-case state nor the
        // target's shift carries over.
        conv c("TOY", "TOY");
        EXPECT_EQ(run(c.cd, in, 1 << 16), toy_model(in, 0, true)) << in.substr(0, 40);
    }
}

TEST(chain, gives_the_same_with_any_output_room) {
    toy_folder f;
    for (const std::string &in : INPUTS) {
        outcome expected = toy_model(in, 0, true);
        // 3 is the least that always allows progress: 0E and the two bytes of a wide character.
        for (size_t room : {3, 4, 5, 7, 13, 64, 4095, 5000}) {
            conv c("TOY", "TOY");
            EXPECT_EQ(run(c.cd, in, room), expected) << "room " << room;
        }
    }
}

TEST(chain, stops_for_e2big_right_after_the_characters_it_wrote) {
    toy_folder f;
    for (const std::string &in : INPUTS) {
        for (size_t room : {3, 4, 5, 6}) {
            conv c("TOY", "TOY");
            // No input here has an FE, so each character gives at most one code and the output
            // must equal the model's for just the consumed part. The model does not flush, as the
            // conversion is still under way.
            run(c.cd, in, room, [&](size_t consumed, const std::string &out) {
                ASSERT_EQ(out, toy_model(in.substr(0, consumed), 0).out)
                    << "room " << room << ", consumed " << consumed;
            });
        }
    }
}

TEST(chain, gives_the_same_with_the_input_in_two_pieces) {
    toy_folder f;
    for (const std::string &in : INPUTS) {
        // Leaves out the input of 6002 bytes, which would be converted once for each place to cut
        // it.
        if (in.size() > 100)
            continue;
        outcome expected = toy_model(in, 0, true);
        for (size_t cut = 0; cut <= in.size(); ++cut) {
            conv c("TOY", "TOY");
            std::string out;
            const char *p = in.data();
            size_t left = cut;
            int err = 0;
            // A single call without a flush, so the shift and the source's state pass on to the
            // second piece.
            size_t r = call(c.cd, p, left, 1 << 12, out, err);
            if (r == FAIL) {
                EXPECT_EQ(err, EINVAL) << "cut " << cut; // the cut split a character
            }
            // A split character's first byte is still at `p` and must be given again. For
            // "a\x80\x41" cut at 2, the first call takes "a" and the rest begins with 80 41.
            std::string rest = std::string(p, left) + in.substr(cut);
            outcome tail = run(c.cd, rest, 1 << 12);
            EXPECT_EQ(out + tail.out, expected.out) << "cut " << cut;
            EXPECT_EQ(tail.err, 0);
        }
    }
}

struct error_case {
    const char *what;
    std::string input;
    unsigned flags;
    // googletest finds this by its argument type and shows the description in place of the
    // object's raw bytes.
    friend void PrintTo(const error_case &c, std::ostream *os) { *os << c.what; }
};

// FF is illegal input, a last 81 lacks its second byte, and FE ends in a code the target lacks.
// With dropped input, "ab\x80\x41\xFF\xFD\xFF\xFE" must stop at 4, where the run before FE starts,
// although dropped and codeless bytes are mixed in it.
const error_case ERROR_CASES[] = {
    {"illegal input for the first module", "ab\x80\x41" "c\xFF" "d", 0},
    {"input ending inside a character", "ab\x80\x41" "c\x81", 0},
    {"a code the second module cannot write", "ab\x80\x41" "c\xFE" "d", 0},
    {"such a code after bytes without codes", "ab\x80\x41" "c\xFD\xFD\xFE" "d", 0},
    {"such a code after dropped input", "ab\x80\x41\xFF\xFD\xFF\xFE" "d", ICVF_DROP_ILLEGAL},
    {"escapes for illegal input", "ab\xFF\x80\x41\xFF" "c\xFE", ICVF_HEX_ILLEGAL},
    {"a replacement for illegal input", "ab\xFF\x80\x41\xFF" "c", ICVF_SUBST_ILLEGAL},
    {"codes the second module drops", "a\xFE\xFE" "b", ICVF_DROP_NONID},
};

class chain_errors : public testing::TestWithParam<error_case> {};

TEST_P(chain_errors, stop_at_the_character_of_the_callers_input_with_any_room) {
    toy_folder f;
    const error_case &c = GetParam();
    outcome expected = toy_model(c.input, c.flags, true);
    for (size_t room : {3, 4, 6, 1000}) {
        conv cv("TOY", "TOY", c.flags);
        outcome r = run(cv.cd, c.input, room);
        EXPECT_EQ(r, expected) << "room " << room;
        // Calls that stop with E2BIG report no count, so the total is compared only where one call
        // does the whole conversion.
        if (room == 1000 && r.err == 0) {
            EXPECT_EQ(r.count, expected.count);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(table, chain_errors, testing::ValuesIn(ERROR_CASES));

TEST(chain, repeats_a_failure_of_the_second_module_when_called_again) {
    toy_folder f;
    conv c("TOY", "TOY");
    const std::string in = "ab\xFE" "cd";
    std::string out;
    const char *p = in.data();
    size_t left = in.size();
    int err;
    EXPECT_EQ(call(c.cd, p, left, 100, out, err), FAIL);
    EXPECT_EQ(err, EILSEQ);
    // The pointer rests on the FE although its 'e' is already in the output.
    EXPECT_EQ(p - in.data(), 2);
    EXPECT_EQ(out, "abe"); // the first of the character's two codes
    EXPECT_EQ(call(c.cd, p, left, 100, out, err), FAIL);
    EXPECT_EQ(err, EILSEQ);
    EXPECT_EQ(p - in.data(), 2);
    // call() appends, so an unchanged "abe" shows that the repeated failure did not write the 'e'
    // a second time.
    EXPECT_EQ(out, "abe");
    // Skipping the character goes on behind it.
    ++p;
    --left;
    EXPECT_EQ(call(c.cd, p, left, 100, out, err), 0u);
    EXPECT_EQ(out, "abecd");
}

TEST(chain, takes_the_same_bytes_again_from_another_buffer) {
    toy_folder f;
    std::mt19937 rng(7);
    std::string in;
    // Two bytes and the terminating zero, on which += relies to find the end of a piece.
    const char pieces[][3] = {"a", "\x80\x05", "\xFD", "z", "\x83\x44"};
    for (int i = 0; i < 3000; ++i)
        in += pieces[rng() % 5];
    outcome expected = toy_model(in, 0, true);
    conv c("TOY", "TOY");
    std::string out, copy = in;
    const char *p = in.data();
    size_t left = in.size();
    int err;
    // The output is far longer than 333 bytes, so the call must stop in the middle of the input.
    ASSERT_EQ(call(c.cd, p, left, 333, out, err), FAIL);
    ASSERT_EQ(err, E2BIG);
    // The caller moves what is left to a buffer of its own.
    std::string rest(p, left);
    // The same bytes at another address: nothing may be lost, doubled or shifted differently at
    // the seam.
    outcome tail = run(c.cd, rest, 1 << 16);
    EXPECT_EQ(out + tail.out, expected.out);
}

TEST(chain, drops_held_codes_when_the_caller_passes_other_input) {
    toy_folder f;
    conv c("TOY", "TOY");
    std::string in = std::string(50, 'a') + "\x80\x01" + std::string(50, 'b');
    std::string out;
    const char *p = in.data();
    size_t left = in.size();
    int err;
    ASSERT_EQ(call(c.cd, p, left, 10, out, err), FAIL);
    ASSERT_EQ(err, E2BIG);
    // Ten bytes of room take ten of the 50 a's; the wide character and the b's are still to come.
    EXPECT_EQ(out, std::string(10, 'a'));
    EXPECT_EQ(p - in.data(), 10);
    // As long as what was held, so that only the bytes tell them apart.
    const std::string other_input(in.size(), 'X');
    outcome other = run(c.cd, other_input, 100);
    // Each byte of the new input is an X, so an 'a', a 'b' or a shift left over from the first
    // input would show.
    EXPECT_EQ(other.out, other_input);
}

TEST(chain, flush_drops_codes_held_for_input_the_caller_gave_up) {
    toy_folder f;
    conv c("TOY", "TOY");
    const std::string in = "\x80\x01" + std::string(40, 'a');
    std::string out;
    const char *p = in.data();
    size_t left = in.size();
    int err;
    ASSERT_EQ(call(c.cd, p, left, 10, out, err), FAIL);
    ASSERT_EQ(err, E2BIG);
    // Exactly ten bytes: 0E, the wide character, 0F and six of the 40 a's. The target is unshifted
    // again, so the flush below has no closing byte to write and the output pointer must not move.
    EXPECT_EQ(out, "\x0E\x80\x01\x0F" "aaaaaa");
    char buf[64], *o = buf;
    size_t room = sizeof buf;
    EXPECT_EQ(icv(c.cd, nullptr, nullptr, &o, &room), 0u);
    EXPECT_EQ(o, buf) << "wrote what the caller was told is not converted";
}

TEST(chain, long_inputs_come_out_as_the_model_says) {
    toy_folder f;
    std::mt19937 rng(11);
    const char pieces[][3] = {"a", "\x80\x05", "\xFD", "\xFE", "\xFF", "\x9F\xFF", "\n"};
    std::string in;
    for (int i = 0; i < 20000; ++i)
        in += pieces[rng() % 7];
    // Each word has one way to deal with the illegal FF, and drops the code of FE that cannot be
    // written, so the conversions run to the end.
    const unsigned flags[] = {ICVF_DROP_ILLEGAL | ICVF_DROP_NONID, ICVF_HEX_ILLEGAL | ICVF_DROP_NONID,
                              ICVF_SUBST_ILLEGAL | ICVF_DROP_NONID};
    for (unsigned fl : flags) {
        outcome expected = toy_model(in, fl, true);
        // A piece gives at most seven bytes, 0F and an escape of six, so 20000 pieces fit into the
        // largest room in one call. Only there is the count complete.
        for (size_t room : {3, 7, 4096, 1 << 20}) {
            conv c("TOY", "TOY", fl);
            outcome r = run(c.cd, in, room);
            EXPECT_EQ(r, expected) << "flags " << fl << ", room " << room;
            if (room == 1 << 20) {
                EXPECT_EQ(r.count, expected.count);
            }
        }
    }
}

TEST(chain, stops_deep_in_long_inputs_where_the_model_says) {
    toy_folder f;
    const std::vector<std::string> text = long_toy_pieces(5, 6000);
    // FE's second code has no toy character: the second module stops there.
    for (size_t at : {0, 300, 511, 512, 513, 1400, 4000, 6000}) {
        const std::string in = joined(text, 0, at) + "\xFE" + joined(text, at);
        const outcome expected = toy_model(in, 0, true);
        // Makes sure the input really holds the failure that the loop below looks for.
        ASSERT_EQ(expected.err, EILSEQ);
        for (size_t room : {3, 7, 64, 1 << 16}) {
            conv c("TOY", "TOY");
            EXPECT_EQ(run(c.cd, in, room), expected) << "FE after piece " << at << ", room " << room;
        }
    }
}

// The input pointer of an E2BIG stop rests after the characters written,
// or at the start of a character of two codes of which only the first was
// written: the second comes when the caller passes the character again.
TEST(chain, e2big_stops_in_long_inputs_land_after_the_characters_written) {
    toy_folder f;
    std::vector<std::string> text = long_toy_pieces(9, 2500);
    for (size_t i = 0; i < text.size(); i += 37)
        text[i] = std::string(1, '\xFE'); // two codes, the second dropped
    const std::string in = joined(text);
    const unsigned flags = ICVF_DROP_NONID;
    const outcome expected = toy_model(in, flags, true);
    for (size_t room : {3, 5, 8, 100, 999, 2049}) {
        conv c("TOY", "TOY", flags);
        outcome r = run(c.cd, in, room, [&](size_t consumed, const std::string &out) {
            // What the consumed part gives must stand at the front of the output in any case; the
            // output may only be longer by the first code of an FE.
            const std::string before = toy_model(in.substr(0, consumed), flags).out;
            ASSERT_EQ(out.substr(0, before.size()), before) << "room " << room << ", consumed " << consumed;
            if (out != before) {
                // Only bytes without codes between the pointer and the FE.
                size_t fe = in.find('\xFE', consumed);
                ASSERT_NE(fe, std::string::npos) << "room " << room << ", consumed " << consumed;
                for (size_t i = consumed; i < fe; ++i)
                    ASSERT_TRUE(in[i] == '\xFD' || in[i] == '\xFC') << "room " << room << ", consumed " << consumed;
                // The input through the FE gives the 'e' already written and drops 0x301, so the
                // output must end exactly there.
                ASSERT_EQ(out, toy_model(in.substr(0, fe + 1), flags).out);
            }
        });
        EXPECT_EQ(r, expected) << "room " << room;
    }
}

TEST(chain, long_runs_without_codes) {
    toy_folder f;
    // FD is valid but has no codes, FF is illegal and dropped by //IGNORE. Both must be used up
    // though they write nothing.
    for (char b : {'\xFD', '\xFF'}) {
        std::string in = std::string(1, 'a').append(10000, b).append(1, 'b').append(9000, b);
        conv c("TOY//IGNORE", "TOY");
        outcome r = run(c.cd, in, 3);
        EXPECT_EQ(r.out, "ab");
        EXPECT_EQ(r.err, 0);
        // 19002 bytes, of which the last 9000 give no output; the pointer must still pass them.
        EXPECT_EQ(r.pos, in.size());
    }
}

TEST(chain, flush_writes_the_second_modules_closing_bytes) {
    toy_folder f;
    conv c("TOY", "TOY");
    std::string out;
    const std::string in = "a\x80\x01";
    const char *p = in.data();
    size_t left = in.size();
    int err;
    // call() and not run(), which would flush by itself and close the shift.
    ASSERT_EQ(call(c.cd, p, left, 100, out, err), 0u);
    EXPECT_EQ(out, "a\x0E\x80\x01");
    char buf[4], *o = buf;
    // The closing 0F needs one byte. The failed flush must keep the shift, so that the next one,
    // with room, can still write it.
    size_t room = 0;
    errno = 0;
    EXPECT_EQ(icv(c.cd, nullptr, nullptr, &o, &room), FAIL);
    EXPECT_EQ(errno, E2BIG);
    room = sizeof buf;
    EXPECT_EQ(icv(c.cd, nullptr, nullptr, &o, &room), 0u);
    EXPECT_EQ(std::string(buf, o), "\x0F");
    // A reset without output clears the shift.
    p = in.data() + 1;
    // Only the wide character, 80 01, without the 'a' before it.
    left = 2;
    out.clear();
    ASSERT_EQ(call(c.cd, p, left, 100, out, err), 0u);
    EXPECT_EQ(icv(c.cd, nullptr, nullptr, nullptr, nullptr), 0u);
    p = in.data() + 1;
    left = 2;
    ASSERT_EQ(call(c.cd, p, left, 100, out, err), 0u);
    // The second 0E shows that the reset cleared the shift; no 0F stands before it, as the reset
    // had nowhere to write one.
    EXPECT_EQ(out, "\x0E\x80\x01\x0E\x80\x01");
}

unsigned flags_seen(const char *module) {
    // RTLD_NOLOAD gives a handle only for a module already loaded, so this reads the variable of
    // the very copy the library uses. An open conversion must hold the module. dlclose gives back
    // just this extra reference.
    void *dl = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(dl, nullptr);
    unsigned v = *static_cast<unsigned *>(dlsym(dl, "toy_flags_seen"));
    dlclose(dl);
    return v;
}

TEST(chain, flags_go_to_both_modules_but_restoring_escapes_only_to_the_second) {
    toy_folder f;
    conv c("TOY//IGNORE", "TOY");
    const unsigned ignore = ICVF_DROP_ILLEGAL | ICVF_DROP_NONID;
    EXPECT_EQ(flags_seen(TOY_SOURCE_MODULE), ignore);
    EXPECT_EQ(flags_seen(TOY_TARGET_MODULE), ignore);
    // 0x10000 is a bit outside the named flags used here; it must reach both modules unchanged.
    // The two UNHEX flags go only to the target.
    const unsigned word = ICVF_HEX_ILLEGAL | ICVF_UNHEX_ILLEGAL | ICVF_UNHEX_NONID | 0x10000;
    ASSERT_EQ(icv_set_flags(c.cd, word), 0);
    EXPECT_EQ(flags_seen(TOY_SOURCE_MODULE), ICVF_HEX_ILLEGAL | 0x10000);
    EXPECT_EQ(flags_seen(TOY_TARGET_MODULE), word);
    unsigned got = 0;
    ASSERT_EQ(icv_get_flags(c.cd, &got), 0);
    // The caller reads back the whole word, with the UNHEX flags that the first module was not
    // given.
    EXPECT_EQ(got, word);
    int on = 1;
    ASSERT_EQ(icv_ctl(c.cd, ICVCTL_SET_DROP, &on), 0);
    // SET_DROP adds the two drop flags and leaves the others as they were.
    EXPECT_EQ(flags_seen(TOY_SOURCE_MODULE), ICVF_HEX_ILLEGAL | 0x10000 | ignore);
    EXPECT_EQ(flags_seen(TOY_TARGET_MODULE), word | ignore);
    errno = 0;
    EXPECT_EQ(icv_ctl(c.cd, 99, &on), -1);
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_EQ(icv_ctl(c.cd, ICVCTL_SET_FLAGS, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(chain, from_the_euckr_module_stops_at_the_character_the_target_lacks) {
    toy_folder f;
    // B0 A1 is U+AC00, which the toy target does not have.
    const std::string in = "AB\xB0\xA1" "C";
    conv c("TOY", "euc-kr");
    outcome r = run(c.cd, in, 100);
    EXPECT_EQ(r.out, "AB");
    EXPECT_EQ(r.err, EILSEQ);
    // Offset 2 is the B0 that begins the character, in the caller's EUC-KR bytes and not in the
    // UCS-4BE between the modules.
    EXPECT_EQ(r.pos, 2u);
    // Illegal EUC-KR input stops at its first byte.
    conv c2("TOY", "EUC-KR");
    r = run(c2.cd, "AB\xB0\x41", 100);
    EXPECT_EQ(r.out, "AB");
    EXPECT_EQ(r.err, EILSEQ);
    EXPECT_EQ(r.pos, 2u);
    for (size_t room : {3, 100}) {
        conv c3("TOY//IGNORE", "EUC-KR");
        r = run(c3.cd, in, room);
        EXPECT_EQ(r.out, "ABC");
        EXPECT_EQ(r.err, 0);
        // The dropped U+AC00 counts as one. With room for only 3 bytes the count is not compared,
        // since a call ending in E2BIG would not report it.
        if (room == 100) {
            EXPECT_EQ(r.count, 1u);
        }
    }
}

} // namespace
