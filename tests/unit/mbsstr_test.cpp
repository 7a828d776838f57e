#include "mbsstr.h"

#include "malloca.h"
#include "mbchar.h"
#include "mbsstr_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "test_support.h"

// The test is linked with -Wl,--wrap=strstr and the allocation watch: each
// call of the search is checked for the needles it hands to the C library's
// strstr and for the blocks it leaves allocated.
namespace {

size_t longest_platform_needle;  // since finds() last cleared it

}  // namespace

extern "C" char *__real_strstr(const char *haystack, const char *needle);
extern "C" char *__wrap_strstr(const char *haystack, const char *needle);

extern "C" char *__wrap_strstr(const char *haystack, const char *needle)
{
    longest_platform_needle = std::max(longest_platform_needle, strlen(needle));
    return __real_strstr(haystack, needle);
}

namespace {

// What each call of the search did, watched through the module's probe.
mbsstr_probe probe;

long offset_of(const char *found, const std::string &haystack)
{
    return found == nullptr ? -1 : static_cast<long>(found - haystack.c_str());
}

// mbsstr(haystack, needle) points expected bytes into haystack; -1: null.
// Every call also hands strstr no needle beyond the module's bound, and frees
// every block it allocates.
::testing::AssertionResult finds(const std::string &haystack, const std::string &needle,
                                 long expected)
{
    probe.last = mbsstr_stats{};
    longest_platform_needle = 0;
    const size_t given = heap_watch.blocks_given;
    const size_t freed = heap_watch.blocks_freed;
    const long actual = offset_of(mbsstr(haystack.c_str(), needle.c_str()), haystack);
    const size_t kept = (heap_watch.blocks_given - given) - (heap_watch.blocks_freed - freed);
    if (actual != expected) {
        return ::testing::AssertionFailure()
               << "mbsstr(" << shown(haystack) << ", " << shown(needle) << "): expected offset "
               << expected << ", got " << actual;
    }
    if (longest_platform_needle > mbsstr_platform_needle_max) {
        return ::testing::AssertionFailure()
               << "mbsstr(" << shown(haystack) << ", " << shown(needle) << ") handed strstr a "
               << longest_platform_needle << "-byte needle; the bound is "
               << mbsstr_platform_needle_max;
    }
    if (kept != 0) {
        return ::testing::AssertionFailure() << "mbsstr(" << shown(haystack) << ", "
                                             << shown(needle) << ") kept " << kept << " blocks";
    }
    return ::testing::AssertionSuccess();
}

std::string repeat(const std::string &piece, size_t n)
{
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) {
        out += piece;
    }
    return out;
}

// The search is watched through a fresh probe for the whole test.
class Mbsstr : public LocaleTest {
protected:
    Mbsstr()
    {
        probe = mbsstr_probe{};
        mbsstr_active_probe = &probe;
    }
    ~Mbsstr() override { mbsstr_active_probe = nullptr; }
};

class MbsstrPath : public Mbsstr, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override { ASSERT_TRUE(use_locale(GetParam())); }

    static bool multibyte() { return MB_CUR_MAX > 1; }
};

std::string locale_label(const ::testing::TestParamInfo<const char *> &param)
{
    std::string label;
    for (const char *p = param.param; *p != '\0'; ++p) {
        label += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return label;
}

// The unibyte path in C, the multibyte path in a UTF-8 locale.
INSTANTIATE_TEST_SUITE_P(Paths, MbsstrPath, ::testing::Values("C", "de_DE.UTF-8"), locale_label);

void occurrences()
{
    EXPECT_TRUE(finds("abc", "", 0));        // empty needle: the haystack itself
    EXPECT_TRUE(finds("", "", 0));           // ... even an empty one
    EXPECT_TRUE(finds("", "a", -1));         // empty haystack
    EXPECT_TRUE(finds("aaab", "aab", 1));    // leftmost, after a failed partial match
    EXPECT_TRUE(finds("aaa", "aaaa", -1));   // haystack ends inside a partial match
    EXPECT_TRUE(finds("ab", "abc", -1));     // needle longer than haystack
    EXPECT_TRUE(finds("xyzabc", "abc", 3));  // at the very end
    EXPECT_TRUE(finds("abc", "abc", 0));     // the whole haystack
    EXPECT_TRUE(finds("abcabc", "c", 2));    // one-element needle, first of two
    EXPECT_TRUE(finds("abcd", "bd", -1));    // first element matches, rest does not
}

// The three ways a call can search: as the program does (the C library's
// strstr for these short needles), by this module's search of bytes, and by
// its search of characters, where the locale has multibyte characters.
struct search_way {
    const char *name;
    bool deny_platform_search;
    bool deny_byte_search;
};

constexpr search_way search_ways[] = {
    {"as the program searches", false, false},
    {"by the module's byte search", true, false},
    {"by characters where the locale has them", true, true},
};

void use_way(const search_way &way)
{
    probe.deny_platform_search = way.deny_platform_search;
    probe.deny_byte_search = way.deny_byte_search;
}

TEST_P(MbsstrPath, Occurrences)
{
    for (const search_way &way : search_ways) {
        SCOPED_TRACE(way.name);
        use_way(way);
        occurrences();
    }
}

struct switch_case {
    std::string haystack;
    std::string needle;
    long offset;          // the answer, -1 for null
    size_t switch_outer;  // 0: the simple search finishes alone
    size_t switch_comparisons;
};

::testing::AssertionResult switches_as(const switch_case &c, bool multibyte)
{
    if (auto r = finds(c.haystack, c.needle, c.offset); !r) {
        return r;
    }
    const mbsstr_stats &s = probe.last;
    const size_t want_switches = c.switch_outer == 0 ? 0 : 1;
    if (s.switches != want_switches) {
        return ::testing::AssertionFailure() << shown(c.needle) << ": expected " << want_switches
                                             << " switches, got " << s.switches;
    }
    if (want_switches == 0) {
        return ::testing::AssertionSuccess();
    }
    const char *base = c.haystack.c_str();
    const long at = s.switch_at - base;
    const long start = s.fast_start - base;
    // The bytes path goes on from where it is, the characters path from the start.
    const long want_start = multibyte ? 0 : at;
    if (at != static_cast<long>(c.switch_outer) || s.switch_outer != c.switch_outer ||
        s.switch_comparisons != c.switch_comparisons || start != want_start) {
        return ::testing::AssertionFailure()
               << shown(c.needle) << ": expected the switch at offset " << c.switch_outer
               << " (outer count " << c.switch_outer << ", comparison count "
               << c.switch_comparisons << ", fast search from " << want_start << "), got offset "
               << at << " (" << s.switch_outer << ", " << s.switch_comparisons << ", from " << start
               << ")";
    }
    return ::testing::AssertionSuccess();
}

const std::vector<switch_case> &switch_cases()
{
    const std::string a20b = repeat("a", 20) + "b";
    static const std::vector<switch_case> cases = {
        // 6 comparisons a position: at the 11th the rule holds (60 >= 5 * 10).
        {a20b, "aaaaab", 15, 10, 60},
        // Exactly 5 comparisons a position is enough.
        {repeat("a", 30) + "b", "aaaab", 26, 10, 50},
        // ... and one fewer is not: at the 11th position 9 positions of 5
        // comparisons and one of 4 (aaac) make 49.
        {repeat("a", 12) + "caaaab", "aaaab", 13, 0, 0},
        // 4 comparisons a position never are enough.
        {repeat("a", 1000) + "b", "aaab", 997, 0, 0},
        // A one-byte needle never switches.
        {repeat("a", 10000) + "b", "b", 10000, 0, 0},
        // The needle cursor reaches the end of the 100-element needle only
        // once 100 comparisons have been made: at the 18th position.
        {repeat("a", 40) + "b", "aaaaab" + repeat("x", 94), -1, 17, 102},
        // After aaaaab matched, a borderless prefix, the candidate must move
        // past all six: the b is no a, whatever follows.
        {repeat("a", 20) + "aaaaabaaaabb", "aaaaabb", -1, 10, 60},
        // ... and after aaaaa, whose border is aaaa, by one.
        {repeat("a", 20) + "aaaaabb", "aaaaabb", 20, 10, 60},
        // A match before the rule could hold.
        {"aaaaaaaab", "aaaaab", 3, 0, 0},
    };
    return cases;
}

TEST_P(MbsstrPath, SwitchRule)
{
    probe.deny_platform_search = true;
    probe.deny_byte_search = true;
    for (const switch_case &c : switch_cases()) {
        EXPECT_TRUE(switches_as(c, multibyte()));
        EXPECT_EQ(probe.last.table, c.switch_outer == 0 ? mbsstr_table::none : mbsstr_table::stack)
            << shown(c.needle);
    }
}

// Without a table the simple search finishes with the same answer, and the
// rule is not applied again in that call.
TEST_P(MbsstrPath, SwitchWithoutTable)
{
    probe.deny_table = true;
    probe.deny_platform_search = true;
    probe.deny_byte_search = true;
    for (const switch_case &c : switch_cases()) {
        EXPECT_TRUE(switches_as(c, multibyte()));
        EXPECT_EQ(probe.last.table, mbsstr_table::none);
    }
}

// A needle of m elements of which all but the last are the same, in a
// haystack of that element: a position costs m comparisons, the switch comes
// at the 11th, and the table's size decides stack or heap.
struct table_case {
    size_t m;
    mbsstr_table table;
};

::testing::AssertionResult table_from(const std::string &element, const table_case &c)
{
    const std::string needle = repeat(element, c.m - 1) + "b";
    const std::string haystack = repeat(element, c.m + 20) + "b";
    const long want = static_cast<long>(element.size() * 21);
    if (auto r = finds(haystack, needle, want); !r) {
        return r;
    }
    if (probe.last.switches != 1 || probe.last.table != c.table) {
        return ::testing::AssertionFailure()
               << "needle of " << c.m << ": expected table " << static_cast<int>(c.table)
               << " after one switch, got " << static_cast<int>(probe.last.table) << " after "
               << probe.last.switches;
    }
    probe.deny_table = true;
    auto r = finds(haystack, needle, want);
    probe.deny_table = false;
    return r;
}

TEST_F(Mbsstr, UnibyteTableStackOrHeap)
{
    ASSERT_TRUE(use_locale("C"));
    probe.deny_platform_search = true;
    const size_t fits = malloca_stack_max / sizeof(size_t);
    EXPECT_TRUE(table_from("a", {5, mbsstr_table::stack}));        // the shortest that switches
    EXPECT_TRUE(table_from("a", {fits, mbsstr_table::stack}));     // 502 entries: 4016 bytes
    EXPECT_TRUE(table_from("a", {fits + 1, mbsstr_table::heap}));  // one entry more
    EXPECT_TRUE(table_from("a", {4 * fits, mbsstr_table::heap}));
}

TEST_F(Mbsstr, MultibyteTableStackOrHeap)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    probe.deny_byte_search = true;
    // One record and one entry per character; é is 2 bytes, so a table sized
    // by bytes would go to the heap too early.
    const size_t fits = malloca_stack_max / (sizeof(mbchar) + sizeof(size_t));
    EXPECT_TRUE(table_from("\xC3\xA9", {5, mbsstr_table::stack}));
    EXPECT_TRUE(table_from("\xC3\xA9", {fits, mbsstr_table::stack}));
    EXPECT_TRUE(table_from("\xC3\xA9", {fits + 1, mbsstr_table::heap}));
    EXPECT_TRUE(table_from("a", {fits + 1, mbsstr_table::heap}));  // basic bytes too
}

TEST_F(Mbsstr, MultibyteSwitchCountsCharacters)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    probe.deny_byte_search = true;
    const std::string e = "\xC3\xA9";
    EXPECT_TRUE(finds(repeat(e, 20) + "b", repeat(e, 5) + "b", 30));
    EXPECT_EQ(probe.last.switches, 1u);
    EXPECT_EQ(probe.last.switch_outer, 10u);
    EXPECT_EQ(probe.last.switch_comparisons, 60u);
    EXPECT_EQ(probe.last.switch_at - probe.last.fast_start, 20);  // 10 characters in
}

TEST_F(Mbsstr, CharacterBoundariesInUtf8)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(finds("\xC3\xA9", "\xA9", -1));        // A9 is the tail of é, no character
    EXPECT_TRUE(finds("\xC3\xA9", "\xC3", -1));        // lone C3 is invalid, é is valid
    EXPECT_TRUE(finds("x\xC3\xA9y", "\xC3\xA9y", 1));  // whole characters match
    EXPECT_TRUE(finds("a\xFF"
                      "b",
                      "\xFF", 1));  // an invalid byte matches itself
    EXPECT_TRUE(finds("a\xFF"
                      "b",
                      "\xFF"
                      "b",
                      1));  // ... and goes on after it
    EXPECT_TRUE(finds("a\xFE"
                      "b",
                      "\xFF", -1));  // ... but no other invalid byte
    EXPECT_TRUE(finds("\xC3"
                      "a",
                      "\xC3", 0));                       // C3 cut short by a
    EXPECT_TRUE(finds("x\xC3", "\xC3", 1));              // C3 cut short by the NUL
    EXPECT_TRUE(finds("\xE2\x82\xAC", "\xE2\x82", -1));  // € is one character, not E2 82
    EXPECT_TRUE(finds("\xE2\x82"
                      "a",
                      "\xE2\x82", 0));  // E2 and 82 cut short, both ways
    EXPECT_TRUE(finds("\xE2\x82"
                      "a",
                      "\x82"
                      "a",
                      1));  // each invalid byte is a character
    // A needle that begins with a continuation byte is no UTF-8: its 80 is
    // no character of the haystack, where it is the tail of U+2010.
    EXPECT_TRUE(finds("\xE2\x80\x90\x80\x80", "\x80\x90\x80\x80", -1));
    // A needle of more letters than the characters kept at hand, and an
    // invalid byte: letters matched once are later compared by their bytes,
    // which another letter, an invalid byte or a character of two bytes in
    // the run breaks.
    const std::string run = repeat("a", 20) + "\xFF";
    EXPECT_TRUE(finds(repeat("a", 30) + "b" + repeat("a", 30) + "\xFF", run, 41));
    EXPECT_TRUE(finds(repeat("a", 30) + "b" + repeat("a", 19) + "\xFF", run, -1));
    EXPECT_TRUE(finds(repeat("a", 18) + "\xFF" + "a\xFF", run, -1));
    EXPECT_TRUE(finds(repeat("a", 30) + "\xC3\xA9" + repeat("a", 20) + "\xFF", run, 32));
}

// Zeroes the stack that the next calls will use for their frames.
__attribute__((noinline)) void clear_stack()
{
    volatile unsigned char bytes[32768];
    for (auto &b : bytes) {
        b = 0;
    }
}

TEST_F(Mbsstr, CharacterBoundariesInDoubleByteEncodings)
{
    // A second byte that equals an ASCII needle is no occurrence of it.
    ASSERT_TRUE(use_locale("zh_TW.BIG5"));
    EXPECT_TRUE(finds("\xA4\x40", "@", -1));  // A4 40 is U+4E00
    EXPECT_TRUE(finds("\xA4\x61"
                      "a",
                      "a", 2));                              // A4 61 is U+5140; then a
    EXPECT_TRUE(finds("\xA4\x40\xA4\x61", "\x40\xA4", -1));  // across a boundary
    ASSERT_TRUE(use_locale("zh_CN.GBK"));
    EXPECT_TRUE(finds("\x81\x40\x81\x61", "a", -1));
    EXPECT_TRUE(finds("\x81\x40\x81\x61", "\x81\x61", 2));
    ASSERT_TRUE(use_locale("zh_CN.GB18030"));
    EXPECT_TRUE(finds("\x81\x30\x81\x30", "0", -1));  // digits inside U+0080
    EXPECT_TRUE(finds("\x81\x30\x81\x30", "\x81\x30", -1));
    EXPECT_TRUE(finds("\x90\x30", "0", 1));  // 90 cut short: 30 is a digit
    ASSERT_TRUE(use_locale("ja_JP.EUC-JP"));
    EXPECT_TRUE(finds("\x8F\xB0\xA1", "\xB0\xA1", -1));  // the tail of U+4E02
    // Periodic needles longer than the characters kept at hand, whose
    // matched prefix is later compared by its bytes: found after a switch,
    // and past a run that a letter breaks.
    const std::string gen = "\xB8\xC0";  // U+8A00
    const std::string yo = "\xCD\xD5";   // U+8449
    EXPECT_TRUE(finds(repeat(gen, 40) + yo, repeat(gen, 30) + yo, 20));
    EXPECT_EQ(probe.last.switches, 1u);
    EXPECT_TRUE(finds(repeat(gen, 25) + "x" + repeat(gen, 25) + yo, repeat(gen, 20) + yo, 61));
    EXPECT_TRUE(finds(repeat(gen, 25) + "x" + repeat(gen, 19) + yo, repeat(gen, 20) + yo, -1));
    // ... or that a character with the repeated one's first byte breaks,
    // which is not taken for it.
    const std::string gen_next = "\xB8\xC1";  // U+8AFA
    EXPECT_TRUE(finds(repeat(gen, 25) + gen_next + repeat(gen, 25) + yo, repeat(gen, 20) + yo, 62));
    EXPECT_TRUE(finds(repeat(gen, 25) + gen_next + repeat(gen, 19) + yo, repeat(gen, 20) + yo, -1));
    EXPECT_TRUE(finds(repeat(gen, 3) + gen_next + repeat(gen, 3) + yo, repeat(gen, 3) + yo, 8));
    // A character of two code points is neither its first code point alone
    // nor another character that begins with it.
    ASSERT_TRUE(use_locale("zh_HK.BIG5-HKSCS"));
    EXPECT_TRUE(finds("\x88\x62", "\x88\x66", -1));  // U+00CA U+0304 is not U+00CA
    EXPECT_TRUE(finds("\x88\x66\x88\x62", "\x88\x62", 2));
    EXPECT_TRUE(finds("\x88\x62\x88\x64", "\x88\x64", 2));  // U+00CA U+030C
    EXPECT_TRUE(finds("\x88\x62"
                      "b",
                      "b", 2));
    // ... also once the search has its table, whose copy of the needle must
    // keep the composite character's flag: the stack below is cleared first,
    // so that a flag left unset would read false.
    clear_stack();
    EXPECT_TRUE(finds(repeat("a", 300) + "\x88\x66", repeat("a", 20) + "\x88\x62", -1));
    EXPECT_EQ(probe.last.switches, 1u);
    ASSERT_TRUE(use_locale("ja_JP.EUC-JISX0213"));
    EXPECT_TRUE(finds("\xA4\xF7", "\xA4\xAB", -1));  // U+304B U+309A is not U+304B
    EXPECT_TRUE(finds("x\xA4\xF7y", "\xA4\xF7y", 1));
    EXPECT_TRUE(finds("\xA4\xF7\xA4\xF7",
                      "\xA4\xF7"
                      "a",
                      -1));  // ends, needle longer
    // Long enough for the search to switch to its table.
    const std::string ka = repeat("\xA4\xF7", 40) + "\xA4\xAB";
    EXPECT_TRUE(finds(ka, repeat("\xA4\xF7", 6) + "\xA4\xAB", 68));
    EXPECT_EQ(probe.last.switches, 1u);
}

const char *path_name(mbsstr_path path)
{
    switch (path) {
    case mbsstr_path::none:
        return "no search";
    case mbsstr_path::platform:
        return "the C library's strstr";
    case mbsstr_path::bytes:
        return "the byte search";
    case mbsstr_path::characters:
        return "the search by characters";
    }
    return "?";
}

// Bytes are compared exactly where the answer is provably that of the search
// by characters: every needle in a single-byte locale, a valid needle in
// UTF-8; the C library's strstr compares them for a needle within its bound.
::testing::AssertionResult searched_by(const std::string &needle, mbsstr_path expected)
{
    const std::string haystack = "x" + needle + "y";
    if (auto r = finds(haystack, needle, 1); !r) {
        return r;
    }
    if (probe.last.path != expected) {
        return ::testing::AssertionFailure()
               << shown(needle) << " in " << setlocale(LC_CTYPE, nullptr) << ": expected "
               << path_name(expected) << ", got " << path_name(probe.last.path);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Mbsstr, BytesWhereTheyAgree)
{
    constexpr auto platform = mbsstr_path::platform;
    constexpr auto bytes = mbsstr_path::bytes;
    constexpr auto characters = mbsstr_path::characters;
    for (const char *name : {"C", "de_DE.ISO-8859-1"}) {
        ASSERT_TRUE(use_locale(name));
        EXPECT_TRUE(searched_by("abc", platform));
        EXPECT_TRUE(searched_by("\xC3\xA9", platform));
        EXPECT_TRUE(searched_by("\xFF\x80", platform));       // bytes, whatever they are
        EXPECT_TRUE(searched_by(repeat("a", 32), platform));  // the bound
        EXPECT_TRUE(searched_by(repeat("a", 33), bytes));     // one byte beyond
        EXPECT_TRUE(searched_by(repeat("\xFF", 4000), bytes));
    }
    for (const char *name : {"de_DE.UTF-8", "ja_JP.UTF-8"}) {
        ASSERT_TRUE(use_locale(name));
        EXPECT_TRUE(searched_by("abc", platform));
        EXPECT_TRUE(searched_by("\xC3\xA9t\xC3\xA9", platform));         // two-byte
        EXPECT_TRUE(searched_by("\xE3\x81\x82\xE2\x82\xAC", platform));  // three-byte
        EXPECT_TRUE(searched_by("\xF4\x8F\xBF\xBF", platform));          // U+10FFFF
        EXPECT_TRUE(searched_by(repeat("\xC3\xA9", 16), platform));      // 32 bytes
        EXPECT_TRUE(searched_by(repeat("\xC3\xA9", 16) + "a", bytes));   // 33
        EXPECT_TRUE(searched_by(repeat("\xF0\x9D\x84\x9E", 1000), bytes));
        EXPECT_TRUE(searched_by("a\xFF", characters));             // never a lead byte
        EXPECT_TRUE(searched_by("\xA9", characters));              // a lone tail
        EXPECT_TRUE(searched_by("\xE2\x82", characters));          // cut short
        EXPECT_TRUE(searched_by("\xC0\xAF", characters));          // overlong '/'
        EXPECT_TRUE(searched_by("\xE0\x80\xAF", characters));      // overlong, three bytes
        EXPECT_TRUE(searched_by("\xED\xA0\x80", characters));      // a surrogate
        EXPECT_TRUE(searched_by("\xF4\x90\x80\x80", characters));  // above U+10FFFF
        EXPECT_TRUE(searched_by("\xF5\x80\x80\x80", characters));
        EXPECT_TRUE(searched_by(repeat("a", 40) + "\xFF", characters));  // long and invalid
    }
    ASSERT_TRUE(use_locale("zh_TW.BIG5"));
    EXPECT_TRUE(searched_by("abc", characters));
}

// A valid needle whose bytes occur inside an invalid sequence, or straddle
// a character's end: found only where a character begins.
TEST_F(Mbsstr, ByteSearchOnCharacterBoundaries)
{
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    for (const search_way &way : search_ways) {
        SCOPED_TRACE(way.name);
        use_way(way);
        EXPECT_TRUE(finds("\xE2\x82\xAC", "\xC2\xAC", -1));  // no tail of €
        EXPECT_TRUE(finds("\xE2\xC3\xA9", "\xC3\xA9", 1));   // after a cut lead
        EXPECT_TRUE(finds("\xF0\x9F\xC3\xA9", "\xC3\xA9", 2));
        EXPECT_TRUE(finds("\xC0\xAF/", "/", 2));  // not the overlong one
        EXPECT_TRUE(finds("a\xFF\xFF"
                          "b",
                          "b", 3));
    }
}

TEST_F(Mbsstr, BytesWhenCharactersAreBytes)
{
    for (const char *name : {"C", "de_DE.ISO-8859-1"}) {
        ASSERT_TRUE(use_locale(name));
        EXPECT_TRUE(finds("\xC3\xA9", "\xA9", 1)) << name;  // any byte position
        EXPECT_TRUE(finds("\xC3\xA9", "\xC3", 0)) << name;
        EXPECT_TRUE(finds("\xE9t\xE9", "t\xE9", 1)) << name;
    }
}

// The fast search with its table, on input made to defeat the simple search:
// a 1 MiB run of one element, then b, and a needle of the same shape whose
// table takes twice what the stack may hold at any word size (1004 elements
// at 64 bits, 2008 at 32). The simple search alone would make about m
// comparisons per position; the whole call must make a small multiple of the
// lengths.
::testing::AssertionResult linear_on(const std::string &element)
{
    const size_t n = (size_t{1} << 20) / element.size();
    const size_t m = 2 * (malloca_stack_max / sizeof(size_t));
    const std::string haystack = repeat(element, n) + "b";
    const std::string needle = repeat(element, m - 1) + "b";
    if (auto r = finds(haystack, needle, static_cast<long>(element.size() * (n - m + 1))); !r) {
        return r;
    }
    // The call ends with the fast search: the simple search's comparisons up
    // to the switch and the fast search's are all its work.
    const size_t work = probe.last.switch_comparisons + probe.last.fast_comparisons;
    if (probe.last.switches != 1 || probe.last.table != mbsstr_table::heap || work > 3 * (n + m)) {
        return ::testing::AssertionFailure()
               << "expected one switch to a heap table and at most " << 3 * (n + m)
               << " comparisons, got " << probe.last.switches << " switches, table "
               << static_cast<int>(probe.last.table) << ", " << work << " comparisons";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Mbsstr, LinearOnAdversarialInput)
{
    ASSERT_TRUE(use_locale("C"));
    probe.deny_byte_search = true;
    EXPECT_TRUE(linear_on("a"));
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    EXPECT_TRUE(linear_on("a"));
    EXPECT_TRUE(linear_on("\xC3\xA9"));
}

// ---- Periodic needles on the byte path -----------------------------------------

// The needle u^(m-1) b in the haystack u^n, for a unit u of one to four bytes,
// matches m - 1 units wherever a unit begins before it fails, so a search
// that compares afresh at each place works in proportion to n times m. With
// more bytes than the C library's strstr is given, the needle goes to this
// module's byte search, whose work per haystack byte, counted through the
// probe, must not grow with the lengths.
::testing::AssertionResult work_per_byte(const std::string &unit, size_t n, size_t m,
                                         double &per_byte)
{
    const std::string haystack = repeat(unit, n);
    const std::string needle = repeat(unit, m - 1) + "b";
    if (auto r = finds(haystack, needle, -1); !r) {
        return r;
    }
    if (probe.last.path != mbsstr_path::bytes) {
        return ::testing::AssertionFailure()
               << shown(needle) << ": expected the byte search, got " << path_name(probe.last.path);
    }
    per_byte = static_cast<double>(probe.last.comparisons) / static_cast<double>(haystack.size());
    return ::testing::AssertionSuccess();
}

TEST_F(Mbsstr, LinearOnPeriodicNeedles)
{
    struct periodic_case {
        const char *locale;
        const char *unit;
    };
    static const periodic_case cases[] = {
        {"C", "a"},
        {"C", "ab"},
        {"de_DE.ISO-8859-1", "a"},
        {"de_DE.ISO-8859-1", "ab"},
        {"de_DE.UTF-8", "\xC3\xA9"},          // é
        {"de_DE.UTF-8", "\xE2\x82\xAC"},      // €
        {"de_DE.UTF-8", "\xF0\x9D\x84\x9E"},  // U+1D11E
    };
    const size_t n = 1024;
    for (const periodic_case &c : cases) {
        ASSERT_TRUE(use_locale(c.locale));
        for (const size_t m : {size_t{64}, n / 2}) {
            double at_n = 0;
            double at_16n = 0;
            ASSERT_TRUE(work_per_byte(c.unit, n, m, at_n));
            ASSERT_TRUE(work_per_byte(c.unit, 16 * n, 16 * m, at_16n));
            EXPECT_LE(at_16n, 1.5 * at_n)
                << shown(c.unit) << " in " << c.locale << ", needle of " << m << " units: " << at_n
                << " comparisons per byte at " << n << " units, " << at_16n << " at " << 16 * n;
        }
    }
}

// Letters x hold no byte of the needle: the byte search passes over them
// with strstr, and its comparisons per byte must not grow with their number,
// whether the needle ends the haystack or is nowhere in it.
TEST_F(Mbsstr, LinearWhereTheNeedleCannotBegin)
{
    ASSERT_TRUE(use_locale("C"));
    const std::string needle = repeat("a", 40) + "b";
    for (const bool late : {true, false}) {
        double per_byte[2] = {};
        for (const size_t n : {size_t{4096}, size_t{65536}}) {
            const std::string haystack = repeat("x", n) + (late ? needle : "a");
            ASSERT_TRUE(finds(haystack, needle, late ? static_cast<long>(n) : -1));
            ASSERT_EQ(probe.last.path, mbsstr_path::bytes);
            per_byte[n == 4096 ? 0 : 1] =
                static_cast<double>(probe.last.comparisons) / static_cast<double>(n);
        }
        EXPECT_LE(per_byte[1], 1.5 * per_byte[0])
            << (late ? "needle at the end" : "no needle") << ": " << per_byte[0]
            << " comparisons per byte at 4096 bytes, " << per_byte[1] << " at 65536";
    }
}

// ---- Against a plain reference search on generated input ---------------------

// The characters of s as the locale's conversion splits it, an invalid byte
// being one character: the units at which the multibyte path may match.
std::vector<std::string> characters(const std::string &s)
{
    std::vector<std::string> out;
    mbstate_t state{};
    size_t i = 0;
    while (i < s.size()) {
        const size_t offer = std::min(s.size() - i + 1, static_cast<size_t>(MB_CUR_MAX));
        const size_t r = mbrtowc(nullptr, s.c_str() + i, offer, &state);
        size_t len = r;
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            len = 1;
            state = mbstate_t{};
        }
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

long reference_search(const std::string &haystack, const std::string &needle)
{
    if (MB_CUR_MAX == 1) {
        const size_t at = haystack.find(needle);
        return at == std::string::npos ? -1 : static_cast<long>(at);
    }
    // In UTF-8 two characters are equal exactly when their bytes are.
    const std::vector<std::string> h = characters(haystack);
    const std::vector<std::string> n = characters(needle);
    size_t offset = 0;
    for (size_t i = 0; i + n.size() <= h.size(); offset += h[i].size(), ++i) {
        size_t k = 0;
        while (k < n.size() && h[i + k] == n[k]) {
            ++k;
        }
        if (k == n.size()) {
            return static_cast<long>(offset);
        }
    }
    return -1;
}

class MbsstrProperty : public Mbsstr, public ::testing::WithParamInterface<const char *> {};

INSTANTIATE_TEST_SUITE_P(Locales, MbsstrProperty,
                         ::testing::Values("C", "C.UTF-8", "de_DE.UTF-8", "de_DE.ISO-8859-1",
                                           "en_US.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8"),
                         locale_label);

TEST_P(MbsstrProperty, AgreesWithReferenceSearch)
{
    ASSERT_TRUE(use_locale(GetParam()));
    // Runs of a, so that long partial matches make the switch rule hold,
    // between b, é whole and in pieces, Cyrillic and Japanese letters, a
    // four-byte character, bytes that are invalid in UTF-8 and the forms it
    // forbids (overlong, surrogate).
    static const char *const pieces[] = {
        "b",
        "\xC3\xA9",
        "\xC3",
        "\xA9",
        "\xFF",
        "\xD0\x96",
        "\xE3\x81\x82",
        "\x81\x82",
        "\xF0\x9F\x98\x80",
        "\xC0\xAF",
        "\xED\xA0\x80",
    };
    std::mt19937 rng(20240611);
    auto run_and_piece = [&](size_t longest) {
        return repeat("a", rng() % (longest + 1)) + pieces[rng() % std::size(pieces)];
    };

    // Mostly a with a few b and é: needles whose borders nest, so that the
    // shift table has to fall back more than once.
    auto sparse = [&](size_t len) {
        std::string out;
        for (; len > 0; --len) {
            const auto r = rng() % 10;
            out += r < 6 ? "a" : r < 8 ? "b" : "\xC3\xA9";
        }
        return out;
    };

    size_t switched = 0;
    size_t found = 0;
    const int rounds = 4000;
    for (int round = 0; round < rounds; ++round) {
        std::string haystack;
        std::string needle;
        if (round % 2 == 0) {
            for (size_t chunks = rng() % 8; chunks > 0; --chunks) {
                haystack += run_and_piece(24);
            }
            if (rng() % 2 == 0 && !haystack.empty()) {
                // A slice of the haystack, which may begin or end inside é.
                const size_t from = rng() % haystack.size();
                needle = haystack.substr(from, 1 + rng() % 16);
            } else {
                for (size_t chunks = 1 + rng() % 2; chunks > 0; --chunks) {
                    needle += run_and_piece(12);
                }
            }
        } else {
            // Prefixes of the needle between short runs of anything: partial
            // matches of every length, and now and then the needle itself.
            needle = "aaa" + sparse(2 + rng() % 16);
            for (size_t chunks = 10 + rng() % 30; chunks > 0; --chunks) {
                haystack += rng() % 2 == 0 ? needle.substr(0, 1 + rng() % needle.size())
                                           : sparse(1 + rng() % 6);
            }
        }

        // Unwatched, as the program searches, then this module's byte search
        // and its search by characters, each with and without its table: all
        // agree with the reference.
        const long want = reference_search(haystack, needle);
        mbsstr_active_probe = nullptr;
        ASSERT_TRUE(finds(haystack, needle, want)) << "round " << round;
        mbsstr_active_probe = &probe;
        for (const search_way &way : search_ways) {
            use_way(way);
            ASSERT_TRUE(finds(haystack, needle, want)) << "round " << round << ", " << way.name;
            switched += probe.last.switches;
            probe.deny_table = true;
            ASSERT_TRUE(finds(haystack, needle, want))
                << "round " << round << ", " << way.name << ", no table";
            probe.deny_table = false;
        }
        found += want >= 0 ? 1 : 0;
    }
    // The generated cases must reach the fast search often, and find often.
    EXPECT_GT(switched, rounds / 20u);
    EXPECT_GT(found, rounds / 4u);
    EXPECT_LT(found, rounds * 3u / 4u);
}

}  // namespace
