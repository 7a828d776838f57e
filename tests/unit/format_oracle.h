// The C library's own reading of a printf format, to judge the format
// checker against: the argument types in order that its parser gives, and
// what printf prints with sentinel arguments. Shared by the checker's unit
// test and its fuzz target. Where the C library has no such parser
// OSTREL_HAVE_PRINTF_PARSER is 0 and nothing else is defined.
#ifndef OSTREL_FORMAT_ORACLE_H
#define OSTREL_FORMAT_ORACLE_H

#if __has_include(<printf.h>)
#include <printf.h>
#define OSTREL_HAVE_PRINTF_PARSER 1
#else
#define OSTREL_HAVE_PRINTF_PARSER 0
#endif

#if OSTREL_HAVE_PRINTF_PARSER

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace format_oracle {

// The bytes of s between double quotes, those outside printable ASCII as
// \xHH.
inline std::string escaped(const std::string &s)
{
    std::string out = "\"";
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f) {
            out += c;
            continue;
        }
        char hex[5];
        snprintf(hex, sizeof hex, "\\x%02X", b);
        out += hex;
    }
    return out + "\"";
}

// The msgids of the catalog template at path: every text that the program
// translates, its formats among them; none when it cannot be read.
inline std::vector<std::string> template_msgids(const char *path)
{
    std::vector<std::string> ids;
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        return ids;
    }
    auto unquote = [](const char *s, std::string &out) {
        for (const char *p = strchr(s, '"') + 1; *p != '\0' && *p != '"'; ++p) {
            if (*p != '\\') {
                out += *p;
                continue;
            }
            ++p;
            out += *p == 'n' ? '\n' : *p == 't' ? '\t' : *p;
        }
    };
    char line[4096];
    bool in_msgid = false;
    std::string id;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, "msgid \"", 7) == 0) {
            in_msgid = true;
            id.clear();
            unquote(line, id);
        } else if (in_msgid && line[0] == '"') {
            unquote(line, id);
        } else {
            if (in_msgid && !id.empty()) {
                ids.push_back(id);
            }
            in_msgid = false;
        }
    }
    fclose(f);
    return ids;
}

inline constexpr size_t read_max = 32;

// The argument types of a format as the C library's parser gives them, -1
// where no directive sets one.
struct libc_reading {
    size_t count;
    int type[read_max];
};

inline libc_reading libc_read(const char *format)
{
    libc_reading r{};
    for (int &t : r.type) {
        t = -1;
    }
    r.count = parse_printf_format(format, read_max, r.type);
    return r;
}

// What va_arg reads: char and short arguments are promoted to int.
inline int promoted(int type)
{
    if (type == -1) {
        return type;
    }
    int base = type & ~PA_FLAG_MASK;
    int flags = type & PA_FLAG_MASK;
    if (base == PA_CHAR) {
        base = PA_INT;
    }
    if (base == PA_INT) {
        flags &= ~PA_FLAG_SHORT;
    }
    return base | flags;
}

// Where the C library reads translation otherwise than original, or the
// empty text. The parser keeps the type of an argument's last directive;
// reading every prefix that ends before a '%' finds each directive's.
inline std::string disagreement(const libc_reading &want, const std::string &translation)
{
    const libc_reading got = libc_read(translation.c_str());
    if (got.count != want.count) {
        return "reads " + std::to_string(got.count) + " arguments";
    }
    for (size_t i = 0; i < got.count && i < read_max; ++i) {
        if (got.type[i] == -1) {
            return "skips argument " + std::to_string(i + 1);
        }
    }
    for (size_t end = 0; end <= translation.size(); ++end) {
        if (end != translation.size() && translation[end] != '%') {
            continue;
        }
        const libc_reading part = libc_read(translation.substr(0, end).c_str());
        for (size_t i = 0; i < part.count && i < read_max; ++i) {
            if (part.type[i] != -1 && promoted(part.type[i]) != promoted(want.type[i])) {
                return "reads argument " + std::to_string(i + 1) + " as type " +
                       std::to_string(part.type[i]) + " in " + escaped(translation.substr(0, end));
            }
        }
    }
    return "";
}

// Sentinel arguments: argument i is the byte 0xC0 + i, alone or, for a
// string, also doubled. A translation that holds such a byte itself is not
// judged by its render.
inline char sentinel(size_t i) { return static_cast<char>(0xC0 + i); }

enum class signature { strings, string_char, other };

inline signature signature_of(const libc_reading &r)
{
    if (r.count > read_max) {
        return signature::other;
    }
    bool strings = true;
    for (size_t i = 0; i < r.count; ++i) {
        strings = strings && r.type[i] == PA_STRING;
    }
    if (strings) {
        return signature::strings;
    }
    if (r.count == 2 && r.type[0] == PA_STRING && r.type[1] == PA_CHAR) {
        return signature::string_char;
    }
    return signature::other;
}

// The translation being rendered, handed to printf as the program hands
// over a checked translation: in place of a literal whose arguments the
// compiler checks, here the widest of the signature, to which the checker
// has just compared it (printf ignores arguments beyond those it reads).
inline const char *render_translation = nullptr;

__attribute__((format_arg(1))) inline const char *translation_of(const char *)
{
    return render_translation;
}

// The translation printed with the sentinel arguments of its original's
// signature, strings of width bytes; false when the C library cannot.
inline bool render(const std::string &translation, signature sig, int width, std::string &out)
{
    static char texts[2][read_max][3];
    for (size_t i = 0; i < read_max; ++i) {
        texts[0][i][0] = sentinel(i);
        texts[1][i][0] = texts[1][i][1] = sentinel(i);
    }
    char(&s)[read_max][3] = texts[width - 1];
    static char buf[1 << 16];
    render_translation = translation.c_str();
    const int n =
        sig == signature::string_char
            ? snprintf(buf, sizeof buf, translation_of("%s%c"), s[0],
                       static_cast<unsigned char>(sentinel(1)))
            : snprintf(buf, sizeof buf, translation_of("%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s"), s[0],
                       s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12],
                       s[13], s[14], s[15]);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) {
        return false;
    }
    out.assign(buf, static_cast<size_t>(n));
    return true;
}

// What printing an accepted translation shows against what it may show, or
// the empty text.
inline std::string render_fault(const libc_reading &want, signature sig,
                                const std::string &translation)
{
    std::string one;
    std::string two;
    if (!render(translation, sig, 1, one) || !render(translation, sig, 2, two)) {
        return "printf fails on it or writes more than 64 KiB";
    }
    // A character may be printed as a number; each string must show.
    size_t string_bytes = 0;
    for (size_t i = 0; i < want.count; ++i) {
        if (want.type[i] != PA_STRING) {
            continue;
        }
        const size_t uses = static_cast<size_t>(std::count(one.begin(), one.end(), sentinel(i)));
        if (uses == 0) {
            return "argument " + std::to_string(i + 1) + " is not shown: " + escaped(one);
        }
        string_bytes += uses;
    }
    // A directive with neither width nor precision writes its argument as
    // it is: one byte more for each use with the longer strings. Each writes
    // no more than its own length, so padding shows as a longer text.
    if (two.size() - one.size() != string_bytes) {
        return "a string is padded or cut: " + escaped(one) + " then " + escaped(two);
    }
    if (one.size() > translation.size()) {
        return "padded: " + escaped(one);
    }
    return "";
}

// Whether text holds a byte that stands for an argument in the renders.
inline bool has_sentinel_bytes(const std::string &text)
{
    for (size_t i = 0; i < read_max; ++i) {
        if (text.find(sentinel(i)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// What is wrong with a translation that the checker accepted for a format
// with the arguments want and the signature sig; the empty text when the C
// library reads and prints it as the original.
inline std::string accepted_fault(const libc_reading &want, signature sig,
                                  const std::string &translation)
{
    std::string why = disagreement(want, translation);
    if (why.empty() && !has_sentinel_bytes(translation)) {
        why = render_fault(want, sig, translation);
    }
    return why;
}

}  // namespace format_oracle

#endif

#endif
