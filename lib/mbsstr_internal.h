// What the tests and fuzz targets of the substring search and of author-name
// rendering watch and steer; no part of the modules' contracts (mbsstr.h,
// propername.h).
#ifndef OSTREL_MBSSTR_INTERNAL_H
#define OSTREL_MBSSTR_INTERNAL_H

#include <stddef.h>

// The longest needle that mbsstr hands to the C library's strstr. The strstr
// of Debian 12's C library on x86-64 with AVX-512 compares a periodic needle
// afresh at each place (u^(m-1) b in u^n, u = "ab": time in n times m), but a
// needle of at most 32 bytes bounds its work per haystack byte: 400,000 units
// with a 32-byte needle take 0.001 s.
inline constexpr size_t mbsstr_platform_needle_max = 32;

// While mbsstr_active_probe points at a record, each call obeys the record's
// switches and adds what it did to the record's results, which the test
// clears before the call it watches; the program leaves the pointer null.
// The search tests it only at a few points outside its loops.
enum class mbsstr_table { none, stack, heap };

// How a call searched: the C library's strstr, the module's search of bytes,
// or its search of characters.
enum class mbsstr_path { none, platform, bytes, characters };

struct mbsstr_stats {
    mbsstr_path path;           // of the last call
    size_t switches;            // times the switch rule tried the fast search
    const char *switch_at;      // the haystack position where it last did
    size_t switch_outer;        // the positions at which the simple search had compared
    size_t switch_comparisons;  // and its element comparisons, then
    const char *fast_start;     // where the fast search began to scan
    mbsstr_table table;         // where its table came from
    size_t fast_comparisons;    // its element comparisons, table building included
    // Every element comparison of both searches; the byte search counts one
    // for each position it passes on its way to the needle's first byte, but
    // none for those after the last one.
    size_t comparisons;
};

struct mbsstr_probe {
    bool deny_table;            // no table can be had, as when memory is exhausted
    bool deny_platform_search;  // the C library's strstr never answers
    bool deny_byte_search;      // a multibyte locale always searches characters
    mbsstr_stats last;          // what the calls since it was cleared did
};

extern mbsstr_probe *mbsstr_active_probe;

// The whole-word test of author-name rendering (propername.cpp): whether
// string holds sub, without sub's leading and trailing white space, with no
// word character (a letter or digit of the locale) right before or after it.
bool mbsstr_trimmed_wordbounded(const char *string, const char *sub);

#endif
