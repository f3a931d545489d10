/* Prints the module folder the library uses, then tries to choose another
 * and prints the result, the errno value and the folder again. */
#include <errno.h>
#include <stdio.h>

#include "icv.h"

int main(void) {
    char dir[4096];
    if (icv_get_module_dir(dir, sizeof dir) != 0)
        return 2;
    printf("%s\n", dir);
    errno = 0;
    int r = icv_set_module_dir("/chosen/by/the/program");
    int e = r ? errno : 0;
    if (icv_get_module_dir(dir, sizeof dir) != 0)
        return 2;
    printf("%d %d %s\n", r, e, dir);
    return 0;
}
