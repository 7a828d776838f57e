#include "trim.h"

#include <stdlib.h>
#include <string.h>

#include "mbchar.h"
#include "mbiter.h"
#include "xalloc.h"

namespace {

// The bytes isspace accepts in the C locale.
bool is_space_byte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void trim_multibyte(char *copy, int how)
{
    if (how != TRIM_TRAILING) {
        mbiter it;
        for (mbiter_init(&it, copy, strlen(copy)); mbiter_avail(&it) && mbchar_isspace(it.cur);
             mbiter_advance(&it)) {
        }
        const char *start = it.cur.ptr;
        memmove(copy, start, strlen(start) + 1);
    }
    if (how == TRIM_LEADING) {
        return;
    }

    // One forward pass: remember where the current run of white space began,
    // and cut there if the string ends inside that run. Multibyte text cannot
    // in general be walked backwards. A string of nothing but white space is
    // one such run, so it is emptied, as on the single-byte path.
    size_t cut = 0;
    bool in_space = true;
    mbiter it;
    for (mbiter_init(&it, copy, strlen(copy)); mbiter_avail(&it); mbiter_advance(&it)) {
        if (!mbchar_isspace(it.cur)) {
            in_space = false;
        } else if (!in_space) {
            cut = static_cast<size_t>(it.cur.ptr - copy);
            in_space = true;
        }
    }
    if (in_space) {
        copy[cut] = '\0';
    }
}

void trim_bytes(char *copy, int how)
{
    if (how != TRIM_TRAILING) {
        const char *start = copy;
        while (*start != '\0' && is_space_byte(*start)) {
            ++start;
        }
        memmove(copy, start, strlen(start) + 1);
    }
    if (how == TRIM_LEADING) {
        return;
    }
    for (size_t n = strlen(copy); n > 0 && is_space_byte(copy[n - 1]); --n) {
        copy[n - 1] = '\0';
    }
}

}  // namespace

char *trim2(const char *s, int how)
{
    char *copy = strdup(s);
    if (copy == nullptr) {
        xalloc_die();
    }
    if (MB_CUR_MAX > 1) {
        trim_multibyte(copy, how);
    } else {
        trim_bytes(copy, how);
    }
    return copy;
}
