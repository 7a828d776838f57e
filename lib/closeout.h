// The exit-time output check. close_stdout, registered with atexit, closes
// standard output and standard error; output that could not be written turns
// into the diagnostic "write error" and the status exit_failure, by _exit.
#ifndef OSTREL_CLOSEOUT_H
#define OSTREL_CLOSEOUT_H

#include <stdio.h>

// Closes stream; 0 on success, EOF on failure with errno describing it (0 when
// only the stream's error indicator was set). A stream whose descriptor was
// already closed, with nothing pending and no earlier error, counts as success.
[[nodiscard]] int close_stream(FILE *stream);

void close_stdout();

#endif
