#ifndef ICV_PUBLIC_H
#define ICV_PUBLIC_H

// Marks a definition of the public interface: exported, with C linkage.
// Everything else in the library stays hidden.
#define ICV_PUBLIC extern "C" __attribute__((visibility("default")))

#endif
