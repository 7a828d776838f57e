#include "propername.h"

#include <ctype.h>
#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mbchar.h"
#include "mbsstr.h"
#include "mbuiter.h"
#include "trim.h"
#include "xalloc.h"

// Whether string holds sub, without sub's leading and trailing white space,
// with no word character (a letter or digit of the locale) right before or
// after it. Has external linkage only so that the unit test can declare it.
bool mbsstr_trimmed_wordbounded(const char *string, const char *sub);

namespace {

// Owns a block from trim2 and frees it on every way out.
struct trimmed_copy {
    char *text;

    explicit trimmed_copy(char *t) : text(t) {}
    ~trimmed_copy() { free(text); }
    trimmed_copy(const trimmed_copy &) = delete;
    trimmed_copy &operator=(const trimmed_copy &) = delete;
};

[[noreturn]] void walk_broken(unsigned line, const char *function, const char *text)
{
    mbchar_invariant_failed(mbchar_site{"lib/propername.cpp", line, function}, text);
}

[[nodiscard]] bool is_word_byte(char c)
{
    return isalnum(static_cast<unsigned char>(c)) != 0;
}

// The boundaries of the occurrence occ of a tsub_len-byte needle, found by a
// search that began at s. Only what lies at or after s is looked at.
[[nodiscard]] bool unibyte_bounded(const char *s, const char *occ, size_t tsub_len)
{
    if (occ != s && is_word_byte(occ[-1])) {
        return false;
    }
    return !is_word_byte(occ[tsub_len]);
}

// The same for characters. A walk from s finds the character in front of
// occ, and a walk from occ steps over as many characters as tsub has. Both
// stay inside the string because occ is where mbsstr matched tsub, character
// by character, in a walk from s.
[[nodiscard]] bool multibyte_bounded(const char *s, const char *occ, const char *tsub)
{
    if (occ != s) {
        bool word_before = false;
        mbuiter it;
        for (mbuiter_init(&it, s); it.cur.ptr < occ; mbuiter_advance(&it)) {
            if (!mbuiter_avail(&it)) {
                walk_broken(__LINE__, __func__, "mbuiter_avail (&it)");
            }
            word_before = mbchar_isalnum(it.cur);
        }
        if (word_before) {
            return false;
        }
    }
    mbuiter in_string;
    mbuiter in_sub;
    mbuiter_init(&in_string, occ);
    for (mbuiter_init(&in_sub, tsub); mbuiter_avail(&in_sub); mbuiter_advance(&in_sub)) {
        if (!mbuiter_avail(&in_string)) {
            walk_broken(__LINE__, __func__, "mbuiter_avail (&in_string)");
        }
        mbuiter_advance(&in_string);
    }
    return !mbuiter_avail(&in_string) || !mbchar_isalnum(in_string.cur);
}

// The length in bytes of the character at occ, which is not the end of the
// string: a search for a needle never ends on the terminating NUL.
[[nodiscard]] size_t character_length(const char *occ)
{
    mbuiter it;
    mbuiter_init(&it, occ);
    if (!mbuiter_avail(&it)) {
        walk_broken(__LINE__, __func__, "mbuiter_avail (&it)");
    }
    return it.cur.nbytes;
}

} // namespace

bool mbsstr_trimmed_wordbounded(const char *string, const char *sub)
{
    const trimmed_copy tsub(trim2(sub, TRIM_BOTH));
    const size_t tsub_len = strlen(tsub.text);
    // A rejected occurrence moves the search start one element past its own
    // start, and an occurrence found right at the search start needs no
    // boundary in front of it: for "xaa" and "a" the second "a" is accepted.
    for (const char *s = string; *s != '\0';) {
        const char *occ = mbsstr(s, tsub.text);
        if (occ == nullptr) {
            return false;
        }
        if (MB_CUR_MAX > 1) {
            if (multibyte_bounded(s, occ, tsub.text)) {
                return true;
            }
            s = occ + character_length(occ);
        } else {
            if (unibyte_bounded(s, occ, tsub_len)) {
                return true;
            }
            s = occ + 1;
        }
    }
    return false;
}

const char *proper_name(const char *name)
{
    const char *translation = gettext(name);
    if (translation == name) {
        return name;
    }
    if (mbsstr_trimmed_wordbounded(translation, name)) {
        return translation;
    }
    const size_t size = strlen(translation) + strlen(name) + sizeof " ()";
    char *combined = static_cast<char *>(xmalloc(size));
    snprintf(combined, size, "%s (%s)", translation, name);
    return combined;
}
