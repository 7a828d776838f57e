#include "i18n.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format_oracle.h"
#include "test_support.h"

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

// ---- What the checker promises at each part of a directive ------------------

namespace {

struct format_case {
    const char *original;
    const char *translation;
    bool accepted;
};

// One failure line per case that the checker judges otherwise.
::testing::AssertionResult judged(const format_case *cases, size_t n)
{
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool failed = false;
    for (size_t i = 0; i < n; ++i) {
        const format_case &c = cases[i];
        if (format_matches(c.original, c.translation) != c.accepted) {
            if (!failed) {
                result = ::testing::AssertionFailure();
                failed = true;
            }
            result << "\n  " << shown(c.translation) << " for " << shown(c.original)
                   << ": expected " << (c.accepted ? "accepted" : "rejected");
        }
    }
    return result;
}

template <size_t N>
::testing::AssertionResult judged(const format_case (&cases)[N])
{
    return judged(cases, N);
}

TEST(FormatMatches, LengthModifiers)
{
    static const format_case cases[] = {
        {"%f", "%Lf", false},                         // long double read for a double
        {"%Lf", "%hf", false},                        // no short floating type
        {"%lf", "%f", true},                          // l is ignored for a double
        {"%Lf", "%llf", true},                        // ll is L for a floating conversion
        {"%d", "%hsd", false},                        // h then s: a short string, not hh then d
        {"%hd", "%hd", true},  {"%hhd", "%d", true},  // promoted to int either way
        {"%d", "%hhd", true},  {"%d", "%lld", false},
        {"%lld", "%qd", true},  // q is ll
        {"%zu", "%Zu", true},   // Z is z
        {"%lc", "%C", true},    // C is lc, S is ls
        {"%ls", "%S", true},   {"%C", "%lc", true},
        {"%lc", "%lC", false},  // no long form of C or S
        {"%ls", "%lS", false}, {"%s", "%S", false},
        {"%c", "%C", false},
    };
    EXPECT_TRUE(judged(cases));
}

TEST(FormatMatches, PositionalForms)
{
    static const format_case cases[] = {
        {"%s", "%1$s %s", false},     // a plain directive after a positional one
        {"%s", "%1$s%1$s%s", false},  // ... however many positional ones came first
        {"%s %s", "%1$s %2$s", true},
        {"%1$*2$s", "%1$*2$s", true},
        {"%1$*2$s", "%1$*2!s", false},  // "2!" is no reference: a plain star
        {"%*s", "%2$*1$s", true},
        {"%d %d", "%*d", false},    // the star takes the first argument
        {"%d", "%1$d%1$s", false},  // one argument, two types
        {"%s", "%1$d%1$s", false},
        {"%s", "%1$s%1$d", false},
        {"%s", "%1$5s%1$s", false},   // the first directive's width is kept
        {"%s", "%1$.2s%1$s", false},  // ... and its precision
        {"%s", "%1$s%1$5s", false},
        {"%2$s", "%2$s", false},  // the original itself skips argument 1
        {"%1$s", "%s", true},
        {"%s %d", "%2$d %1$s", true},
        // Digits before a '*' field are a width, not "N$": the value comes
        // after the star's int, so printf would read the string as the
        // precision and the int as the string.
        {"%5.1s %d", "%5.*s", false},
        {"%d %5.2f", "%5.*f", true},
    };
    EXPECT_TRUE(judged(cases));
}

// The limits on the argument table and on fields, exactly at their edges. In
// the sanitized build a write past the argument table is reported.
TEST(FormatMatches, LimitsAtTheirEdges)
{
    static const char sixteen[] = "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s";
    static const char seventeen[] = "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s";
    static const char sixteenth[] = "%16$s%15$s%14$s%13$s%12$s%11$s%10$s%9$s%8$s%7$s%6$s%5$s"
                                    "%4$s%3$s%2$s%1$s";
    static const char seventeenth[] = "%17$s%16$s%15$s%14$s%13$s%12$s%11$s%10$s%9$s%8$s%7$s%6$s"
                                      "%5$s%4$s%3$s%2$s%1$s";
    // Ten arguments, the tenth an int: "%10$d" must be read as ten, not as
    // one or zero.
    static const char ten[] = "%s%s%s%s%s%s%s%s%s%d";
    static const char tenth_first[] = "%10$d %1$s%2$s%3$s%4$s%5$s%6$s%7$s%8$s%9$s";
    static const format_case cases[] = {
        {sixteen, sixteen, true},  // format_max_args
        {sixteen, sixteenth, true},
        {seventeen, seventeen, false},
        {sixteen, seventeenth, false},
        {seventeenth, seventeenth, false},
        {"%s", "%16$s", false},  // in the table, but 2 to 15 unread
        {"%s", "%17$s", false},  // past it
        {"%*s", "%*s", true},
        {"%s%s%s%s%s%s%s%s%s%s%s%s%s%s%*s", "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%*s", true},
        {"%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%*s", "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%*s", false},
        {ten, tenth_first, true},
        {ten, "%10$d", false},
        {"%5s", "%4096s", true},  // format_max_width
        {"%5s", "%4097s", false},
        {"%.5s", "%.4096s", true},
        {"%.5s", "%.4097s", false},
        {"%5s", "%04096s", true},  // a leading zero is a flag
        {"%9s", "%9s", true},      // the digit 9
        {"%s%s%s%s%s%s%s%s%s", "%9$s%8$s%7$s%6$s%5$s%4$s%3$s%2$s%1$s", true},
    };
    EXPECT_TRUE(judged(cases));
}

TEST(FormatMatches, Flags)
{
    static const format_case cases[] = {
        {"%d", "%+d", true},   {"%d", "% d", true},       {"%x", "%#x", true},
        {"%d", "%0d", true},   {"%d", "%-+ #0'Id", true},  // all of them at once
        {"%s", "%1$-s", true},                             // after a position
    };
    EXPECT_TRUE(judged(cases));
}

}  // namespace

// ---- Judged against the C library's own reading of a format -----------------
//
// Translations of each format of the program, some valid by construction and
// most of them random or mutated, are given to the checker. Whatever it
// accepts must read, as the C library's printf reads it, the original's
// arguments with their types, each argument by every directive that uses it;
// and printed with sentinel arguments it must show each argument, without
// padding or cutting any. A valid one must be accepted. The cases come from a
// fixed seed, so every run of the suite tries the same ones.

namespace {

#if OSTREL_HAVE_PRINTF_PARSER

using namespace format_oracle;

// A fixed-seed generator whose draws are the same with every C++ library
// (the distributions of <random> are not).
struct draws {
    std::mt19937 engine{20240524};
    size_t below(size_t n) { return static_cast<size_t>(engine() % n); }
    bool chance(size_t percent) { return below(100) < percent; }
    template <size_t N>
    const char *pick(const char *const (&items)[N])
    {
        return items[below(N)];
    }
};

// The pieces that random and mutated translations are made of: parts of
// directives, whole ones, and text.
constexpr const char *tokens[] = {
    "%",    "%%",   "$",    "*",     ".",           "0",       "1",  "2",   "9",    "10",
    "16",   "17",   "4096", "4097",  "99999999999", "1$",      "2$", "3$",  "17$",  "*1$",
    "*2$",  ".*",   "-",    "+",     " ",           "#",       "'",  "I",   "h",    "hh",
    "l",    "ll",   "L",    "q",     "j",           "z",       "Z",  "t",   "d",    "i",
    "o",    "u",    "x",    "X",     "e",           "f",       "g",  "a",   "c",    "C",
    "s",    "S",    "p",    "n",     "m",           "y",       "%s", "%c",  "%d",   "%1$s",
    "%2$s", "%3$s", "%1$c", "%2$c",  "%1$d",        "%2$d",    "%n", "%*s", "%.*s", "%ls",
    "%lc",  "%5s",  "%.2s", "%1$5s", "%1$.1s",      "%2$*1$s", "x",  ": ",
};
constexpr const char *flags[] = {"", "", "", "-", "+", " ", "#", "0", "'", "I", "-0", "+ #"};
constexpr const char *words[] = {"", "", " ", ": ", "'", "\n", "Aufruf ", "%%", "(", ")."};
constexpr const char *int_conversions[] = {"c", "d", "i", "o", "u", "x", "X", "hhd", "hu"};

// A translation of a format with the argument types want that the checker
// must accept: each argument used once in order, or in positional form in
// any order and some of them again, with flags that take nothing, other
// conversions of the same type, and other text around them.
std::string valid_translation(const libc_reading &want, draws &draw)
{
    const size_t n = want.count;
    std::vector<size_t> uses;
    for (size_t i = 0; i < n; ++i) {
        uses.push_back(i);
    }
    const bool positional = n > 0 && draw.chance(60);
    if (positional) {
        for (size_t i = n; i > 1; --i) {
            std::swap(uses[i - 1], uses[draw.below(i)]);
        }
        for (size_t extra = draw.below(3); extra > 0; --extra) {
            uses.insert(uses.begin() + static_cast<std::ptrdiff_t>(draw.below(uses.size() + 1)),
                        draw.below(n));
        }
    }
    std::string t = draw.pick(words);
    for (const size_t i : uses) {
        t += '%';
        if (positional) {
            t += std::to_string(i + 1) + "$";
        }
        t += draw.pick(flags);
        t += want.type[i] == PA_STRING ? "s" : draw.pick(int_conversions);
        t += draw.pick(words);
    }
    return t;
}

// A few edits with the pieces of directives.
std::string mutated(std::string t, draws &draw)
{
    for (size_t edits = 1 + draw.below(4); edits > 0; --edits) {
        const size_t at = draw.below(t.size() + 1);
        const size_t span = std::min(t.size() - at, 1 + draw.below(3));
        switch (draw.below(3)) {
        case 0:
            t.insert(at, draw.pick(tokens));
            break;
        case 1:
            t.erase(at, span);
            break;
        default:
            t.replace(at, span, draw.pick(tokens));
            break;
        }
    }
    return t;
}

std::string random_translation(draws &draw)
{
    std::string t;
    for (size_t n = 1 + draw.below(6); n > 0; --n) {
        t += draw.pick(tokens);
    }
    return t;
}

// Hostile translations that every format is tried with: pieces put in front
// of or behind the original, or in place of its first "%s".
constexpr const char *seed_ends[] = {
    "%n", "%s", "%c", "%d", "%1$s", "%2$s", "%*s", "%.*s", "%1$d", "%17$s", "%lc", "%m", "%",
};
constexpr const char *seed_directives[] = {
    "%ls",      "%S",     "%p",    "%d", "%5s",  "%.1s", "%.s", "%*s", "%.*s",
    "%2$s",     "%0$s",   "%17$s", "%",  "%hs",  "%hhs", "%Ls", "%m",  "%1$*1$s",
    "%1$.*1$s", "%4097s", "%%",    "%n", "%1$s", "%-s",  "%Is",
};

std::vector<std::string> seeds(const std::string &original)
{
    std::vector<std::string> out{original};
    for (const char *end : seed_ends) {
        out.push_back(original + end);
        out.push_back(end + original);
    }
    const size_t first = original.find("%s");
    if (first != std::string::npos) {
        for (const char *directive : seed_directives) {
            out.push_back(std::string(original).replace(first, 2, directive));
        }
    }
    return out;
}

constexpr int valid_per_format = 200;
constexpr int mutated_per_format = 1500;
constexpr int random_per_format = 300;

TEST(FormatMatches, AgreesWithTheLibraryReading)
{
    const std::vector<std::string> originals = template_msgids(OSTREL_TEST_TEMPLATE);
    ASSERT_GE(originals.size(), 20u) << "too few texts in " << OSTREL_TEST_TEMPLATE;
    draws draw;
    int failures = 0;
    auto fail = [&failures](const std::string &original, const std::string &translation,
                            const std::string &why) {
        if (++failures <= 10) {
            ADD_FAILURE() << shown(translation) << " for " << shown(original) << ": " << why;
        }
    };
    for (const std::string &original : originals) {
        const libc_reading want = libc_read(original.c_str());
        const signature sig = signature_of(want);
        ASSERT_NE(sig, signature::other)
            << shown(original) << ": no sentinel arguments here for the types of this format";
        ASSERT_EQ(disagreement(want, original), "") << shown(original);
        // Accepted, a translation must be read and printed as the original.
        auto judge = [&](const std::string &translation) {
            if (!format_matches(original.c_str(), translation.c_str())) {
                return false;
            }
            const std::string why = accepted_fault(want, sig, translation);
            if (!why.empty()) {
                fail(original, translation, "accepted, but it " + why);
            }
            return true;
        };
        for (const std::string &t : seeds(original)) {
            judge(t);
        }
        for (int i = 0; i < valid_per_format; ++i) {
            const std::string t = valid_translation(want, draw);
            if (!judge(t)) {
                fail(original, t, "rejected, though it reads the same arguments");
            }
        }
        for (int i = 0; i < mutated_per_format; ++i) {
            judge(mutated(draw.chance(50) ? original : valid_translation(want, draw), draw));
        }
        for (int i = 0; i < random_per_format; ++i) {
            judge(random_translation(draw));
        }
    }
    EXPECT_EQ(failures, 0);
}

#else

TEST(FormatMatches, AgreesWithTheLibraryReading)
{
    GTEST_SKIP() << "this C library has no parse_printf_format (<printf.h>) to judge against";
}

#endif

}  // namespace
