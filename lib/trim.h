// Whitespace trimming. trim2 returns a fresh copy of s with the white space at
// its end (TRIM_TRAILING), its start (TRIM_LEADING) or both (TRIM_BOTH, and
// any other mode) removed; interior white space is kept. The result is a new
// heap block every time, even when nothing was trimmed; the caller releases
// it with free. s itself is never modified. When memory for the copy is
// exhausted, trim2 ends the process through xalloc_die.
//
// White space is what the locale's iswspace accepts when the locale has
// multibyte characters (an invalid byte is never white space), and tab, line
// feed, vertical tab, form feed, carriage return and space otherwise.
#ifndef OSTREL_TRIM_H
#define OSTREL_TRIM_H

// The values of how.
inline constexpr int TRIM_TRAILING = 0;
inline constexpr int TRIM_LEADING = 1;
inline constexpr int TRIM_BOTH = 2;

[[nodiscard]] char *trim2(const char *s, int how);

#endif
