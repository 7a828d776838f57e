#include "mbsstr.h"

#include <langinfo.h>
#include <stdlib.h>
#include <string.h>

#include "invariant.h"
#include "malloca.h"
#include "mbchar.h"
#include "mbslen.h"
#include "mbsstr_internal.h"
#include "mbuiter.h"

mbsstr_probe *mbsstr_active_probe = nullptr;

namespace {

// Where a search's table lives: in the frame's bytes or in a heap block of
// the call, released alike when the frame goes.
struct table_frame {
    malloca_frame stack;
    void *block = nullptr;

    // The frame's bytes are written only as far as a table needs them.
    // cppcheck-suppress uninitMemberVar
    table_frame() = default;
    table_frame(const table_frame &) = delete;
    table_frame &operator=(const table_frame &) = delete;
    ~table_frame() { freea(block); }
};

// The hooks through which a test watches a call (mbsstr_internal.h). Without
// a probe each is one test of a pointer, and none runs inside a loop. The two
// that record the most are kept out of line, one copy for all their callers:
// the program only ever calls them to find no probe.
bool table_denied()
{
    const mbsstr_probe *p = mbsstr_active_probe;
    return p != nullptr && p->deny_table;
}

bool platform_search_denied()
{
    const mbsstr_probe *p = mbsstr_active_probe;
    return p != nullptr && p->deny_platform_search;
}

bool byte_search_denied()
{
    const mbsstr_probe *p = mbsstr_active_probe;
    return p != nullptr && p->deny_byte_search;
}

void note_path(mbsstr_path path)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        p->last.path = path;
    }
}

__attribute__((noinline)) void note_switch(const char *at, size_t outer, size_t comparisons)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        ++p->last.switches;
        p->last.switch_at = at;
        p->last.switch_outer = outer;
        p->last.switch_comparisons = comparisons;
    }
}

// Where the fast search begins to scan, as it is given.
void note_fast_start(const char *start)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        p->last.fast_start = start;
    }
}

// Once the fast search has had its table and is done. It counts its
// comparisons in a local variable, so that counting costs its loops no
// memory access.
__attribute__((noinline)) void note_fast_search(const table_frame &frame, size_t comparisons)
{
    mbsstr_probe *p = mbsstr_active_probe;
    if (p == nullptr) {
        return;
    }
    p->last.table = frame.block == frame.stack.bytes ? mbsstr_table::stack : mbsstr_table::heap;
    p->last.fast_comparisons = comparisons;
    p->last.comparisons += comparisons;
}

// Once the simple search is done, by itself or through the fast one.
void note_simple_search(size_t comparisons)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        p->last.comparisons += comparisons;
    }
}

// The two kinds of element a search walks: bytes, through a plain pointer,
// and characters, through an mbuiter. Both offer the same operations, so each
// algorithm below is written once; for bytes they inline to pointer code.
struct byte_walk {
    const char *ptr;
};

void walk_init(byte_walk &w, const char *s) { w.ptr = s; }
bool walk_avail(const byte_walk &w) { return *w.ptr != '\0'; }
char walk_elem(const byte_walk &w) { return *w.ptr; }
void walk_advance(byte_walk &w) { ++w.ptr; }
const char *walk_pos(const byte_walk &w) { return w.ptr; }
bool elem_equal(char a, char b) { return a == b; }

// Moves on by at most count elements, stopping at the end of the string.
void walk_skip(byte_walk &w, size_t count) { w.ptr += strnlen(w.ptr, count); }

// Moves on by count elements that have already been walked by another walk.
void walk_skip_known(byte_walk &w, size_t count) { w.ptr += count; }

// Moves on to the next element equal to e, setting passed to the number of
// elements moved over; false, with w unmoved, when the rest of the string has
// none. The haystack's length is never measured, so strchr is the skip: the
// NUL-terminated form of memchr.
bool walk_seek(byte_walk &w, char e, size_t &passed)
{
    const char *next = strchr(w.ptr, e);
    if (next == nullptr) {
        return false;
    }
    passed = static_cast<size_t>(next - w.ptr);
    w.ptr = next;
    return true;
}

// Every field is set, not only those that mbuiter_init sets: the compiler
// cannot see that cur is read only after a step has filled it.
void walk_init(mbuiter &w, const char *s)
{
    w = mbuiter{};
    mbuiter_init(&w, s);
}
bool walk_avail(mbuiter &w) { return mbuiter_avail(&w); }
const mbchar &walk_elem(const mbuiter &w) { return w.cur; }
void walk_advance(mbuiter &w) { mbuiter_advance(&w); }
const char *walk_pos(const mbuiter &w) { return w.cur.ptr; }
bool elem_equal(const mbchar &a, const mbchar &b) { return mbchar_equal(a, b); }

void walk_skip(mbuiter &w, size_t count)
{
    for (; count > 0 && mbuiter_avail(&w); --count) {
        mbuiter_advance(&w);
    }
}

void walk_skip_known(mbuiter &w, size_t count)
{
    for (; count > 0; --count) {
        INVARIANT(mbuiter_avail(&w));
        mbuiter_advance(&w);
    }
}

// Characters are never skipped by their bytes: in the double-byte encodings
// a byte equal to the first character's may lie inside another character.
bool walk_seek(mbuiter &, const mbchar &, size_t &passed)
{
    passed = 0;
    return true;
}

// table[i] for 1 <= i < m: how far a candidate moves when the needle's first
// i elements matched and the next did not, that is i minus the length of the
// longest proper border of those i elements. table[0] is never used. Each
// comparison adds one to comparisons.
template <typename Elem>
void build_shift_table(const Elem *needle, size_t m, size_t *table, size_t &comparisons)
{
    if (m < 2) {
        return;
    }
    table[1] = 1;
    size_t j = 0;
    for (size_t i = 2; i < m; ++i) {
        for (;;) {
            ++comparisons;
            if (elem_equal(needle[i - 1], needle[j])) {
                ++j;
                table[i] = i - j;
                break;
            }
            if (j == 0) {
                table[i] = i;
                break;
            }
            j -= table[j];
        }
    }
}

// The leftmost occurrence of the m elements at needle in haystack, or null.
// r is the candidate start and p the next element to compare, j elements
// after r. Each comparison moves p or r forward, and neither passes the
// haystack's end, so there are fewer than twice as many as elements; each
// adds one to comparisons.
template <typename Walk, typename Elem>
const char *kmp_scan(const char *haystack, const Elem *needle, size_t m, const size_t *table,
                     size_t &comparisons)
{
    Walk r;
    Walk p;
    walk_init(r, haystack);
    walk_init(p, haystack);
    size_t j = 0;
    while (walk_avail(p)) {
        ++comparisons;
        if (elem_equal(needle[j], walk_elem(p))) {
            ++j;
            walk_advance(p);
            if (j == m) {
                return walk_pos(r);
            }
        } else if (j > 0) {
            // build_shift_table has set table[1] to table[m - 1], and 0 < j < m.
            const size_t shift = table[j];
            j -= shift;
            walk_skip_known(r, shift);
        } else {
            walk_skip_known(r, 1);
            walk_advance(p);
        }
    }
    return nullptr;
}

// A table of at most malloca_stack_max bytes lives in the caller's frame.
void *obtain_table(table_frame &frame, size_t count, size_t size)
{
    frame.block = table_denied() ? nullptr : malloca(frame.stack, count, size);
    return frame.block;
}

// Searches haystack for the m-byte needle. False when the table cannot be
// had; *result is then untouched.
bool knuth_morris_pratt(const char *haystack, const char *needle, size_t m, const char **result)
{
    note_fast_start(haystack);
    table_frame frame;
    auto *table = static_cast<size_t *>(obtain_table(frame, m, sizeof(size_t)));
    if (table == nullptr) {
        return false;
    }
    size_t comparisons = 0;
    build_shift_table(needle, m, table, comparisons);
    *result = kmp_scan<byte_walk>(haystack, needle, m, table, comparisons);
    note_fast_search(frame, comparisons);
    return true;
}

void copy_char(mbchar &to, const mbchar &from)
{
    to.ptr = from.ptr;
    to.nbytes = from.nbytes;
    to.valid = from.valid;
    to.composite = from.composite;
    if (from.valid) {
        to.wc = from.wc;
    }
}

static_assert(sizeof(mbchar) % alignof(size_t) == 0,
              "the shift table follows the needle's characters in one block");

// The same in characters, with the needle decoded once into the work block,
// its characters followed by the shift table.
bool knuth_morris_pratt_multibyte(const char *haystack, const char *needle, const char **result)
{
    note_fast_start(haystack);
    const size_t m = mbslen(needle);
    table_frame frame;
    void *block = obtain_table(frame, m, sizeof(mbchar) + sizeof(size_t));
    if (block == nullptr) {
        return false;
    }
    auto *chars = static_cast<mbchar *>(block);
    auto *table = static_cast<size_t *>(static_cast<void *>(chars + m));

    mbuiter it;
    size_t count = 0;
    for (walk_init(it, needle); count < m && mbuiter_avail(&it); mbuiter_advance(&it)) {
        copy_char(chars[count++], it.cur);
    }
    // mbslen counts what the walk yields; anything else would leave records
    // unset or the needle cut short.
    INVARIANT(count == m && !mbuiter_avail(&it));

    size_t comparisons = 0;
    build_shift_table(chars, m, table, comparisons);
    *result = kmp_scan<mbuiter>(haystack, chars, m, table, comparisons);
    note_fast_search(frame, comparisons);
    return true;
}

// The bytes path switches at the position h it has reached; the characters
// path starts again at the haystack's beginning.
bool fast_search(const byte_walk &h, const char *, const char *needle, const char **result)
{
    return knuth_morris_pratt(h.ptr, needle, strlen(needle), result);
}

bool fast_search(const mbuiter &, const char *haystack, const char *needle, const char **result)
{
    return knuth_morris_pratt_multibyte(haystack, needle, result);
}

// Compares the needle at each haystack position in turn, counting the
// positions (outer) and element comparisons. The needle cursor is moved only
// by as many elements as comparisons have been made, so it reaches the
// needle's end, and the needle has been measured, only once the search has
// spent at least that much. From then on, once there are at least 10
// positions and 5 comparisons per position, the call goes over to the
// Knuth-Morris-Pratt search, at most once.
//
// A position whose element is not the needle's first costs one comparison,
// one more to both counts. From the 10th position on, where the rule has been
// tested and does not hold (or has been given up), such positions only leave
// the counts further below it, so the bytes path passes over all of them at
// once with a strchr skip, counting them as the simple comparison would.
template <typename Walk>
const char *simple_search_counted(const char *haystack, const char *needle, size_t &comparisons)
{
    Walk first;
    walk_init(first, needle);
    if (!walk_avail(first)) {
        return haystack;
    }
    const auto &first_elem = walk_elem(first);

    bool try_fast = true;
    size_t outer = 0;
    size_t last = 0;
    Walk needle_cursor;
    walk_init(needle_cursor, needle);

    Walk h;
    for (walk_init(h, haystack); walk_avail(h); walk_advance(h)) {
        if (try_fast && outer >= 10 && comparisons >= 5 * outer) {
            walk_skip(needle_cursor, comparisons - last);
            last = comparisons;
            if (!walk_avail(needle_cursor)) {
                note_switch(walk_pos(h), outer, comparisons);
                const char *found = nullptr;
                if (fast_search(h, haystack, needle, &found)) {
                    return found;
                }
                try_fast = false;
            }
        } else if (!try_fast || outer >= 10) {
            size_t passed = 0;
            if (!walk_seek(h, first_elem, passed)) {
                return nullptr;
            }
            outer += passed;
            comparisons += passed;
        }

        ++outer;
        ++comparisons;
        if (elem_equal(walk_elem(h), first_elem)) {
            Walk rest_h = h;
            walk_advance(rest_h);
            Walk rest_n;
            walk_init(rest_n, needle);
            INVARIANT(walk_avail(rest_n));
            walk_advance(rest_n);
            for (;; walk_advance(rest_h), walk_advance(rest_n)) {
                if (!walk_avail(rest_n)) {
                    return walk_pos(h);
                }
                if (!walk_avail(rest_h)) {
                    return nullptr;
                }
                ++comparisons;
                if (!elem_equal(walk_elem(rest_h), walk_elem(rest_n))) {
                    break;
                }
            }
        }
    }
    return nullptr;
}

template <typename Walk>
const char *simple_search(const char *haystack, const char *needle)
{
    size_t comparisons = 0;
    const char *found = simple_search_counted<Walk>(haystack, needle, comparisons);
    note_simple_search(comparisons);
    return found;
}

// Whether s is well-formed UTF-8: no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short.
bool valid_utf8(const char *s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p != 0) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t len = 0;
        char32_t least = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            least = 0x80;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            least = 0x800;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            least = 0x10000;
        } else {
            return false;
        }
        char32_t cp = c & (0x7fu >> len);
        for (size_t i = 1; i < len; ++i) {
            // The NUL is no continuation byte: a cut sequence stops here.
            if ((p[i] & 0xc0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (p[i] & 0x3fu);
        }
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        p += len;
    }
    return true;
}

// Whether the locale's character set, as nl_langinfo names it, is UTF-8. A
// plain loop rather than strcmp: every imported function costs the dynamic
// loader work at each start of the program, searched or not.
bool is_utf8_codeset(const char *codeset)
{
    const char *utf8 = "UTF-8";
    for (; *utf8 != '\0'; ++codeset, ++utf8) {
        if (*codeset != *utf8) {
            return false;
        }
    }
    return *codeset == '\0';
}

// Whether comparing bytes gives the answer of the search by characters in a
// multibyte locale. In UTF-8 it does for a valid needle: the needle begins
// with a byte that is no continuation byte, and such a byte in any haystack,
// valid or not, begins a character there (only a character's first byte is
// no continuation byte), so a byte match lies on a character boundary; from
// there the same bytes decode into the same characters, and two valid
// characters are equal exactly when their bytes are. The other multibyte
// encodings reuse ASCII bytes as trailing bytes, so a byte match can begin
// inside a character: they keep the search by characters, as does a needle
// that is not valid UTF-8.
bool bytes_agree_with_characters(const char *needle)
{
    return !byte_search_denied() && is_utf8_codeset(nl_langinfo(CODESET)) && valid_utf8(needle);
}

}  // namespace

const char *mbsstr(const char *haystack, const char *needle)
{
    if (MB_CUR_MAX > 1 && !bytes_agree_with_characters(needle)) {
        note_path(mbsstr_path::characters);
        return simple_search<mbuiter>(haystack, needle);
    }
    if (strnlen(needle, mbsstr_platform_needle_max + 1) <= mbsstr_platform_needle_max &&
        !platform_search_denied()) {
        note_path(mbsstr_path::platform);
        return strstr(haystack, needle);
    }
    note_path(mbsstr_path::bytes);
    return simple_search<byte_walk>(haystack, needle);
}
