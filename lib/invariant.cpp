/*
 * Prints where an invariant broke, then aborts.
 */
#include "invariant.h"

#include <stdio.h>
#include <stdlib.h>

void invariant_failed(const char *file, unsigned line, const char *function, const char *text)
{
    // abort runs no exit handlers, so close_stdout is skipped.
    fprintf(stderr, "%s:%u: %s: Assertion `%s' failed.\n", file, line, function, text);
    abort();
}
