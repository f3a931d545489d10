// Opens, converts and closes a handle many times; run under a memory checker
// to show that a handle's life leaves nothing behind.
//
// usage: test_cycles COUNT

#include <stdio.h>
#include <stdlib.h>

#include "icv.h"

// Repeats the whole life of a handle COUNT times, 10000 by default, within one loaded module:
// open, convert, finish, close, then a one-shot conversion that is given no handle. The module is
// closed only after the loop, since the function pointers lead into it. Exit status 2 means the
// module did not open, 3 that a handle did not.
int main(int argc, char **argv) {
    long count = argc > 1 ? atol(argv[1]) : 10000;
    icv_t module = icv_open_module(ICV_MODULE_PATH);
    if (module == (icv_t)-1)
        return 2;
    void *(*open_attr)(int, void *);
    size_t (*conv)(void *, const char **, size_t *, char **, size_t *);
    void (*close_cd)(void *);
    size_t (*iconvstr)(const char *, size_t *, char *, size_t *, int);
    *(void **)&open_attr = icv_module_symbol(module, "_icv_open_attr");
    *(void **)&conv = icv_module_symbol(module, "_icv_iconv");
    *(void **)&close_cd = icv_module_symbol(module, "_icv_close");
    *(void **)&iconvstr = icv_module_symbol(module, "_icv_iconvstr");
    const char text[] = "\xC7\xD1\xB1\xB9 A\xB0\x41 IL--B0 IL-";
    char out[512];
    for (long i = 0; i < count; ++i) {
        void *cd = open_attr((int)(i % 2 ? 0x0602 : 0x0100), NULL);
        if (cd == (void *)-1)
            return 3;
        const char *in = text;
        size_t left = sizeof text - 1, room = sizeof out;
        char *o = out;
        conv(cd, &in, &left, &o, &room);
        // A null input asks the handle to finish; o and room carry on from the call above, so
        // anything written now follows its output.
        conv(cd, NULL, NULL, &o, &room);
        close_cd(cd);
        size_t in_len = sizeof text - 1, out_len = sizeof out;
        iconvstr(text, &in_len, out, &out_len, 2);
    }
    icv_close(module);
    printf("%ld open/convert/close cycles\n", count);
    return 0;
}
