#ifndef ICVCONV_DETECT_H
#define ICVCONV_DETECT_H

#include <stdio.h>

#include <string>
#include <vector>

// --detect: for each file one line "FILE: NAME" on `out`, NAME being the
// first of ISO-2022-KR (a candidate only where its designator ESC $ ) C
// stands), ASCII, UTF-8, EUC-KR, CP949 and JOHAB that reads the whole file
// without an illegal or incomplete sequence; else "unknown" with where the
// candidate that read furthest met its first bad byte.  Returns the exit
// status: 0 when every file was recognised, 1 when one was not, 2 when one
// could not be read.
int detect_files(const std::vector<std::string> &files, FILE *out);

#endif
