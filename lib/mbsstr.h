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
// The search takes time linear in the lengths of both strings, whatever they
// hold, as long as it can have a table. It compares bytes wherever that gives
// the same answer: in every locale whose characters are single bytes, and in
// a UTF-8 locale when the needle is valid UTF-8; the other multibyte
// encodings, and a needle with invalid bytes, are searched by characters. A
// needle of at most 32 bytes goes to the C library's strstr, which so short a
// needle keeps to bounded work per haystack byte; a longer one only has its
// first 32 bytes found by strstr. Otherwise a simple comparison at each
// position, which needs no memory, hands the rest of the call, once it has
// done enough work, to a Knuth-Morris-Pratt search with a table of one entry
// per needle element; a table of at most 4016 bytes lives
// on the stack, a larger one on the heap, freed before the call returns. When
// the table cannot be had, the simple search finishes the call with the same
// answer, more slowly. Nothing a call allocates outlives it; the search never
// fails.
#ifndef OSTREL_MBSSTR_H
#define OSTREL_MBSSTR_H

[[nodiscard]] const char *mbsstr(const char *haystack, const char *needle);

#endif
