// The program name. set_program_name, called first thing in main with
// argv[0], settles program_name (used in usage texts; it points into argv[0],
// no copy) and keeps the platform's invocation names consistent with it.
// getprogname gives the short name that every diagnostic begins with.
#ifndef OSTREL_PROGNAME_H
#define OSTREL_PROGNAME_H

#include "config.h"

extern const char *program_name;

#if !HAVE_PROGRAM_INVOCATION_NAME
// A C library without the invocation-name variables: the module keeps its own
// under the same names, and set_program_name sets the short name to the text
// after the last '/' of argv[0], as such a C library does at start-up. C
// linkage, as the C library's own declarations have it should a header of
// its declare them after all.
extern "C" {
extern char *rpl_program_invocation_name;
extern char *rpl_program_invocation_short_name;
}
#define program_invocation_name rpl_program_invocation_name
#define program_invocation_short_name rpl_program_invocation_short_name
#endif

// A null argv0 (an empty argument vector) is reported on standard error and
// ends the process abnormally.
void set_program_name(const char *argv0);

[[nodiscard]] const char *getprogname();

#endif
