#include "icv_chain.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "icv_error.h"

namespace {

constexpr uint32_t CODE = 4;          // bytes of one UCS-4 code
constexpr uint32_t MID_BYTES = 2048;  // codes between the stages
// Converted one character a call, a block has a group for each character
// with codes, and one for the bytes without codes before each.
constexpr uint32_t MAX_GROUPS = 2 * (MID_BYTES / CODE) + 2;
constexpr uint32_t AHEAD_BYTES = 4096; // input the first stage may be ahead by

} // namespace

struct icv_chain {
    // Codes from the first stage; [mid_off, mid_len) not yet taken by the
    // second.
    unsigned char mid[MID_BYTES];
    uint32_t mid_off, mid_len;
    // What each call of the first stage did: the end of its codes in mid and
    // of its input bytes, counted from the start of the block, and the
    // output room it was given.
    struct group {
        uint32_t code_end, src_end, room;
    } groups[MAX_GROUPS];
    uint32_t g_first, g_len; // groups [g_first, g_len) not yet finished
    uint32_t src_base;       // src_end of the last finished group
    uint32_t window;         // the input the block's calls were given
    // The input bytes of the unfinished groups, kept when a call returns
    // with some, to recognise them when the caller passes them again.
    unsigned char ahead[AHEAD_BYTES];
    // The shadow's codes, to compare with the first stage's.
    unsigned char again[MID_BYTES];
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

uint32_t code_start(const icv_chain *ch, uint32_t g) { return g == 0 ? 0 : ch->groups[g - 1].code_end; }
uint32_t src_start(const icv_chain *ch, uint32_t g) { return g == 0 ? 0 : ch->groups[g - 1].src_end; }

void add_group(icv_chain *ch, uint32_t wrote, uint32_t src_end, uint32_t room) {
    ch->mid_len += wrote;
    ch->groups[ch->g_len++] = {ch->mid_len, src_end, room};
}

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

// A block: the first stage from in[0..inleft) into the empty buffer, each
// call given all the room that is left.  Returns 0 when the buffer or the
// window is full or the input is used up, else the first stage's error at
// the end of the groups.
int fill(icv_conv *c, const char *in, size_t inleft, size_t *count) {
    icv_chain *ch = c->chain;
    clear(ch);
    bool windowed = inleft > AHEAD_BYTES;
    ch->window = windowed ? AHEAD_BYTES : (uint32_t)inleft;
    uint32_t span = 0;
    while (span < ch->window && ch->g_len < MAX_GROUPS && ch->mid_len + CODE <= MID_BYTES) {
        const char *p = in + span;
        size_t limit = ch->window - span, left = limit;
        uint32_t room = MID_BYTES - ch->mid_len;
        char *o = reinterpret_cast<char *>(ch->mid + ch->mid_len);
        size_t ol = room;
        size_t r = icv_stage_call(&c->first, &c->broken, &p, &left, &o, &ol);
        if (c->broken)
            return EIO;
        int e = errno;
        uint32_t used = (uint32_t)(limit - left), wrote = (uint32_t)(room - ol);
        if (used || wrote) {
            span += used;
            add_group(ch, wrote, span, room);
        }
        if (r != (size_t)-1) {
            *count += r;
            if (!used && !wrote)
                return refuse(c, c->first, "stopped with input and output room left");
            continue;
        }
        if (e == E2BIG) {
            if (used || wrote)
                continue; // the next call meets the character that did not fit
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
    return 0;
}

// The shadow repeats the first stage's calls of the block taken whole, so
// that it is in the first's state again.
void follow(icv_conv *c, const char *in) {
    icv_chain *ch = c->chain;
    for (uint32_t g = 0; g < ch->g_len; ++g) {
        uint32_t s0 = src_start(ch, g), c0 = code_start(ch, g);
        const char *p = in + s0;
        size_t limit = ch->window - s0, left = limit;
        char *o = reinterpret_cast<char *>(ch->again + c0);
        size_t ol = ch->groups[g].room;
        icv_stage_call(&c->shadow, &c->broken, &p, &left, &o, &ol);
        if (c->broken)
            return;
        if (limit - left != ch->groups[g].src_end - s0 ||
            ch->groups[g].room - ol != ch->groups[g].code_end - c0) {
            refuse(c, c->shadow, "converted the same call differently on another handle");
            return;
        }
    }
    if (memcmp(ch->again, ch->mid, ch->mid_len) != 0)
        refuse(c, c->shadow, "converted the same call differently on another handle");
}

// The group of one call of the shadow; bytes without codes after bytes
// without codes join them, as they go with the same character.
void add_fine_group(icv_chain *ch, uint32_t &code, uint32_t wrote, uint32_t src_end) {
    uint32_t g = ch->g_len;
    if (wrote == 0 && g > 0 && ch->groups[g - 1].code_end == code_start(ch, g - 1)) {
        ch->groups[g - 1].src_end = src_end;
        return;
    }
    code += wrote;
    ch->groups[ch->g_len++] = {code, src_end, 0};
}

// The second stage stopped inside the block: the shadow, in the state the
// first was in at the block's start, converts it again one character a
// call (an output room of one code, more only for a character that needs
// it), which replaces the block's groups by one per character.  It must
// give the same codes and end where the first ended.
void refine(icv_conv *c, const char *in) {
    icv_chain *ch = c->chain;
    const uint32_t end = ch->groups[ch->g_len - 1].src_end, codes = ch->mid_len;
    const char *why = "converted the same input differently in smaller calls";
    ch->g_len = 0;
    uint32_t span = 0, code = 0;
    while (span < end) {
        uint32_t room = CODE;
        for (;;) {
            if (code + room > MID_BYTES || ch->g_len == MAX_GROUPS) {
                refuse(c, c->shadow, why);
                return;
            }
            const char *p = in + span;
            size_t limit = ch->window - span, left = limit;
            char *o = reinterpret_cast<char *>(ch->again + code);
            size_t ol = room;
            size_t r = icv_stage_call(&c->shadow, &c->broken, &p, &left, &o, &ol);
            if (c->broken)
                return;
            int e = errno;
            uint32_t used = (uint32_t)(limit - left), wrote = (uint32_t)(room - ol);
            if (used || wrote) {
                span += used;
                add_fine_group(ch, code, wrote, span);
                break;
            }
            if (r == (size_t)-1 && e == E2BIG) {
                room += CODE;
                continue;
            }
            refuse(c, c->shadow, why); // stopped before the first did
            return;
        }
    }
    if (span != end || code != codes || memcmp(ch->again, ch->mid, codes) != 0)
        refuse(c, c->shadow, why);
}

// The second stage over the codes not yet taken, into the caller's output.
// Returns 0 when it took them all, else why it stopped.
int drain(icv_conv *c, char **out, size_t *outleft, size_t *count) {
    icv_chain *ch = c->chain;
    if (ch->mid_off >= ch->mid_len)
        return 0;
    const char *p = reinterpret_cast<const char *>(ch->mid + ch->mid_off);
    size_t left = ch->mid_len - ch->mid_off;
    size_t r = icv_stage_call(&c->second, &c->broken, &p, &left, out, outleft);
    if (c->broken)
        return EIO;
    int e = errno;
    ch->mid_off = ch->mid_len - (uint32_t)left;
    if (r == (size_t)-1) // the codes are whole unless the first stage wrote part of one
        return e == EINVAL ? refuse(c, c->first, "wrote part of a UCS-4 code") : e;
    *count += r;
    if (left > 0)
        return *outleft == 0 ? E2BIG : refuse(c, c->second, "stopped with input and output room left");
    return 0;
}

// Resets a stage without output.
bool reset(icv_conv *c, icv_stage *s) {
    icv_stage_call(s, &c->broken, nullptr, nullptr, nullptr, nullptr);
    return !c->broken;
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
    int err = 0;

    // Codes held from the last call belong to input the caller has not been
    // told is converted: write them if it passes that input again.
    uint32_t held = pending_src(ch);
    if (held > 0 && (left < held || memcmp(in, ch->ahead, held) != 0))
        clear(ch);
    if (has_pending(ch)) {
        err = drain(c, outbuf, outbytesleft, &count);
        uint32_t done = finish_groups(ch);
        in += done;
        left -= done;
    }
    while (err == 0 && left > 0) {
        const char *block = in;
        char *block_out = *outbuf;
        size_t block_outleft = *outbytesleft;
        int first_err = fill(c, in, left, &count);
        if (c->broken) {
            err = EIO;
            break;
        }
        err = drain(c, outbuf, outbytesleft, &count);
        if (err == 0)
            follow(c, block);
        else if (!c->broken)
            refine(c, block);
        if (c->broken) {
            // What the block gave is not to be trusted: the caller's
            // pointers stay at its start.
            *outbuf = block_out;
            *outbytesleft = block_outleft;
            err = EIO;
            break;
        }
        uint32_t done = finish_groups(ch);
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
        if (!reset(c, &c->first) || !reset(c, &c->shadow) || !reset(c, &c->second)) {
            errno = EIO;
            return (size_t)-1;
        }
        return 0;
    }
    size_t count = 0;
    int err = 0;
    // Codes of an earlier flush that did not fit, then what the first stage
    // still holds, then the second stage's own flush.
    if (has_pending(ch)) {
        err = drain(c, outbuf, outbytesleft, &count);
        finish_groups(ch);
    }
    if (err == 0) {
        clear(ch);
        char *o = reinterpret_cast<char *>(ch->mid);
        size_t ol = MID_BYTES;
        size_t r = icv_stage_call(&c->first, &c->broken, nullptr, nullptr, &o, &ol);
        int e = errno;
        // The shadow flushes too, and must do the same.
        char *so = reinterpret_cast<char *>(ch->again);
        size_t sol = MID_BYTES;
        size_t sr = c->broken ? 0 : icv_stage_call(&c->shadow, &c->broken, nullptr, nullptr, &so, &sol);
        if (c->broken)
            err = EIO;
        else if ((r == (size_t)-1) != (sr == (size_t)-1) || sol != ol ||
                 memcmp(ch->again, ch->mid, MID_BYTES - ol) != 0)
            err = refuse(c, c->shadow, "flushed differently on another handle");
        else if (r == (size_t)-1)
            err = e == E2BIG ? refuse(c, c->first, "flushed more than a chain holds") : e;
        else if (ol < MID_BYTES)
            add_group(ch, (uint32_t)(MID_BYTES - ol), 0, 0);
    }
    if (err == 0) {
        err = drain(c, outbuf, outbytesleft, &count);
        finish_groups(ch);
    }
    if (err != 0) {
        errno = err;
        return (size_t)-1;
    }
    clear(ch);
    return icv_stage_call(&c->second, &c->broken, nullptr, nullptr, outbuf, outbytesleft);
}
