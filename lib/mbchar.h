// Characters of a multibyte string in the encoding of the current locale
// (LC_CTYPE), and the pieces the two iterators (mbiter.h, mbuiter.h) rest on.
//
// An mbchar is one character as a walk found it: its bytes in the walked
// string (ptr, nbytes >= 1) and, when those bytes form a complete, valid
// character, its wide value. A byte that does not begin a valid character is
// a one-byte character with valid false; malformed input never ends a walk.
// An mbchar points into the walked string, which must outlive it.
//
// Some encodings have characters that decode to more than one code point
// (in BIG5-HKSCS the two bytes 88 62 are U+00CA U+0304): such bytes are still
// one character, composite, whose wc is its first code point.
#ifndef OSTREL_MBCHAR_H
#define OSTREL_MBCHAR_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "invariant.h"

struct mbchar {
    const char *ptr;
    size_t nbytes;
    bool valid;
    bool composite;  // valid, and more code points follow wc
    wchar_t wc;      // meaningful only when valid
};

// Two valid characters are equal when their wide values are; otherwise, or
// when one of them is composite (its wc is not all of it), the two are
// compared by their bytes.
[[nodiscard]] inline bool mbchar_equal(const mbchar &a, const mbchar &b)
{
    if (a.valid && b.valid && !a.composite && !b.composite) {
        return a.wc == b.wc;
    }
    return a.nbytes == b.nbytes && memcmp(a.ptr, b.ptr, a.nbytes) == 0;
}

// An invalid character is neither white space nor alphanumeric; for
// mbchar_isspace, see below the table of basic bytes.
[[nodiscard]] inline bool mbchar_isalnum(const mbchar &c)
{
    return c.valid && iswalnum(static_cast<wint_t>(c.wc)) != 0;
}

namespace mbchar_detail {

// The basic bytes: tab, vertical tab, form feed, space and the printable
// ASCII characters other than '$', '@' and '`'. Each stands for itself, with
// its byte value as wide value, in every locale the program supports, and
// only in the initial conversion state can it begin a character, so a walk
// decides it without calling the conversion function. Line feed and carriage
// return are deliberately left out: they go through the conversion.
constexpr bool basic_byte(unsigned c)
{
    if (c == '\t' || c == '\v' || c == '\f') {
        return true;
    }
    return c >= 0x20 && c <= 0x7e && c != '$' && c != '@' && c != '`';
}

constexpr uint32_t basic_word(unsigned word)
{
    uint32_t bits = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (basic_byte(word * 32 + bit)) {
            bits |= uint32_t{1} << bit;
        }
    }
    return bits;
}

}  // namespace mbchar_detail

// 256 bits: byte c is basic when bit c % 32 of word c / 32 is set.
inline constexpr uint32_t is_basic_table[8] = {
    mbchar_detail::basic_word(0), mbchar_detail::basic_word(1), mbchar_detail::basic_word(2),
    mbchar_detail::basic_word(3), mbchar_detail::basic_word(4), mbchar_detail::basic_word(5),
    mbchar_detail::basic_word(6), mbchar_detail::basic_word(7),
};

[[nodiscard]] inline bool is_basic(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return ((is_basic_table[b >> 5] >> (b & 31)) & 1) != 0;
}

// A basic character is white space in every locale the program supports
// exactly when it is one of the four blanks, so it needs no iswspace.
// Invalid characters are never white space.
[[nodiscard]] inline bool mbchar_isspace(const mbchar &c)
{
    if (!c.valid) {
        return false;
    }
    // wchar_t is signed on some platforms (x86, s390x) and unsigned on
    // others (arm64), and of any width: as the widest unsigned type, a
    // negative value is never below 0x80.
    if (static_cast<uintmax_t>(c.wc) < 0x80 && is_basic(static_cast<char>(c.wc))) {
        return c.wc == L' ' || c.wc == L'\t' || c.wc == L'\v' || c.wc == L'\f';
    }
    return iswspace(static_cast<wint_t>(c.wc)) != 0;
}

// The platform's mbrtowc, except that in the "C" and "POSIX" locales no byte
// is invalid or incomplete: a byte the platform rejects there is a one-byte
// character whose wide value is the byte (0 to 255). pwc may be null.
[[nodiscard]] size_t rpl_mbrtowc(wchar_t *pwc, const char *s, size_t n, mbstate_t *ps);

// Whether the locale of category is anything other than "C" or "POSIX". A
// category whose name cannot be queried counts as "C".
[[nodiscard]] bool hard_locale(int category);

// Copy the current locale name of category into buf. Returns 0; EINVAL for an
// invalid category (buf then holds an empty string); ERANGE when the name
// does not fit (buf then holds as much of it as fits, NUL-terminated). A
// bufsize of 0 leaves buf untouched.
[[nodiscard]] int setlocale_null_r(int category, char *buf, size_t bufsize);
[[nodiscard]] int setlocale_null_unlocked(int category, char *buf, size_t bufsize);

// The length of s with its terminating NUL, but at most maxlen. maxlen may
// exceed the string: no byte after the NUL, nor at or beyond s + maxlen, is
// read. Byte by byte: the iterators pass MB_CUR_MAX as maxlen, a few bytes
// that may reach past the end of the string's block. A scan by whole words
// would read bytes after the NUL that belong to no object (the sanitizer
// reports them), and over so few bytes it would gain nothing. Inline, since
// every decoding step of mbuiter takes it.
[[nodiscard]] inline size_t strnlen1(const char *s, size_t maxlen)
{
    for (size_t i = 0; i < maxlen; ++i) {
        if (s[i] == '\0') {
            return i + 1;
        }
    }
    return maxlen;
}

namespace mbchar_detail {

// The decoding half of the step, shared by both iterators, for a byte that
// is not basic or while the conversion state may not be initial: s is the
// character's first byte, n the bytes the conversion is offered, shifted and
// state the iterator's; site is the iterator step's, for the message of a
// broken invariant. It takes and returns values, not the iterator, so
// that an iterator's address never reaches a call that is not inlined: an
// iterator whose address does not escape stays in registers during a walk.
struct decoded {
    size_t nbytes;
    wchar_t wc;
    bool valid;
    bool composite;
    bool incomplete;  // nbytes is for the caller to fill: the rest of its range
    bool shifted;
    mbstate_t state;
};

[[nodiscard]] decoded decode(const char *s, size_t n, bool shifted, mbstate_t state,
                             const invariant_site &site);

// The step of both iterators: fill iter->cur with the character at
// iter->cur.ptr. Iter is mbiter or mbuiter; they differ only in how many
// bytes the conversion is offered (conversion_limit) and how many an
// incomplete character spans (incomplete_span). A basic byte in the initial
// state takes one table lookup.
template <typename Iter>
inline void multi_next(Iter *iter, const invariant_site &site)
{
    if (iter->ready) {
        return;
    }
    if (!iter->shifted && is_basic(*iter->cur.ptr)) {
        iter->cur.nbytes = 1;
        iter->cur.wc = static_cast<wchar_t>(static_cast<unsigned char>(*iter->cur.ptr));
        iter->cur.valid = true;
        iter->cur.composite = false;
        iter->ready = true;
        return;
    }
    const decoded next =
        decode(iter->cur.ptr, conversion_limit(iter), iter->shifted, iter->state, site);
    iter->cur.nbytes = next.incomplete ? incomplete_span(iter) : next.nbytes;
    iter->cur.wc = next.wc;
    iter->cur.valid = next.valid;
    iter->cur.composite = next.composite;
    iter->shifted = next.shifted;
    iter->state = next.state;
    iter->ready = true;
}

}  // namespace mbchar_detail

#endif
