// The program name. set_program_name, called first thing in main with
// argv[0], settles program_name (used in usage texts; it points into argv[0],
// no copy) and keeps the platform's invocation names consistent with it.
// getprogname gives the short name that every diagnostic begins with.
#ifndef OSTREL_PROGNAME_H
#define OSTREL_PROGNAME_H

extern const char *program_name;

// A null argv0 (an empty argument vector) is reported on standard error and
// ends the process abnormally.
void set_program_name(const char *argv0);

[[nodiscard]] const char *getprogname();

#endif
