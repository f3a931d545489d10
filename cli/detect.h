#ifndef ICVCONV_DETECT_H
#define ICVCONV_DETECT_H

#include <stdio.h>

#include <string>
#include <vector>

// Which encoding a file is in, from two kinds of evidence: which
// candidates read it without an illegal or incomplete sequence, and how
// much what they read looks like text of the candidate's language (the
// registry's column "language"; see docs/detection.md).
//
// The candidates, in the registry's order (column "detect"): one whose
// signature (column "signature") starts the file comes first; one with a
// marker (column "marker") only where the file holds the marker's bytes;
// ASCII before the first that needs no marker.
struct detection {
    enum verdict { sure, guess, unknown, unreadable } kind = unknown;
    std::string name;      // sure or guess: the encoding
    std::string runner_up; // guess: the next best, "" none
    std::string reason;    // unknown: why, with a position where one helps
    bool whole = true;     // the whole input was read

    // What --detect prints after "FILE: ".
    std::string describe() const;
};

// Reads fd, shown as `file` in positions, as far as a sure answer needs;
// the bytes read are appended to `kept` where it is not null.  A read error
// is reported on standard error and makes the answer "unreadable".
detection detect_input(int fd, const std::string &file, std::vector<unsigned char> *kept);

// --detect: one line "FILE: ANSWER" for each file on `out`.  Returns the
// exit status: 0 when every file was named surely, 1 when one was unknown
// or only a guess, 2 when one could not be read.
int detect_files(const std::vector<std::string> &files, FILE *out);

#endif
