#include "propername.h"

#include <ctype.h>
#include <libintl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "invariant.h"
#include "mbchar.h"
#include "mbsstr.h"
#include "mbuiter.h"
#include "propername_internal.h"
#include "trim.h"
#include "xalloc.h"

namespace {

// Owns a block from trim2 and frees it on every way out.
struct trimmed_copy {
    char *text;

    explicit trimmed_copy(char *t) : text(t) {}
    ~trimmed_copy() { free(text); }
    trimmed_copy(const trimmed_copy &) = delete;
    trimmed_copy &operator=(const trimmed_copy &) = delete;
};

[[nodiscard]] bool is_word_byte(char c) { return isalnum(static_cast<unsigned char>(c)) != 0; }

// The boundaries of the occurrence occ of a tsub_len-byte needle in string.
[[nodiscard]] bool unibyte_bounded(const char *string, const char *occ, size_t tsub_len)
{
    if (occ != string && is_word_byte(occ[-1])) {
        return false;
    }
    return !is_word_byte(occ[tsub_len]);
}

// The same for characters, for an occurrence that a search from s found: s
// is a character boundary, and word_before_s tells whether the character in
// front of s is a word character (false at the string's start). A walk from s
// finds the character in front of occ, and a walk from occ steps over as many
// characters as tsub has. Both stay inside the string because occ is where
// mbsstr matched tsub, character by character, in a walk from s.
[[nodiscard]] bool multibyte_bounded(const char *s, bool word_before_s, const char *occ,
                                     const char *tsub)
{
    bool word_before = word_before_s;
    mbuiter it;
    for (mbuiter_init(&it, s); it.cur.ptr < occ; mbuiter_advance(&it)) {
        INVARIANT(mbuiter_avail(&it));
        word_before = mbchar_isalnum(it.cur);
    }
    if (word_before) {
        return false;
    }
    mbuiter in_string;
    mbuiter in_sub;
    mbuiter_init(&in_string, occ);
    for (mbuiter_init(&in_sub, tsub); mbuiter_avail(&in_sub); mbuiter_advance(&in_sub)) {
        INVARIANT(mbuiter_avail(&in_string));
        mbuiter_advance(&in_string);
    }
    return !mbuiter_avail(&in_string) || !mbchar_isalnum(in_string.cur);
}

// The character at occ, which is not the end of the string: a search for a
// needle never ends on the terminating NUL.
[[nodiscard]] mbchar character_at(const char *occ)
{
    mbuiter it;
    mbuiter_init(&it, occ);
    INVARIANT(mbuiter_avail(&it));
    return it.cur;
}

// A sub-string of nothing but white space is found, bounded, in front of
// every element that is not a word character.
[[nodiscard]] bool has_non_word(const char *string)
{
    if (MB_CUR_MAX > 1) {
        mbuiter it;
        for (mbuiter_init(&it, string); mbuiter_avail(&it); mbuiter_advance(&it)) {
            if (!mbchar_isalnum(it.cur)) {
                return true;
            }
        }
        return false;
    }
    for (; *string != '\0'; ++string) {
        if (!is_word_byte(*string)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// External, and declared in propername_internal.h, so that its tests reach it.
bool mbsstr_trimmed_wordbounded(const char *string, const char *sub)
{
    const trimmed_copy tsub(trim2(sub, TRIM_BOTH));
    const size_t tsub_len = strlen(tsub.text);
    if (tsub_len == 0) {
        return has_non_word(string);
    }
    // A rejected occurrence moves the search start one element past its own
    // start, so that an occurrence overlapping it is found too; what stands
    // in front of an occurrence is judged in the whole string, so "a" is no
    // whole word of "xaa".
    bool word_before_s = false;
    for (const char *s = string; *s != '\0';) {
        const char *occ = mbsstr(s, tsub.text);
        if (occ == nullptr) {
            return false;
        }
        if (MB_CUR_MAX > 1) {
            if (multibyte_bounded(s, word_before_s, occ, tsub.text)) {
                return true;
            }
            const mbchar first = character_at(occ);
            word_before_s = mbchar_isalnum(first);
            s = occ + first.nbytes;
        } else {
            if (unibyte_bounded(string, occ, tsub_len)) {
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
