#ifndef ICV_ASSERT_H
#define ICV_ASSERT_H

// Internal invariants that no input can reach.  Unlike assert() these stay
// in release builds: a broken descriptor or binding must stop the process
// rather than write past a buffer.
extern "C" [[noreturn]] void icv_assert_fail(const char *expr, const char *file,
                                             unsigned line, const char *func);

#define ICV_ASSERT(expr) \
    ((expr) ? (void)0 : icv_assert_fail(#expr, __FILE__, __LINE__, __func__))

// For a helper that does part of a named function's work.
#define ICV_ASSERT_IN(expr, func) \
    ((expr) ? (void)0 : icv_assert_fail(#expr, __FILE__, __LINE__, func))

#endif
