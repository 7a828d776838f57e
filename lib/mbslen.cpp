/*
 * Counts characters by decoding each in turn, or with strlen where none exceeds one byte.
 */
#include "mbslen.h"

#include <stdlib.h>
#include <string.h>

#include "mbuiter.h"

size_t mbslen(const char *s)
{
    // Tested on each call because setlocale can change MB_CUR_MAX.
    if (MB_CUR_MAX <= 1) {
        return strlen(s);
    }
    size_t count = 0;
    mbuiter iter;
    for (mbuiter_init(&iter, s); mbuiter_avail(&iter); mbuiter_advance(&iter)) {
        ++count;
    }
    return count;
}
