// Substring search in the encoding of the current locale (LC_CTYPE).
//
// mbsstr gives the first byte of the leftmost occurrence of needle in
// haystack, both NUL-terminated, or null when there is none; an empty needle
// gives haystack itself, even an empty one. When the locale has characters of
// more than one byte (MB_CUR_MAX > 1, read once per call) both strings are
// sequences of characters as an mbuiter walk yields them: an occurrence begins
// only on a character boundary, and characters are compared by mbchar_equal,
// so an invalid byte matches only the same invalid byte. Otherwise they are
// byte strings.
//
// Where the answer is the same, the C library's byte search does the work: in
// every locale whose characters are single bytes, and in a UTF-8 locale when
// the needle is valid UTF-8. Otherwise (other multibyte encodings, or a needle
// with invalid bytes) the search needs no memory in the common case. Once a
// simple comparison at each position has done enough work, it hands the rest
// of the call to a Knuth-Morris-Pratt search, whose table makes the whole call
// linear in the lengths of both strings. When the table cannot be had, the
// simple search finishes the call with the same answer, more slowly. A table
// of more than 32 MiB, which the allocator would map afresh at every call, is
// kept for the next call instead of being freed, one for the whole process
// (it lives until exit); nothing else that a call allocates outlives it. The
// search never fails.
#ifndef OSTREL_MBSSTR_H
#define OSTREL_MBSSTR_H

#include <stddef.h>

[[nodiscard]] const char *mbsstr(const char *haystack, const char *needle);

#ifdef OSTREL_MBSSTR_STATS
// Only in the copy of the search that the tests build: what the latest call
// did, so that a test can see the switch and the table and count the work.
enum class mbsstr_table { none, stack, heap, kept };

struct mbsstr_stats {
    size_t outer_count;         // positions at which the simple search compared
    size_t comparison_count;    // its element comparisons
    size_t switches;            // times the switch rule tried the fast search
    const char *switch_at;      // the haystack position where it last did
    size_t switch_outer;        // the outer count then
    size_t switch_comparisons;  // the comparison count then
    const char *fast_start;     // where the fast search began to scan
    mbsstr_table table;         // where its table came from
    size_t fast_comparisons;    // its element comparisons, table building included
    bool byte_search;           // the C library's byte search answered
};

extern mbsstr_stats mbsstr_last;

// While true, no table can be had, as when memory is exhausted.
extern bool mbsstr_deny_table;

// While true, the search never hands over to the C library's byte search.
extern bool mbsstr_deny_byte_search;
#endif

#endif
