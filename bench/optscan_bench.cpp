// The option scanner over argument vectors of 10 to 1,000,000 options and
// operands (bench_cases.h lists the forms of the options), in five patterns (options only, operands only, options alternating with
// operands, all operands before all options, and the reverse) and four ways
// of scanning (permuting with long options, permuting in long-only mode,
// stopping at the first operand as "+" or POSIXLY_CORRECT asks, and operands
// handed back in place as "-" asks). Each iteration restores the vector that
// the previous scan reordered (a copy of its pointers, counted in the time)
// and scans it to the end with a fresh state record. Stopping at the first
// operand, a scan reads only the options in front of it; its time is still
// counted per element of the whole vector.
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_main.h"
#include "optscan.h"

namespace {

void scan(benchmark::State &state, mix kind, mode how)
{
    unsetenv("POSIXLY_CORRECT");
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<char *> pristine = scan_vector(kind, n);
    std::vector<char *> argv(pristine);
    const int argc = static_cast<int>(pristine.size() - 1);
    const char *const options = option_string(how);
    // Where the scan ends: past the options, with the operands moved behind
    // them or handed back in place, or at the first operand.
    int expected = argc - static_cast<int>(std::count(argv.begin(), argv.end(), scan_operand));
    if (how == mode::in_place) {
        expected = argc;
    } else if (how == mode::require_order) {
        expected =
            static_cast<int>(std::find(argv.begin(), argv.end() - 1, scan_operand) - argv.begin());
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
    const auto elements = static_cast<size_t>(argc - 1);
    state.SetItemsProcessed(bench_total(state, elements));
    state.counters["ns_per_element"] = bench_ns_per(state, elements);
}

void register_cases()
{
    for (const auto &[mode_name, how] : modes) {
        for (const auto &[kind_name, kind] : mixes) {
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
