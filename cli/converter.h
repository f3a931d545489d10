#ifndef ICVCONV_CONVERTER_H
#define ICVCONV_CONVERTER_H

// Streams files through a conversion module.  The module's handle runs in
// fail mode, so that every illegal sequence comes back to the tool with its
// position; the tool then applies the chosen policy to that sequence through
// a second handle opened with the policy's flag, so the output is exactly
// what the module would have written under that flag.
//
// Stopping for each sequence costs several module calls, which on badly
// damaged input cost far more than the conversion itself.  So under a lossy
// policy (drop, subst, hex), once a file has met its first illegal sequence,
// the rest of the file goes through handles that apply the policy
// themselves, in whole blocks; a dropping and a substituting handle over the
// same bytes count the sequences by the difference of what they write, one
// replacement character each.  Past that point lines and columns count the
// bad bytes as text.

#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "icv_host.h"
#include "options.h"
#include "output_sink.h"
#include "position.h"
#include "progress.h"

enum class file_result { clean, bad_input, stopped, trouble };

// Reads up to n bytes into buf: the count, 0 at the end, -1 with errno.
using read_fn = std::function<ssize_t(unsigned char *buf, size_t n)>;

class converter {
public:
    converter(const icv_module &mod, const options &opt, output_sink *sink);
    ~converter();
    bool open(std::string &error);
    file_result convert(int fd, const std::string &name);
    // The same over any source of bytes; `size` (0 if unknown) sizes the
    // progress bar.
    file_result convert(const read_fn &read, const std::string &name, uint64_t size,
                        bool show_progress);
    // The summary of illegal input over all files, or "" when there is none.
    std::string summary() const;
    uint64_t illegal_count() const { return illegal_; }
    // Where messages about the input go (standard error by default).
    void set_messages(FILE *to) { messages_ = to; }
    uint64_t incomplete_count() const { return incomplete_; }

private:
    size_t bad_sequence_length(const unsigned char *p, size_t avail);
    bool emit(const char *data, size_t len);
    bool convert_aside(void *cd, const char *data, size_t len);
    bool write_policy_output(const unsigned char *p, size_t len);
    bool write_ascii(const std::string &text);
    void note_bad(const position &at, const std::string &name, const unsigned char *p, size_t len,
                  bool incomplete);
    bool start_damaged(const unsigned char *p, size_t avail, const position &at,
                       const std::string &name);
    bool convert_damaged(const unsigned char *p, size_t avail, size_t &used, int &err);
    size_t convert_all(void *cd, const unsigned char *p, size_t avail, bool write, uint64_t &written);
    bool end_damaged();
    void look_for_escapes(const position &before, const std::string &name,
                          const unsigned char *p, size_t len);

    const icv_module &mod_;
    const options &opt_;
    output_sink *sink_; // null in --check mode
    void *main_ = nullptr, *probe_ = nullptr, *policy_ = nullptr, *plain_ = nullptr;
    // For the rest of a damaged file: dropping, substituting, and (for hex)
    // escaping, each with the restore flags of the main handle.
    void *drop_all_ = nullptr, *subst_all_ = nullptr, *hex_all_ = nullptr;
    size_t replacement_size_ = 0; // what substituting writes for one sequence
    char_rule rule_;
    std::vector<unsigned char> in_;
    std::vector<char> out_;
    uint64_t illegal_ = 0, incomplete_ = 0;
    std::string first_bad_;
    std::string message_; // kept, so that its room is reused
    std::string escape_window_; // the last valid bytes, for escapes cut by a read
    bool escape_warned_ = false;
    progress_bar progress_;
    FILE *messages_ = stderr;
};

#endif
