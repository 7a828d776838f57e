#include "trim.h"

#include <stdlib.h>
#include <string.h>

#include "mbchar.h"
#include "mbiter.h"
#include "xalloc.h"

namespace {

// The bytes isspace accepts in the C locale.
bool is_space_byte(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void trim_multibyte(char *d, int how)
{
    if (how != TRIM_TRAILING) {
        mbiter it;
        for (mbiter_init(&it, d, strlen(d)); mbiter_avail(&it) && mbchar_isspace(it.cur);
             mbiter_advance(&it)) {
        }
        const char *start = it.cur.ptr;
        memmove(d, start, strlen(start) + 1);
    }
    if (how == TRIM_LEADING) {
        return;
    }

    // One forward pass: remember where the current run of white space began
    // when it follows a non-white character, and cut there if the string ends
    // inside that run. Stepping backwards through multibyte text is not
    // possible in general.
    enum class phase { only_space, text, trailing_space };
    phase state = phase::only_space;
    char *cut = nullptr;
    mbiter it;
    for (mbiter_init(&it, d, strlen(d)); mbiter_avail(&it); mbiter_advance(&it)) {
        const bool space = mbchar_isspace(it.cur);
        if (!space) {
            state = phase::text;
        } else if (state == phase::text) {
            cut = d + (it.cur.ptr - d);
            state = phase::trailing_space;
        }
    }
    if (state == phase::trailing_space) {
        *cut = '\0';
    }
}

void trim_bytes(char *d, int how)
{
    if (how != TRIM_TRAILING) {
        const char *start = d;
        while (*start != '\0' && is_space_byte(*start)) {
            ++start;
        }
        memmove(d, start, strlen(start) + 1);
    }
    if (how == TRIM_LEADING) {
        return;
    }
    for (size_t n = strlen(d); n > 0 && is_space_byte(d[n - 1]); --n) {
        d[n - 1] = '\0';
    }
}

}  // namespace

char *trim2(const char *s, int how)
{
    char *d = strdup(s);
    if (d == nullptr) {
        xalloc_die();
    }
    if (MB_CUR_MAX > 1) {
        trim_multibyte(d, how);
    } else {
        trim_bytes(d, how);
    }
    return d;
}
