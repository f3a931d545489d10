#include "converter.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t IN_BLOCK = 64 * 1024;
constexpr size_t OUT_BLOCK = 4 * IN_BLOCK;
constexpr uint64_t PROGRESS_THRESHOLD = 64ull * 1024 * 1024;

// Flag values of the module interface.
constexpr int SUBST_ILLEGAL = 0x0002, DROP_ILLEGAL = 0x0100, HEX_ILLEGAL = 0x0200,
              UNHEX_ILLEGAL = 0x0400, UNHEX_NONID = 0x2000;

void *const FAILED = reinterpret_cast<void *>(-1);

std::string hex_bytes(const unsigned char *p, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
        s += buf;
    }
    return s;
}

bool is_hex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Offset of the first "IL--" followed by two hex digits in s, or npos.
size_t find_escape(const std::string &s) {
    for (size_t at = s.find("IL--"); at != std::string::npos; at = s.find("IL--", at + 1))
        if (at + 6 <= s.size() && is_hex((unsigned char)s[at + 4]) && is_hex((unsigned char)s[at + 5]))
            return at;
    return std::string::npos;
}

const char *policy_verb(illegal_policy p) {
    switch (p) {
    case illegal_policy::drop:
        return "dropped";
    case illegal_policy::subst:
        return "replaced";
    case illegal_policy::hex:
        return "written as hex escapes";
    case illegal_policy::fail:
        break;
    }
    return "met";
}

} // namespace

converter::converter(const icv_module &mod, const options &opt, output_sink *sink)
    : mod_(mod), opt_(opt), sink_(sink), rule_(char_rule_for(opt.from)), in_(IN_BLOCK),
      out_(OUT_BLOCK) {}

converter::~converter() {
    for (void *cd : {main_, probe_, policy_, plain_})
        if (cd && cd != FAILED)
            mod_.close(cd);
}

bool converter::open(std::string &error) {
    int unhex = (opt_.unhex ? UNHEX_ILLEGAL : 0) | (opt_.unhex_nonid ? UNHEX_NONID : 0);
    int policy = opt_.illegal == illegal_policy::subst ? SUBST_ILLEGAL
                 : opt_.illegal == illegal_policy::hex ? HEX_ILLEGAL
                                                       : DROP_ILLEGAL;
    main_ = mod_.open_attr(unhex, nullptr);
    probe_ = mod_.open_attr(DROP_ILLEGAL, nullptr);
    policy_ = mod_.open_attr(policy, nullptr);
    plain_ = mod_.open_attr(0, nullptr);
    for (void *cd : {main_, probe_, policy_, plain_}) {
        if (cd == FAILED) {
            error = std::string("cannot open a conversion: ") + strerror(errno);
            return false;
        }
    }
    return true;
}

bool converter::emit(const char *data, size_t len) {
    if (sink_ == nullptr || len == 0)
        return true;
    if (sink_->write(data, len, error_))
        return true;
    fprintf(messages_, "icvconv: %s\n", error_.c_str());
    return false;
}

// The length of the bad sequence at p: the fewest bytes that a handle
// dropping illegal input consumes.
size_t converter::bad_sequence_length(const unsigned char *p, size_t avail) {
    for (size_t k = 1; k <= avail && k <= 16; ++k) {
        const char *in = reinterpret_cast<const char *>(p);
        size_t left = k;
        char *o = out_.data();
        size_t room = out_.size();
        mod_.iconv(probe_, &in, &left, &o, &room);
        mod_.iconv(probe_, nullptr, nullptr, nullptr, nullptr);
        if (left < k)
            return k;
    }
    return 1;
}

// Converts a few bytes through one of the helper handles, flushes it and
// writes the result.
bool converter::convert_aside(void *cd, const char *data, size_t len) {
    size_t left = len;
    char *o = out_.data();
    size_t room = out_.size();
    mod_.iconv(cd, &data, &left, &o, &room);
    mod_.iconv(cd, nullptr, nullptr, &o, &room);
    return emit(out_.data(), out_.size() - room);
}

// What the module writes for the bad sequence under the chosen flag.
bool converter::write_policy_output(const unsigned char *p, size_t len) {
    if (opt_.illegal == illegal_policy::drop || opt_.illegal == illegal_policy::fail)
        return true;
    return convert_aside(policy_, reinterpret_cast<const char *>(p), len);
}

// ASCII text in the output encoding, for what stands in for an incomplete
// character at the end of a file.
bool converter::write_ascii(const std::string &text) {
    return convert_aside(plain_, text.data(), text.size());
}

void converter::note_bad(const position &at, const std::string &name, const unsigned char *p,
                         size_t len, bool incomplete) {
    ++(incomplete ? incomplete_ : illegal_);
    std::string where = at.describe(name);
    if (first_bad_.empty() && !incomplete)
        first_bad_ = where;
    bool say = opt_.check || opt_.illegal == illegal_policy::fail || (incomplete && !opt_.silent);
    if (!say)
        return;
    progress_.finish();
    if (incomplete)
        fprintf(messages_, "icvconv: %s: incomplete character at end of input: %s\n", where.c_str(),
                hex_bytes(p, len).c_str());
    else
        fprintf(messages_, "icvconv: %s: illegal input sequence %s\n", where.c_str(),
                hex_bytes(p, len).c_str());
}

// Text that already looks like an escape cannot be told from a real one
// by a later restore: say so once.
void converter::look_for_escapes(const position &before, const std::string &name,
                                 const unsigned char *p, size_t len) {
    if (escape_warned_ || opt_.illegal != illegal_policy::hex || len == 0)
        return;
    std::string window = escape_window_;
    size_t carried = window.size();
    window.append(reinterpret_cast<const char *>(p), len);
    size_t at = find_escape(window);
    escape_window_ = window.substr(window.size() > 5 ? window.size() - 5 : 0);
    if (at == std::string::npos)
        return;
    position where = before;
    if (at >= carried) {
        where.advance(p, at - carried, rule_);
    } else { // begun in the previous read; all ASCII, so columns count bytes
        where.offset -= carried - at;
        where.column -= carried - at;
    }
    escape_warned_ = true;
    progress_.finish();
    fprintf(messages_,
            "icvconv: %s: the input already holds text that looks like a hex escape; "
            "a later --unhex cannot tell it from one written for illegal input\n",
            where.describe(name).c_str());
}

file_result converter::convert(int fd, const std::string &name) {
    struct stat sb;
    uint64_t size = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) ? (uint64_t)sb.st_size : 0;
    bool show = opt_.progress == options::progress_on ||
                (opt_.progress == options::progress_auto && size > PROGRESS_THRESHOLD &&
                 isatty(STDERR_FILENO));
    return convert([fd](unsigned char *buf, size_t n) { return ::read(fd, buf, n); }, name, size,
                   show);
}

file_result converter::convert(const read_fn &read, const std::string &name, uint64_t size,
                               bool show_progress) {
    position pos;
    size_t carry = 0;
    bool bad = false;
    escape_window_.clear();
    if (show_progress)
        progress_.start(name, size);

    for (;;) {
        ssize_t n = read(in_.data() + carry, in_.size() - carry);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            progress_.finish();
            fprintf(messages_, "icvconv: %s: read error: %s\n", name.c_str(), strerror(errno));
            return file_result::trouble;
        }
        const unsigned char *p = in_.data();
        size_t avail = carry + (size_t)n;
        while (avail > 0) {
            const unsigned char *before = p;
            position at_start = pos;
            char *o = out_.data();
            size_t room = out_.size();
            const char *ip = reinterpret_cast<const char *>(p);
            size_t r = mod_.iconv(main_, &ip, &avail, &o, &room);
            int err = errno;
            p = reinterpret_cast<const unsigned char *>(ip);
            pos.advance(before, (size_t)(p - before), rule_);
            look_for_escapes(at_start, name, before, (size_t)(p - before));
            if (!emit(out_.data(), out_.size() - room))
                return file_result::trouble;
            if (r != (size_t)-1 || err == E2BIG)
                continue;
            if (err == EINVAL)
                break; // the rest of the character comes with the next read
            if (err != EILSEQ) {
                fprintf(messages_, "icvconv: %s: conversion failed: %s\n", name.c_str(), strerror(err));
                return file_result::trouble;
            }
            size_t len = bad_sequence_length(p, avail);
            bad = true;
            note_bad(pos, name, p, len, false);
            if (opt_.illegal == illegal_policy::fail && !opt_.check) {
                progress_.finish();
                return file_result::stopped;
            }
            if (!opt_.check && !write_policy_output(p, len))
                return file_result::trouble;
            pos.advance_bad(len);
            escape_window_.clear();
            p += len;
            avail -= len;
        }
        memmove(in_.data(), p, avail);
        carry = avail;
        progress_.update(pos.offset);
        if (n == 0)
            break;
    }
    // The end of each file is the end of its text: write what the handle
    // holds back, which comes before an incomplete last character, and
    // start the next file afresh.
    char *o = out_.data();
    size_t room = out_.size();
    mod_.iconv(main_, nullptr, nullptr, &o, &room);
    if (!emit(out_.data(), out_.size() - room))
        return file_result::trouble;
    if (carry > 0) {
        bad = true;
        note_bad(pos, name, in_.data(), carry, true);
        if (!opt_.check && opt_.illegal == illegal_policy::subst && !write_ascii("?"))
            return file_result::trouble;
        if (!opt_.check && opt_.illegal == illegal_policy::hex) {
            std::string escape;
            char buf[8];
            for (size_t i = 0; i < carry; ++i) {
                snprintf(buf, sizeof buf, "IL--%02X", in_[i]);
                escape += buf;
            }
            if (!write_ascii(escape))
                return file_result::trouble;
        }
    }
    progress_.finish();
    return bad ? file_result::bad_input : file_result::clean;
}

std::string converter::summary() const {
    if (illegal_ == 0)
        return "";
    std::string s = std::to_string(illegal_) +
                    (illegal_ == 1 ? " illegal sequence " : " illegal sequences ") +
                    policy_verb(opt_.illegal) + ", first at " + first_bad_;
    return s;
}
