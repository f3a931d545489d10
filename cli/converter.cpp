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

// Appends the bytes as upper-case hex pairs separated by spaces.
void append_hex(std::string &to, const unsigned char *p, size_t n) {
    static const char DIGITS[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        if (i)
            to += ' ';
        to += DIGITS[p[i] >> 4];
        to += DIGITS[p[i] & 15];
    }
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
    for (void *cd : {main_, probe_, policy_, plain_, drop_all_, subst_all_, hex_all_})
        if (cd && cd != FAILED)
            mod_.close(cd);
}

namespace {

bool lossy(const options &opt) { return opt.illegal != illegal_policy::fail && !opt.check; }

} // namespace

bool converter::open(std::string &error) {
    int unhex = (opt_.unhex ? UNHEX_ILLEGAL : 0) | (opt_.unhex_nonid ? UNHEX_NONID : 0);
    int policy = opt_.illegal == illegal_policy::subst ? SUBST_ILLEGAL
                 : opt_.illegal == illegal_policy::hex ? HEX_ILLEGAL
                                                       : DROP_ILLEGAL;
    main_ = mod_.open_attr(unhex, nullptr);
    probe_ = mod_.open_attr(DROP_ILLEGAL, nullptr);
    policy_ = mod_.open_attr(policy, nullptr);
    plain_ = mod_.open_attr(0, nullptr);
    if (lossy(opt_)) {
        drop_all_ = mod_.open_attr(unhex | DROP_ILLEGAL, nullptr);
        subst_all_ = mod_.open_attr(unhex | SUBST_ILLEGAL, nullptr);
        if (opt_.illegal == illegal_policy::hex)
            hex_all_ = mod_.open_attr(unhex | HEX_ILLEGAL, nullptr);
    }
    for (void *cd : {main_, probe_, policy_, plain_, drop_all_, subst_all_, hex_all_}) {
        if (cd == FAILED) {
            error = std::string("cannot open a conversion: ") + strerror(errno);
            return false;
        }
    }
    return true;
}

// A failed write is reported by whoever finishes the sink.
bool converter::emit(const char *data, size_t len) {
    return sink_ == nullptr || len == 0 || sink_->write(data, len);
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
        if (left == k)
            continue; // cut short: nothing taken, nothing to reset
        mod_.iconv(probe_, nullptr, nullptr, nullptr, nullptr);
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
    bool say = opt_.check || opt_.illegal == illegal_policy::fail || (incomplete && !opt_.silent);
    if (first_bad_.empty() && !incomplete)
        first_bad_ = at.describe(name);
    if (!say)
        return;
    progress_.finish();
    // What was converted before comes before the message.
    if (sink_)
        sink_->flush();
    // Built by hand: --check on damaged input says this millions of times.
    message_ = "icvconv: ";
    at.append_to(message_, name);
    message_ += incomplete ? ": incomplete character at end of input: " : ": illegal input sequence ";
    append_hex(message_, p, len);
    message_ += '\n';
    fwrite(message_.data(), 1, message_.size(), messages_);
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

// Enters the whole-block handling of a damaged file at its first illegal
// sequence; false when the replacement cannot be measured (then every
// sequence is handled on its own).
bool converter::start_damaged(const unsigned char *p, size_t avail, const position &at,
                              const std::string &name) {
    if (replacement_size_ == 0) {
        const char *ip = reinterpret_cast<const char *>(p);
        size_t left = bad_sequence_length(p, avail);
        char *o = out_.data();
        size_t room = out_.size();
        mod_.iconv(subst_all_, &ip, &left, &o, &room);
        mod_.iconv(subst_all_, nullptr, nullptr, nullptr, nullptr);
        replacement_size_ = out_.size() - room;
        if (replacement_size_ == 0)
            return false;
    }
    if (first_bad_.empty())
        first_bad_ = at.describe(name);
    return true;
}

// Converts through `cd` as one call of the module would, making room as
// often as needed; writes the output if asked and adds its length to
// `written`.  Returns the bytes used, or (size_t)-1 when the module failed.
size_t converter::convert_all(void *cd, const unsigned char *p, size_t avail, bool write,
                              uint64_t &written) {
    const char *ip = reinterpret_cast<const char *>(p);
    size_t left = avail;
    for (;;) {
        char *o = out_.data();
        size_t room = out_.size();
        size_t r = mod_.iconv(cd, &ip, &left, &o, &room);
        int err = errno;
        size_t n = out_.size() - room;
        written += n;
        if (write && !emit(out_.data(), n))
            return (size_t)-1;
        if (r == (size_t)-1 && err == E2BIG && n > 0)
            continue;
        return avail - left;
    }
}

// Converts from p under the policy as far as whole characters reach, and
// counts the illegal sequences on the way.  `used` and `err` tell how far it
// got and why it stopped, as one call of the module does.  All handles see
// the same bytes, so that they hold back the same (a possible escape).
bool converter::convert_damaged(const unsigned char *p, size_t avail, size_t &used, int &err) {
    const char *ip = reinterpret_cast<const char *>(p);
    size_t left = avail;
    char *o = out_.data();
    size_t room = out_.size();
    size_t r = mod_.iconv(drop_all_, &ip, &left, &o, &room);
    err = r == (size_t)-1 ? errno : 0;
    used = avail - left;
    uint64_t dropped = out_.size() - room, substituted = 0, ignored = 0;
    // Even a call that takes no byte may write (held text that turned out
    // to be no escape): every handle makes the same call.
    if (opt_.illegal == illegal_policy::drop && !emit(out_.data(), (size_t)dropped))
        return false;
    if (convert_all(subst_all_, p, avail, opt_.illegal == illegal_policy::subst, substituted) != used ||
        (hex_all_ && convert_all(hex_all_, p, avail, true, ignored) != used)) {
        if (sink_ && !sink_->flush())
            return false; // a write error, reported as such
        fprintf(messages_, "icvconv: conversion failed: the policies disagree on the input\n");
        return false;
    }
    illegal_ += (substituted - dropped + replacement_size_ - 1) / replacement_size_;
    return true;
}

// The end of a damaged file: what the handle that wrote it holds back.
bool converter::end_damaged() {
    void *writer = hex_all_ ? hex_all_ : opt_.illegal == illegal_policy::subst ? subst_all_ : drop_all_;
    bool ok = true;
    for (void *cd : {drop_all_, subst_all_, hex_all_}) {
        if (!cd)
            continue;
        char *o = out_.data();
        size_t room = out_.size();
        mod_.iconv(cd, nullptr, nullptr, &o, &room);
        if (cd == writer)
            ok = emit(out_.data(), out_.size() - room);
    }
    return ok;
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
    bool bad = false, damaged = false;
    escape_window_.clear();
    if (show_progress)
        progress_.start(name, size);

    for (;;) {
        // Output goes out before each read, so that a stream flows.
        if (sink_ && !sink_->flush())
            return file_result::trouble;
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
            size_t used = 0;
            int err = 0;
            if (damaged) {
                if (!convert_damaged(p, avail, used, err))
                    return file_result::trouble;
            } else {
                char *o = out_.data();
                size_t room = out_.size();
                const char *ip = reinterpret_cast<const char *>(p);
                size_t left = avail;
                err = mod_.iconv(main_, &ip, &left, &o, &room) == (size_t)-1 ? errno : 0;
                used = avail - left;
                if (!emit(out_.data(), out_.size() - room))
                    return file_result::trouble;
            }
            p += used;
            avail -= used;
            pos.advance(before, used, rule_);
            look_for_escapes(at_start, name, before, used);
            if (err == 0 || err == E2BIG)
                continue;
            if (err == EINVAL)
                break; // the rest of the character comes with the next read
            if (err != EILSEQ) {
                fprintf(messages_, "icvconv: %s: conversion failed: %s\n", name.c_str(), strerror(err));
                return file_result::trouble;
            }
            bad = true;
            if (!damaged && lossy(opt_) && start_damaged(p, avail, pos, name)) {
                damaged = true;
                continue;
            }
            size_t len = bad_sequence_length(p, avail);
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
    if (!emit(out_.data(), out_.size() - room) || (damaged && !end_damaged()))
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
    if (sink_ && !sink_->flush())
        return file_result::trouble;
    // In fail mode a file cut in a character stops the run as an illegal
    // sequence does.
    if (carry > 0 && opt_.illegal == illegal_policy::fail && !opt_.check)
        return file_result::stopped;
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
