// The searches of the instruction-count budgets, each made once: run under
// callgrind with collection on only inside counted_search and a dump after
// each call, every dump holds the cost of one call and
// nothing else. Prints one line per call, "WHAT LOCALE INPUT SIZE", in the
// order of the dumps.
//
//   mbsstr_count ratio   mbsstr and strstr on the benchmarks' texts, 1 MiB,
//                        with needles of 8, 32, 33, 64 and 1,024 bytes
//   mbsstr_count level   mbsstr on each level case (see level_cases), and
//                        for each haystack searched by characters the floor:
//                        one walk that decodes each character once
//   mbsstr_count flat LOCALE half|half_invalid|absent|late SIZE...
//                        mbsstr with a needle of half the haystack, letters a
//                        then b (or an invalid byte and b), at each size; or
//                        (absent) a needle of 40 letters a and b, which is
//                        not in letters x ending in one a, or (late) which
//                        ends letters x
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "bench_cases.h"
#include "mbsstr.h"

enum class search { mbsstr, strstr, floor };

namespace {

// The floor of a search by characters: the haystack walked once with the C
// library's mbrtowc, one call per character, an invalid byte taken alone.
// Gives the terminating NUL.
const char *decoding_walk(const char *haystack)
{
    mbstate_t state{};
    const size_t max = MB_CUR_MAX;
    const char *p = haystack;
    while (*p != '\0') {
        wchar_t wc = 0;
        const size_t r = mbrtowc(&wc, p, max, &state);
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            state = mbstate_t{};
            ++p;
        } else {
            p += r;
        }
    }
    return p;
}

}  // namespace

// One search, or the floor's walk: what the budget counts. Unmangled so that
// callgrind can be told its name, and kept whole (no inlining, no clone) so
// that the count is the call's. One function for all three, since callgrind
// follows one name only.
extern "C" const char *counted_search(search which, const char *haystack, const char *needle);
extern "C" __attribute__((noipa)) const char *counted_search(search which, const char *haystack,
                                                             const char *needle)
{
    switch (which) {
    case search::mbsstr:
        return mbsstr(haystack, needle);
    case search::strstr:
        return strstr(haystack, needle);
    case search::floor:
        return decoding_walk(haystack);
    }
    return nullptr;
}

namespace {

struct input {
    std::string haystack;
    std::string needle;
    bool at_end = true;  // the needle ends the haystack; otherwise it is not in it
};

input words(const char *const *list, size_t n_words, const std::string &needle, size_t size)
{
    return {text(list, n_words, size, needle), needle};
}

// Letters a ending in tail, and a needle of half as many letters a, then tail.
input half(const char *tail, size_t size)
{
    input in;
    in.haystack.assign(size - strlen(tail), 'a');
    in.haystack += tail;
    in.needle.assign(size / 2, 'a');
    in.needle += tail;
    return in;
}

// Letters x, and a needle of 40 letters a and b: with late, the needle ends
// the haystack; otherwise one a does, and the needle is not in it.
input absent(size_t size, bool late)
{
    input in;
    in.needle.assign(40, 'a');
    in.needle += 'b';
    const std::string &end = late ? in.needle : std::string("a");
    in.haystack.assign(size - end.size(), 'x');
    in.haystack += end;
    in.at_end = late;
    return in;
}

// A haystack of units u ending in the needle: m - 1 units, then end.
input periodic(const std::string &unit, const std::string &end, size_t m, size_t size)
{
    input in;
    for (size_t i = 1; i < m; ++i) {
        in.needle += unit;
    }
    in.needle += end;
    while (in.haystack.size() + in.needle.size() + unit.size() <= size) {
        in.haystack += unit;
    }
    in.haystack += in.needle;
    return in;
}

bool use(const char *locale)
{
    if (setlocale(LC_ALL, locale) == nullptr) {
        fprintf(stderr, "mbsstr_count: locale %s is not available (LOCPATH=%s)\n", locale,
                getenv("LOCPATH"));
        return false;
    }
    return true;
}

bool run(search which, const char *locale, const char *name, const input &in)
{
    if (!use(locale)) {
        return false;
    }
    const char *const expected =
        in.at_end ? in.haystack.c_str() + in.haystack.size() - in.needle.size() : nullptr;
    if (counted_search(which, in.haystack.c_str(), in.needle.c_str()) != expected) {
        fprintf(stderr, "mbsstr_count: %s in %s: not the expected answer\n", name, locale);
        return false;
    }
    printf("%s %s %s %zu\n", which == search::mbsstr ? "mbsstr" : "strstr", locale, name,
           in.haystack.size());
    return true;
}

bool walk(const char *locale, const char *name, const input &in)
{
    if (!use(locale)) {
        return false;
    }
    static_cast<void>(counted_search(search::floor, in.haystack.c_str(), nullptr));
    printf("floor %s %s %zu\n", locale, name, in.haystack.size());
    return true;
}

constexpr size_t kib = size_t{1} << 10;
constexpr size_t mib = size_t{1} << 20;
constexpr size_t ratio_needles[] = {8, 32, 33, 64, 1024};

bool ratio()
{
    struct text_kind {
        const char *name;
        const char *const *list;
        size_t n_words;
    };
    const text_kind texts[] = {
        {"english", english_words, std::size(english_words)},
        {"multilingual", multilingual_words, std::size(multilingual_words)},
    };
    for (const text_kind &t : texts) {
        for (const size_t m : ratio_needles) {
            const input in = words(t.list, t.n_words, needle_of(t.list, t.n_words, m), mib);
            const std::string name = std::string(t.name) + "/" + std::to_string(m);
            for (const char *locale : {"C", "C.UTF-8"}) {
                if (!run(search::mbsstr, locale, name.c_str(), in) ||
                    !run(search::strstr, locale, name.c_str(), in)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The level cases: the byte search of needles longer than strstr is handed,
// on text and on periodic needles; the search by characters in the three
// double-byte encodings on typical text, with a periodic needle of four
// characters (which never switches) and with one a quarter of the haystack,
// and in UTF-8 for needles that hold an invalid byte.
bool level()
{
    const input english64 = words(english_words, std::size(english_words),
                                  needle_of(english_words, std::size(english_words), 64), mib);
    const input english1024 = words(english_words, std::size(english_words),
                                    needle_of(english_words, std::size(english_words), 1024), mib);
    bool ok = run(search::mbsstr, "C", "bytes/english64", english64) &&
              run(search::mbsstr, "C", "bytes/english1024", english1024) &&
              run(search::mbsstr, "C", "bytes/periodic", periodic("ab", "b", mib / 8, mib)) &&
              run(search::mbsstr, "C.UTF-8", "bytes/periodic_e",
                  periodic("\xc3\xa9", "b", mib / 8, mib)) &&
              run(search::mbsstr, "C", "bytes/absent", absent(mib, false)) &&
              run(search::mbsstr, "C", "bytes/late", absent(mib, true));

    struct cjk {
        const char *locale;
        const char *const *list;
        size_t n_words;
        const char *needle;
        const char *unit;  // a character of two bytes
        const char *end;   // another
    };
    const cjk encodings[] = {
        {"ja_JP.EUC-JP", euc_jp_words, std::size(euc_jp_words), euc_jp_needle, "\xb8\xc0",
         "\xcd\xd5"},
        {"zh_HK.BIG5-HKSCS", big5hkscs_words, std::size(big5hkscs_words), big5hkscs_needle,
         "\xbb\x79", "\xa8\xa5"},
        {"zh_CN.GB18030", gb18030_words, std::size(gb18030_words), gb18030_needle, "\xd3\xef",
         "\xd1\xd4"},
        // A needle with an invalid byte keeps UTF-8 text to the search by
        // characters.
        {"C.UTF-8", multilingual_words, std::size(multilingual_words),
         "sch\xc3\xb6n\xff \xd0\x9c\xd0\xb8\xd1\x80", "a", "\xff"},
    };
    const size_t size = 256 * kib;
    for (const cjk &e : encodings) {
        const size_t units = size / strlen(e.unit);
        const input cases[] = {
            words(e.list, e.n_words, e.needle, size),
            periodic(e.unit, e.end, 4, size),
            periodic(e.unit, e.end, units / 4, size),
        };
        const char *const names[] = {"characters/text", "characters/periodic4",
                                     "characters/periodic"};
        for (size_t i = 0; ok && i < std::size(cases); ++i) {
            ok = run(search::mbsstr, e.locale, names[i], cases[i]) &&
                 walk(e.locale, names[i], cases[i]);
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool flat = argc >= 5 && strcmp(argv[1], "flat") == 0 &&
                      (strcmp(argv[3], "half") == 0 || strcmp(argv[3], "half_invalid") == 0 ||
                       strcmp(argv[3], "absent") == 0 || strcmp(argv[3], "late") == 0);
    if (argc == 2 && strcmp(argv[1], "ratio") == 0) {
        return ratio() ? 0 : 1;
    }
    if (argc == 2 && strcmp(argv[1], "level") == 0) {
        return level() ? 0 : 1;
    }
    if (!flat) {
        fputs("usage: mbsstr_count ratio | level | flat LOCALE half|half_invalid|absent|late "
              "SIZE...\n",
              stderr);
        return 2;
    }
    bool ok = true;
    for (int i = 4; ok && i < argc; ++i) {
        const size_t size = strtoul(argv[i], nullptr, 10);
        const input in = strcmp(argv[3], "absent") == 0 ? absent(size, false)
                         : strcmp(argv[3], "late") == 0 ? absent(size, true)
                         : strcmp(argv[3], "half") == 0 ? half("b", size)
                                                        : half("\xff"
                                                               "b",
                                                               size);
        ok = run(search::mbsstr, argv[2], argv[3], in);
    }
    return ok ? 0 : 1;
}
