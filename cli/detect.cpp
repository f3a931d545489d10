#include "detect.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "conversion.h"
#include "detect_evidence.h"
#include "icv_flags.h"
#include "position.h"
#include "printable.h"
#include "registry.h"

namespace {

constexpr size_t BLOCK = 64 * 1024;

// Evidence, in half bits.  A sure answer has SURE at least and MARGIN more
// than the next best reading; reading stops early once one has STOP more
// than every other and the others cannot win any more.
constexpr long long SURE = 48, MARGIN = 32, STOP = 4096;

// One encoding reading the file: through NAME -> UCS-4, in fail mode, or
// byte by byte for ASCII, which has no module of its own.
struct candidate {
    const icv_registry_row *row = nullptr; // null for ASCII
    std::string name;
    std::unique_ptr<conversion> cd; // null for ASCII
    std::string marker;             // bytes the file must hold, "" for none
    bool marked = false;            // the marker was seen
    bool signed_ = false;           // its signature starts the file
    // It reads ASCII bytes as themselves and stays as it was (the
    // registry's families of ASCII and byte pairs, and UTF-8): it need not
    // read the file while ASCII still does, as it reads the same.
    bool like_ascii = false;
    bool started = false; // reading, not following ASCII
    bool fed = false;     // has read the current block
    const language_model *language = nullptr;
    long long evidence = 0;
    position at;
    std::vector<unsigned char> pending; // a character cut by the read
    bool failed = false;
    bool incomplete = false;
    bool given_up = false; // so far from its language that it reads no more

    bool alive() const { return !failed; }
    bool rejected() const { return language && evidence <= 0; }
};

std::string unhex(const char *hex, size_t len) {
    std::string s;
    for (size_t i = 0; i + 1 < len; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], '\0'};
        s += (char)strtoul(pair, nullptr, 16);
    }
    return s;
}

// The row's signatures, as bytes.
std::vector<std::string> signatures(const icv_registry_row &row) {
    std::vector<std::string> out;
    for (const char *p = row.signature; *p;) {
        const char *end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        out.push_back(unhex(p, len));
        p += len + (end ? 1 : 0);
    }
    return out;
}

bool open_candidate(candidate &c, const icv_registry_row &row) {
    c.row = &row;
    c.name = row.name;
    c.marker = unhex(row.marker, strlen(row.marker));
    c.like_ascii = strcmp(row.family, "pair") == 0 || strcmp(row.family, "utf8") == 0;
    c.language = find_language(row.language);
    std::string why;
    c.cd = std::make_unique<conversion>();
    return c.cd->open(UCS4_NAME, row.name, why); // false: no module for it here
}

// The candidates for a file that starts with `head`: the row whose
// signature starts it, then the registry's candidates in their order, ASCII
// among them before the first that needs no marker (a file that holds a
// marker is in that encoding even where its bytes are all ASCII, and the
// others all read ASCII).
std::vector<candidate> candidates(const std::string &head) {
    const icv_registry_row *signed_row = nullptr;
    size_t signed_len = 0;
    for (const icv_registry_row &row : ICV_REGISTRY)
        for (const std::string &sig : signatures(row))
            if (sig.size() > signed_len && head.compare(0, sig.size(), sig) == 0) {
                signed_row = &row;
                signed_len = sig.size();
            }
    std::vector<candidate> cands;
    if (signed_row) {
        candidate c;
        if (open_candidate(c, *signed_row)) {
            c.signed_ = true;
            c.like_ascii = false;
            c.marker.clear();
            cands.push_back(std::move(c));
        } else {
            signed_row = nullptr;
        }
    }
    std::vector<const icv_registry_row *> rows;
    for (const icv_registry_row &row : ICV_REGISTRY)
        if (row.detect > 0 && &row != signed_row)
            rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const icv_registry_row *a, const icv_registry_row *b) {
        return a->detect < b->detect;
    });
    bool ascii = false;
    for (const icv_registry_row *row : rows) {
        if (!ascii && !*row->marker) {
            candidate c;
            c.name = "ASCII";
            c.started = true;
            cands.push_back(std::move(c));
            ascii = true;
        }
        candidate c;
        if (open_candidate(c, *row))
            cands.push_back(std::move(c));
    }
    if (!ascii) {
        candidate c;
        c.name = "ASCII";
        c.started = true;
        cands.push_back(std::move(c));
    }
    for (candidate &c : cands)
        c.started = c.started || !c.like_ascii;
    return cands;
}

// Big-endian, through unsigned char so that high bytes are not sign-extended: 00 00 AC 00 gives
// 0xAC00.
uint32_t code_at(const char *p) {
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    return (uint32_t)u[0] << 24 | (uint32_t)u[1] << 16 | (uint32_t)u[2] << 8 | u[3];
}

// The offset of the first byte above 0x7F in p[0..n), n if none.
size_t ascii_run(const unsigned char *p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// Moves `at` past the ASCII bytes p[0..n), one character each.
void pass_ascii(position &at, const unsigned char *p, size_t n) {
    size_t lines = 0;
    for (size_t i = 0; i < n; ++i)
        lines += p[i] == '\n';
    const void *last = lines ? memrchr(p, '\n', n) : nullptr;
    at.line += lines;
    at.column = last ? (unsigned long long)(p + n - static_cast<const unsigned char *>(last))
                     : at.column + n;
    at.offset += n;
}

// Moves the candidate past `count` codes it read and weighs those beyond
// ASCII.  Most codes are ASCII: they are compared whole, in the codes'
// byte order, and need no decoding.
void weigh(candidate &c, int (*weight)(uint32_t), const char *codes, size_t count) {
    constexpr bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    constexpr uint32_t NEWLINE = little ? 0x0A000000u : 0x0000000Au;
    constexpr uint32_t BEYOND_ASCII = little ? 0x80FFFFFFu : 0xFFFFFF80u;
    constexpr size_t RUN = 16;
    size_t lines = 0, last_line = SIZE_MAX; // the newline last met
    long long evidence = 0;
    for (size_t i = 0; i < count; i += RUN) {
        size_t end = std::min(count, i + RUN);
        uint32_t any = 0;
        for (size_t k = i; k < end; ++k) {
            uint32_t w;
            memcpy(&w, codes + 4 * k, 4);
            any |= w & BEYOND_ASCII;
            lines += w == NEWLINE;
        }
        if (any)
            for (size_t k = i; k < end; ++k)
                if (uint32_t code = code_at(codes + 4 * k); code >= 0x80)
                    evidence += weight(code);
    }
    if (lines)
        for (size_t k = count; k-- > 0;) {
            uint32_t w;
            memcpy(&w, codes + 4 * k, 4);
            if (w == NEWLINE) {
                last_line = k;
                break;
            }
        }
    c.evidence += evidence;
    c.at.line += lines;
    c.at.column = last_line == SIZE_MAX ? c.at.column + count : count - last_line;
}

void read_block(candidate &c, const unsigned char *p, size_t n, std::vector<char> &out) {
    // A character cut by the last read is read whole with this block's start.
    if (!c.pending.empty()) {
        c.pending.insert(c.pending.end(), p, p + n);
        p = c.pending.data();
        n = c.pending.size();
    }
    size_t done = 0;
    int (*weight)(uint32_t) = c.language ? c.language->weight : structural_weight;
    while (done < n) {
        conversion::result r = c.cd->convert(p + done, n - done, out.data(), out.size());
        weigh(c, weight, out.data(), r.wrote / 4);
        c.at.offset += r.used;
        done += r.used;
        if (r.err == 0 || (r.err == E2BIG && (r.used || r.wrote)))
            continue;
        if (r.err != EINVAL)
            c.failed = true;
        break;
    }
    std::vector<unsigned char> rest(p + done, p + n);
    c.pending.swap(rest);
}

struct judgement {
    const candidate *best = nullptr, *runner_up = nullptr, *rejected = nullptr;
    bool sure = false;
    bool open = false; // a candidate that may still win has not been weighed
};

// The answer from what the candidates have read.  `whole`: they have read
// the whole file; else a candidate still reading with one that extends it
// (reads alike everything it reads) gives way to that one, since the rest
// may hold what only the wider one reads.
judgement judge(const std::vector<candidate> &cands, bool whole) {
    judgement j;
    for (const candidate &c : cands) {
        if (c.alive() && (c.signed_ || (!c.marker.empty() && c.marked) || (!c.row && whole))) {
            j.best = &c; // a signature, a marker or plain ASCII settles it
            j.sure = true;
            return j;
        }
        if (c.alive() && (!c.row || !c.marker.empty()))
            j.open = true; // ASCII, or a marker still to come
    }
    auto same_reading = [&](const candidate &c) {
        for (const candidate &o : cands) {
            if (&o == &c || !o.alive() || !o.row || !c.row)
                continue;
            if (whole ? strcmp(c.row->extends, o.name.c_str()) == 0
                      : strcmp(o.row->extends, c.name.c_str()) == 0)
                return true;
        }
        return false;
    };
    for (const candidate &c : cands) {
        if (!c.alive() || !c.row || !c.marker.empty() || c.signed_ || same_reading(c))
            continue;
        if (c.rejected()) {
            if (!j.rejected || c.evidence > j.rejected->evidence)
                j.rejected = &c;
            continue;
        }
        if (!j.best || c.evidence > j.best->evidence) {
            j.runner_up = j.best;
            j.best = &c;
        } else if (!j.runner_up || c.evidence > j.runner_up->evidence) {
            j.runner_up = &c;
        }
    }
    j.sure = j.best && j.best->evidence >= SURE &&
             (!j.runner_up || j.best->evidence - j.runner_up->evidence >= MARGIN);
    return j;
}

// Whether what has been read settles the answer: one candidate far ahead
// of every other that still reads, or none left that could win.
bool settled(const std::vector<candidate> &cands, const judgement &j) {
    if (j.open)
        return false;
    if (j.best && j.best->signed_)
        return true;
    auto alike = [&](const candidate &c) { // reads what the best reads, and as it does
        return j.best && c.row && j.best->row &&
               (strcmp(c.row->extends, j.best->name.c_str()) == 0 ||
                strcmp(j.best->row->extends, c.name.c_str()) == 0);
    };
    for (const candidate &c : cands) {
        if (&c == j.best || !c.alive() || c.given_up || alike(c))
            continue;
        if (!j.best || c.evidence > j.best->evidence - STOP)
            return false;
    }
    return !j.best || j.best->evidence >= STOP;
}

// Reads up to n bytes, fewer only at the end: the count, or -1 with errno.
ssize_t read_full(int fd, unsigned char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += (size_t)r;
    }
    return (ssize_t)got;
}

// Marks the candidates whose marker stands in the block or across its
// start (`tail`: the end of the block before).
void look_for_markers(std::vector<candidate> &cands, std::string &tail, const unsigned char *p,
                      size_t n) {
    size_t longest = 0;
    for (candidate &c : cands) {
        if (c.marker.empty() || c.marked || c.failed)
            continue;
        longest = std::max(longest, c.marker.size());
        std::string across = tail + std::string(reinterpret_cast<const char *>(p),
                                                std::min(n, c.marker.size() - 1));
        c.marked = across.find(c.marker) != std::string::npos;
        // A marker starts with a byte rare in text: memchr finds it quicker
        // than memmem the marker.
        for (const unsigned char *q = p, *end = p + n; !c.marked && q < end; ++q) {
            q = static_cast<const unsigned char *>(memchr(q, (unsigned char)c.marker[0],
                                                          (size_t)(end - q)));
            if (!q)
                break;
            c.marked = (size_t)(end - q) >= c.marker.size() &&
                       memcmp(q, c.marker.data(), c.marker.size()) == 0;
        }
    }
    if (longest == 0)
        return;
    size_t keep = longest - 1;
    tail.append(reinterpret_cast<const char *>(p + (n > keep ? n - keep : 0)), std::min(n, keep));
    if (tail.size() > keep)
        tail.erase(0, tail.size() - keep);
}

} // namespace

std::string detection::describe() const {
    switch (kind) {
    case sure:
        return name;
    case guess:
        return name + (runner_up.empty() ? " (guess)" : " (guess; runner-up " + runner_up + ")");
    case unknown:
        return "unknown" + (reason.empty() ? "" : " (" + reason + ")");
    case unreadable:
        break;
    }
    return "unreadable";
}

detection detect_input(int fd, const std::string &file, std::vector<unsigned char> *kept) {
    detection d;
    std::vector<unsigned char> buf(BLOCK);
    std::vector<char> codes(4 * BLOCK + 64);
    std::vector<candidate> cands;
    std::string tail; // the last bytes of the previous read, for a cut marker
    candidate *ascii = nullptr;
    bool first = true;
    d.whole = false;
    for (;;) {
        ssize_t n = read_full(fd, buf.data(), buf.size());
        if (n < 0) {
            fprintf(stderr, "icvconv: %s: read error: %s\n", file.c_str(), strerror(errno));
            d.kind = detection::unreadable;
            return d;
        }
        if (kept)
            kept->insert(kept->end(), buf.begin(), buf.begin() + n);
        if (first) {
            cands = candidates(std::string(reinterpret_cast<char *>(buf.data()), (size_t)n));
            for (candidate &c : cands)
                if (!c.row)
                    ascii = &c;
            first = false;
        }
        if (n == 0) {
            d.whole = true;
            break;
        }
        const unsigned char *p = buf.data();
        look_for_markers(cands, tail, p, (size_t)n);
        bool fed = false; // those that start here have read the block from there
        if (ascii->alive()) {
            size_t run = ascii_run(p, (size_t)n);
            pass_ascii(ascii->at, p, run);
            if (run < (size_t)n) {
                ascii->failed = true;
                fed = true;
                for (candidate &c : cands) {
                    if (c.started)
                        continue;
                    c.started = true;
                    c.at = ascii->at;
                    c.fed = true;
                    read_block(c, p + run, (size_t)n - run, codes);
                }
            }
        }
        for (candidate &c : cands) {
            if (!c.row || !c.started || c.failed || c.given_up || (fed && c.fed))
                continue;
            read_block(c, p, (size_t)n, codes);
        }
        for (candidate &c : cands)
            c.fed = false;
        for (candidate &c : cands)
            if (c.language && c.evidence <= -STOP)
                c.given_up = true;
        // A short read is the end: read_full reads all it can.
        if ((size_t)n < BLOCK) {
            d.whole = true;
            break;
        }
        if (settled(cands, judge(cands, false)))
            break;
    }
    for (candidate &c : cands) {
        if (d.whole && !c.failed && !c.pending.empty()) {
            c.failed = true;
            c.incomplete = true;
        }
    }
    judgement j = judge(cands, d.whole);
    if (j.best) {
        d.kind = j.sure ? detection::sure : detection::guess;
        d.name = j.best->name;
        if (!j.sure && j.runner_up)
            d.runner_up = j.runner_up->name;
        return d;
    }
    d.kind = detection::unknown;
    if (j.rejected) {
        d.reason = "read as " + j.rejected->name + ", the text is not " + j.rejected->language->name;
        return d;
    }
    const candidate *closest = nullptr;
    for (const candidate &c : cands) {
        if (!c.marker.empty() && !c.marked)
            continue;
        if (c.failed && (!closest || c.at.offset > closest->at.offset))
            closest = &c;
    }
    if (closest)
        d.reason = closest->name + " reads furthest: " +
                   (closest->incomplete ? "incomplete character" : "illegal input") + " at " +
                   closest->at.describe(file);
    return d;
}

int detect_files(const std::vector<std::string> &files, FILE *out) {
    int status = 0;
    for (const std::string &path : files) {
        // As every line shows it, standard input as the conversion's messages do.
        const std::string file = path == "-" ? "standard input" : printable(path);
        int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fprintf(stderr, "icvconv: %s: %s\n", file.c_str(), strerror(errno));
            status = 2;
            continue;
        }
        detection d = detect_input(fd, file, nullptr);
        if (fd != STDIN_FILENO)
            close(fd);
        if (d.kind == detection::unreadable) {
            status = 2;
            continue;
        }
        fprintf(out, "%s: %s\n", file.c_str(), d.describe().c_str());
        if (d.kind != detection::sure)
            status = std::max(status, 1);
    }
    return status;
}
