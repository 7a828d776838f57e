#include "progname.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

const char *program_name = nullptr;
#if !HAVE_PROGRAM_INVOCATION_NAME
char *rpl_program_invocation_name = nullptr;
char *rpl_program_invocation_short_name = nullptr;
#endif

namespace {

// A plain loop rather than a string function of the C library: see
// lib/CMakeLists.txt on the functions a run calls at start-up.
bool starts_with(const char *s, const char *prefix)
{
    for (; *prefix != '\0'; ++s, ++prefix) {
        if (*s != *prefix) {
            return false;
        }
    }
    return true;
}

}  // namespace

void set_program_name(const char *argv0)
{
    if (argv0 == nullptr) {
        // The locale is not set yet, so this stays untranslated and unprefixed.
        static constexpr char msg[] = "A NULL argv[0] was passed through an exec system call.\n";
        fwrite(msg, sizeof msg - 1, 1, stderr);
        abort();
    }

    const char *base = argv0;
    for (const char *p = argv0; *p != '\0'; ++p) {
        if (*p == '/') {
            base = p + 1;
        }
    }

#if !HAVE_PROGRAM_INVOCATION_NAME
    program_invocation_short_name = const_cast<char *>(base);
#endif

    // A program started as .../.libs/NAME or .../.libs/lt-NAME, as uninstalled
    // builds run it, is named NAME.
    if (base - argv0 >= 7 && starts_with(base - 7, "/.libs/")) {
        argv0 = base;
        if (starts_with(base, "lt-")) {
            argv0 = base + 3;
            program_invocation_short_name = const_cast<char *>(argv0);
        }
    }

    program_name = argv0;
    // The platform's invocation name is a plain char pointer; nothing writes
    // through it.
    program_invocation_name = const_cast<char *>(argv0);
}

const char *getprogname() { return program_invocation_short_name; }
