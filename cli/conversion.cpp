#include "conversion.h"

#include <errno.h>
#include <string.h>

std::string library_error() {
    int err = errno;
    const char *why = icv_last_error();
    return *why ? why : strerror(err);
}

conversion::~conversion() { close(); }

bool conversion::open(const std::string &to, const std::string &from, std::string &error) {
    close();
    icv_t cd = icv_open(to.c_str(), from.c_str());
    if (cd == (icv_t)-1) {
        error = library_error();
        return false;
    }
    cd_ = cd;
    icv_get_flags(cd_, &flags_);
    return true;
}

void conversion::close() {
    if (cd_)
        icv_close(cd_);
    cd_ = nullptr;
}

bool conversion::set_flags(unsigned flags) {
    if (flags == flags_)
        return true;
    if (icv_set_flags(cd_, flags) != 0)
        return false;
    // Stored only after success, so a refused word is tried again next time.
    flags_ = flags;
    return true;
}

conversion::result conversion::convert(const unsigned char *in, size_t n, char *out,
                                       size_t room) {
    char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in));
    size_t left = n;
    char *op = out;
    size_t out_left = room;
    result r;
    size_t got = icv(cd_, &ip, &left, &op, &out_left);
    if (got == (size_t)-1)
        r.err = errno;
    else
        r.count = got;
    // Filled in after a failure too: with n = 10 and 3 bytes left, used is 7, where the caller
    // goes on.
    r.used = n - left;
    r.wrote = room - out_left;
    return r;
}

conversion::result conversion::flush(char *out, size_t room) {
    char *op = out;
    size_t out_left = room;
    result r;
    if (icv(cd_, nullptr, nullptr, &op, &out_left) == (size_t)-1)
        r.err = errno;
    r.wrote = room - out_left;
    return r;
}

void conversion::reset() { icv(cd_, nullptr, nullptr, nullptr, nullptr); }
