// mbsstr on the searches the version screen makes, and on inputs built to
// defeat a simple search: a haystack of letters a ending in one b, and a
// needle of k letters a and one b, which matches k letters at every position
// before failing. Once the simple search has done enough work the call goes
// over to the linear search, so the time per byte must not grow with the
// haystack. The platform's strstr runs beside it on the same bytes.
#include <string.h>

#include <string>

#include "bench_main.h"
#include "mbsstr.h"

namespace {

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

// needle_size 0 stands for half the haystack.
struct adversarial {
    std::string haystack;
    std::string needle;

    adversarial(size_t size, size_t needle_size)
    {
        const size_t k = needle_size != 0 ? needle_size : size / 2;
        haystack.assign(size - 1, 'a');
        haystack += 'b';
        needle.assign(k, 'a');
        needle += 'b';
    }
};

void set_rates(benchmark::State &state, size_t bytes)
{
    state.SetBytesProcessed(bench_total(state, bytes));
    state.counters["ns_per_byte"] = bench_ns_per(state, bytes);
}

void search_mbsstr(benchmark::State &state, const char *locale, size_t needle_size)
{
    if (!bench_locale(state, locale)) {
        return;
    }
    const adversarial input(static_cast<size_t>(state.range(0)), needle_size);
    for (auto _ : state) {
        const char *found = mbsstr(input.haystack.c_str(), input.needle.c_str());
        benchmark::DoNotOptimize(found);
        if (found == nullptr) {
            state.SkipWithError("the occurrence at the end was not found");
            break;
        }
    }
    set_rates(state, input.haystack.size());
}

void search_strstr(benchmark::State &state, size_t needle_size)
{
    const adversarial input(static_cast<size_t>(state.range(0)), needle_size);
    for (auto _ : state) {
        const char *found = strstr(input.haystack.c_str(), input.needle.c_str());
        benchmark::DoNotOptimize(found);
    }
    set_rates(state, input.haystack.size());
}

void register_cases()
{
    benchmark::RegisterBenchmark("mbsstr/names/C", names, "C");
    benchmark::RegisterBenchmark("mbsstr/names/C.UTF-8", names, "C.UTF-8");
    // A needle of 64 letters a, and one of half the haystack: with the first
    // a simple search is linear but slow, with the second quadratic.
    for (size_t k : {size_t{64}, size_t{0}}) {
        const std::string family = k != 0 ? "k64" : "khalf";
        bench_register_sizes("mbsstr/" + family + "/C", search_mbsstr, "C", k);
        bench_register_sizes("mbsstr/" + family + "/C.UTF-8", search_mbsstr, "C.UTF-8", k);
        bench_register_sizes("strstr/" + family, search_strstr, k);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, register_cases);
}
