#ifndef ICVCONV_CONVERTER_H
#define ICVCONV_CONVERTER_H

// Streams files through one conversion of the library (FROM -> TO, by the
// names the user gave).  The conversion runs in fail mode for illegal
// input, so that the first illegal sequence comes back to the tool with its
// place; what the tool then does is exact for every pair, stateful ones
// included:
//
// - fail stops there; --check and replace pass the sequence by moving the
//   input on by its length, writing nothing or U+FFFD in its place;
// - drop, subst and hex switch the conversion to the policy's flag from
//   there on, so the module itself writes what the policy says, in whole
//   blocks however damaged the rest of the file is.  Two decoders read the
//   same bytes, one replacing and one dropping bad sequences: the "?" codes
//   that one writes and the other does not count the sequences.
//
// Characters the target cannot represent are the module's to write (its
// non-identical policy); the tool learns of them from the result of each
// call and counts and finds them through a decoder and the target.
//
// Positions come from decoders (decoder.h), which read the input again
// from behind only when a message needs them, so clean input costs nothing
// beyond the conversion.  Each call ends after the input's last line end
// where there is one, so that calls succeed and their results count.

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "conversion.h"
#include "decoder.h"
#include "escape_watch.h"
#include "input_positions.h"
#include "options.h"
#include "output_sink.h"
#include "position.h"
#include "progress.h"
#include "superset_hint.h"
#include "target.h"

enum class file_result { clean, bad_input, stopped, trouble };

// Reads up to n bytes into buf: the count, 0 at the end, -1 with errno.
using read_fn = std::function<ssize_t(unsigned char *buf, size_t n)>;

class converter {
public:
    converter(const options &opt, output_sink *sink);
    // Opens the conversion and its helpers; false with a message.
    bool open(std::string &error);
    file_result convert(int fd, const std::string &name);
    // The same over any source of bytes; `size` (0 if unknown) sizes the
    // progress bar, `fd` (-1 for none) is read again for positions when it
    // is a regular file.
    file_result convert(const read_fn &read, const std::string &name, uint64_t size,
                        bool show_progress, int fd = -1);
    // The closing lines over all files (summaries, the superset hint), each
    // ending in a newline; "" when there is nothing to say.
    std::string summary() const;
    uint64_t illegal_count() const { return illegal_; }
    uint64_t incomplete_count() const { return incomplete_; }
    uint64_t nonid_count() const { return nonid_; }
    // The canonical name of the target, for messages.
    const std::string &target_name() const { return to_name_; }
    // Another sink for the files that follow (null: --check).
    void set_sink(output_sink *sink) { sink_ = sink; }
    // Where messages about the input go (standard error by default).
    void set_messages(FILE *to) { messages_ = to; }

private:
    enum class span_news { none, some, unknown }; // non-identical characters in a span

    bool emit(const char *data, size_t len);
    bool emit(const std::string &s) { return emit(s.data(), s.size()); }
    size_t line_cut(size_t p, size_t avail) const;
    bool make_history_room(size_t more);
    bool after_span(uint64_t from, uint64_t to, span_news news);
    bool find_nonid(uint64_t from, uint64_t to, span_news news);
    bool locate_nonid(uint64_t from, uint64_t to, size_t expected);
    bool count_damaged(uint64_t from, uint64_t to, span_news news);
    file_result illegal_at(size_t &p, size_t avail);
    bool follow_to(decoder &d, uint64_t target, const decoder::codes_fn &each = nullptr);
    void say(const position &at, const char *what, const unsigned char *bytes, size_t len);
    void say_nonid(const position &at, uint32_t code);
    void look_for_escapes(const unsigned char *p, size_t n);
    bool write_tail(const unsigned char *p, size_t len);
    bool trouble(const std::string &what);
    unsigned policy_flags() const;
    bool fffd_is_there();

    const options &opt_;
    output_sink *sink_; // null in --check mode
    illegal_policy illegal_policy_ = illegal_policy::fail;
    nonid_policy nonid_policy_ = nonid_policy::subst;
    unsigned base_flags_ = 0; // the non-identical policy and the restoring flags
    std::string from_name_, to_name_;

    // One object a job: the conversion, where the input's bytes stand,
    // what the target can represent, text that looks like an escape, and
    // the hint at a superset of FROM.
    conversion main_;
    input_positions positions_;
    target_writer target_;   // UCS-4 -> TO
    escape_watch escapes_;
    superset_hint hint_;

    std::string line_end_;       // U+000A in the input's bytes ("" unknown)
    std::string replacement_;    // what TO writes for an illegal sequence
    std::string fffd_;           // U+FFFD in TO, where it can stand anywhere

    std::vector<unsigned char> in_;
    std::vector<char> out_;
    const std::string *name_ = nullptr; // the file being converted
    uint64_t base_ = 0;                 // offset of in_[0] in the file
    bool damaged_ = false;              // the policy's flag is on
    bool bad_ = false;                  // this file met trouble
    uint64_t questions_counted_ = 0;    // positions_.sequences(), counted

    uint64_t illegal_ = 0, incomplete_ = 0, nonid_ = 0;
    std::string first_bad_, first_nonid_;
    std::string message_; // kept, so that its room is reused
    progress_bar progress_;
    FILE *messages_ = stderr;
};

#endif
