// The inputs that the benchmarks and the instruction-count budgets share, so
// that a budget counts exactly what a benchmark times: the argument vectors
// of the option scanner and the texts of the substring search.
#ifndef OSTREL_BENCH_CASES_H
#define OSTREL_BENCH_CASES_H

#include <stddef.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "optscan.h"

// ---- Option scanner ----------------------------------------------------------

inline constexpr option longopts[] = {
    {"greeting", required_argument, nullptr, 'g'},
    {"traditional", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, 128},
    {"version", no_argument, nullptr, 129},
    {nullptr, 0, nullptr, 0},
};

// One option as the scanner meets it: its element, and the element after it
// when it takes its argument from there.
struct option_form {
    const char *element;
    const char *argument;
};
// Short, clustered-argument, long, abbreviated and long-with-argument forms;
// short, long and abbreviated with the argument in the next element; and
// long options after "-W", the second abbreviated.
inline constexpr option_form option_forms[] = {
    {"-t", nullptr},      {"-gHi", nullptr},          {"--traditional", nullptr},
    {"--trad", nullptr},  {"--greeting=Hi", nullptr}, {"-g", "Hi"},
    {"--greeting", "Hi"}, {"--gree", "Hi"},           {"-W", "greeting=Hi"},
    {"-W", "trad"},
};

enum class mix { options, operands, alternating, operands_first, options_first };
enum class mode { permute, long_only, require_order, in_place };

// The option string of each mode; "W;" reads "-W name" as "--name".
inline const char *option_string(mode how)
{
    switch (how) {
    case mode::in_place:
        return "-g:tW;";
    case mode::require_order:
        return "+g:tW;";
    case mode::permute:
    case mode::long_only:
        break;
    }
    return "g:tW;";
}

// The names by which the benchmarks and the budgets report each case.
template <typename Value>
struct named {
    const char *name;
    Value value;
};
inline constexpr named<mix> mixes[] = {
    {"options", mix::options},
    {"operands", mix::operands},
    {"alternating", mix::alternating},
    {"operands_first", mix::operands_first},
    {"options_first", mix::options_first},
};
inline constexpr named<mode> modes[] = {
    {"permute", mode::permute},
    {"long_only", mode::long_only},
    {"require_order", mode::require_order},
    {"in_place", mode::in_place},
};

inline bool is_operand_at(mix kind, size_t i, size_t n)
{
    switch (kind) {
    case mix::options:
        return false;
    case mix::operands:
        return true;
    case mix::alternating:
        return i % 2 == 1;
    case mix::operands_first:
        return i < n / 2;
    case mix::options_first:
        return i >= n / 2;
    }
    return false;
}

inline char scan_argv0[] = "ostrel";
inline char scan_operand[] = "file";

// The vector of one scan: argv[0], then n options and operands placed as kind
// says (an option and the argument after it count as one), then a null
// pointer. The scanner reorders the pointers and never writes through them.
inline std::vector<char *> scan_vector(mix kind, size_t n)
{
    std::vector<char *> vector{scan_argv0};
    size_t next_form = 0;
    for (size_t i = 0; i < n; ++i) {
        if (is_operand_at(kind, i, n)) {
            vector.push_back(scan_operand);
            continue;
        }
        const option_form &form = option_forms[next_form++ % std::size(option_forms)];
        vector.push_back(const_cast<char *>(form.element));
        if (form.argument != nullptr) {
            vector.push_back(const_cast<char *>(form.argument));
        }
    }
    vector.push_back(nullptr);
    return vector;
}

// ---- Substring search ----------------------------------------------------------

inline const char *const english_words[] = {
    "the",   "greeting", "is",      "printed",  "on",       "standard", "output",
    "and",   "every",    "message", "goes",     "through",  "catalog",  "of",
    "its",   "language", "a",       "friendly", "world",    "hello",    "program",
    "small", "exact",    "with",    "options",  "operands",
};

inline const char *const multilingual_words[] = {
    "Gr\xc3\xbc\xc3\x9f"
    "e",
    "Stra\xc3\x9f"
    "e",
    "f\xc3\xbcr",
    "\xc3\xbc"
    "ber",
    "sch\xc3\xb6n",
    "Welt",
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
    "\xd0\xbc\xd0\xb8\xd1\x80",
    "\xd1\x81\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe",
    "\xd0\xb4\xd0\xbe\xd0\xb1\xd1\x80\xd1\x8b\xd0\xb9",
    "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf",
    "\xe4\xb8\x96\xe7\x95\x8c",
    "\xe6\x8c\xa8\xe6\x8b\xb6",
    "\xe8\xa8\x80\xe8\x91\x89",
};

// The needles found once at the end of each text.
inline const char english_needle[] = "friendly greeting of Quorvin";
inline const char multilingual_needle[] =
    "sch\xc3\xb6ne \xd0\x9c\xd0\xb8\xd1\x80 \xe4\xb8\x96\xe7\x95\x8c!";

// Words picked at random, with the needle once at the end.
inline std::string text(const char *const *words, size_t n_words, size_t size,
                        const std::string &needle)
{
    std::mt19937 random(12345);
    std::string s;
    s.reserve(size);
    while (s.size() + needle.size() + 16 < size) {
        s += words[random() % n_words];
        s += random() % 8 == 0 ? ". " : " ";
    }
    s.resize(size - needle.size(), ' ');
    return s + needle;
}

#endif
