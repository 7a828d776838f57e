#include "mbchar.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

constexpr unsigned basic_count()
{
    unsigned n = 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (((is_basic_table[c >> 5] >> (c & 31)) & 1) != 0) {
            ++n;
        }
    }
    return n;
}

static_assert(basic_count() == 95, "tab, vertical tab, form feed, space and 91 printables");
static_assert(is_basic_table[4] == 0 && is_basic_table[5] == 0 && is_basic_table[6] == 0 &&
                  is_basic_table[7] == 0,
              "no byte from 0x80 up is basic");

// In the "C" and "POSIX" locales a byte that the platform's conversion
// rejects is a one-byte character whose wide value is the byte: sets *pwc
// and gives true there, for the n >= 1 bytes at s. A locale with multibyte
// characters is never "C" or "POSIX": that test spares the locale query for
// every invalid byte of a UTF-8 text.
bool unibyte_fallback(const char *s, size_t n, wchar_t *pwc)
{
    if (n == 0 || MB_CUR_MAX != 1 || hard_locale(LC_CTYPE)) {
        return false;
    }
    *pwc = static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return true;
}

// Whether every byte of state is zero. A zero-valued mbstate_t is the
// initial conversion state in every C library, and it is the one a walk
// keeps, so a step that finds it needs no call of mbsinit; any other value
// is left to mbsinit to judge.
bool state_is_zero(const mbstate_t &state)
{
    static constexpr mbstate_t zero{};
    return memcmp(&state, &zero, sizeof state) == 0;
}

// What the conversion of the n bytes at s gave: r and wc, and the state it
// left, having begun in the initial state when not shifted.
mbchar_detail::decoded finish(const char *s, size_t n, size_t r, wchar_t wc, mbstate_t state)
{
    mbchar_detail::decoded d{};
    d.wc = wc;
    if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
        if (unibyte_fallback(s, n, &d.wc)) {
            d.nbytes = 1;
            d.valid = true;
            return d;
        }
        d.shifted = true;
        d.nbytes = 1;
        d.valid = false;
        d.incomplete = r == static_cast<size_t>(-2);
        // The platform does not promise what state a failed conversion
        // leaves; the next character starts from the initial state, so that
        // the walk recovers at it and a terminating NUL still ends it.
        d.state = mbstate_t{};
        return d;
    }
    d.state = mbstate_t{};
    if (r == 0) {
        // A NUL byte is the NUL character, whatever a conversion that still
        // holds output says it is: a walk must end there. Output for no byte
        // anywhere else belongs to no character of its own; the byte is
        // taken as invalid, so that the walk still moves on.
        d.nbytes = 1;
        d.valid = *s == '\0';
        d.wc = 0;
        return d;
    }
    d.nbytes = r;
    d.valid = true;
    if (mbsinit(&state) != 0) {
        return d;
    }
    // A state that is not initial after a whole character is either a shift
    // state or code points of these same bytes still to come (BIG5-HKSCS,
    // EUC-JISX0213). Asked for the NUL character, a conversion in a shift
    // state gives it; one holding output gives that output instead. The held
    // code points belong to this character: drop them and go on from the
    // initial state, for the platform's conversion may hand them out again
    // at every later call.
    mbstate_t probe = state;
    wchar_t held = 0;
    if (mbrtowc(&held, "", 1, &probe) == 0 && held != 0) {
        d.composite = true;
        return d;
    }
    d.shifted = true;
    d.state = state;
    return d;
}

}  // namespace

namespace mbchar_detail {

// A character that begins and leaves the initial state, as nearly every
// character does, takes one conversion and no other call.
decoded decode(const char *s, size_t n, bool shifted, mbstate_t state, const invariant_site &site)
{
    if (!shifted && !state_is_zero(state)) {
        invariant_check(mbsinit(&state) != 0, site.file, site.line, site.function,
                        "mbsinit (&iter->state)");
    }
    wchar_t wc = 0;
    const size_t r = mbrtowc(&wc, s, n, &state);
    // r from 1 to n: a whole character (-1 and -2 are larger).
    if (r != 0 && r <= n && state_is_zero(state)) {
        decoded d{};
        d.nbytes = r;
        d.wc = wc;
        d.valid = true;
        return d;
    }
    return finish(s, n, r, wc, state);
}

}  // namespace mbchar_detail

size_t rpl_mbrtowc(wchar_t *pwc, const char *s, size_t n, mbstate_t *ps)
{
    wchar_t local;
    if (pwc == nullptr) {
        pwc = &local;
    }
    const size_t r = mbrtowc(pwc, s, n, ps);
    if ((r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) &&
        unibyte_fallback(s, n, pwc)) {
        return 1;
    }
    return r;
}

bool hard_locale(int category)
{
    char name[257];
    if (setlocale_null_r(category, name, sizeof name) != 0) {
        return false;
    }
    return strcmp(name, "C") != 0 && strcmp(name, "POSIX") != 0;
}

int setlocale_null_unlocked(int category, char *buf, size_t bufsize)
{
    const char *name = setlocale(category, nullptr);
    if (name == nullptr) {
        if (bufsize > 0) {
            buf[0] = '\0';
        }
        return EINVAL;
    }
    const size_t length = strlen(name);
    if (length < bufsize) {
        memcpy(buf, name, length + 1);
        return 0;
    }
    if (bufsize > 0) {
        memcpy(buf, name, bufsize - 1);
        buf[bufsize - 1] = '\0';
    }
    return ERANGE;
}

// The program is single-threaded, so the query needs no lock of its own.
int setlocale_null_r(int category, char *buf, size_t bufsize)
{
    return setlocale_null_unlocked(category, buf, bufsize);
}
