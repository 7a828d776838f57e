// The version screen and the bug-report footer.
//
// version_etc_arn prints, on the given stream: the version line (never
// translated), the copyright line, the licence notice, an empty line and the
// "Written by" lines naming the authors (none for zero authors; the first
// nine and "and others" for ten or more). The other forms take the authors
// differently and end in version_etc_arn. Author names belong to the caller
// and are printed as they are. No routine examines a write result: a failed
// write stays in the stream's error indicator.
#ifndef OSTREL_VERSION_ETC_H
#define OSTREL_VERSION_ETC_H

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

// The copyright line's printf format: its %s is the translated "(C)", its %d
// the year. Not translated.
extern const char version_etc_copyright[];

// command_name may be null; the version line is then "PACKAGE VERSION".
void version_etc_arn(FILE *stream, const char *command_name, const char *package,
                     const char *version, const char *const *authors, size_t n_authors);

// authors ends at its first null pointer; every name before it counts.
void version_etc_ar(FILE *stream, const char *command_name, const char *package,
                    const char *version, const char *const *authors);

// Takes names from authors until a null pointer, but never more than ten:
// after the tenth name the list is not read any further.
void version_etc_va(FILE *stream, const char *command_name, const char *package,
                    const char *version, va_list authors);

// The author names follow version, ended by a null pointer.
void version_etc(FILE *stream, const char *command_name, const char *package, const char *version,
                 ...) __attribute__((sentinel));

// The help screen's footer, on standard output: an empty line, then where to
// report bugs, the home page and where to find general help.
void emit_bug_reporting_address();

#endif
