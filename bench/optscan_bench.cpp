// The option scanner over argument vectors of 10, 1,000 and 100,000 elements:
// options only, operands only, and options alternating with operands, where
// permutation moves the most pointers. Each iteration restores the vector
// that the previous scan reordered (a copy of its pointers, counted in the
// time) and scans it to the end with a fresh state record.
#include <stdlib.h>

#include <string>
#include <vector>

#include "bench_main.h"
#include "optscan.h"

namespace {

constexpr option longopts[] = {
    {"greeting", required_argument, nullptr, 'g'},
    {"traditional", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, 128},
    {"version", no_argument, nullptr, 129},
    {nullptr, 0, nullptr, 0},
};

// Short, clustered-argument, long, abbreviated and long-with-argument forms.
const char *const option_forms[] = {"-t", "-gHi", "--traditional", "--trad", "--greeting=Hi"};

enum class mix { options, operands, alternating };

std::vector<std::string> make_elements(mix kind, size_t n)
{
    std::vector<std::string> elements;
    elements.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const bool operand = kind == mix::operands || (kind == mix::alternating && i % 2 == 1);
        elements.emplace_back(operand ? "file" : option_forms[i % std::size(option_forms)]);
    }
    return elements;
}

void scan(benchmark::State &state, mix kind)
{
    unsetenv("POSIXLY_CORRECT");
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<std::string> elements = make_elements(kind, n);
    std::string argv0 = "ostrel";
    std::vector<char *> pristine{argv0.data()};
    for (auto &e : elements) {
        pristine.push_back(e.data());
    }
    pristine.push_back(nullptr);
    std::vector<char *> argv(pristine);
    const int argc = static_cast<int>(n + 1);

    for (auto _ : state) {
        std::copy(pristine.begin(), pristine.end(), argv.begin());
        scanner_state d;
        int c;
        while ((c = _getopt_long_r(argc, argv.data(), "g:t", longopts, nullptr, &d)) != -1) {
            benchmark::DoNotOptimize(c);
        }
        const int expected = kind == mix::options ? argc : argc - static_cast<int>(
            kind == mix::operands ? n : n / 2);
        if (d.optind != expected) {
            state.SkipWithError("the scan ended at the wrong element");
            break;
        }
    }
    state.SetItemsProcessed(bench_total(state, n));
    state.counters["ns_per_element"] = bench_ns_per(state, n);
}

void register_cases()
{
    const std::pair<const char *, mix> kinds[] = {
        {"optscan/options", mix::options},
        {"optscan/operands", mix::operands},
        {"optscan/alternating", mix::alternating},
    };
    for (const auto &[name, kind] : kinds) {
        auto *b = benchmark::RegisterBenchmark(name, scan, kind);
        for (int64_t size : {10, 1000, 100000}) {
            if (static_cast<size_t>(size) <= bench_max_size) {
                b->Arg(size);
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, register_cases);
}
