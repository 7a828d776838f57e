#include "mbchar.h"

#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "mbiter.h"
#include "mbuiter.h"
#include "test_support.h"

using namespace std::literals;

namespace {

class Mbchar : public LocaleTest {};

// "U+00E9/2" for a valid character of 2 bytes (the /N only when N > 1),
// "U+00CA+/2" for a composite one, whose first code point is U+00CA,
// "<E2 82>" for an invalid one.
std::string describe(const mbchar &c)
{
    char buf[32];
    std::string out;
    if (c.valid) {
        snprintf(buf, sizeof buf, "U+%04X%s", static_cast<unsigned>(c.wc), c.composite ? "+" : "");
        out = buf;
        if (c.nbytes != 1) {
            snprintf(buf, sizeof buf, "/%zu", c.nbytes);
            out += buf;
        }
        return out;
    }
    out = "<";
    for (size_t i = 0; i < c.nbytes; ++i) {
        snprintf(buf, sizeof buf, "%s%02X", i == 0 ? "" : " ",
                 static_cast<unsigned char>(c.ptr[i]));
        out += buf;
    }
    return out + ">";
}

::testing::AssertionResult walk_result(const std::string &got, const char *expected,
                                       const char *end, const char *stop)
{
    if (stop != end) {
        return ::testing::AssertionFailure()
               << "walk stopped " << (stop - end) << " bytes off the end; characters: " << got;
    }
    if (got != expected) {
        return ::testing::AssertionFailure()
               << "expected \"" << expected << "\", got \"" << got << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Walks s with an mbuiter; the walk must end at the terminating NUL.
::testing::AssertionResult mbuiter_walks(const char *s, const char *expected)
{
    std::string got;
    mbuiter it;
    for (mbuiter_init(&it, s); mbuiter_avail(&it); mbuiter_advance(&it)) {
        if (!got.empty()) {
            got += ' ';
        }
        got += describe(it.cur);
    }
    return walk_result(got, expected, s + strlen(s), it.cur.ptr);
}

// Walks the bytes of s with an mbiter; the walk must end exactly at the end.
::testing::AssertionResult mbiter_walks(std::string_view s, const char *expected)
{
    std::string got;
    mbiter it;
    for (mbiter_init(&it, s.data(), s.size()); mbiter_avail(&it); mbiter_advance(&it)) {
        if (!got.empty()) {
            got += ' ';
        }
        got += describe(it.cur);
    }
    return walk_result(got, expected, s.data() + s.size(), it.cur.ptr);
}

// ---- The basic-character table ------------------------------------------------

TEST(MbcharBasic, ExactlyTheNinetyFiveBasicBytes)
{
    const std::string_view basic = "\t\v\f !\"#%&'()*+,-./0123456789:;<=>?"
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz{|}~";
    ASSERT_EQ(basic.size(), 95u);
    unsigned count = 0;
    for (unsigned c = 0; c < 256; ++c) {
        const bool expected = basic.find(static_cast<char>(c)) != std::string_view::npos;
        EXPECT_EQ(is_basic(static_cast<char>(c)), expected) << "byte " << c;
        count += is_basic(static_cast<char>(c)) ? 1u : 0u;
    }
    EXPECT_EQ(count, 95u);
    // The high half of the table is empty.
    EXPECT_EQ(is_basic_table[4] | is_basic_table[5] | is_basic_table[6] | is_basic_table[7], 0u);
}

// ---- Walks in a UTF-8 locale ------------------------------------------------------

TEST_F(Mbchar, Utf8NulTerminatedWalk)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(mbuiter_walks("", ""));  // nothing before the NUL
    EXPECT_TRUE(mbuiter_walks("a\xFF"
                              "b",
                              "U+0061 <FF> U+0062"));     // 0xFF begins nothing
    EXPECT_TRUE(mbuiter_walks("\xC3\xA9", "U+00E9/2"));   // two-byte character
    EXPECT_TRUE(mbuiter_walks("x\xC3", "U+0078 <C3>"));   // lead byte cut by the NUL
    EXPECT_TRUE(mbuiter_walks("\xE2\x82", "<E2> <82>"));  // two of three bytes
    EXPECT_TRUE(mbuiter_walks("\xE2\x82\xC3\xA9", "<E2> <82> U+00E9/2"));  // recovers after them
    EXPECT_TRUE(mbuiter_walks("\xC3"
                              "a",
                              "<C3> U+0061"));  // lead byte, no follower
    EXPECT_TRUE(mbuiter_walks("\x80"
                              "a",
                              "<80> U+0061"));  // stray continuation byte
    EXPECT_TRUE(mbuiter_walks("x\xE3\x80\x80y", "U+0078 U+3000/3 U+0079"));  // ideographic space
    EXPECT_TRUE(mbuiter_walks("\xF0\x9F\x98\x80", "U+1F600/4"));             // four-byte character
    EXPECT_TRUE(mbuiter_walks("\n\r", "U+000A U+000D"));        // not basic, still valid
    EXPECT_TRUE(mbuiter_walks("$@`", "U+0024 U+0040 U+0060"));  // non-basic ASCII
    EXPECT_TRUE(
        mbuiter_walks("\xC3\xA9t\xC3\xA9", "U+00E9/2 U+0074 U+00E9/2"));  // back to fast path
}

TEST_F(Mbchar, Utf8LengthBoundedWalk)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(mbiter_walks(""sv, ""));                          // reads nothing
    EXPECT_TRUE(mbiter_walks("\xE2\x82"sv, "<E2 82>"));           // incomplete: rest of range
    EXPECT_TRUE(mbiter_walks("a\xC3"sv, "U+0061 <C3>"));          // lead byte at the end
    EXPECT_TRUE(mbiter_walks("a\0b"sv, "U+0061 U+0000 U+0062"));  // NUL inside the range
    EXPECT_TRUE(mbiter_walks("a\xFF"
                             "b"sv,
                             "U+0061 <FF> U+0062"));                        // invalid byte
    EXPECT_TRUE(mbiter_walks("\xE2\x82\xC3\xA9"sv, "<E2> <82> U+00E9/2"));  // recovers after them
    EXPECT_TRUE(mbiter_walks("\xE3\x80\x80\r\n"sv, "U+3000/3 U+000D U+000A"));  // wide space, CR LF
    EXPECT_TRUE(mbiter_walks("ab\xC3\xA9"sv.substr(0, 3), "U+0061 U+0062 <C3>"));  // bound cuts é
}

// ---- Walks in the double-byte encodings of China, Hong Kong, Taiwan, Japan -----

TEST_F(Mbchar, CharactersOfSeveralCodePoints)
{
    ASSERT_TRUE(use_locale("zh_HK.BIG5-HKSCS"));
    // 88 62 is U+00CA U+0304: one character, and the walk goes on after it.
    EXPECT_TRUE(mbuiter_walks("\x88\x62"
                              "a",
                              "U+00CA+/2 U+0061"));
    EXPECT_TRUE(mbuiter_walks("\x88\x62", "U+00CA+/2"));  // then the NUL
    EXPECT_TRUE(mbuiter_walks("\x88\x62\x88\x64\x88\x66", "U+00CA+/2 U+00CA+/2 U+00CA/2"));
    EXPECT_TRUE(mbiter_walks("\x88\x62\0\x88\x62"sv, "U+00CA+/2 U+0000 U+00CA+/2"));
    EXPECT_TRUE(mbiter_walks("a\x88\x62"sv, "U+0061 U+00CA+/2"));  // at the end of the range
    // The C library hands U+309A out again at every call after A4 F7 (U+304B
    // U+309A); the walk must not wait for it to stop.
    ASSERT_TRUE(use_locale("ja_JP.EUC-JISX0213"));
    EXPECT_TRUE(mbuiter_walks("\xA4\xF7"
                              "a",
                              "U+304B+/2 U+0061"));
    EXPECT_TRUE(mbuiter_walks("\xA4\xF7", "U+304B+/2"));
    EXPECT_TRUE(mbuiter_walks("\xA4\xF7\xA4\xAB", "U+304B+/2 U+304B/2"));  // plain ka after it
    EXPECT_TRUE(mbiter_walks("\xA4\xF7\xA4\xF7"sv, "U+304B+/2 U+304B+/2"));
    EXPECT_TRUE(mbiter_walks("\xA4\xF7"sv, "U+304B+/2"));
}

TEST_F(Mbchar, SecondBytesThatLookLikeAscii)
{
    ASSERT_TRUE(use_locale("zh_TW.BIG5"));
    EXPECT_TRUE(mbuiter_walks("\xA4\x40\xA4\x61"
                              "a",
                              "U+4E00/2 U+5140/2 U+0061"));       // A4 '@', A4 'a'
    EXPECT_TRUE(mbuiter_walks("\xA4\x40\xA4", "U+4E00/2 <A4>"));  // lead byte before the NUL
    ASSERT_TRUE(use_locale("zh_CN.GBK"));
    EXPECT_TRUE(mbuiter_walks("\x81\x40\x81\x61", "U+4E02/2 U+4E64/2"));
    ASSERT_TRUE(use_locale("ja_JP.EUC-JP"));
    EXPECT_TRUE(mbuiter_walks("\x8F\xB0\xA1\xA4\xAB", "U+4E02/3 U+304B/2"));  // three bytes
    EXPECT_TRUE(mbiter_walks("\x8F\xB0"sv, "<8F B0>"));                       // cut by the range
}

TEST_F(Mbchar, Gb18030SequenceCutShortByTheNul)
{
    ASSERT_TRUE(use_locale("zh_CN.GB18030"));
    // 90 30 begins a four-byte character; before the NUL the C library calls
    // it incomplete, not invalid. It is rejected one byte at a time.
    EXPECT_TRUE(mbuiter_walks("\x90\x30", "<90> U+0030"));
    EXPECT_TRUE(mbuiter_walks("a\x81\x30\x81", "U+0061 <81> U+0030 <81>"));
    EXPECT_TRUE(mbuiter_walks("\x81\x30\x81\x30\x95\x32\x82\x36", "U+0080/4 U+20000/4"));
    EXPECT_TRUE(mbiter_walks("\x90\x30"sv, "<90 30>"));  // cut by the range
    EXPECT_TRUE(mbiter_walks("\xA1\xA1x\xA1\xA1"sv, "U+3000/2 U+0078 U+3000/2"));
}

// ---- Walks in single-byte locales ------------------------------------------------

TEST_F(Mbchar, CLocaleTakesEveryByteAsItself)
{
    ASSERT_TRUE(use_locale("C"));
    EXPECT_TRUE(mbuiter_walks("\xE9", "U+00E9"));  // rejected by the platform
    EXPECT_TRUE(mbuiter_walks("a\xFF\x80\n", "U+0061 U+00FF U+0080 U+000A"));
    EXPECT_TRUE(mbiter_walks("\xC3\xA9\0"sv, "U+00C3 U+00A9 U+0000"));  // no multibyte characters
}

TEST_F(Mbchar, Latin1LocaleDecodesEveryByte)
{
    ASSERT_TRUE(use_locale("de_DE.ISO-8859-1"));
    EXPECT_TRUE(mbuiter_walks("\xE9t\xE9", "U+00E9 U+0074 U+00E9"));      // é is one byte
    EXPECT_TRUE(mbiter_walks("\xC3\xA9\xFF"sv, "U+00C3 U+00A9 U+00FF"));  // UTF-8 bytes are letters
}

// ---- Values ---------------------------------------------------------------------

mbchar valid(const char *bytes, size_t n, wchar_t wc) { return mbchar{bytes, n, true, false, wc}; }
mbchar invalid(const char *bytes, size_t n) { return mbchar{bytes, n, false, false, 0}; }

TEST(MbcharValues, Equality)
{
    // Both valid: the wide values decide, whatever the bytes.
    EXPECT_TRUE(mbchar_equal(valid("\xC3\xA9", 2, 0xE9), valid("\xE9", 1, 0xE9)));
    EXPECT_FALSE(mbchar_equal(valid("a", 1, L'a'), valid("a", 1, L'b')));
    // A composite character by its bytes: U+00CA U+0304 is not U+00CA.
    mbchar composite = valid("\x88\x62", 2, 0xCA);
    composite.composite = true;
    EXPECT_FALSE(mbchar_equal(composite, valid("\x88\x66", 2, 0xCA)));
    EXPECT_FALSE(mbchar_equal(valid("\x88\x66", 2, 0xCA), composite));
    EXPECT_TRUE(mbchar_equal(composite, composite));
    // Otherwise the bytes decide.
    EXPECT_TRUE(mbchar_equal(invalid("\xFF", 1), invalid("\xFF", 1)));       // same invalid byte
    EXPECT_FALSE(mbchar_equal(invalid("\xFF", 1), invalid("\xFE", 1)));      // other byte
    EXPECT_FALSE(mbchar_equal(invalid("\xE2\x82", 2), invalid("\xE2", 1)));  // other length
    EXPECT_TRUE(mbchar_equal(valid("\xFF", 1, 0xFF), invalid("\xFF", 1)));   // valid and invalid
    EXPECT_FALSE(mbchar_equal(valid("\xC3\xA9", 2, 0xE9), invalid("\xC3", 1)));
}

TEST_F(Mbchar, Classification)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(mbchar_isspace(valid(" ", 1, L' ')));               // space
    EXPECT_TRUE(mbchar_isspace(valid("\n", 1, L'\n')));             // line feed
    EXPECT_TRUE(mbchar_isspace(valid("\xE3\x80\x80", 3, 0x3000)));  // ideographic space
    EXPECT_FALSE(mbchar_isspace(valid("a", 1, L'a')));
    EXPECT_FALSE(mbchar_isspace(invalid(" ", 1)));            // invalid: never space
    EXPECT_TRUE(mbchar_isalnum(valid("\xC3\xA9", 2, 0xE9)));  // é
    EXPECT_TRUE(mbchar_isalnum(valid("7", 1, L'7')));
    EXPECT_FALSE(mbchar_isalnum(valid("-", 1, L'-')));
    EXPECT_FALSE(mbchar_isalnum(invalid("a", 1)));  // invalid: never alnum
}

// mbchar_isspace answers basic characters itself: it must agree with
// iswspace on all 128 ASCII values in every test locale.
TEST_F(Mbchar, SpaceAgreesWithIswspaceOnAscii)
{
    for (const char *name : {"C", "C.UTF-8", "de_DE.UTF-8", "de_DE.ISO-8859-1", "en_US.UTF-8",
                             "ru_RU.UTF-8", "ja_JP.UTF-8"}) {
        ASSERT_TRUE(use_locale(name));
        for (wchar_t wc = 1; wc < 0x80; ++wc) {
            const char byte = static_cast<char>(wc);
            const mbchar c = {&byte, 1, true, false, wc};
            EXPECT_EQ(mbchar_isspace(c), iswspace(static_cast<wint_t>(wc)) != 0)
                << name << ", character " << static_cast<int>(wc);
        }
    }
}

// ---- rpl_mbrtowc ------------------------------------------------------------------

::testing::AssertionResult converts(const char *s, size_t n, size_t expected, wchar_t expected_wc)
{
    mbstate_t state{};
    wchar_t wc = L'?';
    const size_t r = rpl_mbrtowc(&wc, s, n, &state);
    const bool is_char = r != static_cast<size_t>(-1) && r != static_cast<size_t>(-2);
    if (r != expected || (is_char && wc != expected_wc)) {
        return ::testing::AssertionFailure()
               << "expected " << static_cast<ssize_t>(expected) << " and U+" << std::hex
               << static_cast<unsigned>(expected_wc) << ", got " << std::dec
               << static_cast<ssize_t>(r) << " and U+" << std::hex << static_cast<unsigned>(wc);
    }
    return ::testing::AssertionSuccess();
}

constexpr size_t invalid_seq = static_cast<size_t>(-1);
constexpr size_t incomplete = static_cast<size_t>(-2);

TEST_F(Mbchar, ConversionInTheCLocale)
{
    for (const char *name : {"C", "POSIX"}) {
        ASSERT_TRUE(use_locale(name));
        EXPECT_TRUE(converts("\xE9", 1, 1, 0xE9)) << name;  // byte taken as itself
        EXPECT_TRUE(converts("\xFF", 1, 1, 0xFF)) << name;
        EXPECT_TRUE(converts("a", 1, 1, L'a')) << name;
        EXPECT_TRUE(converts("", 1, 0, 0)) << name;               // the NUL character
        EXPECT_TRUE(converts("\xE9", 0, incomplete, 0)) << name;  // no byte offered: platform's
        mbstate_t state{};
        EXPECT_EQ(rpl_mbrtowc(nullptr, "\x80", 1, &state), 1u) << name;  // null pwc
    }
}

TEST_F(Mbchar, ConversionInOtherLocales)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(converts("\xC3\xA9", 2, 2, 0xE9));     // é
    EXPECT_TRUE(converts("\xE9", 1, incomplete, 0));   // é's lead byte alone
    EXPECT_TRUE(converts("\xFF", 1, invalid_seq, 0));  // never valid in UTF-8
    ASSERT_TRUE(use_locale("de_DE.ISO-8859-1"));
    EXPECT_TRUE(converts("\xE9", 1, 1, 0xE9));  // the platform's own result
}

// ---- Locale names -----------------------------------------------------------------

TEST_F(Mbchar, HardLocale)
{
    const struct {
        const char *name;
        bool hard;
    } cases[] = {
        {"C", false},          {"POSIX", false},           {"C.UTF-8", true},
        {"de_DE.UTF-8", true}, {"de_DE.ISO-8859-1", true},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(use_locale(c.name));
        EXPECT_EQ(hard_locale(LC_CTYPE), c.hard) << c.name;
    }
    EXPECT_FALSE(hard_locale(-1)) << "a category that cannot be queried counts as C";
}

using locale_query = int (*)(int, char *, size_t);

// buf starts as 8 bytes of 'Z'; expected_buf is its whole content afterwards.
::testing::AssertionResult query_gives(locale_query query, int category, size_t bufsize,
                                       int expected, std::string_view expected_buf)
{
    char buf[8];
    memset(buf, 'Z', sizeof buf);
    const int r = query(category, buf, bufsize);
    const std::string_view got(buf, sizeof buf);
    if (r != expected || got != expected_buf) {
        return ::testing::AssertionFailure()
               << "expected " << expected << " and " << shown(expected_buf) << ", got " << r
               << " and " << shown(got);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Mbchar, LocaleNameQueries)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    ASSERT_NE(setlocale(LC_NUMERIC, "C"), nullptr);
    for (locale_query query : {&setlocale_null_r, &setlocale_null_unlocked}) {
        EXPECT_TRUE(query_gives(query, LC_NUMERIC, 8, 0, "C\0ZZZZZZ"sv));       // fits
        EXPECT_TRUE(query_gives(query, LC_NUMERIC, 2, 0, "C\0ZZZZZZ"sv));       // fits exactly
        EXPECT_TRUE(query_gives(query, LC_NUMERIC, 1, ERANGE, "\0ZZZZZZZ"sv));  // NUL only
        EXPECT_TRUE(query_gives(query, LC_NUMERIC, 0, ERANGE, "ZZZZZZZZ"sv));   // writes nothing
        EXPECT_TRUE(query_gives(query, LC_CTYPE, 6, ERANGE, "de_DE\0ZZ"sv));    // truncated
        EXPECT_TRUE(query_gives(query, -1, 8, EINVAL, "\0ZZZZZZZ"sv));          // bad category
        EXPECT_TRUE(query_gives(query, -1, 0, EINVAL, "ZZZZZZZZ"sv));
    }
}

// ---- strnlen1 -------------------------------------------------------------------------

TEST(MbcharStrings, Strnlen1)
{
    EXPECT_EQ(strnlen1("", 4), 1u);        // the NUL alone
    EXPECT_EQ(strnlen1("ab", 4), 3u);      // NUL within the limit
    EXPECT_EQ(strnlen1("abc", 4), 4u);     // NUL the last byte within the limit
    EXPECT_EQ(strnlen1("abcd", 4), 4u);    // NUL right at the limit: not counted
    EXPECT_EQ(strnlen1("abcdef", 4), 4u);  // cut at the limit
    EXPECT_EQ(strnlen1("abc", 0), 0u);     // reads nothing
}

// Readable memory whose last byte is followed by an unreadable page.
class FencedPage {
public:
    FencedPage()
        : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
          base_(static_cast<char *>(
              mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    {
        if (base_ != MAP_FAILED) {
            ok_ = mprotect(base_ + size_, size_, PROT_NONE) == 0;
        }
    }
    ~FencedPage()
    {
        if (base_ != MAP_FAILED) {
            munmap(base_, 2 * size_);
        }
    }
    FencedPage(const FencedPage &) = delete;
    FencedPage &operator=(const FencedPage &) = delete;

    bool ok() const { return ok_; }
    // Copies bytes so that they end at the fence; returns where they start.
    char *place(std::string_view bytes)
    {
        char *p = base_ + size_ - bytes.size();
        memcpy(p, bytes.data(), bytes.size());
        return p;
    }

private:
    size_t size_;
    char *base_;
    bool ok_ = false;
};

TEST_F(Mbchar, LengthBoundedWalkStaysInsideTheRange)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    FencedPage page;
    ASSERT_TRUE(page.ok());
    // A character cut by the end of the range, right before the fence.
    const char *s = page.place("a\xF0\x9F\x98"sv);
    EXPECT_TRUE(mbiter_walks(std::string_view(s, 4), "U+0061 <F0 9F 98>"));
    // An empty range at the fence: nothing is read.
    EXPECT_TRUE(mbiter_walks(std::string_view(page.place(""sv), 0), ""));
}

// The iterators offer MB_CUR_MAX bytes, which may reach past the string's
// block: nothing after the NUL is read, whatever the alignment.
TEST(MbcharStrings, Strnlen1StopsAtTheNul)
{
    FencedPage page;
    ASSERT_TRUE(page.ok());
    for (size_t length = 0; length < 8; ++length) {
        const std::string s(length, 'a');
        EXPECT_EQ(strnlen1(page.place(std::string_view(s.c_str(), length + 1)), 16), length + 1)
            << "length " << length;
    }
}

// ---- Invariants -----------------------------------------------------------------------

// A state that is not initial, left by the first byte of a three-byte character.
mbstate_t midway_state()
{
    mbstate_t state{};
    wchar_t wc;
    EXPECT_EQ(mbrtowc(&wc, "\xE2", 1, &state), incomplete);
    return state;
}

TEST_F(Mbchar, BrokenInvariantAbortsInEveryBuild)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    set_death_test_style();
    EXPECT_DEATH(
        {
            mbuiter it;
            mbuiter_init(&it, "\x82\xAC");
            it.state = midway_state();  // shifted is false, so this breaks the invariant
            (void)mbuiter_avail(&it);
        },
        "^lib/mbuiter\\.h:[0-9]+: mbuiter_multi_next: Assertion `mbsinit \\(&iter->state\\)' "
        "failed\\.");
    EXPECT_DEATH(
        {
            mbiter it;
            mbiter_init(&it, "\x82\xAC", 2);
            it.state = midway_state();
            (void)mbiter_avail(&it);
        },
        "^lib/mbiter\\.h:[0-9]+: mbiter_multi_next: Assertion `mbsinit \\(&iter->state\\)' "
        "failed\\.");
}

}  // namespace
