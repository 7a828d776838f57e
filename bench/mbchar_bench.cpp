// A walk over a string, one character at a time, with mbuiter and with
// mbslen, against the loop that any walk without the basic-byte shortcut
// makes: one call of the platform's mbrtowc per character.
#include <wchar.h>

#include <algorithm>
#include <string>

#include "bench_main.h"
#include "mbchar.h"
#include "mbslen.h"
#include "mbuiter.h"

namespace {

// Small enough to stay in the first-level cache, so that the walk itself is
// measured; CI's tiny runs shrink it further.
size_t text_size() { return std::min<size_t>(64 * 1024, bench_max_size); }

// Plain English prose: every byte is basic except the line feeds.
const char ascii_piece[] = "The quick brown fox jumps over the lazy dog, twice (or thrice).\n";
// German, Russian and Japanese greetings: one to three bytes per character,
// about half of the characters basic.
const char mixed_piece[] =
    "Gr\xc3\xbc\xc3\x9f dich, Welt! "
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80! "
    "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\xe4\xb8\x96\xe7\x95\x8c.\n";

std::string make_text(const char *piece)
{
    std::string text;
    while (text.size() + std::strlen(piece) <= text_size()) {
        text += piece;
    }
    return text;
}

// The characters and bytes walked, for the rates in the report.
void set_rates(benchmark::State &state, size_t chars, size_t bytes)
{
    state.SetBytesProcessed(bench_total(state, bytes));
    state.counters["chars"] = static_cast<double>(chars);
    state.counters["ns_per_char"] = bench_ns_per(state, chars);
}

void walk_mbuiter(benchmark::State &state, const char *piece)
{
    if (!bench_locale(state, "C.UTF-8")) {
        return;
    }
    const std::string text = make_text(piece);
    size_t chars = 0;
    for (auto _ : state) {
        chars = 0;
        wchar_t sum = 0;
        mbuiter it;
        for (mbuiter_init(&it, text.c_str()); mbuiter_avail(&it); mbuiter_advance(&it)) {
            sum += it.cur.wc;
            ++chars;
        }
        benchmark::DoNotOptimize(sum);
    }
    set_rates(state, chars, text.size());
}

void walk_mbslen(benchmark::State &state, const char *piece)
{
    if (!bench_locale(state, "C.UTF-8")) {
        return;
    }
    const std::string text = make_text(piece);
    size_t chars = 0;
    for (auto _ : state) {
        chars = mbslen(text.c_str());
        benchmark::DoNotOptimize(chars);
    }
    set_rates(state, chars, text.size());
}

// The reference: every character through the platform's conversion, with the
// same recovery from an invalid byte as the iterator.
void walk_mbrtowc(benchmark::State &state, const char *piece)
{
    if (!bench_locale(state, "C.UTF-8")) {
        return;
    }
    const std::string text = make_text(piece);
    const char *const end = text.c_str() + text.size();
    size_t chars = 0;
    for (auto _ : state) {
        chars = 0;
        wchar_t sum = 0;
        mbstate_t st{};
        for (const char *p = text.c_str(); p < end; ++chars) {
            wchar_t wc = 0;
            size_t r = mbrtowc(&wc, p, static_cast<size_t>(end - p), &st);
            if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
                st = mbstate_t{};
                r = 1;
            }
            sum += wc;
            p += r;
        }
        benchmark::DoNotOptimize(sum);
    }
    set_rates(state, chars, text.size());
}

void register_cases()
{
    benchmark::RegisterBenchmark("walk/mbuiter/ascii", walk_mbuiter, ascii_piece);
    benchmark::RegisterBenchmark("walk/mbslen/ascii", walk_mbslen, ascii_piece);
    benchmark::RegisterBenchmark("walk/mbrtowc/ascii", walk_mbrtowc, ascii_piece);
    benchmark::RegisterBenchmark("walk/mbuiter/mixed", walk_mbuiter, mixed_piece);
    benchmark::RegisterBenchmark("walk/mbslen/mixed", walk_mbslen, mixed_piece);
    benchmark::RegisterBenchmark("walk/mbrtowc/mixed", walk_mbrtowc, mixed_piece);
}

}  // namespace

int main(int argc, char **argv) { return bench_main(argc, argv, register_cases); }
