/* The library from plain C, through its header alone: the build's library
 * here, the installed one (built with pkg-config) in the install test.  The
 * modules are wherever the library finds them by default. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "icv.h"

#define CHECK(cond)                                                                   \
    do {                                                                              \
        if (!(cond)) {                                                                \
            fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                    icv_last_error());                                                \
            return 1;                                                                 \
        }                                                                             \
    } while (0)

/* Converts IN[0..LEN) with ROOM bytes of room; the output goes to OUT. */
static size_t convert(icv_t cd, const char *in, size_t len, char *out, size_t room,
                      size_t *used, size_t *written, int *err) {
    char buf[256];
    memcpy(buf, in, len);
    char *ip = buf, *op = out;
    size_t il = len, ol = room;
    errno = 0;
    size_t r = icv(cd, &ip, &il, &op, &ol);
    *err = errno;
    *used = len - il;
    *written = room - ol;
    return r;
}

static int module_exists(const char *file) {
    char dir[4096], path[4200];
    if (icv_get_module_dir(dir, sizeof dir) != 0)
        return 0;
    snprintf(path, sizeof path, "%s/%s", dir, file);
    return access(path, F_OK) == 0;
}

static int find_euckr(unsigned count, const char *const *names, void *data) {
    int *found = data;
    if (strcmp(names[0], "EUC-KR") == 0)
        for (unsigned i = 1; i < count; ++i)
            if (strcmp(names[i], "EUCKR") == 0)
                *found = 1;
    return 0;
}

static int find_pair(const char *from, const char *to, int chained, void *data) {
    int *found = data;
    if (strcmp(from, "EUC-KR") == 0 && strcmp(to, "UCS-4BE") == 0 && !chained)
        *found = 1;
    return 0;
}

int main(void) {
    char out[256];
    size_t used, written;
    int err;

    /* Names as users type them; the target first, as in iconv_open. */
    icv_t cd = icv_open("ucs-4be", "euckr");
    CHECK(cd != (icv_t)-1);
    CHECK(convert(cd, "A\xB0\xA1", 3, out, sizeof out, &used, &written, &err) == 0);
    CHECK(used == 3 && written == 8 && memcmp(out, "\0\0\0A\0\0\xAC\0", 8) == 0);
    /* E2BIG stops after whole characters; EILSEQ and EINVAL at the character. */
    CHECK(convert(cd, "A\xB0\xA1", 3, out, 7, &used, &written, &err) == (size_t)-1);
    CHECK(err == E2BIG && used == 1 && written == 4);
    CHECK(convert(cd, "AB\xB0\x41", 4, out, sizeof out, &used, &written, &err) == (size_t)-1);
    CHECK(err == EILSEQ && used == 2 && written == 8);
    CHECK(convert(cd, "A\xB0", 2, out, sizeof out, &used, &written, &err) == (size_t)-1);
    CHECK(err == EINVAL && used == 1 && written == 4);
    CHECK(icv(cd, NULL, NULL, NULL, NULL) == 0);
    /* Flags read and set whole. */
    unsigned flags = 1;
    CHECK(icv_get_flags(cd, &flags) == 0 && flags == 0);
    CHECK(icv_set_flags(cd, ICVF_SUBST_ILLEGAL) == 0);
    CHECK(convert(cd, "A\xB0\x41", 3, out, sizeof out, &used, &written, &err) == 0);
    CHECK(used == 3 && memcmp(out, "\0\0\0A\0\0\0?", 8) == 0);
    CHECK(icv_close(cd) == 0);

    cd = icv_open("UCS4//IGNORE", "EUC-KR");
    CHECK(cd != (icv_t)-1);
    CHECK(icv_get_flags(cd, &flags) == 0 && flags == (ICVF_DROP_ILLEGAL | ICVF_DROP_NONID));
    CHECK(convert(cd, "A\xB0\x41" "B", 4, out, sizeof out, &used, &written, &err) == 0);
    CHECK(used == 4 && written == 8 && memcmp(out, "\0\0\0A\0\0\0B", 8) == 0);
    CHECK(icv_close(cd) == 0);

    /* The reverse module and the identity, where installed. */
    if (module_exists("UCS-4BE%EUC-KR.so")) {
        cd = icv_open("EUC-KR", "UCS-4BE");
        CHECK(cd != (icv_t)-1);
        CHECK(convert(cd, "\0\0\xAC\0\0\0\0A", 8, out, sizeof out, &used, &written, &err) == 0);
        CHECK(written == 3 && memcmp(out, "\xB0\xA1" "A", 3) == 0);
        CHECK(icv_close(cd) == 0);
    }
    if (module_exists("EUC-KR%EUC-KR.so")) {
        cd = icv_open("EUC-KR", "EUC-KR"); /* a module of its own, which validates */
        CHECK(cd != (icv_t)-1 && icv_module_handle(cd) != NULL);
        CHECK(convert(cd, "A\xB0\xA1" "B\xB0\x41", 6, out, sizeof out, &used, &written, &err) ==
              (size_t)-1);
        CHECK(err == EILSEQ && used == 4 && written == 4 && memcmp(out, "A\xB0\xA1" "B", 4) == 0);
        CHECK(icv_close(cd) == 0);
        puts("EUC-KR checked by its own module");
    }

    /* What is there, with aliases. */
    int found = 0;
    CHECK(icv_list_encodings(find_euckr, &found) == 0 && found);
    found = 0;
    CHECK(icv_list_conversions(find_pair, &found) == 0 && found);

    /* Failures. */
    errno = 0;
    CHECK(icv_open("UCS-4BE", "NO-SUCH-ENCODING") == (icv_t)-1 && errno == EINVAL);
    CHECK(strstr(icv_last_error(), "NO-SUCH-ENCODING") != NULL);
    errno = 0;
    CHECK(icv_open("UCS-4BE//NOSUCHSUFFIX", "EUC-KR") == (icv_t)-1 && errno == EINVAL);
    errno = 0;
    CHECK(icv_close(NULL) == -1 && errno == EBADF);
    puts("libicv works from C");
    return 0;
}
