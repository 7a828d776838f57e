// mbsstr on the searches the version screen makes, on text, and on inputs
// built to defeat a simple search. The platform's strstr runs beside it on
// the same bytes.
//
// Text: English words, or German, Russian and Japanese ones in UTF-8, with
// the needle, a phrase of the same kind, once at the very end; the search
// reads the whole haystack.
//
// Adversarial: a haystack of letters a ending in one b, and a needle of k
// letters a and one b, which matches k letters at every position before
// failing; k is 64 or half the haystack. A variant ends both in an invalid
// byte before the b, which in UTF-8 keeps the search by characters, with its
// table of a record per needle character.
//
// Periodic: a haystack of a two-byte unit u ("ab", or é in UTF-8) ending in
// the needle u^(m-1) b, m a quarter of the haystack's units, which matches
// m - 1 units wherever a unit begins. The C library's strstr compares it
// afresh at each place on x86-64 CPUs with AVX-512 (with AVX2 and no AVX-512
// it is linear), so beside mbsstr, whose own byte search takes such needles,
// it runs only up to 64 KiB. The time per byte must not grow with the
// haystack.
//
// Periodic in every test locale: 1,600,000 units of one character of the
// locale ending in the needle of 400,000 units, the last another character;
// in C.UTF-8 the units are letters a and the last is the invalid byte FF,
// which keeps the search by characters. One search per locale.
#include <locale.h>
#include <string.h>

#include <random>
#include <string>

#include "bench_cases.h"
#include "bench_main.h"
#include "mbsstr.h"

namespace {

constexpr size_t largest = size_t{64} << 20;

struct name_search {
    const char *haystack;
    const char *needle;
};

// An author's name against its translations: the same name, the name in
// another script with the original after it, in another script alone, and
// in Latin letters with diacritics.
const name_search name_searches[] = {
    {"Orvo Tandrel", "Orvo Tandrel"},
    {"\xd0\x9e\xd1\x80\xd0\xb2\xd0\xbe \xd0\xa2\xd0\xb0\xd0\xbd\xd0\xb4\xd1\x80\xd0\xb5\xd0\xbb"
     " (Orvo Tandrel)",
     "Orvo Tandrel"},
    {"\xe3\x82\xa4\xe3\x83\xab\xe3\x82\xab\xe3\x83\xbb\xe3\x83\xb4\xe3\x82\xa1\xe3\x83\xab"
     "\xe3\x83\x8d\xe3\x83\x83\xe3\x82\xbb",
     "Ilka Varnesse"},
    {"D\xc3\xb6v Quill\xc3\xa2ne", "Dov Quillane"},
};

void names(benchmark::State &state, const char *locale)
{
    if (!bench_locale(state, locale)) {
        return;
    }
    for (auto _ : state) {
        for (const auto &s : name_searches) {
            benchmark::DoNotOptimize(mbsstr(s.haystack, s.needle));
        }
    }
    state.counters["ns_per_search"] = bench_ns_per(state, std::size(name_searches));
}

enum class input_kind { english, multilingual, k64, khalf, khalf_invalid, periodic_ab, periodic_e };

struct search_input {
    std::string haystack;
    std::string needle;

    search_input(input_kind kind, size_t size)
    {
        switch (kind) {
        case input_kind::english:
            needle = english_needle;
            haystack = text(english_words, std::size(english_words), size, needle);
            return;
        case input_kind::multilingual:
            needle = multilingual_needle;
            haystack = text(multilingual_words, std::size(multilingual_words), size, needle);
            return;
        case input_kind::periodic_ab:
        case input_kind::periodic_e: {
            const std::string unit = kind == input_kind::periodic_ab ? "ab" : "\xc3\xa9";
            const size_t m = size / unit.size() / 4;
            for (size_t i = 1; i < m; ++i) {
                needle += unit;
            }
            needle += "b";
            while (haystack.size() + needle.size() + unit.size() <= size) {
                haystack += unit;
            }
            haystack += needle;
            return;
        }
        case input_kind::k64:
        case input_kind::khalf:
        case input_kind::khalf_invalid:
            break;
        }
        const size_t k = kind == input_kind::k64 ? 64 : size / 2;
        const std::string tail = kind == input_kind::khalf_invalid ? "\xff"
                                                                     "b"
                                                                   : "b";
        haystack.assign(size - tail.size(), 'a');
        haystack += tail;
        needle.assign(k, 'a');
        needle += tail;
    }
};

void set_rates(benchmark::State &state, size_t bytes)
{
    state.SetBytesProcessed(bench_total(state, bytes));
    state.counters["ns_per_byte"] = bench_ns_per(state, bytes);
}

void search_mbsstr(benchmark::State &state, const char *locale, input_kind kind)
{
    if (!bench_locale(state, locale)) {
        return;
    }
    const search_input input(kind, static_cast<size_t>(state.range(0)));
    const char *const expected =
        input.haystack.c_str() + input.haystack.size() - input.needle.size();
    for (auto _ : state) {
        const char *found = mbsstr(input.haystack.c_str(), input.needle.c_str());
        benchmark::DoNotOptimize(found);
        if (found != expected) {
            state.SkipWithError("the occurrence at the end was not found");
            break;
        }
    }
    set_rates(state, input.haystack.size());
}

void search_strstr(benchmark::State &state, input_kind kind)
{
    const search_input input(kind, static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const char *found = strstr(input.haystack.c_str(), input.needle.c_str());
        benchmark::DoNotOptimize(found);
    }
    set_rates(state, input.haystack.size());
}

struct locale_units {
    const char *locale;
    const char *unit;
    const char *last;
};

// A character of one byte or two in each test locale, and another.
const locale_units periodic_locales[] = {
    {"C", "a", "b"},
    {"C.UTF-8", "a", "\xff"},
    {"de_DE.UTF-8", "\xc3\xa9", "b"},
    {"de_DE.ISO-8859-1", "\xe9", "b"},
    {"zh_HK.BIG5-HKSCS", "\xbb\x79", "\xa8\xa5"},
    {"zh_TW.BIG5", "\xbb\x79", "\xa8\xa5"},
    {"ja_JP.EUC-JISX0213", "\xb8\xc0", "\xcd\xd5"},
    {"ja_JP.EUC-JP", "\xb8\xc0", "\xcd\xd5"},
    {"zh_CN.GBK", "\xd3\xef", "\xd1\xd4"},
    {"zh_CN.GB18030", "\xd3\xef", "\xd1\xd4"},
};

void periodic_400k(benchmark::State &state, const locale_units &l)
{
    if (!bench_locale(state, l.locale)) {
        return;
    }
    // The report's numbers keep their decimal point.
    setlocale(LC_NUMERIC, "C");
    constexpr size_t units = 1600000;
    constexpr size_t needle_units = 400000;
    std::string haystack;
    std::string needle;
    for (size_t i = 1; i < needle_units; ++i) {
        needle += l.unit;
    }
    needle += l.last;
    for (size_t i = needle_units; i < units; ++i) {
        haystack += l.unit;
    }
    haystack += needle;
    const char *const expected = haystack.c_str() + haystack.size() - needle.size();
    for (auto _ : state) {
        const char *found = mbsstr(haystack.c_str(), needle.c_str());
        benchmark::DoNotOptimize(found);
        if (found != expected) {
            state.SkipWithError("the occurrence at the end was not found");
            break;
        }
    }
    set_rates(state, haystack.size());
}

void register_cases()
{
    for (const locale_units &l : periodic_locales) {
        benchmark::RegisterBenchmark((std::string("mbsstr/periodic_400k/") + l.locale).c_str(),
                                     periodic_400k, l)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("mbsstr/names/C", names, "C");
    benchmark::RegisterBenchmark("mbsstr/names/C.UTF-8", names, "C.UTF-8");
    const std::pair<const char *, input_kind> kinds[] = {
        {"english", input_kind::english},
        {"multilingual", input_kind::multilingual},
        {"k64", input_kind::k64},
        {"khalf", input_kind::khalf},
        {"khalf_invalid", input_kind::khalf_invalid},
        {"periodic_ab", input_kind::periodic_ab},
        {"periodic_e", input_kind::periodic_e},
    };
    for (const auto &[family, kind] : kinds) {
        const std::string f = family;
        if (kind != input_kind::multilingual && kind != input_kind::khalf_invalid) {
            bench_register_sizes_up_to(largest, "mbsstr/" + f + "/C", search_mbsstr, "C", kind);
        }
        bench_register_sizes_up_to(largest, "mbsstr/" + f + "/C.UTF-8", search_mbsstr, "C.UTF-8",
                                   kind);
        const bool periodic = kind == input_kind::periodic_ab || kind == input_kind::periodic_e;
        bench_register_sizes_up_to(periodic ? size_t{64} << 10 : largest, "strstr/" + f,
                                   search_strstr, kind);
    }
}

}  // namespace

int main(int argc, char **argv) { return bench_main(argc, argv, register_cases); }
