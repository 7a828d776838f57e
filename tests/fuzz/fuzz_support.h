// Shared pieces of the fuzz targets: the locale an input runs in, plain
// reference decoding of multibyte text, and a crash that names the broken
// property.
//
// Each target takes its locale from its first input byte: the C locale, a
// UTF-8 locale and a Latin-1 locale, the three kinds of LC_CTYPE the program
// meets most (bytes only, multibyte, single-byte with letters above ASCII),
// then the double-byte encodings of East Asia, whose second bytes may be
// ASCII and some of whose characters decode to two code points. All but C
// are the test locales made into the build tree; they are reached through
// LOCPATH, which defaults to the build's locale directory.
#ifndef OSTREL_FUZZ_SUPPORT_H
#define OSTREL_FUZZ_SUPPORT_H

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <string>
#include <vector>

namespace fuzz {

inline const char *const locales[] = {
    "C",
    "de_DE.UTF-8",
    "de_DE.ISO-8859-1",
    "zh_HK.BIG5-HKSCS",
    "zh_TW.BIG5",
    "ja_JP.EUC-JISX0213",
    "ja_JP.EUC-JP",
    "zh_CN.GBK",
    "zh_CN.GB18030",
};
constexpr int locale_count = sizeof locales / sizeof locales[0];

// Fails the run with a message; libFuzzer saves the input that got here.
[[noreturn]] inline void broken(const char *property)
{
    fprintf(stderr, "property broken: %s\n", property);
    abort();
}

inline void require(bool holds, const char *property)
{
    if (!holds) {
        broken(property);
    }
}

// Switches LC_ALL to the locale the selector byte names. A locale that cannot
// be set would quietly turn the whole run into a C-locale run, so it stops
// the run instead.
inline void use_locale(unsigned char selector)
{
    static int current = -1;
    const int wanted = selector % locale_count;
    if (wanted == current) {
        return;
    }
    if (setlocale(LC_ALL, locales[wanted]) == nullptr) {
        fprintf(stderr, "locale %s is missing (LOCPATH=%s)\n", locales[wanted], getenv("LOCPATH"));
        abort();
    }
    current = wanted;
}

inline bool in_c_locale()
{
    const char *name = setlocale(LC_CTYPE, nullptr);
    return strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
}

// One character as a reference decoding sees it: offset and length in the
// decoded text, and the wide value when the bytes form a valid character;
// composite when they decode to more code points than wc.
struct ref_char {
    size_t offset;
    size_t nbytes;
    bool valid;
    wchar_t wc;
    bool composite;
};

// Decodes text[0, length) with the platform's mbrtowc, each character from the
// initial state (the locales' encodings have no shift states), offering it
// every byte that is left. A character is the bytes one call takes; when the
// state is not initial after them, more code points of the same bytes are
// held back, and the character is composite. Invalid bytes are one-byte
// characters; in the C locale every byte stands for itself. With
// nul_terminated the text ends at its NUL and a character cut short by it is
// rejected byte by byte; otherwise a NUL is a character like any other and a
// character cut short by the end of the text spans the rest of it.
inline std::vector<ref_char> decode(const char *text, size_t length, bool nul_terminated)
{
    std::vector<ref_char> chars;
    const bool c_locale = in_c_locale();
    size_t i = 0;
    while (i < length) {
        if (c_locale) {
            chars.push_back(
                {i, 1, true, static_cast<wchar_t>(static_cast<unsigned char>(text[i])), false});
            ++i;
            continue;
        }
        mbstate_t state{};
        wchar_t wc = 0;
        const size_t offered = nul_terminated ? length - i + 1 : length - i;
        const size_t r = mbrtowc(&wc, text + i, offered, &state);
        if (r == static_cast<size_t>(-1) || (r == static_cast<size_t>(-2) && nul_terminated)) {
            chars.push_back({i, 1, false, 0, false});
            ++i;
        } else if (r == static_cast<size_t>(-2)) {
            chars.push_back({i, length - i, false, 0, false});
            i = length;
        } else {
            const size_t n = r == 0 ? 1 : r;
            chars.push_back({i, n, true, wc, mbsinit(&state) == 0});
            i += n;
        }
    }
    return chars;
}

inline bool char_equal(const char *a_text, const ref_char &a, const char *b_text, const ref_char &b)
{
    if (a.valid && b.valid && !a.composite && !b.composite) {
        return a.wc == b.wc;
    }
    return a.nbytes == b.nbytes && memcmp(a_text + a.offset, b_text + b.offset, a.nbytes) == 0;
}

inline bool is_space_byte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Plain trimming of a NUL-terminated text: mode 0 the end, 1 the start,
// anything else both; white space as the locale's iswspace has it in a
// multibyte locale, the six C-locale bytes otherwise.
inline std::string trim(const std::string &s, int mode)
{
    size_t begin = 0;
    size_t end = s.size();
    if (MB_CUR_MAX > 1) {
        const std::vector<ref_char> chars = decode(s.c_str(), s.size(), false);
        auto space = [&](const ref_char &c) {
            return c.valid && iswspace(static_cast<wint_t>(c.wc));
        };
        size_t first = 0;
        size_t last = chars.size();
        if (mode != 0) {
            while (first < last && space(chars[first])) {
                ++first;
            }
        }
        if (mode != 1) {
            while (last > first && space(chars[last - 1])) {
                --last;
            }
        }
        begin = first < chars.size() ? chars[first].offset : s.size();
        end = last < chars.size() ? chars[last].offset : s.size();
        if (first == last) {
            end = begin;
        }
    } else {
        if (mode != 0) {
            while (begin < end && is_space_byte(s[begin])) {
                ++begin;
            }
        }
        if (mode != 1) {
            while (end > begin && is_space_byte(s[end - 1])) {
                --end;
            }
        }
    }
    return s.substr(begin, end - begin);
}

// A heap block holding exactly the given bytes, so that the sanitizer
// catches a read past them.
struct exact_block {
    char *bytes;

    exact_block(const void *data, size_t size)
        : bytes(static_cast<char *>(malloc(size == 0 ? 1 : size)))
    {
        if (size != 0) {
            memcpy(bytes, data, size);
        }
    }
    ~exact_block() { free(bytes); }
    exact_block(const exact_block &) = delete;
    exact_block &operator=(const exact_block &) = delete;
};

// A NUL-terminated heap copy with nothing after the NUL.
struct exact_string : exact_block {
    explicit exact_string(const std::string &s) : exact_block(s.c_str(), s.size() + 1) {}
};

// Splits data at each occurrence of separator.
inline std::vector<std::string> split(const unsigned char *data, size_t size, char separator)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<char>(data[i]) == separator) {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(data[i]);
        }
    }
    return parts;
}

}  // namespace fuzz

// libFuzzer calls it once before the first input: the test locales are
// reached through LOCPATH, which defaults to the build's locale directory.
// Each target is one source file, which this header gives its only copy.
extern "C" int LLVMFuzzerInitialize(int *, char ***);
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("LOCPATH", OSTREL_FUZZ_LOCPATH, 0);
    return 0;
}

#endif
