// ostrel: print a friendly, customizable greeting.

#include <errno.h>
#include <libintl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "config.h"

#include "closeout.h"
#include "diag.h"
#include "i18n.h"
#include "optscan.h"
#include "progname.h"
#include "propername.h"
#include "version_etc.h"
#include "xalloc.h"

namespace {

// Long options without a short form return values above any byte.
constexpr int help_option = 128;
constexpr int version_option = 129;

// Table order matters: it decides which entry an abbreviation selects and
// the order in which an ambiguity is listed.
constexpr option longopts[] = {
    {"greeting", required_argument, nullptr, 'g'},
    {"traditional", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
};

[[noreturn]] void show_help(FILE *stream)
{
    // Queried before anything is printed; nothing below changes the locale,
    // so the name stays valid.
    const char *lc_messages = setlocale(LC_MESSAGES, nullptr);

    fprintf(stream, F_("Usage: %s [OPTION]...\n"), program_name);
    fputs(_("Print a friendly, customizable greeting.\n"), stream);
    fputc('\n', stream);
    /* TRANSLATORS: Keep the option names; a metavariable such as TEXT may
       be translated. Start the description at the column of the original
       (26 here, 17 for --help and --version). A line must fit 80 columns (a
       wide character counts two): go on over further lines, each indented
       to the description's column, as needed. */
    fputs(_("  -t, --traditional       use traditional greeting\n"), stream);
    /* TRANSLATORS: See the line of --traditional. */
    fputs(_("  -g, --greeting=TEXT     use TEXT as the greeting message\n"), stream);
    fputc('\n', stream);
    /* TRANSLATORS: See the line of --traditional; this description starts
       at column 17. */
    fputs(_("      --help     display this help and exit\n"), stream);
    /* TRANSLATORS: See the line of --help. */
    fputs(_("      --version  output version information and exit\n"), stream);
    emit_bug_reporting_address();

    // English readers have no translation to report on. The key is joined
    // from the build setting, so the catalog template adds it from the same
    // setting rather than finding it here.
    if (lc_messages != nullptr && strncmp(lc_messages, "en_", 3) != 0) {
        fprintf(stream,
                translate_format("Report %s translation bugs to <" TRANSLATION_TEAMS_URL ">\n"),
                PACKAGE_NAME);
    }
    exit(stream == stderr ? EXIT_FAILURE : EXIT_SUCCESS);
}

[[noreturn]] void show_version()
{
    // A combined rendering is a heap block that lives until exit on purpose;
    // static storage keeps it reachable to the end.
    static const char *authors[4];
    /* TRANSLATORS: This is an author's name. Transliterate it only if your
       language uses a script other than Latin; the version screen then shows
       your transliteration followed by the name as written here in
       parentheses, 30 to 35 columns in all (see the "Written by" lines). */
    authors[0] = proper_name(N_("Orvo Tandrel"));
    /* TRANSLATORS: An author's name; see "Orvo Tandrel". */
    authors[1] = proper_name(N_("Kes Mirrowby"));
    /* TRANSLATORS: An author's name; see "Orvo Tandrel". */
    authors[2] = proper_name(N_("Ilka Varnesse"));
    /* TRANSLATORS: An author's name; see "Orvo Tandrel". */
    authors[3] = proper_name(N_("Dov Quillane"));
    version_etc(stdout, PACKAGE, PACKAGE_NAME, PACKAGE_VERSION, authors[0], authors[1], authors[2],
                authors[3], static_cast<const char *>(nullptr));
    exit(EXIT_SUCCESS);
}

[[noreturn]] void usage_error(char **argv)
{
    if (argv[rpl_optind] != nullptr) {
        error(0, 0, "%s: %s", _("extra operand"), argv[rpl_optind]);
    }
    fprintf(stderr, F_("Try '%s --help' for more information.\n"), program_name);
    exit(EXIT_FAILURE);
}

// Writes the greeting as wide characters, so that it is checked against the
// locale's encoding; it is an argument, never a format.
[[noreturn]] void print_greeting(const char *greeting)
{
    // A character takes at least one byte, so as many wide characters as the
    // greeting has bytes, with its terminator, always hold the conversion.
    const size_t n = strlen(greeting) + 1;
    auto *buffer = static_cast<wchar_t *>(xmalloc(n * sizeof(wchar_t)));

    // The conversion has reached the terminating NUL, and stored it, only
    // when it sets the source pointer to null. In GB18030 the C library
    // takes a character cut short by the NUL (90 30) as the end of the text
    // without storing the NUL or failing: that text is invalid too.
    mbstate_t state{};
    const size_t converted = mbsrtowcs(buffer, &greeting, n, &state);
    if (converted == static_cast<size_t>(-1) || greeting != nullptr) {
        const int saved_errno = converted == static_cast<size_t>(-1) ? errno : EILSEQ;
        error(EXIT_FAILURE, saved_errno, F_("conversion to a multibyte string failed"));
    }
    // When the C library cannot allocate the stream's byte buffer in the
    // middle of wide output, it frees a block twice and aborts; a buffer of
    // the program's own leaves it nothing to allocate there but the wide
    // buffer, whose failure it survives. The greeting is one line followed
    // by exit, so full buffering shows the same on a terminal.
    static char stdout_buffer[BUFSIZ];
    setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
    wprintf(L"%ls\n", buffer);
    free(buffer);
    exit(EXIT_SUCCESS);
}

}  // namespace

int main(int argc, char **argv)
{
    set_program_name(argv[0]);
    setlocale(LC_ALL, "");
    bindtextdomain(PACKAGE, LOCALEDIR);
    textdomain(PACKAGE);
    const char *greeting = _("Hello, world!");
    atexit(close_stdout);

    // The last of -g and -t decides; -t is looked up once, after the loop,
    // however often it is given.
    bool traditional = false;
    bool rejected = false;
    int c;
    while ((c = rpl_getopt_long(argc, argv, "g:t", longopts, nullptr)) != -1) {
        switch (c) {
        case 'g':
            greeting = rpl_optarg;
            traditional = false;
            break;
        case 't':
            traditional = true;
            break;
        case help_option:
            show_help(stdout);
        case version_option:
            show_version();
        default:
            // The scanner has reported it; a later --help or --version still acts.
            rejected = true;
            break;
        }
    }

    if (rejected || rpl_optind < argc) {
        usage_error(argv);
    }
    if (traditional) {
        greeting = _("hello, world");
    }
    print_greeting(greeting);
}
