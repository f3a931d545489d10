/* The public header and the module's entry points, used from plain C: the
 * library loads the module, the program calls what it exports. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "generic_iconv.h"
#include "icv.h"

#define CHECK(cond)                                                    \
    do {                                                               \
        if (!(cond)) {                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,     \
                    __LINE__, #cond);                                  \
            return 1;                                                  \
        }                                                              \
    } while (0)

int main(void) {
    icv_t module = icv_open_module(ICV_MODULE_PATH);
    CHECK(module != (icv_t)-1);
    /* Function pointers are filled through their storage, the POSIX way of
     * taking them from a symbol's address in strict C. */
    void *(*open_attr)(int, void *);
    size_t (*conv)(void *, const char **, size_t *, char **, size_t *);
    void (*close_cd)(void *);
    *(void **)&open_attr = icv_module_symbol(module, "_icv_open_attr");
    *(void **)&conv = icv_module_symbol(module, "_icv_iconv");
    *(void **)&close_cd = icv_module_symbol(module, "_icv_close");
    const int *version = (const int *)icv_module_symbol(module, "_lib_version");
    CHECK(open_attr && conv && close_cd && version && *version == 1);

    void *cd = open_attr((int)ICVF_SUBST_ILLEGAL, NULL);
    CHECK(cd != ICV_FAILURE_HANDLE);
    const generic_state *st = (const generic_state *)cd;
    CHECK(st->flags == ICVF_SUBST_ILLEGAL);
    /* The library's own handle of the module is another one. */
    CHECK(icv_module_handle(module) != NULL && icv_module_handle(module) != cd);

    const char input[] = "A\xB0\xA1\xB0\x41";
    const char *in = input;
    size_t in_left = sizeof input - 1;
    char out[32];
    char *o = out;
    size_t o_left = sizeof out;
    CHECK(conv(cd, &in, &in_left, &o, &o_left) == 0);
    CHECK(in_left == 0 && o_left == sizeof out - 12);
    const unsigned char expected[12] = {0, 0, 0, 0x41, 0, 0, 0xAC, 0x00, 0, 0, 0, 0x3F};
    CHECK(memcmp(out, expected, sizeof expected) == 0);

    CHECK(conv(cd, NULL, NULL, &o, &o_left) == 0); /* flush */
    close_cd(cd);
    errno = 0;
    close_cd(NULL);
    CHECK(errno == EBADF);
    CHECK(icv_close(module) == 0);
    puts("C interface works");
    return 0;
}
