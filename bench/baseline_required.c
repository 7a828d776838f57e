/* The second start-up baseline: the first one (bench/baseline.c) plus the
   calls that ostrel's required behaviour makes at every start, whatever it
   is asked: it records the invocation names, reads one environment variable
   (the option scanner's POSIXLY_CORRECT) and registers an exit handler that
   closes standard output and standard error and turns a lost write into
   status 1. What ostrel costs above this is its own code. */
#include <errno.h>
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "config.h"

/* The C library's two invocation-name variables; the header declares them
   only for programs that ask for its extensions. */
extern char *program_invocation_name;
extern char *program_invocation_short_name;

static int close_stream(FILE *stream)
{
    const int some_pending = __fpending(stream) != 0;
    const int prev_fail = ferror(stream) != 0;
    const int fclose_fail = fclose(stream) != 0;
    return prev_fail || (fclose_fail && (some_pending || errno != EBADF));
}

static void close_streams(void)
{
    if (close_stream(stdout) || close_stream(stderr)) {
        _Exit(EXIT_FAILURE);
    }
}

int main(int argc, char **argv)
{
    (void)argc;
    program_invocation_name = argv[0];
    program_invocation_short_name = argv[0];
    setlocale(LC_ALL, "");
    bindtextdomain(PACKAGE, LOCALEDIR);
    textdomain(PACKAGE);
    const char *greeting = gettext("Hello, world!");
    atexit(close_streams);
    if (getenv("POSIXLY_CORRECT") != NULL) {
        greeting = gettext("Hello, world!");
    }

    size_t n = strlen(greeting) + 1;
    wchar_t *buffer = malloc(n * sizeof *buffer);
    if (buffer == NULL) {
        return EXIT_FAILURE;
    }
    mbstate_t state;
    memset(&state, 0, sizeof state);
    if (mbsrtowcs(buffer, &greeting, n, &state) == (size_t)-1) {
        return EXIT_FAILURE;
    }
    wprintf(L"%ls\n", buffer);
    free(buffer);
    exit(EXIT_SUCCESS);
}
