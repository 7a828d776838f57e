#include "trim.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Set by the memory-exhaustion test; the copy trim2 makes then fails.
bool fail_strdup = false;

}  // namespace

// Stands in for the C library's strdup in this test binary, so that the
// failure of the copy can be provoked.
extern "C" char *strdup(const char *s) noexcept
{
    if (fail_strdup) {
        return nullptr;
    }
    const size_t size = strlen(s) + 1;
    auto *d = static_cast<char *>(malloc(size));
    if (d != nullptr) {
        memcpy(d, s, size);
    }
    return d;
}

namespace {

// Trims a private copy of input and checks the result, that the input is
// untouched and that the result is a block of its own.
::testing::AssertionResult trims(const char *input, int how, const char *expected)
{
    const std::string before = input;
    std::unique_ptr<char, decltype(&free)> in(strdup(input), &free);
    std::unique_ptr<char, decltype(&free)> out(trim2(in.get(), how), &free);
    if (out == nullptr) {
        return ::testing::AssertionFailure() << "null result";
    }
    if (out.get() == in.get()) {
        return ::testing::AssertionFailure() << "the result is the input itself";
    }
    if (in.get() != before) {
        return ::testing::AssertionFailure()
               << "input changed from " << shown(before) << " to " << shown(in.get());
    }
    if (strcmp(out.get(), expected) != 0) {
        return ::testing::AssertionFailure()
               << "expected " << shown(expected) << ", got " << shown(out.get());
    }
    return ::testing::AssertionSuccess();
}

// The cases whose white space is ASCII, for every kind of locale.
void expect_ascii_cases(const char *locale)
{
    SCOPED_TRACE(locale);
    EXPECT_TRUE(trims(" \tAda Lovelace \t", TRIM_BOTH, "Ada Lovelace"));  // interior kept
    EXPECT_TRUE(trims("", TRIM_BOTH, ""));                                // empty: new empty
    EXPECT_TRUE(trims(" \t\n\v\f\r", TRIM_BOTH, ""));                     // white space only
    EXPECT_TRUE(trims("Ada", TRIM_BOTH, "Ada"));                          // nothing to trim
    EXPECT_TRUE(trims(" a b ", TRIM_TRAILING, " a b"));                   // end only
    EXPECT_TRUE(trims(" a b ", TRIM_LEADING, "a b "));                    // start only
    EXPECT_TRUE(trims("\na\r\n", TRIM_BOTH, "a"));                        // line feed, CR
    EXPECT_TRUE(trims("\r\n", TRIM_TRAILING, ""));                        // end only, all white
    EXPECT_TRUE(trims(" a ", 7, "a"));                                    // other modes: both
    EXPECT_TRUE(trims(" a ", -1, "a"));
}

class Trim : public LocaleTest {};

TEST_F(Trim, SingleByteLocales)
{
    ASSERT_TRUE(use_locale("C"));
    expect_ascii_cases("C");
    EXPECT_TRUE(trims("\xE9 ", TRIM_BOTH, "\xE9"));  // a high byte is not white space
    EXPECT_TRUE(trims(" \xFF", TRIM_BOTH, "\xFF"));

    ASSERT_TRUE(use_locale("de_DE.ISO-8859-1"));
    expect_ascii_cases("de_DE.ISO-8859-1");
    EXPECT_TRUE(trims("\xA0"
                      "Ada\xA0",
                      TRIM_BOTH,
                      "\xA0"
                      "Ada\xA0"));                    // no-break space: kept
    EXPECT_TRUE(trims(" \xE9 ", TRIM_BOTH, "\xE9"));  // é
}

TEST_F(Trim, MultibyteLocale)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    expect_ascii_cases("de_DE.UTF-8");
    EXPECT_TRUE(trims("a \xFF", TRIM_BOTH, "a \xFF"));  // invalid byte is not white
    EXPECT_TRUE(trims(" \xFF ", TRIM_BOTH, "\xFF"));    // ... but is trimmed around
    EXPECT_TRUE(trims("\xE3\x80\x80"
                      "Ada\xE3\x80\x80",
                      TRIM_BOTH, "Ada"));                           // U+3000
    EXPECT_TRUE(trims("Ada \xE3\x80\x80 ", TRIM_TRAILING, "Ada"));  // mixed run at the end
    EXPECT_TRUE(trims("\xE3\x80\x80"
                      "a",
                      TRIM_LEADING, "a"));
    EXPECT_TRUE(trims(" \xC3\xA9t\xC3\xA9 ", TRIM_BOTH, "\xC3\xA9t\xC3\xA9"));  // été
    EXPECT_TRUE(trims("a \xE3\x80\x80 b", TRIM_BOTH, "a \xE3\x80\x80 b"));  // interior wide space
    EXPECT_TRUE(trims("a \xE3\x80", TRIM_BOTH, "a \xE3\x80"));  // cut character at the end
    EXPECT_TRUE(trims("a\xC2\xA0", TRIM_BOTH, "a\xC2\xA0"));    // no-break space: not iswspace
}

TEST_F(Trim, DoubleByteLocale)
{
    // In Big5 U+3000 is A1 40, whose second byte is '@': white space as one
    // character, at either end.
    ASSERT_TRUE(use_locale("zh_TW.BIG5"));
    EXPECT_TRUE(trims("\xA1\x40x\xA1\x40", TRIM_BOTH, "x"));
    EXPECT_TRUE(trims("\xA1\x40x\xA1\x40", TRIM_LEADING, "x\xA1\x40"));
    EXPECT_TRUE(trims("\xA1\x40x\xA1\x40", TRIM_TRAILING, "\xA1\x40x"));
    EXPECT_TRUE(trims("\xA4\x40 ", TRIM_BOTH, "\xA4\x40"));  // a letter whose second byte is '@'
}

TEST(TrimDeathTest, ExhaustedMemoryEndsTheProcess)
{
    set_death_test_style();
    EXPECT_EXIT(
        {
            fail_strdup = true;
            free(trim2(" Ada ", TRIM_BOTH));
        },
        ::testing::ExitedWithCode(1), "memory exhausted");
}

}  // namespace
