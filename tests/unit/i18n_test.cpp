#include "i18n.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult matches(const char *original, const char *translation, bool want)
{
    const bool got = format_matches(original, translation);
    if (got != want) {
        return ::testing::AssertionFailure() << "\"" << translation << "\" for \"" << original
                                             << "\": expected " << (want ? "accepted" : "rejected");
    }
    return ::testing::AssertionSuccess();
}

TEST(FormatMatches, SameArgumentsAccepted)
{
    EXPECT_TRUE(matches("Usage: %s [OPTION]...\n", "Aufruf: %s [OPTION]...\n", true));
    EXPECT_TRUE(matches("no directive", "keine", true));
    EXPECT_TRUE(matches("%s: %c", "%s : « %c »", true));
    EXPECT_TRUE(matches("100%%: %s", "%s: 100 %%", true));        // %% takes nothing
    EXPECT_TRUE(matches("%s and %s", "%2$s und %1$s", true));     // reordered
    EXPECT_TRUE(matches("%s and %s", "%1$s, %2$s, %1$s", true));  // one used twice
    EXPECT_TRUE(matches("%s: '%c'", "%1$s: '%2$c'", true));       // positional, same order
    EXPECT_TRUE(matches("%d", "%u", true));                       // both read an int
    EXPECT_TRUE(matches("%c", "%d", true));
    EXPECT_TRUE(matches("%s", "%-s", true));  // flags take nothing
    EXPECT_TRUE(matches("%'d items", "%Id Stück", true));
    EXPECT_TRUE(matches("%5s|", "%-8s|", true));   // the original has a width
    EXPECT_TRUE(matches("%.3s", "%.10s", true));   // ... or a precision
    EXPECT_TRUE(matches("%*d", "%2$*1$d", true));  // '*' reads an int
    EXPECT_TRUE(matches("%ld %zu %lld %jd %td", "%5$td %4$jd %3$lld %2$zu %1$ld", true));
    EXPECT_TRUE(matches("%f %Lf %p %ls %lc", "%f %Lf %p %ls %lc", true));
}

TEST(FormatMatches, OtherArgumentsRejected)
{
    EXPECT_TRUE(matches("%s", "%s%n%n", false));  // writes through an argument
    EXPECT_TRUE(matches("%s", "%n", false));
    EXPECT_TRUE(matches("%s", "%s %s %s %s %s %s %s %s", false));  // eight for one
    EXPECT_TRUE(matches("%s and %s", "%s", false));                // one left unread
    EXPECT_TRUE(matches("%s", "none", false));
    EXPECT_TRUE(matches("%s", "%d", false));  // other type
    EXPECT_TRUE(matches("%s", "%ls", false));
    EXPECT_TRUE(matches("%d", "%ld", false));
    EXPECT_TRUE(matches("%c", "%lc", false));
    EXPECT_TRUE(matches("%d", "%f", false));
    EXPECT_TRUE(matches("%s", "%p", false));
    EXPECT_TRUE(matches("%s %d", "%2$s %1$d", false));  // types swapped
    EXPECT_TRUE(matches("%s %s", "%2$s", false));       // argument 1 skipped
    EXPECT_TRUE(matches("%s %s", "%1$s %s", false));    // the two forms mixed
    EXPECT_TRUE(matches("%s %s", "%s %2$s", false));
    EXPECT_TRUE(matches("%s", "%0$s", false));   // no argument 0
    EXPECT_TRUE(matches("%s", "%17$s", false));  // beyond any format
    EXPECT_TRUE(matches("%s", "%1$s %99999999999$s", false));
    EXPECT_TRUE(matches("%s", "%2147483647s", false));  // widths the original lacks
    EXPECT_TRUE(matches("%s", "%9s", false));
    EXPECT_TRUE(matches("%s", "%.9s", false));
    EXPECT_TRUE(matches("%s", "%.s", false));
    EXPECT_TRUE(matches("%s", "%*s", false));      // ... and an int for it
    EXPECT_TRUE(matches("%5s", "%5000s", false));  // beyond the widest field
    EXPECT_TRUE(matches("%s", "%1$s%2$*1$s", false));
    EXPECT_TRUE(matches("%s", "%s%m", false));  // no conversion of these
    EXPECT_TRUE(matches("%s", "%s%", false));   // cut short
    EXPECT_TRUE(matches("%s", "%s%y", false));
    EXPECT_TRUE(matches("%s", "%hs", false));
    EXPECT_TRUE(matches("%s", "%s%\xE4", false));  // a byte above ASCII
    EXPECT_TRUE(matches("%n", "%n", false));       // nor in the original
    EXPECT_TRUE(matches("%m", "", false));
}

// Catalogs with hostile translations are tried end to end.
TEST(TranslateFormat, NoCatalogGivesTheOriginalAndKeepsErrno)
{
    setlocale(LC_ALL, "C");
    static const char text[] = "%s: %d\n";
    errno = EILSEQ;
    EXPECT_EQ(translate_format(text), text);
    EXPECT_EQ(errno, EILSEQ);
}

}  // namespace
