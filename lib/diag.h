// Diagnostics: one line on standard error, "NAME: MESSAGE" or, with a nonzero
// errnum, "NAME: MESSAGE: REASON", where NAME is getprogname() and REASON the
// system's text for errnum. error returns only when status is 0; otherwise it
// ends the process with exit(status), so that exit handlers still run.
#ifndef OSTREL_DIAG_H
#define OSTREL_DIAG_H

#include <stdint.h>

// The status of every failure detected by the support modules themselves.
extern int exit_failure;

// How many diagnostics error has printed.
extern uint32_t error_message_count;

// When set, called in place of printing the "NAME: " prefix.
extern void (*error_print_progname)();

void error(int status, int errnum, const char *format, ...) __attribute__((format(printf, 3, 4)));

#endif
