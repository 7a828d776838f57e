// Iterator over a multibyte string of known length, one character at a time.
// NUL bytes inside the range are ordinary characters with wide value 0.
//
//   mbiter it;
//   for (mbiter_init(&it, s, length); mbiter_avail(&it); mbiter_advance(&it)) {
//       use it.cur
//   }
//
// mbiter_avail decodes the character at it.cur.ptr (once per position) and
// says whether there is one; it.cur may be read only after it returned true,
// it.cur.ptr (the current position) at any time. mbiter_advance moves past
// it.cur. An invalid byte is a one-byte character with valid false; a
// character cut short by the end of the range is one invalid character
// spanning the rest of it, so the walk ends after it. No byte at or beyond
// s + length is read. The iterator lives in the caller's frame, holds no
// resources and is never shared between walks.
#ifndef OSTREL_MBITER_H
#define OSTREL_MBITER_H

#include "invariant.h"
#include "mbchar.h"

struct mbiter {
    const char *end;  // one past the last byte of the range
    bool shifted;     // false: state is initial, a basic byte needs no decoding
    mbstate_t state;
    bool ready;  // cur describes the character at cur.ptr
    mbchar cur;
};

[[nodiscard]] inline size_t conversion_limit(const mbiter *iter)
{
    return static_cast<size_t>(iter->end - iter->cur.ptr);
}

[[nodiscard]] inline size_t incomplete_span(const mbiter *iter)
{
    return static_cast<size_t>(iter->end - iter->cur.ptr);
}

inline void mbiter_multi_next(mbiter *iter)
{
    static constexpr invariant_site site = INVARIANT_SITE();
    mbchar_detail::multi_next(iter, site);
}

inline void mbiter_init(mbiter *iter, const char *s, size_t length)
{
    iter->end = s + length;
    iter->shifted = false;
    iter->state = mbstate_t{};
    iter->ready = false;
    iter->cur.ptr = s;
}

[[nodiscard]] inline bool mbiter_avail(mbiter *iter)
{
    if (iter->cur.ptr >= iter->end) {
        return false;
    }
    mbiter_multi_next(iter);
    return true;
}

inline void mbiter_advance(mbiter *iter)
{
    iter->cur.ptr += iter->cur.nbytes;
    iter->ready = false;
}

#endif
