#include "detect.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "conversion.h"
#include "icv_flags.h"
#include "position.h"
#include "printable.h"
#include "registry.h"

namespace {

constexpr size_t BLOCK = 64 * 1024;

// One encoding reading the file: through NAME -> UCS-4, in fail mode, or
// byte by byte for ASCII, which has no module of its own.
struct candidate {
    std::string name;
    std::unique_ptr<conversion> cd; // null for ASCII
    std::string marker;             // bytes the file must hold, "" for none
    bool marked = false;            // the marker was seen
    position at;
    std::vector<unsigned char> pending; // a character cut by the read
    bool failed = false;
    bool incomplete = false;
};

std::string unhex(const char *hex) {
    std::string s;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], '\0'};
        s += (char)strtoul(pair, nullptr, 16);
    }
    return s;
}

// The registry's candidates in their order, ASCII among them before the
// first that needs no marker: a file that holds a marker is in that
// encoding even where its bytes are all ASCII, and the others all read
// ASCII.
std::vector<candidate> candidates() {
    std::vector<const icv_registry_row *> rows;
    for (const icv_registry_row &row : ICV_REGISTRY)
        if (row.detect > 0)
            rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const icv_registry_row *a, const icv_registry_row *b) {
        return a->detect < b->detect;
    });
    std::vector<candidate> cands;
    bool ascii = false;
    for (const icv_registry_row *row : rows) {
        if (!ascii && !*row->marker) {
            candidate c;
            c.name = "ASCII";
            cands.push_back(std::move(c));
            ascii = true;
        }
        candidate c;
        c.name = row->name;
        c.marker = unhex(row->marker);
        std::string why;
        c.cd = std::make_unique<conversion>();
        if (!c.cd->open(UCS4_NAME, row->name, why))
            continue; // no module for it here
        cands.push_back(std::move(c));
    }
    if (!ascii) {
        candidate c;
        c.name = "ASCII";
        cands.push_back(std::move(c));
    }
    return cands;
}

uint32_t code_at(const char *p) {
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    return (uint32_t)u[0] << 24 | (uint32_t)u[1] << 16 | (uint32_t)u[2] << 8 | u[3];
}

void read_ascii(candidate &c, const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            c.failed = true;
            return;
        }
        c.at.pass(p[i]);
        ++c.at.offset;
    }
}

void read_block(candidate &c, const unsigned char *p, size_t n, std::vector<char> &out) {
    if (c.failed)
        return;
    if (!c.cd) {
        read_ascii(c, p, n);
        return;
    }
    c.pending.insert(c.pending.end(), p, p + n);
    size_t done = 0;
    while (done < c.pending.size()) {
        conversion::result r =
            c.cd->convert(c.pending.data() + done, c.pending.size() - done, out.data(), out.size());
        for (size_t i = 0; i + 4 <= r.wrote; i += 4)
            c.at.pass(code_at(out.data() + i));
        c.at.offset += r.used;
        done += r.used;
        if (r.err == 0 || (r.err == E2BIG && (r.used || r.wrote)))
            continue;
        if (r.err != EINVAL)
            c.failed = true;
        break;
    }
    c.pending.erase(c.pending.begin(), c.pending.begin() + (ptrdiff_t)done);
}

// 0 recognised, 1 not, 2 unreadable.
int detect_one(const std::string &path, FILE *out) {
    // As every line shows it, standard input as the conversion's messages do.
    const std::string file = path == "-" ? "standard input" : printable(path);
    int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "icvconv: %s: %s\n", file.c_str(), strerror(errno));
        return 2;
    }
    std::vector<candidate> cands = candidates();
    size_t longest_marker = 0;
    for (const candidate &c : cands)
        longest_marker = std::max(longest_marker, c.marker.size());
    std::vector<unsigned char> buf(BLOCK);
    std::vector<char> codes(4 * BLOCK + 64);
    std::string tail; // the last bytes of the previous read, for a cut marker
    int status = 0;
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "icvconv: %s: read error: %s\n", file.c_str(), strerror(errno));
            status = 2;
            break;
        }
        if (n == 0)
            break;
        if (longest_marker > 0) {
            std::string seen = tail + std::string(reinterpret_cast<char *>(buf.data()), (size_t)n);
            for (candidate &c : cands)
                c.marked = c.marked || (!c.marker.empty() && seen.find(c.marker) != std::string::npos);
            size_t keep = longest_marker - 1;
            tail = seen.substr(seen.size() > keep ? seen.size() - keep : 0);
        }
        bool alive = false;
        for (candidate &c : cands) {
            read_block(c, buf.data(), (size_t)n, codes);
            alive = alive || !c.failed;
        }
        if (!alive)
            break; // every candidate has met a bad byte
    }
    if (fd != STDIN_FILENO)
        close(fd);
    if (status != 0)
        return status;
    for (candidate &c : cands) {
        if (!c.failed && !c.pending.empty()) {
            c.failed = true;
            c.incomplete = true;
        }
    }
    const candidate *found = nullptr, *closest = nullptr;
    for (const candidate &c : cands) {
        if (!c.marker.empty() && !c.marked)
            continue;
        if (!c.failed && !found)
            found = &c;
        if (c.failed && (!closest || c.at.offset > closest->at.offset))
            closest = &c;
    }
    if (found) {
        fprintf(out, "%s: %s\n", file.c_str(), found->name.c_str());
        return 0;
    }
    if (!closest) {
        fprintf(out, "%s: unknown\n", file.c_str());
        return 1;
    }
    fprintf(out, "%s: unknown (%s reads furthest: %s at %s)\n", file.c_str(),
            closest->name.c_str(), closest->incomplete ? "incomplete character" : "illegal input",
            closest->at.describe(file).c_str());
    return 1;
}

} // namespace

int detect_files(const std::vector<std::string> &files, FILE *out) {
    int status = 0;
    for (const std::string &f : files)
        status = std::max(status, detect_one(f, out));
    return status;
}
