#ifndef ICV_MODULE_DIR_H
#define ICV_MODULE_DIR_H

// Where the modules are: the folder set through the interface, else
// $ICV_MODULE_PATH, else the one the library was installed with; the first
// two are ignored in a set-user-ID or set-group-ID program.

#include <stddef.h>

// Writes the folder into buf; false when it does not fit.
bool icv_current_module_dir(char *buf, size_t size);

// The program runs with privileges its user does not have.
bool icv_secure_mode();

#endif
