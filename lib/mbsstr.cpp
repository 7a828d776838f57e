#include "mbsstr.h"

#include <langinfo.h>
#include <stdlib.h>
#include <string.h>

#include "invariant.h"
#include "malloca.h"
#include "mbchar.h"
#include "mbsstr_internal.h"
#include "mbuiter.h"

namespace {

// The switch rule: the simple search hands over once it has compared at this
// many positions, with at least this many comparisons per position on
// average, and at least as many comparisons as the needle has elements.
constexpr size_t switch_min_positions = 10;
constexpr size_t switch_min_average = 5;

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

    [[nodiscard]] mbsstr_table kind() const
    {
        return block == stack.bytes ? mbsstr_table::stack : mbsstr_table::heap;
    }
};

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

// Moves on by at most count elements, stopping at the end of the string;
// gives how many it moved by.
size_t walk_skip(byte_walk &w, size_t count)
{
    const size_t moved = strnlen(w.ptr, count);
    w.ptr += moved;
    return moved;
}

// What the byte search passes over in one step: the positions before the
// next occurrence of the needle's first mbsstr_platform_needle_max bytes,
// which strstr finds, when the needle is longer than that. Otherwise nothing
// is passed over.
struct byte_guide {
    bool by_head;
    char head[mbsstr_platform_needle_max + 1];
};

void guide_init(byte_guide &g, const char *needle, bool by_head)
{
    g.by_head = by_head;
    if (by_head) {
        memcpy(g.head, needle, mbsstr_platform_needle_max);
        g.head[mbsstr_platform_needle_max] = '\0';
    }
}

// Moves w on to the next position where the needle may begin, setting passed
// to the number of positions moved over; false, with w unmoved, when the rest
// of the haystack has none.
bool walk_seek(byte_walk &w, const byte_guide &g, size_t &passed)
{
    passed = 0;
    if (!g.by_head) {
        return true;
    }
    const char *next = strstr(w.ptr, g.head);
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

// Moves on by count characters that another walk has already passed.
void walk_skip_known(mbuiter &w, size_t count)
{
    for (; count > 0; --count) {
        INVARIANT(mbuiter_avail(&w));
        mbuiter_advance(&w);
    }
}

// Characters are never skipped by their bytes: in the double-byte encodings
// a byte equal to the first character's may lie inside another character.
// What the search by characters keeps at hand instead is the needle's first
// characters, decoded once for the comparisons at every position. A clean
// one is valid and both begins and leaves the initial conversion state: the
// same bytes at a character boundary of the haystack, in the initial state,
// are the same character, so they are taken as it without decoding them. A
// basic byte is never taken so: a walk decides it by one table lookup.
constexpr size_t char_guide_size = 16;

// Whether the character that w has just decoded is clean, w having been in
// the initial state before it when from_initial.
bool is_clean(const mbuiter &w, bool from_initial)
{
    return !is_basic(*w.cur.ptr) && from_initial && w.cur.valid && !w.shifted;
}

// The same for a character of a needle whose every character began and left
// the initial state.
bool is_clean(const mbchar &c) { return !is_basic(*c.ptr) && c.valid; }

struct char_guide {
    size_t count;  // characters at hand: the needle's first, at most char_guide_size
    mbchar chars[char_guide_size];
    bool clean[char_guide_size];
    // The characters at hand from chars[1] on that are clean or basic and
    // begin and leave the initial state, as far as they all are: so many
    // characters, the first k + 1 of which end plain_ends[k] bytes after
    // chars[1] begins. They are compared by those bytes at once.
    size_t plain_chars;
    size_t plain_ends[char_guide_size];
    mbuiter rest;  // the needle's walk at chars[count], not yet decoded
    // The needle's clean characters from chars[count] on, as far as a
    // comparison has matched them by their bytes: so many characters of so
    // many bytes, and the needle's walk after them. Where the haystack holds
    // those bytes, in the initial state, it holds those characters.
    size_t known_chars;
    size_t known_bytes;
    mbuiter known_rest;
};

void guide_init(char_guide &g, const char *needle)
{
    walk_init(g.rest, needle);
    g.plain_chars = 0;
    for (g.count = 0; g.count < char_guide_size; ++g.count) {
        const bool from_initial = !g.rest.shifted;
        if (!walk_avail(g.rest)) {
            break;
        }
        g.chars[g.count] = g.rest.cur;
        g.clean[g.count] = is_clean(g.rest, from_initial);
        const bool plain = from_initial && g.rest.cur.valid && !g.rest.shifted;
        if (g.count > 0 && plain && g.plain_chars == g.count - 1) {
            const size_t before = g.plain_chars > 0 ? g.plain_ends[g.plain_chars - 1] : 0;
            g.plain_ends[g.plain_chars++] = before + g.rest.cur.nbytes;
        }
        walk_advance(g.rest);
    }
    g.known_chars = 0;
    g.known_bytes = 0;
    g.known_rest = g.rest;
}

bool walk_seek(mbuiter &, const char_guide &, size_t &passed)
{
    passed = 0;
    return true;
}

// Takes the character at w, which is not yet decoded and in the initial
// state, as the clean character c when its bytes are c's; false, with w as it
// was, otherwise. The bytes are compared one by one, so that none after the
// haystack's end is read. This and walk_avail_as run at every comparison of
// the search by characters: inlined there, they save an eighth of its
// instructions on typical text.
__attribute__((always_inline)) inline bool takes_bytes(mbuiter &w, const mbchar &c, bool clean)
{
    if (!clean || w.ready || w.shifted) {
        return false;
    }
    size_t i = 0;
    while (i < c.nbytes && w.cur.ptr[i] == c.ptr[i]) {
        ++i;
    }
    if (i < c.nbytes) {
        return false;
    }
    const char *at = w.cur.ptr;
    w.cur = c;
    w.cur.ptr = at;
    w.ready = true;
    return true;
}

// Whether w has a character left, as walk_avail, taking it as c where it
// can, or else as first, the needle's first character: where a periodic
// needle fails to match, the haystack most often holds the character it
// repeats, which then needs no decoding either.
__attribute__((always_inline)) inline bool walk_avail_as(mbuiter &w, const mbchar &c, bool clean,
                                                         const mbchar &first, bool first_clean)
{
    return takes_bytes(w, c, clean) || takes_bytes(w, first, first_clean) || walk_avail(w);
}

__attribute__((always_inline)) inline bool walk_avail_at(mbuiter &w, const char_guide &g)
{
    return takes_bytes(w, g.chars[0], g.clean[0]) || walk_avail(w);
}

bool walk_avail_at(byte_walk &w, const byte_guide &) { return walk_avail(w); }

// Moves the needle's walk w on by at most count characters, as the bytes'
// walk_skip, taking the needle's first character by its bytes where it can.
size_t walk_skip(mbuiter &w, size_t count, const char_guide &g)
{
    size_t moved = 0;
    for (; moved < count && walk_avail_at(w, g); ++moved) {
        mbuiter_advance(&w);
    }
    return moved;
}

size_t walk_skip(byte_walk &w, size_t count, const byte_guide &) { return walk_skip(w, count); }

size_t elem_bytes(char) { return 1; }
size_t elem_bytes(const mbchar &c) { return c.nbytes; }

// table[i] for 1 <= i < m: how far a candidate moves when the needle's first
// i elements matched and the next did not, that is i minus the length of the
// longest proper border of those i elements. table[0] is never used. Each
// comparison adds one to comparisons. Gives whether every two elements found
// equal had the same number of bytes: every border of the needle then has
// the byte lengths of the prefix it repeats.
template <typename Elem>
bool build_shift_table(const Elem *needle, size_t m, size_t *table, size_t &comparisons)
{
    bool uniform = true;
    if (m < 2) {
        return uniform;
    }
    table[1] = 1;
    size_t j = 0;
    for (size_t i = 2; i < m; ++i) {
        for (;;) {
            ++comparisons;
            if (elem_equal(needle[i - 1], needle[j])) {
                uniform = uniform && elem_bytes(needle[i - 1]) == elem_bytes(needle[j]);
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
    return uniform;
}

// The leftmost occurrence of the m bytes at needle in haystack, or null. The
// candidate start is j bytes behind p, the next byte to compare. Each
// comparison moves p or the candidate forward, and neither passes the
// haystack's end, so there are fewer than twice as many as bytes; each adds
// one to comparisons.
const char *kmp_scan(const char *haystack, const char *needle, size_t m, const size_t *table,
                     size_t &comparisons)
{
    size_t j = 0;
    for (const char *p = haystack; *p != '\0';) {
        ++comparisons;
        if (elem_equal(*p, needle[j])) {
            ++p;
            if (++j == m) {
                return p - m;
            }
        } else if (j > 0) {
            // build_shift_table has set table[1] to table[m - 1], and 0 < j < m.
            j -= table[j];
        } else {
            ++p;
        }
    }
    return nullptr;
}

// The same over the m characters at needle, with one decoding walk p of the
// haystack. The candidate start is j characters behind p. While each of those
// j characters has the byte length of the needle character it stands
// against, which a shift keeps when the needle is uniform, the start is as
// many bytes behind p as the needle's first j characters have. Otherwise it
// is found at a match by walking on from where the candidate began, once
// more over the characters since then. Where every needle character began
// and left the initial state, p takes the bytes of a clean needle character
// as that character without decoding them.
const char *kmp_scan(const char *haystack, const mbchar *needle, size_t m, const size_t *table,
                     bool uniform, bool stateless, size_t &comparisons)
{
    mbuiter p;
    walk_init(p, haystack);
    mbuiter begun = p;
    size_t p_count = 0;
    size_t begun_count = 0;
    bool lengths_kept = true;
    size_t j = 0;
    const bool first_clean = stateless && is_clean(needle[0]);
    while (walk_avail_as(p, needle[j], stateless && is_clean(needle[j]), needle[0], first_clean)) {
        ++comparisons;
        if (elem_equal(needle[j], walk_elem(p))) {
            if (j == 0) {
                begun = p;
                begun_count = p_count;
                lengths_kept = true;
            }
            lengths_kept = lengths_kept && p.cur.nbytes == needle[j].nbytes;
            walk_advance(p);
            ++p_count;
            if (++j == m) {
                if (lengths_kept) {
                    return walk_pos(p) - (needle[m - 1].ptr + needle[m - 1].nbytes - needle[0].ptr);
                }
                walk_skip_known(begun, p_count - m - begun_count);
                return walk_pos(begun);
            }
        } else if (j > 0) {
            j -= table[j];
            lengths_kept = lengths_kept && uniform;
        } else {
            walk_advance(p);
            ++p_count;
        }
    }
    return nullptr;
}

// A table of at most malloca_stack_max bytes lives in the caller's frame.
void *obtain_table(table_frame &frame, size_t count, size_t size)
{
    frame.block = mbsstr_seam::table_denied() ? nullptr : malloca(frame.stack, count, size);
    return frame.block;
}

// Searches haystack for the m-byte needle. False when the table cannot be
// had; *result is then untouched.
bool knuth_morris_pratt(const char *haystack, const char *needle, size_t m, const char **result)
{
    table_frame frame;
    auto *table = static_cast<size_t *>(obtain_table(frame, m, sizeof(size_t)));
    if (table == nullptr) {
        return false;
    }
    size_t comparisons = 0;
    build_shift_table(needle, m, table, comparisons);
    *result = kmp_scan(haystack, needle, m, table, comparisons);
    mbsstr_seam::note_fast_search(frame.kind(), comparisons);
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

// The same for the needle of needle_chars characters, decoded once into the
// work block, its characters followed by the shift table.
bool knuth_morris_pratt_multibyte(const char *haystack, const char *needle, size_t needle_chars,
                                  const char **result)
{
    const size_t m = needle_chars;
    table_frame frame;
    void *block = obtain_table(frame, m, sizeof(mbchar) + sizeof(size_t));
    if (block == nullptr) {
        return false;
    }
    auto *chars = static_cast<mbchar *>(block);
    auto *table = static_cast<size_t *>(static_cast<void *>(chars + m));

    // The needle's first character, once decoded, is taken by its bytes
    // wherever they recur in the needle: a periodic needle is mostly it.
    mbuiter it;
    walk_init(it, needle);
    size_t count = 0;
    bool stateless = true;
    bool first_clean = false;
    for (;; mbuiter_advance(&it)) {
        const bool from_initial = !it.shifted;
        if (count == m) {
            break;
        }
        const bool taken = count > 0 && takes_bytes(it, chars[0], first_clean);
        if (!taken && !mbuiter_avail(&it)) {
            break;
        }
        stateless = stateless && from_initial && !it.shifted;
        if (count == 0) {
            first_clean = is_clean(it, from_initial);
        }
        copy_char(chars[count++], it.cur);
    }
    // The needle cursor has counted what the walk yields; anything else would
    // leave records unset or the needle cut short.
    INVARIANT(count == m && !mbuiter_avail(&it));

    size_t comparisons = 0;
    const bool uniform = build_shift_table(chars, m, table, comparisons);
    *result = kmp_scan(haystack, chars, m, table, uniform, stateless, comparisons);
    mbsstr_seam::note_fast_search(frame.kind(), comparisons);
    return true;
}

// The bytes path switches at the position h it has reached; the characters
// path starts again at the haystack's beginning.
const char *fast_search_start(const byte_walk &h, const char *) { return h.ptr; }
const char *fast_search_start(const mbuiter &, const char *haystack) { return haystack; }

bool fast_search(const byte_walk &, const char *start, const char *needle, size_t m,
                 const char **result)
{
    return knuth_morris_pratt(start, needle, m, result);
}

bool fast_search(const mbuiter &, const char *start, const char *needle, size_t m,
                 const char **result)
{
    return knuth_morris_pratt_multibyte(start, needle, m, result);
}

// The bookkeeping of one simple search.
template <typename Walk>
struct simple_counts {
    bool try_fast = true;
    size_t outer = 0;        // positions at which a comparison began
    size_t comparisons = 0;  // element comparisons so far
    size_t last = 0;         // comparisons at the needle cursor's last move
    Walk needle_cursor;      // min(m, last) elements into the needle
    size_t measured = 0;     // min(m, last): the needle's length once at its end
};

// Whether the switch rule's counts hold at this position.
template <typename Walk>
bool switch_due(const simple_counts<Walk> &c)
{
    return c.try_fast && c.outer >= switch_min_positions &&
           c.comparisons >= switch_min_average * c.outer;
}

// Moves the needle cursor on by as many elements as comparisons have been
// made since it last moved; true once it stands at the needle's end, when
// the comparisons made are at least the needle's length.
template <typename Walk, typename Guide>
bool needle_measured(simple_counts<Walk> &c, const Guide &guide)
{
    c.measured += walk_skip(c.needle_cursor, c.comparisons - c.last, guide);
    c.last = c.comparisons;
    return !walk_avail(c.needle_cursor);
}

enum class comparison { differs, found, haystack_ended };

// How many of the n bytes at s, from the first, are those at t, which hold
// no NUL: compared one by one, so that none after the end of s is read.
size_t common_bytes(const char *s, const char *t, size_t n)
{
    size_t i = 0;
    while (i < n && s[i] == t[i]) {
        ++i;
    }
    return i;
}

// Compares the needle after its first element with the haystack after h,
// whose element equals the needle's first, adding one to comparisons for
// each pair compared.
comparison compare_rest(const byte_walk &h, const char *needle, const byte_guide &,
                        size_t &comparisons)
{
    for (const char *p = h.ptr + 1, *n = needle + 1;; ++p, ++n) {
        if (*n == '\0') {
            return comparison::found;
        }
        if (*p == '\0') {
            return comparison::haystack_ended;
        }
        ++comparisons;
        if (!elem_equal(*p, *n)) {
            return comparison::differs;
        }
    }
}

// The same in characters: the needle's characters at hand first, then the
// rest of its walk.
comparison compare_rest(const mbuiter &h, const char *, char_guide &g, size_t &comparisons)
{
    // From the initial state the walk after h is a new one, cheaper to make
    // than a copy of h's.
    mbuiter rest_h;
    if (h.shifted) {
        rest_h = h;
        walk_advance(rest_h);
    } else {
        rest_h = mbuiter{};
        rest_h.limit = h.limit;
        rest_h.cur.ptr = h.cur.ptr + h.cur.nbytes;
    }
    INVARIANT(g.count > 0);
    const mbchar &first = g.chars[0];
    const bool first_clean = g.clean[0];
    // The plain characters that the haystack holds by their bytes are
    // compared; the loop goes on at the first that it does not hold.
    size_t k = 1;
    if (g.plain_chars > 0 && !rest_h.shifted) {
        const size_t matched =
            common_bytes(rest_h.cur.ptr, g.chars[1].ptr, g.plain_ends[g.plain_chars - 1]);
        size_t q = 0;
        while (q < g.plain_chars && g.plain_ends[q] <= matched) {
            ++q;
        }
        if (q > 0) {
            comparisons += q;
            rest_h.cur.ptr += g.plain_ends[q - 1];
            k += q;
        }
    }
    for (; k < g.count; ++k, walk_advance(rest_h)) {
        if (!walk_avail_as(rest_h, g.chars[k], g.clean[k], first, first_clean)) {
            return comparison::haystack_ended;
        }
        ++comparisons;
        if (!elem_equal(walk_elem(rest_h), g.chars[k])) {
            return comparison::differs;
        }
    }
    mbuiter rest_n = g.rest;
    // strncmp stops at the haystack's end: the needle's bytes hold no NUL.
    if (g.known_chars > 0 && !rest_h.ready && !rest_h.shifted &&
        strncmp(rest_h.cur.ptr, g.rest.cur.ptr, g.known_bytes) == 0) {
        comparisons += g.known_chars;
        rest_h.cur.ptr += g.known_bytes;
        rest_n = g.known_rest;
    }
    bool extends = rest_n.cur.ptr == g.known_rest.cur.ptr;
    for (;;) {
        const bool from_initial = !rest_n.shifted;
        if (!walk_avail(rest_n)) {
            return comparison::found;
        }
        const bool h_initial = !rest_h.shifted;
        const bool taken = takes_bytes(rest_h, rest_n.cur, is_clean(rest_n, from_initial));
        if (!taken && !walk_avail(rest_h)) {
            return comparison::haystack_ended;
        }
        ++comparisons;
        if (!elem_equal(walk_elem(rest_h), walk_elem(rest_n))) {
            return comparison::differs;
        }
        // A basic byte, in the initial state on both sides, is the same
        // character by its byte as a clean one is by its bytes.
        const bool same_basic = from_initial && h_initial && is_basic(*rest_n.cur.ptr) &&
                                *rest_h.cur.ptr == *rest_n.cur.ptr;
        const size_t nbytes = rest_n.cur.nbytes;
        walk_advance(rest_h);
        walk_advance(rest_n);
        extends = extends && (taken || same_basic);
        if (extends) {
            ++g.known_chars;
            g.known_bytes += nbytes;
            g.known_rest = rest_n;
        }
    }
}

// Compares the needle at each haystack position in turn, counting the
// positions and element comparisons, and hands the rest of the call to the
// Knuth-Morris-Pratt search, at most once, when the switch rule holds. The
// needle cursor moves only by as many elements as comparisons have been
// made, so the needle is measured only once the search has spent that much.
//
// Where the rule has been tested and does not hold (or has been given up),
// positions at which the needle cannot begin only leave the counts further
// below it, so the bytes path passes over them at once with its guide,
// counting one comparison for each, the least that the simple comparison
// makes there. The switch therefore never comes earlier than it would
// without the guide, and the work is still linear: each position passed
// over costs strstr a bounded amount, and each position compared is counted
// in full.
template <typename Walk, typename Guide>
const char *simple_search_counted(const char *haystack, const char *needle, Guide &guide,
                                  size_t &comparisons)
{
    Walk first;
    walk_init(first, needle);
    if (!walk_avail(first)) {
        return haystack;
    }
    const auto &first_elem = walk_elem(first);

    simple_counts<Walk> c;
    walk_init(c.needle_cursor, needle);
    Walk h;
    const char *found = nullptr;
    for (walk_init(h, haystack); walk_avail_at(h, guide); walk_advance(h)) {
        if (switch_due(c)) {
            if (needle_measured(c, guide)) {
                const char *start = fast_search_start(h, haystack);
                mbsstr_seam::note_switch(walk_pos(h), start, c.outer, c.comparisons);
                if (fast_search(h, start, needle, c.measured, &found)) {
                    break;
                }
                c.try_fast = false;
            }
        } else if (!c.try_fast || c.outer >= switch_min_positions) {
            size_t passed = 0;
            if (!walk_seek(h, guide, passed)) {
                break;
            }
            c.outer += passed;
            c.comparisons += passed;
        }

        ++c.outer;
        ++c.comparisons;
        if (elem_equal(walk_elem(h), first_elem)) {
            const comparison r = compare_rest(h, needle, guide, c.comparisons);
            if (r != comparison::differs) {
                found = r == comparison::found ? walk_pos(h) : nullptr;
                break;
            }
        }
    }
    comparisons = c.comparisons;
    return found;
}

template <typename Walk, typename Guide>
const char *simple_search(const char *haystack, const char *needle, Guide &guide)
{
    size_t comparisons = 0;
    const char *found = simple_search_counted<Walk>(haystack, needle, guide, comparisons);
    mbsstr_seam::note_simple_search(comparisons);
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
// plain loop rather than strcmp: see lib/CMakeLists.txt on the functions a
// run calls at start-up.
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
    return !mbsstr_seam::byte_search_denied() && is_utf8_codeset(nl_langinfo(CODESET)) &&
           valid_utf8(needle);
}

}  // namespace

const char *mbsstr(const char *haystack, const char *needle)
{
    if (MB_CUR_MAX > 1 && !bytes_agree_with_characters(needle)) {
        mbsstr_seam::note_path(mbsstr_path::characters);
        char_guide guide;
        guide_init(guide, needle);
        return simple_search<mbuiter>(haystack, needle, guide);
    }
    const bool platform = !mbsstr_seam::platform_search_denied();
    const bool longer =
        strnlen(needle, mbsstr_platform_needle_max + 1) > mbsstr_platform_needle_max;
    if (platform && !longer) {
        mbsstr_seam::note_path(mbsstr_path::platform);
        return strstr(haystack, needle);
    }
    mbsstr_seam::note_path(mbsstr_path::bytes);
    byte_guide guide;
    guide_init(guide, needle, platform && longer);
    return simple_search<byte_walk>(haystack, needle, guide);
}
