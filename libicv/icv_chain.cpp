#include "icv_chain.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "icv_error.h"

namespace {

constexpr uint32_t CODE = 4;          // bytes of one UCS-4 code
constexpr uint32_t MID_BYTES = 2048;  // codes between the stages
constexpr uint32_t MAX_GROUPS = MID_BYTES / CODE + 2;
constexpr uint32_t AHEAD_BYTES = 4096; // input the first stage may be ahead by

} // namespace

struct icv_chain {
    // Codes from the first stage; [mid_off, mid_len) not yet taken by the
    // second.
    unsigned char mid[MID_BYTES];
    uint32_t mid_off, mid_len;
    // What each call of the first stage did: the end of its codes in mid and
    // of its input bytes, counted from the start of the fill.
    struct group {
        uint32_t code_end, src_end;
    } groups[MAX_GROUPS];
    uint32_t g_first, g_len; // groups [g_first, g_len) not yet finished
    uint32_t src_base;       // src_end of the last finished group
    // The input bytes of the unfinished groups, kept when a call returns
    // with some, to recognise them when the caller passes them again.
    unsigned char ahead[AHEAD_BYTES];
};

namespace {

bool has_pending(const icv_chain *ch) { return ch->g_first < ch->g_len; }

uint32_t pending_src(const icv_chain *ch) {
    return has_pending(ch) ? ch->groups[ch->g_len - 1].src_end - ch->src_base : 0;
}

void clear(icv_chain *ch) {
    ch->mid_off = ch->mid_len = 0;
    ch->g_first = ch->g_len = 0;
    ch->src_base = 0;
}

void add_group(icv_chain *ch, uint32_t wrote, uint32_t src_end) {
    ch->mid_len += wrote;
    ch->groups[ch->g_len++] = {ch->mid_len, src_end};
}

uint32_t code_start(const icv_chain *ch, uint32_t g) { return g == 0 ? 0 : ch->groups[g - 1].code_end; }

// Finishes the groups whose codes the second stage has all taken; returns
// their input bytes.  Groups without codes in front of an unfinished group
// stay with it, so that a failure there leaves the caller's pointer before
// them.
uint32_t finish_groups(icv_chain *ch) {
    uint32_t g = ch->g_first, done = ch->g_first;
    while (g < ch->g_len && ch->groups[g].code_end <= ch->mid_off) {
        bool has_codes = ch->groups[g].code_end > code_start(ch, g);
        ++g;
        if (has_codes)
            done = g;
    }
    if (g == ch->g_len)
        done = g;
    uint32_t base = ch->src_base;
    if (done > ch->g_first) {
        ch->src_base = ch->groups[done - 1].src_end;
        ch->g_first = done;
    }
    return ch->src_base - base;
}

int refuse(icv_conv *c, const icv_stage &s, const char *why) {
    icv_set_error("%s: the module %s; the conversion is refused from now on", s.name, why);
    c->broken = true;
    return EIO;
}

// The first stage from in[0..inleft) into the empty buffer, one character a
// call: an output room of one code, more only for a character that needs it.
// Returns 0 when the buffer or the window is full or the input is used up,
// else the first stage's error at the end of the groups.
int fill(icv_conv *c, const char *in, size_t inleft, size_t *count) {
    icv_chain *ch = c->chain;
    clear(ch);
    uint32_t span = 0;
    while (span < inleft && span < AHEAD_BYTES && ch->g_len < MAX_GROUPS &&
           ch->mid_len + CODE <= MID_BYTES) {
        size_t limit = inleft - span;
        bool windowed = limit > AHEAD_BYTES - span;
        if (windowed)
            limit = AHEAD_BYTES - span;
        size_t room = CODE;
        for (;;) {
            const char *p = in + span;
            size_t left = limit;
            char *o = reinterpret_cast<char *>(ch->mid + ch->mid_len);
            size_t ol = room;
            size_t r = icv_stage_call(&c->first, &c->broken, &p, &left, &o, &ol);
            if (c->broken)
                return EIO;
            int e = errno;
            uint32_t used = (uint32_t)(limit - left), wrote = (uint32_t)(room - ol);
            if (used || wrote) {
                span += used;
                add_group(ch, wrote, span);
            }
            if (r != (size_t)-1) {
                *count += r;
                if (!used && !wrote)
                    return refuse(c, c->first, "stopped with input and output room left");
                break;
            }
            if (e == E2BIG) {
                if (used || wrote)
                    break; // the next call meets the larger character
                if (ch->mid_len + room + CODE <= MID_BYTES) {
                    room += CODE;
                    continue;
                }
                if (ch->mid_len > 0)
                    return 0; // convert what is there, then try again
                return refuse(c, c->first, "wrote more for one character than a chain holds");
            }
            if (e == EINVAL && windowed) {
                if (span > 0)
                    return 0; // a new window starts at this character
                return refuse(c, c->first, "read more for one character than a chain holds");
            }
            return e;
        }
    }
    return 0;
}

// The second stage over the codes not yet taken, into the caller's output.
// Returns 0 when it took them all, else why it stopped; *done gets the input
// bytes of the groups finished.
int drain(icv_conv *c, char **out, size_t *outleft, size_t *count, uint32_t *done) {
    icv_chain *ch = c->chain;
    int err = 0;
    *done = 0;
    if (ch->mid_off < ch->mid_len) {
        const char *p = reinterpret_cast<const char *>(ch->mid + ch->mid_off);
        size_t left = ch->mid_len - ch->mid_off;
        size_t r = icv_stage_call(&c->second, &c->broken, &p, &left, out, outleft);
        if (c->broken)
            return EIO;
        int e = errno;
        ch->mid_off = ch->mid_len - (uint32_t)left;
        if (r == (size_t)-1) {
            // The codes are whole unless the first stage wrote part of one.
            err = e == EINVAL ? refuse(c, c->first, "wrote part of a UCS-4 code") : e;
        } else {
            *count += r;
            if (left > 0)
                err = *outleft == 0 ? E2BIG
                                    : refuse(c, c->second, "stopped with input and output room left");
        }
    }
    *done = finish_groups(ch);
    return err;
}

} // namespace

icv_chain *icv_chain_new() { return static_cast<icv_chain *>(calloc(1, sizeof(icv_chain))); }

void icv_chain_free(icv_chain *ch) { free(ch); }

size_t icv_chain_convert(icv_conv *c, const char **inbuf, size_t *inbytesleft, char **outbuf,
                         size_t *outbytesleft) {
    icv_chain *ch = c->chain;
    const char *in = *inbuf;
    size_t left = *inbytesleft;
    size_t count = 0;
    uint32_t done = 0;
    int err = 0;

    // Codes held from the last call belong to input the caller has not been
    // told is converted: write them if it passes that input again.
    uint32_t held = pending_src(ch);
    if (held > 0 && (left < held || memcmp(in, ch->ahead, held) != 0))
        clear(ch);
    if (has_pending(ch)) {
        err = drain(c, outbuf, outbytesleft, &count, &done);
        in += done;
        left -= done;
    }
    while (err == 0 && left > 0) {
        int first_err = fill(c, in, left, &count);
        if (c->broken) {
            err = EIO;
            break;
        }
        err = drain(c, outbuf, outbytesleft, &count, &done);
        in += done;
        left -= done;
        if (err == 0)
            err = first_err;
    }
    if (err != 0 && !c->broken && has_pending(ch))
        memcpy(ch->ahead, in, pending_src(ch));
    *inbuf = in;
    *inbytesleft = left;
    if (err != 0) {
        errno = err;
        return (size_t)-1;
    }
    return count;
}

size_t icv_chain_flush(icv_conv *c, char **outbuf, size_t *outbytesleft) {
    icv_chain *ch = c->chain;
    if (pending_src(ch) > 0)
        clear(ch); // the caller gave up the input those codes came from
    if (outbuf == nullptr || *outbuf == nullptr) {
        icv_stage_call(&c->first, &c->broken, nullptr, nullptr, nullptr, nullptr);
        if (!c->broken)
            icv_stage_call(&c->second, &c->broken, nullptr, nullptr, nullptr, nullptr);
        if (c->broken) {
            errno = EIO;
            return (size_t)-1;
        }
        return 0;
    }
    size_t count = 0;
    uint32_t done;
    int err = 0;
    // Codes of an earlier flush that did not fit, then what the first stage
    // still holds, then the second stage's own flush.
    if (has_pending(ch))
        err = drain(c, outbuf, outbytesleft, &count, &done);
    if (err == 0) {
        clear(ch);
        char *o = reinterpret_cast<char *>(ch->mid);
        size_t ol = MID_BYTES;
        size_t r = icv_stage_call(&c->first, &c->broken, nullptr, nullptr, &o, &ol);
        if (c->broken)
            err = EIO;
        else if (r == (size_t)-1)
            err = errno == E2BIG ? refuse(c, c->first, "flushed more than a chain holds") : errno;
        else if (ol < MID_BYTES)
            add_group(ch, (uint32_t)(MID_BYTES - ol), 0);
    }
    if (err == 0)
        err = drain(c, outbuf, outbytesleft, &count, &done);
    if (err != 0) {
        errno = err;
        return (size_t)-1;
    }
    clear(ch);
    return icv_stage_call(&c->second, &c->broken, nullptr, nullptr, outbuf, outbytesleft);
}
