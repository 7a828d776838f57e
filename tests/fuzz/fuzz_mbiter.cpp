// The character walks, mbslen and trim2 against plain reference decoding.
//
// Input: one locale byte, then the text. The length-bounded walk (mbiter) runs
// over all the bytes, NULs included, held in a block of exactly that size; the
// NUL-terminated walk (mbuiter), mbslen and trim2 run over the bytes before
// the first NUL.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mbchar.h"
#include "mbiter.h"
#include "mbslen.h"
#include "mbuiter.h"
#include "trim.h"

namespace {

// The characters of a walk must be the reference's, one for one, and cover
// the text without gap or overlap.
void compare_walk(const std::vector<mbchar> &walk, const char *text, size_t length,
                  bool nul_terminated)
{
    const std::vector<fuzz::ref_char> ref = fuzz::decode(text, length, nul_terminated);
    fuzz::require(walk.size() == ref.size(), "a walk yields the reference's characters");
    size_t total = 0;
    for (size_t i = 0; i < walk.size(); ++i) {
        const mbchar &c = walk[i];
        fuzz::require(c.nbytes >= 1, "every character has a byte");
        fuzz::require(c.ptr == text + total, "characters follow one another");
        fuzz::require(c.nbytes == ref[i].nbytes, "character length as the reference's");
        fuzz::require(c.valid == ref[i].valid, "validity as the reference's");
        if (c.valid) {
            fuzz::require(c.wc == ref[i].wc, "wide value as the reference's");
            fuzz::require(c.composite == ref[i].composite, "composite as the reference's");
        }
        total += c.nbytes;
    }
    fuzz::require(total == length, "the bytes of the characters add up to the length");
}

void check_bounded_walk(const unsigned char *data, size_t size)
{
    const fuzz::exact_block text(data, size);
    std::vector<mbchar> walk;
    mbiter it;
    for (mbiter_init(&it, text.bytes, size); mbiter_avail(&it); mbiter_advance(&it)) {
        walk.push_back(it.cur);
        fuzz::require(walk.size() <= size, "a bounded walk ends");
    }
    fuzz::require(it.cur.ptr == text.bytes + size, "a bounded walk stops at its end");
    compare_walk(walk, text.bytes, size, false);
}

void check_terminated_walk(const std::string &s)
{
    const fuzz::exact_string text(s);
    std::vector<mbchar> walk;
    mbuiter it;
    for (mbuiter_init(&it, text.bytes); mbuiter_avail(&it); mbuiter_advance(&it)) {
        walk.push_back(it.cur);
        fuzz::require(walk.size() <= s.size(), "a NUL-terminated walk ends");
    }
    fuzz::require(it.cur.ptr == text.bytes + s.size(), "the walk ends at the NUL");
    compare_walk(walk, text.bytes, s.size(), true);

    const size_t expected = MB_CUR_MAX > 1 ? walk.size() : s.size();
    fuzz::require(mbslen(text.bytes) == expected, "mbslen counts the characters of a walk");
}

void check_trim(const std::string &s)
{
    const fuzz::exact_string text(s);
    for (int mode = 0; mode <= 3; ++mode) {
        char *trimmed = trim2(text.bytes, mode);
        fuzz::require(trimmed != text.bytes, "trim2 returns a new block");
        fuzz::require(fuzz::trim(s, mode) == trimmed, "trim2 agrees with the reference");
        char *again = trim2(trimmed, mode);
        fuzz::require(strcmp(again, trimmed) == 0, "trimming is idempotent");
        free(again);
        free(trimmed);
    }
    fuzz::require(s == text.bytes, "trim2 leaves its argument alone");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    fuzz::use_locale(data[0]);
    ++data;
    --size;

    check_bounded_walk(data, size);
    const std::string terminated(reinterpret_cast<const char *>(data),
                                 strnlen(reinterpret_cast<const char *>(data), size));
    check_terminated_walk(terminated);
    check_trim(terminated);
    return 0;
}
