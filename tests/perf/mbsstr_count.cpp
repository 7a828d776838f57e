// The searches of the instruction-count budget, each made once: run under
// callgrind with collection on only inside counted_search and a dump after
// each call, every dump holds the cost of one search and nothing else.
// Prints one line per search, "SEARCH LOCALE INPUT SIZE", in the order of
// the dumps.
//
//   mbsstr_count ratio   mbsstr and strstr on the benchmarks' texts, 1 MiB
//   mbsstr_count flat LOCALE half|half_invalid SIZE...
//                        mbsstr with a needle of half the haystack, letters a
//                        then b (or an invalid byte and b), at each size
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_cases.h"
#include "mbsstr.h"

// One search: what the budget counts. Unmangled so that callgrind can be
// told its name, and kept whole (no inlining, no clone) so that the count
// is the call's.
extern "C" const char *counted_search(bool platform, const char *haystack, const char *needle);
extern "C" __attribute__((noipa)) const char *counted_search(bool platform, const char *haystack,
                                                             const char *needle)
{
    return platform ? strstr(haystack, needle) : mbsstr(haystack, needle);
}

namespace {

enum class search { mbsstr, strstr };

struct input {
    std::string haystack;
    std::string needle;
};

input words(const char *const *list, size_t n_words, const char *needle, size_t size)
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

bool run(search which, const char *locale, const char *name, const input &in)
{
    if (setlocale(LC_ALL, locale) == nullptr) {
        fprintf(stderr, "mbsstr_count: locale %s is not available\n", locale);
        return false;
    }
    const char *const expected = in.haystack.c_str() + in.haystack.size() - in.needle.size();
    if (counted_search(which == search::strstr, in.haystack.c_str(), in.needle.c_str()) !=
        expected) {
        fprintf(stderr, "mbsstr_count: %s in %s missed the occurrence at the end\n", name, locale);
        return false;
    }
    printf("%s %s %s %zu\n", which == search::mbsstr ? "mbsstr" : "strstr", locale, name,
           in.haystack.size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool ratio = argc == 2 && strcmp(argv[1], "ratio") == 0;
    const bool flat = argc >= 5 && strcmp(argv[1], "flat") == 0 &&
                      (strcmp(argv[3], "half") == 0 || strcmp(argv[3], "half_invalid") == 0);
    if (!ratio && !flat) {
        fputs("usage: mbsstr_count ratio | flat LOCALE half|half_invalid SIZE...\n", stderr);
        return 2;
    }
    bool ok = true;
    if (ratio) {
        constexpr size_t mib = size_t{1} << 20;
        const input english = words(english_words, std::size(english_words), english_needle, mib);
        const input multilingual =
            words(multilingual_words, std::size(multilingual_words), multilingual_needle, mib);
        for (const char *locale : {"C", "C.UTF-8"}) {
            ok = ok && run(search::mbsstr, locale, "english", english) &&
                 run(search::strstr, locale, "english", english);
        }
        ok = ok && run(search::mbsstr, "C.UTF-8", "multilingual", multilingual) &&
             run(search::strstr, "C.UTF-8", "multilingual", multilingual);
    } else {
        const char *const tail = strcmp(argv[3], "half") == 0 ? "b"
                                                              : "\xff"
                                                                "b";
        for (int i = 4; ok && i < argc; ++i) {
            ok = run(search::mbsstr, argv[2], argv[3], half(tail, strtoul(argv[i], nullptr, 10)));
        }
    }
    return ok ? 0 : 1;
}
