// The option scanner over argument vectors of 10 to 1,000,000 elements, in
// five patterns (options only, operands only, options alternating with
// operands, all operands before all options, and the reverse) and four ways
// of scanning (permuting with long options, permuting in long-only mode,
// stopping at the first operand as "+" or POSIXLY_CORRECT asks, and operands
// handed back in place as "-" asks). Each iteration restores the vector that
// the previous scan reordered (a copy of its pointers, counted in the time)
// and scans it to the end with a fresh state record. Stopping at the first
// operand, a scan reads only the options in front of it; its time is still
// counted per element of the whole vector.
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

enum class mix { options, operands, alternating, operands_first, options_first };
enum class mode { permute, long_only, require_order, in_place };

bool is_operand_at(mix kind, size_t i, size_t n)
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

void scan(benchmark::State &state, mix kind, mode how)
{
    unsetenv("POSIXLY_CORRECT");
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<std::string> elements;
    size_t operands = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool operand = is_operand_at(kind, i, n);
        operands += operand ? 1 : 0;
        elements.emplace_back(operand ? "file" : option_forms[i % std::size(option_forms)]);
    }
    std::string argv0 = "ostrel";
    std::vector<char *> pristine{argv0.data()};
    for (auto &e : elements) {
        pristine.push_back(e.data());
    }
    pristine.push_back(nullptr);
    std::vector<char *> argv(pristine);
    const int argc = static_cast<int>(n + 1);
    const char *const options = how == mode::in_place        ? "-g:t"
                                : how == mode::require_order ? "+g:t"
                                                             : "g:t";
    int expected = how == mode::in_place ? argc : argc - static_cast<int>(operands);
    if (how == mode::require_order) {
        expected = argc;
        for (size_t i = 0; i < n; ++i) {
            if (is_operand_at(kind, i, n)) {
                expected = static_cast<int>(i + 1);
                break;
            }
        }
    }

    for (auto _ : state) {
        std::copy(pristine.begin(), pristine.end(), argv.begin());
        scanner_state d;
        int c;
        if (how == mode::long_only) {
            while ((c = _getopt_long_only_r(argc, argv.data(), options, longopts, nullptr, &d)) !=
                   -1) {
                benchmark::DoNotOptimize(c);
            }
        } else {
            while ((c = _getopt_long_r(argc, argv.data(), options, longopts, nullptr, &d)) != -1) {
                benchmark::DoNotOptimize(c);
            }
        }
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
        {"options", mix::options},
        {"operands", mix::operands},
        {"alternating", mix::alternating},
        {"operands_first", mix::operands_first},
        {"options_first", mix::options_first},
    };
    const std::pair<const char *, mode> modes[] = {
        {"permute", mode::permute},
        {"long_only", mode::long_only},
        {"require_order", mode::require_order},
        {"in_place", mode::in_place},
    };
    for (const auto &[mode_name, how] : modes) {
        for (const auto &[kind_name, kind] : kinds) {
            const std::string name = std::string("optscan/") + mode_name + "/" + kind_name;
            auto *b = benchmark::RegisterBenchmark(name.c_str(), scan, kind, how);
            for (int64_t size = 10; size <= 1000000; size *= 10) {
                if (static_cast<size_t>(size) <= bench_max_size) {
                    b->Arg(size);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char **argv) { return bench_main(argc, argv, register_cases); }
