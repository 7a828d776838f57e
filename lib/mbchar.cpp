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

}  // namespace

namespace mbchar_detail {

decoded decode(const char *s, size_t n, bool shifted, mbstate_t state, const invariant_site &site)
{
    if (!shifted) {
        invariant_check(mbsinit(&state) != 0, site.file, site.line, site.function,
                        "mbsinit (&iter->state)");
    }
    decoded d{};
    d.shifted = true;
    const size_t r = rpl_mbrtowc(&d.wc, s, n, &state);
    if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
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
    d.shifted = false;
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

}  // namespace mbchar_detail

size_t rpl_mbrtowc(wchar_t *pwc, const char *s, size_t n, mbstate_t *ps)
{
    wchar_t local;
    if (pwc == nullptr) {
        pwc = &local;
    }
    const size_t r = mbrtowc(pwc, s, n, ps);
    // A locale with multibyte characters is never "C" or "POSIX": that test
    // spares the locale query for every invalid byte of a UTF-8 text.
    if ((r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) && n != 0 &&
        MB_CUR_MAX == 1 && !hard_locale(LC_CTYPE)) {
        *pwc = static_cast<wchar_t>(static_cast<unsigned char>(*s));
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

// Byte by byte: the iterators pass MB_CUR_MAX as maxlen, a few bytes that
// may reach past the end of the string's block. A scan by whole words would
// read bytes after the NUL that belong to no object (the sanitizer reports
// them), and over so few bytes it would gain nothing.
size_t strnlen1(const char *s, size_t maxlen)
{
    for (size_t i = 0; i < maxlen; ++i) {
        if (s[i] == '\0') {
            return i + 1;
        }
    }
    return maxlen;
}
