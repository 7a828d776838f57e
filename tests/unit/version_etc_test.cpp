#include "version_etc.h"

#include <libintl.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

#include "config.h"
#include "test_support.h"

namespace {

const std::string head = "ostrel (Quorvin Ostrel) 2.12.1\n"
                         "Copyright (C) 2020 The Quorvin Ostrel Authors\n"
                         "Licensed under the MIT License <" LICENSE_URL ">.\n"
                         "You are free to use, change and share this program.\n"
                         "It comes with no warranty of any kind.\n"
                         "\n";

const char *const names[] = {"N1", "N2", "N3", "N4",  "N5",  "N6",
                             "N7", "N8", "N9", "N10", "N11", nullptr};

// Runs print on a memory stream and gives what it wrote.
template <typename Print>
std::string written(Print print)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    EXPECT_NE(f, nullptr);
    print(f);
    fclose(f);
    std::string text(buf, len);
    free(buf);
    return text;
}

::testing::AssertionResult screen_shows(const std::string &got, const std::string &want)
{
    if (got != want) {
        return ::testing::AssertionFailure() << "expected\n" << want << "got\n" << got;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult authors_shown(size_t n, const char *want)
{
    const std::string got = written(
        [n](FILE *f) { version_etc_arn(f, "ostrel", "Quorvin Ostrel", "2.12.1", names, n); });
    return screen_shows(got, head + want);
}

TEST(VersionEtcArn, AuthorsByCount)
{
    EXPECT_TRUE(authors_shown(0, ""));  // ends with the empty line
    EXPECT_TRUE(authors_shown(1, "Written by N1.\n"));
    EXPECT_TRUE(authors_shown(2, "Written by N1 and N2.\n"));
    EXPECT_TRUE(authors_shown(3, "Written by N1, N2, and N3.\n"));
    EXPECT_TRUE(authors_shown(4, "Written by N1, N2, N3,\nand N4.\n"));  // first break
    EXPECT_TRUE(authors_shown(5, "Written by N1, N2, N3,\nN4, and N5.\n"));
    EXPECT_TRUE(authors_shown(6, "Written by N1, N2, N3,\nN4, N5, and N6.\n"));
    EXPECT_TRUE(authors_shown(7, "Written by N1, N2, N3,\nN4, N5, N6, and N7.\n"));
    EXPECT_TRUE(authors_shown(8, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nand N8.\n"));
    EXPECT_TRUE(authors_shown(9, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nN8, and N9.\n"));
    EXPECT_TRUE(authors_shown(10, "Written by N1, N2, N3,\nN4, N5, N6, N7,\n"
                                  "N8, N9, and others.\n"));  // the tenth is not named
    EXPECT_TRUE(authors_shown(11, "Written by N1, N2, N3,\nN4, N5, N6, N7,\n"
                                  "N8, N9, and others.\n"));
}

// The author lines of the fixture catalog xf: all but the three-author one
// have directives that do not match their originals, which are shown
// instead; that one reorders the names with positional directives.
TEST(VersionEtcArn, TranslatedAuthorLinesAreCheckedAsFormats)
{
    setenv("LANGUAGE", "xf", 1);
    ASSERT_TRUE(use_locale("en_US.UTF-8"));
    bindtextdomain("ostrel", OSTREL_TEST_CATALOGS);
    textdomain("ostrel");
    ASSERT_STRNE(gettext("Written by %s.\n"), "Written by %s.\n") << "fixture catalog missing";
    EXPECT_TRUE(authors_shown(1, "Written by N1.\n"));                           // %n
    EXPECT_TRUE(authors_shown(2, "Written by N1 and N2.\n"));                    // one %s too many
    EXPECT_TRUE(authors_shown(3, "N3, N2 and N1 wrote it.\n"));                  // reordered: used
    EXPECT_TRUE(authors_shown(4, "Written by N1, N2, N3,\nand N4.\n"));          // 2 GiB width
    EXPECT_TRUE(authors_shown(5, "Written by N1, N2, N3,\nN4, and N5.\n"));      // %d for a string
    EXPECT_TRUE(authors_shown(6, "Written by N1, N2, N3,\nN4, N5, and N6.\n"));  // %ls
    EXPECT_TRUE(authors_shown(7, "Written by N1, N2, N3,\nN4, N5, N6, and N7.\n"));  // precision
    EXPECT_TRUE(authors_shown(8, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nand N8.\n"));  // cut
    EXPECT_TRUE(
        authors_shown(9, "Written by N1, N2, N3,\nN4, N5, N6, N7,\nN8, and N9.\n"));  // mixed
    EXPECT_TRUE(authors_shown(10, "Written by N1, N2, N3,\nN4, N5, N6, N7,\n"
                                  "N8, N9, and others.\n"));  // %m
    unsetenv("LANGUAGE");
    textdomain("messages");
    setlocale(LC_ALL, "C");
}

TEST(VersionEtcArn, NullCommandName)
{
    const char *const one[] = {"N1"};
    const std::string got =
        written([&](FILE *f) { version_etc_arn(f, nullptr, "Quorvin Ostrel", "2.12.1", one, 1); });
    EXPECT_TRUE(screen_shows(got, "Quorvin Ostrel 2.12.1\n" + head.substr(head.find('\n') + 1) +
                                      "Written by N1.\n"));
}

TEST(VersionEtcArn, DataIsPrintedLiterally)
{
    const char *const odd[] = {"100%s", "%n%d"};
    const std::string got =
        written([&](FILE *f) { version_etc_arn(f, "a%sb", "%d", "%n", odd, 2); });
    EXPECT_TRUE(screen_shows(got, "a%sb (%d) %n\n" + head.substr(head.find('\n') + 1) +
                                      "Written by 100%s and %n%d.\n"));
}

TEST(VersionEtcAr, CountsToTheNullWithoutLimit)
{
    const char *const none[] = {nullptr};
    EXPECT_TRUE(screen_shows(
        written([&](FILE *f) { version_etc_ar(f, "ostrel", "Quorvin Ostrel", "2.12.1", none); }),
        head));
    EXPECT_TRUE(screen_shows(
        written([](FILE *f) { version_etc_ar(f, "ostrel", "Quorvin Ostrel", "2.12.1", names); }),
        written(
            [](FILE *f) { version_etc_arn(f, "ostrel", "Quorvin Ostrel", "2.12.1", names, 11); })));
}

TEST(VersionEtc, NamesEndAtTheNullPointer)
{
    const std::string got = written([](FILE *f) {
        version_etc(f, "ostrel", "Quorvin Ostrel", "2.12.1", "Orvo Tandrel", "Kes Mirrowby",
                    "Ilka Varnesse", "Dov Quillane", nullptr);
    });
    EXPECT_TRUE(screen_shows(got, head + "Written by Orvo Tandrel, Kes Mirrowby, Ilka Varnesse,\n"
                                         "and Dov Quillane.\n"));
}

// Where va_list is an array type (x86-64), a va_list argument is a pointer to
// the caller's list, and what the callee takes is taken from it.
constexpr bool va_list_shared = std::is_array_v<va_list>;

// Hands its variable arguments to version_etc_va, and then, where the list is
// shared, takes one more: the first argument that version_etc_va left unread.
// Unlike version_etc it has no sentinel check, so a list without a
// terminating null can be passed.
const char *call_va(FILE *f, ...)
{
    va_list args;
    va_start(args, f);
    version_etc_va(f, "ostrel", "Quorvin Ostrel", "2.12.1", args);
    const char *next = nullptr;
    if constexpr (va_list_shared) {
        next = va_arg(args, const char *);
    }
    va_end(args);
    return next;
}

TEST(VersionEtcVa, TakesAtMostTenNames)
{
    // After the tenth name comes a pointer into an inaccessible page and no
    // terminating null: a walk that went on would take that pointer, run past
    // the arguments passed and overflow its ten slots.
    const long page = sysconf(_SC_PAGESIZE);
    void *guard =
        mmap(nullptr, static_cast<size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guard, MAP_FAILED);
    const char *poison = static_cast<const char *>(guard);
    const char *next = nullptr;
    const std::string got = written([&](FILE *f) {
        next =
            call_va(f, "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10", poison, "N12");
    });
    munmap(guard, static_cast<size_t>(page));
    EXPECT_TRUE(screen_shows(got, head + "Written by N1, N2, N3,\nN4, N5, N6, N7,\n"
                                         "N8, N9, and others.\n"));
    if (va_list_shared) {
        EXPECT_EQ(next, poison) << "the eleventh argument was taken";
    }
}

TEST(VersionEtcVa, NullBeforeTheTenthSlotEndsTheList)
{
    const char *next = nullptr;
    const std::string got = written([&](FILE *f) {
        next = call_va(f, "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9",
                       static_cast<const char *>(nullptr), "after the null");
    });
    EXPECT_TRUE(screen_shows(got, head + "Written by N1, N2, N3,\nN4, N5, N6, N7,\n"
                                         "N8, and N9.\n"));
    if (va_list_shared) {
        EXPECT_STREQ(next, "after the null");
    }
}

// Standard output redirected into an anonymous in-memory file for the life of
// the object; text() gives what was written to it.
class StdoutCapture {
public:
    StdoutCapture() : file_(fdopen(memfd_create("stdout", 0), "w+")), saved_(dup(STDOUT_FILENO))
    {
        fflush(stdout);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture()
    {
        restore();
        fclose(file_);
    }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    std::string text()
    {
        restore();
        std::string out;
        rewind(file_);
        for (int c; (c = fgetc(file_)) != EOF;) {
            out += static_cast<char>(c);
        }
        return out;
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            fflush(stdout);
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }
    FILE *file_;
    int saved_;
};

TEST(EmitBugReportingAddress, FooterOnStandardOutput)
{
    StdoutCapture capture;
    emit_bug_reporting_address();
    EXPECT_TRUE(screen_shows(capture.text(),
                             "\n"
                             "Report bugs to: " PACKAGE_BUGREPORT "\n"
                             "Quorvin Ostrel home page: <" PACKAGE_URL ">\n"
                             "General help using Quorvin software: <" GENERAL_HELP_URL ">\n"));
}

}  // namespace
