// The whole-word test of author-name rendering against a plain reference.
//
// Input: a locale byte, then the string and the sub-string, separated by the
// first NUL byte. The reference trims the sub-string and tries it at every
// element of the string; an occurrence has its leading boundary when it
// starts the string or follows an element that is no word character, and its
// trailing boundary when it ends the string or precedes one. A sub-string
// that trims to nothing is found wherever an element is no word character.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <wctype.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "propername_internal.h"

namespace {

constexpr size_t max_length = 1024;

struct element {
    size_t offset;
    size_t nbytes;
    bool valid;
    wchar_t wc;
    bool composite;
    bool word;
};

std::vector<element> elements(const std::string &s)
{
    std::vector<element> out;
    if (MB_CUR_MAX > 1) {
        for (const fuzz::ref_char &c : fuzz::decode(s.c_str(), s.size(), true)) {
            out.push_back({c.offset, c.nbytes, c.valid, c.wc, c.composite,
                           c.valid && iswalnum(static_cast<wint_t>(c.wc)) != 0});
        }
    } else {
        for (size_t i = 0; i < s.size(); ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            out.push_back({i, 1, true, static_cast<wchar_t>(b), false, isalnum(b) != 0});
        }
    }
    return out;
}

bool same(const std::string &a_text, const element &a, const std::string &b_text, const element &b)
{
    if (a.valid && b.valid && !a.composite && !b.composite) {
        return a.wc == b.wc;
    }
    return a.nbytes == b.nbytes &&
           a_text.compare(a.offset, a.nbytes, b_text, b.offset, b.nbytes) == 0;
}

bool reference(const std::string &string, const std::string &sub)
{
    const std::string tsub = fuzz::trim(sub, 2);
    const std::vector<element> s = elements(string);
    const std::vector<element> t = elements(tsub);
    if (t.empty()) {
        for (const element &e : s) {
            if (!e.word) {
                return true;
            }
        }
        return false;
    }
    for (size_t occ = 0; occ + t.size() <= s.size(); ++occ) {
        size_t k = 0;
        while (k < t.size() && same(string, s[occ + k], tsub, t[k])) {
            ++k;
        }
        if (k < t.size()) {
            continue;
        }
        const bool leading = occ == 0 || !s[occ - 1].word;
        const bool trailing = occ + t.size() == s.size() || !s[occ + t.size()].word;
        if (leading && trailing) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    fuzz::use_locale(data[0]);
    std::vector<std::string> fields = fuzz::split(data + 1, size - 1, '\0');
    fields.resize(2);
    const std::string &string = fields[0];
    const std::string &sub = fields[1];
    if (string.size() > max_length || sub.size() > max_length) {
        return 0;
    }
    const fuzz::exact_string s(string);
    const fuzz::exact_string t(sub);
    fuzz::require(mbsstr_trimmed_wordbounded(s.bytes, t.bytes) == reference(string, sub),
                  "the whole-word test agrees with the reference");
    return 0;
}
