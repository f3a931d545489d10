#ifndef ICVCONV_DETECT_H
#define ICVCONV_DETECT_H

#include <stdio.h>

#include <string>
#include <vector>

// --detect: for each file one line "FILE: NAME" on `out`, NAME being the
// first candidate that reads the whole file without an illegal or
// incomplete sequence; else "unknown" with where the candidate that read
// furthest met its first bad byte.  The candidates are ASCII and the
// encodings of the registry with a place in its column "detect", in that
// order, ASCII before the first that needs no marker (one with a marker is
// a candidate only where the file holds the marker's bytes).  Returns the exit
// status: 0 when every file was recognised, 1 when one was not, 2 when one
// could not be read.
int detect_files(const std::vector<std::string> &files, FILE *out);

#endif
