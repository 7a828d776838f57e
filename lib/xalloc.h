// Allocation that cannot fail. xmalloc never yields a null pointer for a
// nonzero size: when memory is exhausted, xalloc_die prints the diagnostic
// "memory exhausted" and ends the process with the status exit_failure.
// Blocks from xmalloc are owned by the caller and released with free.
#ifndef OSTREL_XALLOC_H
#define OSTREL_XALLOC_H

#include <stddef.h>

// A null result is possible only for size 0, and is not a failure.
[[nodiscard]] void *xmalloc(size_t size);

[[noreturn]] void xalloc_die();

#endif
