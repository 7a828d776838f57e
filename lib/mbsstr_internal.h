// The substring search's bound on what it hands to the C library, and the
// seam through which its tests and fuzz target watch and steer a call; no
// part of the module's contract (mbsstr.h).
//
// The seam exists only in the library that those tests link, built with
// OSTREL_MBSSTR_SEAM defined (mbsstr_seam.cpp holds its state). Everywhere
// else each of its points is an empty function, always inlined, so the
// program that ships carries none of it.
#ifndef OSTREL_MBSSTR_INTERNAL_H
#define OSTREL_MBSSTR_INTERNAL_H

#include <stddef.h>

// The longest needle that mbsstr hands to the C library's strstr. However
// that search works, so short a needle bounds its work per haystack byte; a
// longer one may not (some CPUs' versions compare a periodic needle afresh at
// each place). A longer needle is searched by the module itself, which hands
// strstr its first mbsstr_platform_needle_max bytes to find candidates.
inline constexpr size_t mbsstr_platform_needle_max = 32;

// Where the Knuth-Morris-Pratt search's table came from.
enum class mbsstr_table { none, stack, heap };

// How a call searched: the C library's strstr with the whole needle, the
// module's search of bytes, or its search of characters.
enum class mbsstr_path { none, platform, bytes, characters };

#ifdef OSTREL_MBSSTR_SEAM

struct mbsstr_stats {
    mbsstr_path path;           // of the last call
    size_t switches;            // times the switch rule tried the fast search
    const char *switch_at;      // the haystack position where it last did
    size_t switch_outer;        // the positions at which the simple search had compared
    size_t switch_comparisons;  // and its element comparisons, then
    const char *fast_start;     // where the fast search began to scan
    mbsstr_table table;         // where its table came from
    size_t fast_comparisons;    // its element comparisons, table building included
    // Every element comparison of both searches; positions that the byte
    // search passes over without comparing there count one each.
    size_t comparisons;
};

// While mbsstr_active_probe points at a record, each call obeys its switches
// and adds what it did to its results, which the test clears before the call
// it watches.
struct mbsstr_probe {
    bool deny_table;            // no table can be had, as when memory is exhausted
    bool deny_platform_search;  // the C library's strstr is never used
    bool deny_byte_search;      // a multibyte locale always searches characters
    mbsstr_stats last;          // what the calls since it was cleared did
};

extern mbsstr_probe *mbsstr_active_probe;

namespace mbsstr_seam {
bool table_denied();
bool platform_search_denied();
bool byte_search_denied();
void note_path(mbsstr_path path);
void note_switch(const char *at, const char *fast_start, size_t outer, size_t comparisons);
void note_fast_search(mbsstr_table table, size_t comparisons);
void note_simple_search(size_t comparisons);
}  // namespace mbsstr_seam

#else

// Always inlined, so that no copy of these is emitted even where nothing is
// inlined (-O0): the program then holds no symbol of the seam at all.
namespace mbsstr_seam {
__attribute__((always_inline)) inline constexpr bool table_denied() { return false; }
__attribute__((always_inline)) inline constexpr bool platform_search_denied() { return false; }
__attribute__((always_inline)) inline constexpr bool byte_search_denied() { return false; }
__attribute__((always_inline)) inline void note_path(mbsstr_path) {}
__attribute__((always_inline)) inline void note_switch(const char *, const char *, size_t, size_t)
{
}
__attribute__((always_inline)) inline void note_fast_search(mbsstr_table, size_t) {}
__attribute__((always_inline)) inline void note_simple_search(size_t) {}
}  // namespace mbsstr_seam

#endif

#endif
