// mbsstr against a plain search over the characters of a reference decoding,
// searching as the program does, then by the module's own byte search and by
// its search of characters, each also without its table.
//
// Input: a locale byte, a haystack repeat count, a needle repeat count, then
// four fields separated by NUL bytes: haystack unit, haystack tail, needle
// unit, needle tail. The haystack is its unit repeated, then its tail; the
// needle likewise. Repetition lets short inputs build the long, self-similar
// texts on which the search switches to Knuth-Morris-Pratt, and needles long
// enough for its table to leave the stack for the heap.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mbsstr.h"
#include "mbsstr_internal.h"

namespace {

constexpr size_t max_haystack = 4096;
constexpr size_t max_needle = 1024;

std::string repeat(const std::string &unit, unsigned count, const std::string &tail, size_t limit)
{
    std::string s;
    for (unsigned i = 0; i < count && s.size() < limit; ++i) {
        s += unit;
    }
    s += tail;
    if (s.size() > limit) {
        s.resize(limit);
    }
    return s;
}

// The leftmost occurrence, as an offset into haystack, or -1.
long reference_search(const std::string &haystack, const std::string &needle)
{
    if (MB_CUR_MAX <= 1) {
        for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
            if (haystack.compare(i, needle.size(), needle) == 0) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }
    const std::vector<fuzz::ref_char> h = fuzz::decode(haystack.c_str(), haystack.size(), true);
    const std::vector<fuzz::ref_char> n = fuzz::decode(needle.c_str(), needle.size(), true);
    if (n.empty()) {
        return 0;
    }
    for (size_t i = 0; i + n.size() <= h.size(); ++i) {
        size_t k = 0;
        while (k < n.size() && fuzz::char_equal(haystack.c_str(), h[i + k], needle.c_str(), n[k])) {
            ++k;
        }
        if (k == n.size()) {
            return static_cast<long>(h[i].offset);
        }
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    fuzz::use_locale(data[0]);
    const unsigned haystack_count = data[1];
    const unsigned needle_count = data[2];
    std::vector<std::string> fields = fuzz::split(data + 3, size - 3, '\0');
    fields.resize(4);

    const std::string haystack = repeat(fields[0], haystack_count, fields[1], max_haystack);
    const std::string needle = repeat(fields[2], needle_count, fields[3], max_needle);
    const fuzz::exact_string h(haystack);
    const fuzz::exact_string n(needle);

    const char *const expected = [&]() -> const char * {
        const long at = reference_search(haystack, needle);
        return at < 0 ? nullptr : h.bytes + at;
    }();
    fuzz::require(mbsstr(h.bytes, n.bytes) == expected, "the leftmost occurrence, or none");
    static const mbsstr_probe ways[] = {
        {.deny_table = false, .deny_platform_search = true, .deny_byte_search = false, .last = {}},
        {.deny_table = true, .deny_platform_search = true, .deny_byte_search = false, .last = {}},
        {.deny_table = false, .deny_platform_search = true, .deny_byte_search = true, .last = {}},
        {.deny_table = true, .deny_platform_search = true, .deny_byte_search = true, .last = {}},
    };
    for (const mbsstr_probe &way : ways) {
        mbsstr_probe probe = way;
        mbsstr_active_probe = &probe;
        const char *found = mbsstr(h.bytes, n.bytes);
        mbsstr_active_probe = nullptr;
        fuzz::require(found == expected, "the leftmost occurrence, or none, by every way");
    }
    return 0;
}
