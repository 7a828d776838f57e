// Iterator over a NUL-terminated multibyte string, one character at a time.
//
//   mbuiter it;
//   for (mbuiter_init(&it, s); mbuiter_avail(&it); mbuiter_advance(&it)) {
//       use it.cur
//   }
//
// mbuiter_avail decodes the character at it.cur.ptr (once per position) and
// is false at the terminating NUL; it.cur may be read only after it returned
// true, it.cur.ptr (the current position) at any time. mbuiter_advance moves
// past it.cur. An invalid byte is a one-byte character with valid false; a
// character cut short by the terminating NUL is rejected one byte at a time,
// and the NUL still ends the walk. Every character spans at least one byte,
// also one that decodes to several code points (see mbchar.h). A step looks at most MB_CUR_MAX bytes
// ahead and never beyond the NUL; MB_CUR_MAX is read once, by mbuiter_init,
// so a walk must not span a change of LC_CTYPE. The iterator lives in the
// caller's frame, holds no resources and is never shared between walks.
#ifndef OSTREL_MBUITER_H
#define OSTREL_MBUITER_H

#include "invariant.h"
#include "mbchar.h"

struct mbuiter {
    bool shifted;         // false: state is initial, a basic byte needs no decoding
    unsigned char limit;  // MB_CUR_MAX (at most MB_LEN_MAX), read once per walk
    mbstate_t state;
    bool ready;  // cur describes the character at cur.ptr
    mbchar cur;
};

// The terminating NUL is offered whenever it lies within MB_CUR_MAX bytes,
// and most conversions then call a character cut short by it invalid.
[[nodiscard]] inline size_t conversion_limit(const mbuiter *iter)
{
    return strnlen1(iter->cur.ptr, iter->limit);
}

// Some call it incomplete all the same (GB18030: 90 30 before the NUL); it
// is rejected one byte at a time like an invalid one.
[[nodiscard]] inline size_t incomplete_span(const mbuiter *) { return 1; }

inline void mbuiter_multi_next(mbuiter *iter)
{
    static constexpr invariant_site site = INVARIANT_SITE();
    mbchar_detail::multi_next(iter, site);
}

inline void mbuiter_init(mbuiter *iter, const char *s)
{
    iter->limit = static_cast<unsigned char>(MB_CUR_MAX);
    iter->shifted = false;
    iter->state = mbstate_t{};
    iter->ready = false;
    iter->cur.ptr = s;
}

[[nodiscard]] inline bool mbuiter_avail(mbuiter *iter)
{
    mbuiter_multi_next(iter);
    return !(iter->cur.valid && iter->cur.wc == 0);
}

inline void mbuiter_advance(mbuiter *iter)
{
    iter->cur.ptr += iter->cur.nbytes;
    iter->ready = false;
}

#endif
