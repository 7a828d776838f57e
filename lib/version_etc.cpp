#include "version_etc.h"

#include <stdarg.h>
#include <stdio.h>

#include "config.h"
#include "i18n.h"

// Defined before its use so that the compiler checks the copyright line's
// arguments against it as against a literal format. The build refuses a
// package name that holds a '%'.
extern const char version_etc_copyright[] = "Copyright %s %d The " PACKAGE_NAME " Authors";

namespace {

// version_etc_va stores at most this many names; a tenth name only selects
// the "and others" form.
constexpr size_t max_authors_va = 10;

// One literal format per number of names, so that the compiler checks each
// translation's directives against the names passed. The notes of the
// four-name form hold for every longer one.
void print_authors(FILE *stream, const char *const *names, size_t n_names)
{
    switch (n_names) {
    case 0:
        return;
    case 1:
        /* TRANSLATORS: %s is the author's name. */
        fprintf(stream, F_("Written by %s.\n"), names[0]);
        return;
    case 2:
        /* TRANSLATORS: The %s are the authors' names, in order. */
        fprintf(stream, F_("Written by %s and %s.\n"), names[0], names[1]);
        return;
    case 3:
        /* TRANSLATORS: The %s are the authors' names, in order, of up to 35
           columns each (see the four-name form); break the line after a name
           if it would pass 80 columns. */
        fprintf(stream, F_("Written by %s, %s, and %s.\n"), names[0], names[1], names[2]);
        return;
    case 4:
        /* TRANSLATORS: The %s are the authors' names, in order. A name
           written in another script is followed by the original in
           parentheses and then takes 30 to 35 columns. Every line must fit
           80 columns (a wide character counts two): put the line breaks
           after any name your language allows, and as many as needed. */
        fprintf(stream, F_("Written by %s, %s, %s,\nand %s.\n"), names[0], names[1], names[2],
                names[3]);
        return;
    case 5:
        /* TRANSLATORS: As the four-name form, with five names. */
        fprintf(stream, F_("Written by %s, %s, %s,\n%s, and %s.\n"), names[0], names[1], names[2],
                names[3], names[4]);
        return;
    case 6:
        /* TRANSLATORS: As the four-name form, with six names. */
        fprintf(stream, F_("Written by %s, %s, %s,\n%s, %s, and %s.\n"), names[0], names[1],
                names[2], names[3], names[4], names[5]);
        return;
    case 7:
        /* TRANSLATORS: As the four-name form, with seven names. */
        fprintf(stream, F_("Written by %s, %s, %s,\n%s, %s, %s, and %s.\n"), names[0], names[1],
                names[2], names[3], names[4], names[5], names[6]);
        return;
    case 8:
        /* TRANSLATORS: As the four-name form, with eight names. */
        fprintf(stream, F_("Written by %s, %s, %s,\n%s, %s, %s, %s,\nand %s.\n"), names[0],
                names[1], names[2], names[3], names[4], names[5], names[6], names[7]);
        return;
    case 9:
        /* TRANSLATORS: As the four-name form, with nine names. */
        fprintf(stream, F_("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, and %s.\n"), names[0],
                names[1], names[2], names[3], names[4], names[5], names[6], names[7], names[8]);
        return;
    default:
        /* TRANSLATORS: The %s are the first nine of ten or more authors'
           names, in order; "others" stands for the rest. Names take up to 35
           columns each (see the four-name form); every line must fit 80
           columns: break the lines after any name, as many as needed. */
        fprintf(stream, F_("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, %s, and others.\n"),
                names[0], names[1], names[2], names[3], names[4], names[5], names[6], names[7],
                names[8]);
        return;
    }
}

}  // namespace

void version_etc_arn(FILE *stream, const char *command_name, const char *package,
                     const char *version, const char *const *authors, size_t n_authors)
{
    if (command_name != nullptr) {
        fprintf(stream, "%s (%s) %s\n", command_name, package, version);
    } else {
        fprintf(stream, "%s %s\n", package, version);
    }

    /* TRANSLATORS: Translate "(C)" to the copyright sign, U+00A9, when the
       character sets of your language's locales all have it; otherwise keep
       "(C)". It is printed as it is, never taken as a format. */
    fprintf(stream, version_etc_copyright, _("(C)"), COPYRIGHT_YEAR);
    putc('\n', stream);

    /* TRANSLATORS: %s is the web address of the licence's text. */
    fprintf(stream,
            F_("Licensed under the MIT License <%s>.\n"
               "You are free to use, change and share this program.\n"
               "It comes with no warranty of any kind.\n"),
            LICENSE_URL);
    putc('\n', stream);

    print_authors(stream, authors, n_authors);
}

void version_etc_ar(FILE *stream, const char *command_name, const char *package,
                    const char *version, const char *const *authors)
{
    size_t n_authors = 0;
    while (authors[n_authors] != nullptr) {
        ++n_authors;
    }
    version_etc_arn(stream, command_name, package, version, authors, n_authors);
}

void version_etc_va(FILE *stream, const char *command_name, const char *package,
                    const char *version, va_list authors)
{
    const char *table[max_authors_va];
    size_t n_authors = 0;
    while (n_authors < max_authors_va) {
        const char *name = va_arg(authors, const char *);
        if (name == nullptr) {
            break;
        }
        table[n_authors++] = name;
    }
    version_etc_arn(stream, command_name, package, version, table, n_authors);
}

void version_etc(FILE *stream, const char *command_name, const char *package, const char *version,
                 ...)
{
    va_list authors;
    va_start(authors, version);
    version_etc_va(stream, command_name, package, version, authors);
    va_end(authors);
}

void emit_bug_reporting_address()
{
    putchar('\n');
    /* TRANSLATORS: %s is the e-mail address for bug reports. */
    printf(F_("Report bugs to: %s\n"), PACKAGE_BUGREPORT);
    /* TRANSLATORS: The first %s is the package's name, the second the web
       address of its home page. */
    printf(F_("%s home page: <%s>\n"), PACKAGE_NAME, PACKAGE_URL);
    /* TRANSLATORS: %s is a web address. */
    printf(F_("General help using Quorvin software: <%s>\n"), GENERAL_HELP_URL);
}
