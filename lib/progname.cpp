#include "progname.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char *program_name = nullptr;

void set_program_name(const char *argv0)
{
    if (argv0 == nullptr) {
        // The locale is not set yet, so this stays untranslated and unprefixed.
        static constexpr char msg[] = "A NULL argv[0] was passed through an exec system call.\n";
        fwrite(msg, sizeof msg - 1, 1, stderr);
        abort();
    }

    const char *slash = strrchr(argv0, '/');
    const char *base = slash != nullptr ? slash + 1 : argv0;

    // A program started as .../.libs/NAME or .../.libs/lt-NAME, as uninstalled
    // builds run it, is named NAME.
    if (base - argv0 >= 7 && strncmp(base - 7, "/.libs/", 7) == 0) {
        argv0 = base;
        if (strncmp(base, "lt-", 3) == 0) {
            argv0 = base + 3;
            program_invocation_short_name = const_cast<char *>(argv0);
        }
    }

    program_name = argv0;
    // The platform's invocation name is a plain char pointer; nothing writes
    // through it.
    program_invocation_name = const_cast<char *>(argv0);
}

const char *getprogname()
{
    return program_invocation_short_name;
}
