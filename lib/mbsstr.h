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

// What the unit tests watch and steer. While mbsstr_active_probe points at
// a record, each call obeys the record's two switches and adds what it did to
// the record's results, which the test clears before the call it watches; the
// program leaves the pointer null. The search tests it only at a few points
// outside its loops.
enum class mbsstr_table { none, stack, heap, kept };

struct mbsstr_stats {
    size_t switches;            // times the switch rule tried the fast search
    const char *switch_at;      // the haystack position where it last did
    size_t switch_outer;        // the positions at which the simple search had compared
    size_t switch_comparisons;  // and its element comparisons, then
    const char *fast_start;     // where the fast search began to scan
    mbsstr_table table;         // where its table came from
    size_t fast_comparisons;    // its element comparisons, table building included
    bool byte_search;           // the C library's byte search answered
};

struct mbsstr_probe {
    bool deny_table;        // no table can be had, as when memory is exhausted
    bool deny_byte_search;  // the search never hands over to the C library's byte search
    mbsstr_stats last;      // what the calls since it was cleared did
};

extern mbsstr_probe *mbsstr_active_probe;

#endif
