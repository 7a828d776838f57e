// The length of a multibyte string in characters of the encoding of the
// current locale (LC_CTYPE), counted as an mbuiter walk (mbuiter.h) yields
// them.
#ifndef OSTREL_MBSLEN_H
#define OSTREL_MBSLEN_H

#include <stddef.h>

// The number of characters in the NUL-terminated string s, the terminating
// NUL not counted; each invalid byte counts as one character.
[[nodiscard]] size_t mbslen(const char *s);

#endif
