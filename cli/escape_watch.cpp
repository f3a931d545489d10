#include "escape_watch.h"

#include "icv_flags.h"

namespace {

bool is_hex_code(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

bool escape_watch::open(const std::string &from, const std::vector<uint32_t> &codes,
                        const std::string &prefix) {
    codes_ = codes;
    prefix_ = prefix;
    std::string why;
    if (!prefix_.empty() && !reader_.open(from, ICVF_SUBST_ILLEGAL, why)) {
        prefix_.clear();
        return false;
    }
    return true;
}

void escape_watch::restart() {
    if (reader_.is_open())
        reader_.restart();
    tail_.clear();
    chars_.clear();
}

bool escape_watch::catch_up(const input_history &h, uint64_t floor, uint64_t to) {
    return !reader_.is_open() || reader_.at().offset >= floor || reader_.follow(h, to);
}

bool escape_watch::look(const input_history &h, const unsigned char *p, size_t n,
                        position &found) {
    if (found_ || prefix_.empty())
        return false;
    // Enough of what came before for a prefix and its digits cut by a read.
    const size_t keep = prefix_.size() + 32;
    std::string window = tail_;
    if (n > 0)
        window.append(reinterpret_cast<const char *>(p), n);
    uint64_t window_at = h.end() - window.size();
    bool at_end = n == 0; // the end of the file: every candidate counts
    size_t last = at_end || window.size() < keep ? window.size() : window.size() - keep + 1;
    for (size_t pos = window.find(prefix_); pos != std::string::npos && pos < last;
         pos = window.find(prefix_, pos + 1)) {
        if (is_escape_at(h, window_at + pos)) {
            found_ = true;
            found = chars_.front().at;
            return true;
        }
    }
    tail_ = window.substr(std::min(last, window.size()));
    return false;
}

bool escape_watch::is_escape_at(const input_history &h, uint64_t off) {
    // Candidates come in order; the decoder's characters past an earlier
    // candidate that did not hold are kept for the next one.
    while (!chars_.empty() && chars_.front().at.offset < off)
        chars_.pop_front();
    if (chars_.empty()) {
        if (reader_.at().offset > off || !reader_.follow(h, off))
            return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        if (i >= chars_.size()) {
            decoder::character c;
            if (reader_.next(h, h.end(), c) != 1)
                return false;
            chars_.push_back(c);
        }
        const decoder::character &c = chars_[i];
        if (i == 0 && c.at.offset != off)
            return false; // not where a character begins
        if (i < 4 ? c.code != codes_[i] : !is_hex_code(c.code))
            return false;
    }
    return true;
}
