// What every benchmark program shares: a --max_size=N flag that drops the
// cases larger than N (CI runs each case once at a tiny size, so that the
// benchmarks keep building and running), and switching the locale per case.
#ifndef OSTREL_BENCH_MAIN_H
#define OSTREL_BENCH_MAIN_H

#include <benchmark/benchmark.h>

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline size_t bench_max_size = static_cast<size_t>(-1);

// Switches LC_ALL for the case; false, with the case marked skipped, when the
// machine lacks the locale.
inline bool bench_locale(benchmark::State &state, const char *name)
{
    if (setlocale(LC_ALL, name) == nullptr) {
        state.SkipWithError((std::string("locale ") + name + " is not available").c_str());
        return false;
    }
    return true;
}

// Registers the case fn(state, args...) as name/SIZE for the sizes from 1 KiB
// to largest, each four times the last, that --max_size allows.
template <typename Fn, typename... Args>
void bench_register_sizes_up_to(size_t largest, const std::string &name, Fn fn, Args... args)
{
    auto *b = benchmark::RegisterBenchmark(name.c_str(), fn, args...);
    for (size_t size = 1024; size <= largest && size <= bench_max_size; size *= 4) {
        b->Arg(static_cast<int64_t>(size));
    }
}

// The same for the sizes up to 16 MiB.
template <typename Fn, typename... Args>
void bench_register_sizes(const std::string &name, Fn fn, Args... args)
{
    bench_register_sizes_up_to(16 * 1024 * 1024, name, fn, args...);
}

// Counters of a case that handles count units (bytes, characters, elements)
// per iteration: the total, and the time per unit in nanoseconds.
inline int64_t bench_total(const benchmark::State &state, size_t count)
{
    return state.iterations() * static_cast<int64_t>(count);
}

inline benchmark::Counter bench_ns_per(const benchmark::State &state, size_t count)
{
    return benchmark::Counter(static_cast<double>(bench_total(state, count)) * 1e-9,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs the cases that register_cases registers, after the library has taken
// its own flags out of argv.
inline int bench_main(int argc, char **argv, void (*register_cases)())
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--max_size=", 11) == 0) {
            bench_max_size = std::strtoull(argv[i] + 11, nullptr, 10);
        } else {
            std::fprintf(stderr, "%s: unrecognized argument '%s'\n", argv[0], argv[i]);
            return 1;
        }
    }
    register_cases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#endif
