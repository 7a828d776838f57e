// trim2 on long strings whose white-space runs are long: the leading pass
// crosses one run, the trailing pass of the multibyte path walks the whole
// string and must not restart at each run. The time per byte should not grow
// with the length. Beside it, the copy that any trimming into a fresh block
// makes (strdup and free of the same string): past the caches, both are
// bound by memory, and the ratio of the two shows what trimming adds.
#include <string.h>

#include <string>

#include "bench_main.h"
#include "trim.h"

namespace {

// Words separated by runs of 64 blanks and tabs, with such a run at each end;
// a quarter of the string is white space at its ends.
std::string make_text(size_t size)
{
    const std::string run = std::string(31, ' ') + "\t" + std::string(32, ' ');
    const std::string edge(size / 8, ' ');
    std::string text = edge;
    while (text.size() + run.size() + 8 + edge.size() <= size) {
        text += "word";
        text += run;
        text += "name";
    }
    text += edge;
    return text;
}

void trim_both(benchmark::State &state, const char *locale)
{
    if (!bench_locale(state, locale)) {
        return;
    }
    const std::string text = make_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        char *trimmed = trim2(text.c_str(), TRIM_BOTH);
        benchmark::DoNotOptimize(trimmed);
        std::free(trimmed);
    }
    state.SetBytesProcessed(bench_total(state, text.size()));
    state.counters["ns_per_byte"] = bench_ns_per(state, text.size());
}

void copy_only(benchmark::State &state)
{
    const std::string text = make_text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        char *copy = strdup(text.c_str());
        benchmark::DoNotOptimize(copy);
        std::free(copy);
    }
    state.SetBytesProcessed(bench_total(state, text.size()));
    state.counters["ns_per_byte"] = bench_ns_per(state, text.size());
}

void register_cases()
{
    for (const char *locale : {"C", "C.UTF-8"}) {
        bench_register_sizes(std::string("trim2/both/") + locale, trim_both, locale);
    }
    bench_register_sizes("strdup", copy_only);
}

}  // namespace

int main(int argc, char **argv) { return bench_main(argc, argv, register_cases); }
