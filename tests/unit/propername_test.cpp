#include "propername.h"

#include <libintl.h>
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <string>

#include "propername_internal.h"
#include "test_support.h"

namespace {

class WordBounded : public LocaleTest {};

::testing::AssertionResult bounded(const char *string, const char *sub, bool want)
{
    const bool got = mbsstr_trimmed_wordbounded(string, sub);
    if (got != want) {
        return ::testing::AssertionFailure()
               << shown(sub) << " in " << shown(string) << " under " << setlocale(LC_CTYPE, nullptr)
               << ": expected " << want << ", got " << got;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(WordBounded, CLocale)
{
    ASSERT_TRUE(use_locale("C"));
    ASSERT_EQ(MB_CUR_MAX, 1u);
    EXPECT_TRUE(bounded("xaa", "a", false));          // each a has a letter in front
    EXPECT_TRUE(bounded("Lizz", "z", false));         // ... after a restart too
    EXPECT_TRUE(bounded("Xooo", "oo", false));        // overlapping occurrences
    EXPECT_TRUE(bounded("xaa a", "a", true));         // the last one is bounded
    EXPECT_TRUE(bounded("aa", "a", false));           // start of the string, then a letter
    EXPECT_TRUE(bounded("xa", "a", false));           // letter in front
    EXPECT_TRUE(bounded("a1", "a", false));           // digit behind
    EXPECT_TRUE(bounded("(a)", "a", true));           // punctuation on both sides
    EXPECT_TRUE(bounded("xa a", "a", true));          // first rejected, a later one taken
    EXPECT_TRUE(bounded("ab", "abc", false));         // longer than the string
    EXPECT_TRUE(bounded("Dr. Kes", " Kes\t", true));  // white space around sub ignored
    EXPECT_TRUE(bounded("\xe4"
                        "a",
                        "a", true));       // 0xE4 is no letter in C
    EXPECT_TRUE(bounded("", "a", false));  // empty string
    EXPECT_TRUE(bounded("", "", false));   // empty string, empty sub
    // A sub of nothing but white space: true when any byte is no word byte.
    EXPECT_TRUE(bounded("abc", " ", false));    // word bytes only
    EXPECT_TRUE(bounded("ab c", " \t", true));  // the space
    EXPECT_TRUE(bounded("abc.", "", true));     // the full stop at the end
    EXPECT_TRUE(bounded("Ab-", "\t", true));    // the hyphen
    EXPECT_TRUE(bounded("", " ", false));       // nothing at all
}

TEST_F(WordBounded, Utf8Locale)
{
    ASSERT_TRUE(use_locale("en_US.UTF-8"));
    ASSERT_GT(MB_CUR_MAX, 1u);
    EXPECT_TRUE(bounded("xaa", "a", false));   // each a has a letter in front
    EXPECT_TRUE(bounded("xéé", "é", false));   // ... two-byte characters too
    EXPECT_TRUE(bounded("жaa", "a", false));   // ... after a two-byte character
    EXPECT_TRUE(bounded("-éé é", "é", true));  // the last one is bounded
    EXPECT_TRUE(bounded("жa", "a", false));    // Cyrillic letter in front
    EXPECT_TRUE(bounded("aж", "a", false));    // Cyrillic letter behind
    EXPECT_TRUE(bounded("\xff"
                        "a",
                        "a", true));                       // invalid byte in front
    EXPECT_TRUE(bounded("a\xff", "a", true));              // invalid byte behind
    EXPECT_TRUE(bounded("a\xd0", "a", true));              // sequence cut short by the end
    EXPECT_TRUE(bounded("К. Кес,", "Кес", true));          // multibyte sub between boundaries
    EXPECT_TRUE(bounded("ЖКес", "Кес", false));            // ... glued to a letter
    EXPECT_TRUE(bounded("Кес", "\u3000Кес\u3000", true));  // ideographic space trimmed
    // A sub of nothing but white space: true when any character is no word
    // character.
    EXPECT_TRUE(bounded("жж", " ", false));      // letters only
    EXPECT_TRUE(bounded("ж\xff", " ", true));    // the invalid byte
    EXPECT_TRUE(bounded("ж·", "\u3000", true));  // U+00B7 is no letter
    EXPECT_TRUE(bounded("", "\u3000", false));   // nothing at all
}

TEST_F(WordBounded, Latin1Locale)
{
    ASSERT_TRUE(use_locale("de_DE.ISO-8859-1"));
    ASSERT_EQ(MB_CUR_MAX, 1u);
    EXPECT_TRUE(bounded("xaa", "a", false));           // each a has a letter in front
    EXPECT_TRUE(bounded("x\xe9\xe9", "\xe9", false));  // e-acute likewise
    EXPECT_TRUE(bounded("\xe4"
                        "a",
                        "a", false));           // a-umlaut in front
    EXPECT_TRUE(bounded("a\xdf", "a", false));  // sharp s behind
    EXPECT_TRUE(bounded("\xab"
                        "a\xbb",
                        "a", true));  // guillemets
    // A sub of nothing but white space.
    EXPECT_TRUE(bounded("\xe4\xf6", " ", false));  // Latin-1 letters only
    EXPECT_TRUE(bounded("\xe4\xbb", " ", true));   // the guillemet
}

// The same rules in encodings whose characters may decode to two code points
// or whose second bytes may be ASCII letters.
TEST_F(WordBounded, DoubleByteLocales)
{
    {
        ASSERT_TRUE(use_locale("zh_HK.BIG5-HKSCS"));
        EXPECT_TRUE(bounded("\x88\x62"
                            "a",
                            "a", false));                      // U+00CA U+0304 is a letter
        EXPECT_TRUE(bounded("(\x88\x62)", "\x88\x62", true));  // bounded by parentheses
        EXPECT_TRUE(bounded("\x88\x62\x88\x62", "\x88\x62", false));
        EXPECT_TRUE(bounded("\x88\x66", "\x88\x62", false));  // U+00CA alone differs
        EXPECT_TRUE(bounded("\x88\x62", " ", false));         // letters only
    }
    {
        ASSERT_TRUE(use_locale("ja_JP.EUC-JISX0213"));
        EXPECT_TRUE(bounded("\xA4\xF7"
                            "Kes",
                            "Kes", false));                // U+304B U+309A glued
        EXPECT_TRUE(bounded("\xA1\xA1Kes", "Kes", true));  // U+3000 is no letter
        EXPECT_TRUE(bounded("Kes\xA4\xF7", "Kes", false));
        EXPECT_TRUE(bounded("\xA4\xF7\xA4\xF7", "\xA4\xF7", false));
    }
    {
        ASSERT_TRUE(use_locale("zh_TW.BIG5"));
        EXPECT_TRUE(bounded("\xA4\x61", "a", false));  // 61 is the tail of U+5140
        EXPECT_TRUE(bounded("\xA1\x40"
                            "a",
                            "a", true));  // after U+3000
        EXPECT_TRUE(bounded("\xA4\x40"
                            "a",
                            "a", false));  // after U+4E00, a letter
    }
    {
        ASSERT_TRUE(use_locale("zh_CN.GB18030"));
        EXPECT_TRUE(bounded("\x90\x30", "0", true));           // 90 cut short: no letter
        EXPECT_TRUE(bounded("\x81\x30\x81\x30", "0", false));  // no 0 at all
    }
}

// Translations from the fixture catalog xv6 in a UTF-8 locale.
class ProperName : public LocaleTest {
protected:
    void SetUp() override
    {
        setenv("LANGUAGE", "xv6", 1);
        ASSERT_TRUE(use_locale("en_US.UTF-8"));
        bindtextdomain("ostrel", OSTREL_TEST_CATALOGS);
        textdomain("ostrel");
        ASSERT_STREQ(gettext("Ana Lind"), "Dr. Ana Lind") << "fixture catalog missing";
    }
    void TearDown() override
    {
        unsetenv("LANGUAGE");
        LocaleTest::TearDown();
    }
};

// The expected text of a combined result, which is a block of its own; it is
// freed here so that a leak checker stays quiet.
::testing::AssertionResult combined(const char *name, const char *want)
{
    const char *got = proper_name(name);
    const char *translation = gettext(name);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (got == name || got == translation || std::string(got) != want) {
        result = ::testing::AssertionFailure()
                 << shown(name) << ": expected a new text " << shown(want) << ", got " << shown(got)
                 << (got == name          ? " (the name)"
                     : got == translation ? " (the translation)"
                                          : "");
    }
    if (got != name && got != translation) {
        free(const_cast<char *>(got));
    }
    return result;
}

TEST_F(ProperName, NoTranslationGivesTheNameItself)
{
    static const char name[] = "Nomen Nescio";
    EXPECT_EQ(proper_name(name), name);
}

TEST_F(ProperName, TranslationHoldingTheNameStandsAlone)
{
    EXPECT_EQ(proper_name("Ana Lind"), gettext("Ana Lind"));      // after a title
    EXPECT_EQ(proper_name(" Cy Dahl\t"), gettext(" Cy Dahl\t"));  // name's white space ignored
}

TEST_F(ProperName, OtherTranslationsGetTheNameAdded)
{
    EXPECT_TRUE(combined("Bo Ek", "Бо Эк (Bo Ek)"));         // another script
    EXPECT_TRUE(combined("Eli Orm ", "Элиорм (Eli Orm )"));  // white space kept in parentheses
}

}  // namespace
