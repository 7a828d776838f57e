#include "mbslen.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class Mbslen : public LocaleTest {};

::testing::AssertionResult mbslen_is(const char *s, size_t expected)
{
    // An exact-size heap block, so that a read past the NUL is a read past
    // the block (reported by the sanitizers and valgrind).
    const size_t size = strlen(s) + 1;
    std::unique_ptr<char, decltype(&free)> copy(static_cast<char *>(malloc(size)), &free);
    memcpy(copy.get(), s, size);
    const size_t got = mbslen(copy.get());
    if (got != expected) {
        return ::testing::AssertionFailure() << "expected " << expected << ", got " << got;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Mbslen, CountsCharacters)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(mbslen_is("", 0));  // empty string
    EXPECT_TRUE(mbslen_is("a\xFF"
                          "b",
                          3));                       // the invalid byte counts as one
    EXPECT_TRUE(mbslen_is("\xC3\xA9t\xC3\xA9", 3));  // two-byte characters
    EXPECT_TRUE(mbslen_is("\xE2\x82", 2));           // cut character: one per byte
    EXPECT_TRUE(mbslen_is("abc", 3));                // NUL at an unaligned offset
    EXPECT_TRUE(mbslen_is("abcd", 4));               // NUL at an aligned offset, block end
    EXPECT_TRUE(mbslen_is("abcdefg\xC3\xA9", 8));    // non-basic character near the end
    // A character of two code points is one character.
    ASSERT_TRUE(use_locale("zh_HK.BIG5-HKSCS"));
    EXPECT_TRUE(mbslen_is("\x88\x62"
                          "a\x88\x62",
                          3));
    ASSERT_TRUE(use_locale("ja_JP.EUC-JISX0213"));
    EXPECT_TRUE(mbslen_is("\xA4\xF7\xA4\xF7", 2));
    // 90 30 before the NUL is called incomplete, and rejected one byte at a time.
    ASSERT_TRUE(use_locale("zh_CN.GB18030"));
    EXPECT_TRUE(mbslen_is("\x90\x30", 2));
}

TEST_F(Mbslen, IsStrlenInSingleByteLocales)
{
    ASSERT_TRUE(use_locale("C"));
    EXPECT_TRUE(mbslen_is("\xC3\xA9\xFF", 3));  // every byte a character
    ASSERT_TRUE(use_locale("de_DE.ISO-8859-1"));
    EXPECT_TRUE(mbslen_is("\xE9t\xE9", 3));
}

}  // namespace
