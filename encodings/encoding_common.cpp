/*
 * Turns the code of an ASCII hex digit, in either case, into its value.
 */
#include "encoding_common.h"

int ascii_hex_to_int(uint32_t inc) {
    if (inc >= '0' && inc <= '9')
        return (int)(inc - '0');
    if (inc >= 'A' && inc <= 'F')
        return (int)(inc - 'A' + 10);
    if (inc >= 'a' && inc <= 'f')
        return (int)(inc - 'a' + 10);
    return -1;
}
