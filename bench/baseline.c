/* The start-up baseline: only the calls that any program printing a
   translated greeting as wide characters must make, so that the cost of
   ostrel can be told apart from what the loader, the locale and the catalog
   cost anyway. It takes no options; whatever it is given, it prints the
   greeting. */
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "config.h"

int main(void)
{
    setlocale(LC_ALL, "");
    bindtextdomain(PACKAGE, LOCALEDIR);
    textdomain(PACKAGE);
    const char *greeting = gettext("Hello, world!");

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
