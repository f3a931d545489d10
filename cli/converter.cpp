#include "converter.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "icv_flags.h"
#include "printable.h"

namespace {

constexpr size_t IN_BLOCK = 64 * 1024;
// Room for what a block may become: four bytes a character in UCS-4, and
// escapes of a few bad bytes; more only costs another call.
constexpr size_t OUT_BLOCK = 8 * IN_BLOCK;
constexpr uint64_t PROGRESS_THRESHOLD = 64ull * 1024 * 1024;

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

std::string code_name(uint32_t code) {
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", (unsigned)code);
    return buf;
}

// The name without its suffixes ("UTF-8//IGNORE" -> "UTF-8"), as the
// library's canonical name, or as it stands when the library has none.
std::string canonical(const std::string &name) {
    std::string bare = name.substr(0, name.find('/'));
    char buf[128];
    return icv_canonical_name(bare.c_str(), buf, sizeof buf) == 0 ? buf : bare;
}

const char *illegal_verb(illegal_policy p, bool fffd) {
    switch (p) {
    case illegal_policy::drop:
        return "dropped";
    case illegal_policy::subst:
        return "replaced";
    case illegal_policy::replace:
        return fffd ? "replaced by U+FFFD" : "replaced";
    case illegal_policy::hex:
        return "written as hex escapes";
    case illegal_policy::fail:
        break;
    }
    return "met";
}

const char *nonid_verb(nonid_policy p) {
    switch (p) {
    case nonid_policy::subst:
        return "replaced";
    case nonid_policy::drop:
        return "dropped";
    case nonid_policy::hex:
        return "written as hex escapes";
    case nonid_policy::translit:
        return "transliterated or replaced";
    }
    return "met";
}

std::string plural(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

bool converter::fffd_is_there() {
    const uint32_t fffd = 0xFFFD;
    return target_.missing(&fffd, 1) == 0;
}

converter::converter(const options &opt, output_sink *sink)
    : opt_(opt), sink_(sink), in_(2 * IN_BLOCK), out_(OUT_BLOCK) {}

bool converter::open(std::string &error) {
    if (!main_.open(opt_.to, opt_.from, error))
        return false;
    from_name_ = canonical(opt_.from);
    to_name_ = canonical(opt_.to);

    // The suffixes of the target name set the policies options left open.
    unsigned suffixes = main_.flags();
    illegal_policy_ = opt_.illegal;
    nonid_policy_ = opt_.nonid;
    if (!opt_.illegal_chosen && (suffixes & ICVF_DROP_ILLEGAL))
        illegal_policy_ = illegal_policy::drop;
    if (!opt_.nonid_chosen && (suffixes & ICVF_DROP_NONID))
        nonid_policy_ = nonid_policy::drop;
    else if (!opt_.nonid_chosen && (suffixes & ICVF_TRANSLIT))
        nonid_policy_ = nonid_policy::translit;
    base_flags_ = (opt_.unhex ? ICVF_UNHEX_ILLEGAL : 0) | (opt_.unhex_nonid ? ICVF_UNHEX_NONID : 0);
    switch (nonid_policy_) {
    case nonid_policy::subst:
        break;
    case nonid_policy::drop:
        base_flags_ |= ICVF_DROP_NONID;
        break;
    case nonid_policy::hex:
        base_flags_ |= ICVF_HEX_NONID;
        break;
    case nonid_policy::translit:
        base_flags_ |= ICVF_TRANSLIT;
        break;
    }
    if (!main_.set_flags(base_flags_)) {
        error = std::string("cannot set the conversion's flags: ") + strerror(errno);
        return false;
    }

    std::string why;
    if (!positions_.open(opt_.from, why)) {
        error = "cannot read " + from_name_ + " back for positions: " + why;
        return false;
    }
    if (!target_.open(to_name_, why)) {
        error = "cannot ask " + to_name_ + " what it can represent: " + why;
        return false;
    }
    // What the target writes for an illegal sequence: for an illegal UCS-4
    // unit, under substitution.
    replacement_ = target_.bytes_of({0xFFFFFFFFu}, ICVF_SUBST_ILLEGAL);
    if (illegal_policy_ == illegal_policy::replace && fffd_is_there()) {
        // U+FFFD is written from the target's initial state, so only where
        // its form does not depend on what comes before it.
        std::string one = target_.bytes_of({0xFFFD}, 0);
        if (!one.empty() && target_.bytes_of({0xFFFD, 0xFFFD}, 0) == one + one)
            fffd_ = one;
    }

    // The input's own bytes for a line end (where calls end) and for the
    // prefix of escapes the output will hold, asked of UCS-4 -> FROM.
    conversion encoder;
    if (encoder.open(from_name_, UCS4_NAME, why)) {
        auto encode = [&](const std::vector<uint32_t> &codes) {
            std::vector<unsigned char> b = ucs4be_bytes(codes.data(), codes.size());
            std::string s(64, '\0');
            conversion::result r = encoder.convert(b.data(), b.size(), s.data(), s.size());
            encoder.reset();
            s.resize(r.err == 0 ? r.wrote : 0);
            return s;
        };
        line_end_ = encode({'\n'});
        std::vector<uint32_t> escape_codes;
        if (illegal_policy_ == illegal_policy::hex)
            escape_codes = {'I', 'L', '-', '-'};
        else if (nonid_policy_ == nonid_policy::hex)
            escape_codes = {'N', 'I', '-', '-'};
        if (!escape_codes.empty())
            escapes_.open(opt_.from, escape_codes, encode(escape_codes));
    }
    hint_.open(from_name_);
    return true;
}

unsigned converter::policy_flags() const {
    switch (illegal_policy_) {
    case illegal_policy::drop:
        return ICVF_DROP_ILLEGAL;
    case illegal_policy::hex:
        return ICVF_HEX_ILLEGAL;
    case illegal_policy::subst:
    case illegal_policy::replace:
    case illegal_policy::fail:
        break;
    }
    return ICVF_SUBST_ILLEGAL;
}

// A failed write is reported by whoever finishes the sink.
bool converter::emit(const char *data, size_t len) {
    return sink_ == nullptr || len == 0 || sink_->write(data, len);
}

bool converter::trouble(const std::string &what) {
    progress_.finish();
    if (sink_)
        sink_->flush();
    fprintf(messages_, "icvconv: %s: %s\n", name_->c_str(), what.c_str());
    return false;
}

bool converter::follow_to(decoder &d, uint64_t target, const decoder::codes_fn &each) {
    if (d.follow(positions_.history(), target, each))
        return true;
    return trouble(std::string("cannot read the input again: ") + strerror(errno));
}

// Where a call over in_[p..avail) ends: after the last line end, where a
// character surely ends, so that the call succeeds and its result counts;
// at `avail` when there is none.
size_t converter::line_cut(size_t p, size_t avail) const {
    if (line_end_.empty())
        return avail;
    size_t len = line_end_.size();
    unsigned char last = (unsigned char)line_end_.back();
    const unsigned char *base = in_.data();
    size_t end = avail;
    while (end > p) {
        const void *hit = memrchr(base + p, last, end - p);
        if (!hit)
            break;
        size_t at = (size_t)(static_cast<const unsigned char *>(hit) - base);
        if (at + 1 >= p + len && memcmp(base + at + 1 - len, line_end_.data(), len) == 0)
            return at + 1;
        end = at;
    }
    return avail;
}

// Bytes read from anything but a regular file are kept only up to a bound:
// the decoders catch up before older ones go.
bool converter::make_history_room(size_t more) {
    uint64_t floor = positions_.floor_for(more);
    if (!positions_.floor_rises(floor))
        return true;
    if (!positions_.catch_up(floor, base_) ||
        !escapes_.catch_up(positions_.history(), floor, base_))
        return trouble(std::string("cannot read the input again: ") + strerror(errno));
    positions_.raise_floor(floor);
    return true;
}

void converter::say(const position &at, const char *what, const unsigned char *bytes,
                    size_t len) {
    progress_.finish();
    // What was converted before comes before the message.
    if (sink_)
        sink_->flush();
    // Built by hand: --check on damaged input says this millions of times.
    message_ = "icvconv: ";
    at.append_to(message_, *name_);
    message_ += what;
    append_hex(message_, bytes, len);
    message_ += '\n';
    fwrite(message_.data(), 1, message_.size(), messages_);
}

void converter::say_nonid(const position &at, uint32_t code) {
    progress_.finish();
    if (sink_)
        sink_->flush();
    message_ = "icvconv: ";
    at.append_to(message_, *name_);
    message_ += ": " + code_name(code) + " cannot be written in " + printable(to_name_) + "\n";
    fwrite(message_.data(), 1, message_.size(), messages_);
}

// What a span of the main conversion, [from, to) of the file, tells: the
// characters the target lacks, and past the first illegal sequence of a
// lossy run the sequences.
bool converter::after_span(uint64_t from, uint64_t to, span_news news) {
    if (to == from)
        return true;
    if (damaged_)
        return count_damaged(from, to, news);
    return news == span_news::none || find_nonid(from, to, news);
}

// The scout, which drops bad sequences, counts the characters the target
// lacks in the span; the follower finds them only when one must be named.
bool converter::find_nonid(uint64_t from, uint64_t to, span_news news) {
    (void)news;
    size_t lacking = 0;
    if (!follow_to(positions_.scout(), from) ||
        !follow_to(positions_.scout(), to, [&](const unsigned char *u, size_t n) { lacking += target_.missing(u, n); }))
        return false;
    if (lacking == 0)
        return true;
    bad_ = true;
    if (!opt_.check && !first_nonid_.empty()) {
        nonid_ += lacking;
        return true;
    }
    return locate_nonid(from, to, lacking);
}

// Steps the follower through [from, to) character by character and names
// the characters the target lacks, `expected` of them.
bool converter::locate_nonid(uint64_t from, uint64_t to, size_t expected) {
    decoder &follow = positions_.follower();
    if (!follow_to(follow, from))
        return false;
    std::vector<decoder::character> chars;
    std::vector<uint32_t> codes;
    decoder::character c;
    int got;
    while ((got = follow.next(positions_.history(), to, c)) == 1) {
        chars.push_back(c);
        codes.push_back(c.code);
    }
    if (got < 0)
        return trouble(std::string("cannot read the input again: ") + strerror(errno));
    // Halves that hold some, down to single characters.
    std::vector<size_t> found;
    std::function<void(size_t, size_t, size_t)> search = [&](size_t lo, size_t hi, size_t n) {
        if (n == 0)
            return;
        if (hi - lo == 1) {
            found.push_back(lo);
            return;
        }
        size_t mid = lo + (hi - lo) / 2;
        size_t left = target_.missing(codes.data() + lo, mid - lo);
        search(lo, mid, left);
        search(mid, hi, n > left ? n - left : target_.missing(codes.data() + mid, hi - mid));
    };
    if (!codes.empty())
        search(0, codes.size(), expected);
    for (size_t i : found) {
        ++nonid_;
        if (opt_.check)
            say_nonid(chars[i].at, chars[i].code);
        if (first_nonid_.empty())
            first_nonid_ = chars[i].at.describe(*name_) + " (" + code_name(chars[i].code) + ")";
    }
    return true;
}

// Past the first illegal sequence of a lossy run both decoders read what
// the conversion took: the "?" codes the follower writes and the scout
// does not are the illegal sequences.
bool converter::count_damaged(uint64_t from, uint64_t to, span_news news) {
    size_t lacking = 0;
    decoder::codes_fn ask = nullptr;
    if (news != span_news::none)
        ask = [&](const unsigned char *u, size_t n) { lacking += target_.missing(u, n); };
    if (!follow_to(positions_.scout(), to, ask))
        return false;
    bad_ = bad_ || lacking > 0;
    if (lacking > 0 && (opt_.check || first_nonid_.empty())) {
        if (!locate_nonid(from, to, lacking))
            return false;
    } else {
        nonid_ += lacking;
        if (!follow_to(positions_.follower(), to))
            return false;
    }
    uint64_t counted = positions_.sequences();
    illegal_ += counted - questions_counted_;
    questions_counted_ = counted;
    return true;
}

// The main conversion stopped at an illegal sequence at in_[p].
file_result converter::illegal_at(size_t &p, size_t avail) {
    uint64_t at = base_ + p;
    decoder &follow = positions_.follower();
    if (!follow_to(follow, at))
        return file_result::trouble;
    if (follow.at().offset != at) {
        trouble("the input's decoder does not stop where the conversion did");
        return file_result::trouble;
    }
    position where = follow.at();
    size_t len = follow.pass_bad(positions_.history());
    if (len == 0 || len > avail - p) {
        trouble("the input's decoder finds no illegal sequence where the conversion did");
        return file_result::trouble;
    }
    bad_ = true;
    ++illegal_;
    if (first_bad_.empty())
        first_bad_ = where.describe(*name_);
    hint_.note(in_.data() + p, len);
    if (opt_.check) {
        say(where, ": illegal input sequence ", in_.data() + p, len);
        p += len; // the conversion reads on after it, as it would have
        return file_result::clean;
    }
    if (illegal_policy_ == illegal_policy::fail) {
        say(where, ": illegal input sequence ", in_.data() + p, len);
        progress_.finish();
        return file_result::stopped;
    }
    if (illegal_policy_ == illegal_policy::replace && !fffd_.empty()) {
        p += len;
        return emit(fffd_) ? file_result::clean : file_result::trouble;
    }
    // The module applies the policy from here on, whole blocks at a time.
    if (!follow_to(positions_.scout(), at + len))
        return file_result::trouble;
    questions_counted_ = positions_.sequences();
    damaged_ = true;
    if (!main_.set_flags(base_flags_ | policy_flags())) {
        trouble(std::string("cannot set the conversion's flags: ") + strerror(errno));
        return file_result::trouble;
    }
    return file_result::clean;
}

// What stands in for an incomplete last character, written after the
// conversion's closing bytes, from the target's initial state.
bool converter::write_tail(const unsigned char *p, size_t len) {
    switch (illegal_policy_) {
    case illegal_policy::fail:
    case illegal_policy::drop:
        return true;
    case illegal_policy::subst:
        return emit(replacement_);
    case illegal_policy::replace:
        return emit(fffd_.empty() ? replacement_ : fffd_);
    case illegal_policy::hex:
        break;
    }
    static const char DIGITS[] = "0123456789ABCDEF";
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < len; ++i)
        codes.insert(codes.end(), {'I', 'L', '-', '-', (uint32_t)DIGITS[p[i] >> 4],
                                   (uint32_t)DIGITS[p[i] & 15]});
    return emit(target_.bytes_of(codes, 0));
}

// Text that already looks like an escape: said once a run.
void converter::look_for_escapes(const unsigned char *p, size_t n) {
    position at;
    if (!escapes_.look(positions_.history(), p, n, at))
        return;
    bool illegal = escapes_.illegal();
    std::string meant = illegal ? "illegal input" : "a character " + printable(to_name_) + " lacks";
    progress_.finish();
    fprintf(messages_,
            "icvconv: %s: the input already holds text that looks like a hex escape; "
            "a later %s cannot tell it from one written for %s\n",
            at.describe(*name_).c_str(), illegal ? "--unhex" : "--unhex-nonid", meant.c_str());
}

file_result converter::convert(int fd, const std::string &name) {
    struct stat sb;
    uint64_t size = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) ? (uint64_t)sb.st_size : 0;
    bool show = opt_.progress == options::progress_on ||
                (opt_.progress == options::progress_auto && size > PROGRESS_THRESHOLD &&
                 isatty(STDERR_FILENO));
    return convert([fd](unsigned char *buf, size_t n) { return ::read(fd, buf, n); }, name, size,
                   show, fd);
}

file_result converter::convert(const read_fn &read, const std::string &name, uint64_t size,
                               bool show_progress, int fd) {
    name_ = &name;
    base_ = 0;
    damaged_ = false;
    bad_ = false;
    questions_counted_ = 0;
    positions_.start(fd);
    escapes_.restart();
    main_.reset(); // after a file that failed half-way, as after one that ended
    if (!main_.set_flags(base_flags_)) {
        trouble(std::string("cannot set the conversion's flags: ") + strerror(errno));
        return file_result::trouble;
    }
    if (show_progress)
        progress_.start(name, size);

    size_t carry = 0;
    for (bool eof = false; !eof;) {
        // Output goes out before each read, so that a stream flows.
        if (sink_ && !sink_->flush())
            return file_result::trouble;
        ssize_t n = read(in_.data() + carry, std::min(IN_BLOCK, in_.size() - carry));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            progress_.finish();
            fprintf(messages_, "icvconv: %s: read error: %s\n", name.c_str(), strerror(errno));
            return file_result::trouble;
        }
        eof = n == 0;
        if (!make_history_room((size_t)n))
            return file_result::trouble;
        positions_.append(in_.data() + carry, (size_t)n);
        look_for_escapes(in_.data() + carry, (size_t)n);
        size_t avail = carry + (size_t)n, p = 0;
        // Calls end after the last line end, unless that is the end of the
        // file or was found inside a character.
        size_t cut = eof ? avail : line_cut(0, avail);
        while (p < avail) {
            size_t end = p < cut ? cut : avail;
            conversion::result r = main_.convert(in_.data() + p, end - p, out_.data(), out_.size());
            if (!emit(out_.data(), r.wrote))
                return file_result::trouble;
            uint64_t from = base_ + p;
            p += r.used;
            span_news news = r.err == 0 ? (r.count ? span_news::some : span_news::none)
                                        : span_news::unknown; // a failed call tells no count
            if (!after_span(from, base_ + p, news))
                return file_result::trouble;
            if (r.err == 0) {
                if (end < avail && p >= cut)
                    break; // the rest waits for its line end
                continue;
            }
            if (r.err == E2BIG) {
                if (r.used == 0 && r.wrote == 0) {
                    trouble("conversion failed: one character needs more room than there is");
                    return file_result::trouble;
                }
                continue;
            }
            if (r.err == EINVAL) {
                if (end < avail) {
                    cut = avail; // that line end was inside a character
                    continue;
                }
                break; // the rest of the character comes with the next read
            }
            if (r.err != EILSEQ) {
                trouble(std::string("conversion failed: ") + strerror(r.err));
                return file_result::trouble;
            }
            file_result f = illegal_at(p, avail);
            if (f == file_result::stopped) {
                // What was converted before the sequence ends as a text
                // does: held codes and the target's closing bytes.
                conversion::result r = main_.flush(out_.data(), out_.size());
                if (!emit(out_.data(), r.wrote) || (sink_ && !sink_->flush()))
                    return file_result::trouble;
            }
            if (f != file_result::clean)
                return f;
        }
        memmove(in_.data(), in_.data() + p, avail - p);
        base_ += p;
        carry = avail - p;
        progress_.update(base_);
    }
    look_for_escapes(nullptr, 0);

    // The end of each file is the end of its text: write what the
    // conversion holds back, which comes before an incomplete last
    // character, and start the next file afresh.
    conversion::result r = main_.flush(out_.data(), out_.size());
    if (!emit(out_.data(), r.wrote))
        return file_result::trouble;
    if (carry > 0) {
        if (!follow_to(positions_.follower(), base_))
            return file_result::trouble;
        bad_ = true;
        ++incomplete_;
        if (opt_.check || illegal_policy_ == illegal_policy::fail || !opt_.silent)
            say(positions_.follower().at(), ": incomplete character at end of input: ", in_.data(),
                carry);
        if (!opt_.check && !write_tail(in_.data(), carry))
            return file_result::trouble;
    }
    progress_.finish();
    if (sink_ && !sink_->flush())
        return file_result::trouble;
    // In fail mode a file cut in a character stops the run as an illegal
    // sequence does.
    if (carry > 0 && illegal_policy_ == illegal_policy::fail && !opt_.check)
        return file_result::stopped;
    return bad_ ? file_result::bad_input : file_result::clean;
}

std::string converter::summary() const {
    std::string s;
    if (illegal_ > 0 && illegal_policy_ != illegal_policy::fail && !opt_.check)
        s += "icvconv: " + plural(illegal_, "illegal sequence ", "illegal sequences ") +
             illegal_verb(illegal_policy_, !fffd_.empty()) + ", first at " + first_bad_ + "\n";
    if (nonid_ > 0 && !opt_.check)
        s += "icvconv: " + plural(nonid_, "character", "characters") + " not in " +
             printable(to_name_) + " " + nonid_verb(nonid_policy_) + ", first at " + first_nonid_ + "\n";
    s += hint_.summary();
    return s;
}
