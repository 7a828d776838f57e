// One scan of each of the benchmarks' argument vectors, in one mode, at each
// size given, for the instruction-count budget: run under callgrind with
// collection on only inside counted_scan and a dump after each call, every
// dump holds the cost of one whole scan and nothing else. Prints one line per
// scan, "PATTERN SIZE ELEMENTS", in the order of the dumps: SIZE options and
// operands, an option with the argument after it counted once, make ELEMENTS
// elements after argv[0].
//
//   optscan_count permute|long_only|require_order|in_place SIZE...
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "bench_cases.h"
#include "optscan.h"

// The scan alone, with a fresh state: what the budget counts. Unmangled so
// that callgrind can be told its name, and kept whole (no inlining, no
// clone) so that the count is the call's.
extern "C" int counted_scan(int argc, char **argv, const char *options, bool long_only);
extern "C" __attribute__((noipa)) int counted_scan(int argc, char **argv, const char *options,
                                                   bool long_only)
{
    scanner_state d;
    if (long_only) {
        while (_getopt_long_only_r(argc, argv, options, longopts, nullptr, &d) != -1) {
        }
    } else {
        while (_getopt_long_r(argc, argv, options, longopts, nullptr, &d) != -1) {
        }
    }
    return d.optind;
}

int main(int argc, char **argv)
{
    const auto *how =
        argc > 1 ? std::find_if(std::begin(modes), std::end(modes),
                                [&](const auto &m) { return strcmp(m.name, argv[1]) == 0; })
                 : std::end(modes);
    if (how == std::end(modes) || argc < 3) {
        fputs("usage: optscan_count permute|long_only|require_order|in_place SIZE...\n", stderr);
        return 2;
    }
    unsetenv("POSIXLY_CORRECT");
    const char *const options = option_string(how->value);
    for (const auto &[kind_name, kind] : mixes) {
        for (int i = 2; i < argc; ++i) {
            const size_t n = strtoul(argv[i], nullptr, 10);
            std::vector<char *> vector = scan_vector(kind, n);
            const int vector_argc = static_cast<int>(vector.size() - 1);
            counted_scan(vector_argc, vector.data(), options, how->value == mode::long_only);
            printf("%s %zu %d\n", kind_name, n, vector_argc - 1);
        }
    }
    return 0;
}
