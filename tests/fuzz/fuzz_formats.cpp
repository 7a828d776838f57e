// The format checker judged against the C library's own reading of a
// format: the first input byte picks one of the program's texts from the
// catalog template, the rest up to a NUL is a translation of it. Whatever the
// checker accepts must be read and printed by the C library as the original.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "format_oracle.h"
#include "fuzz_support.h"
#include "i18n.h"

#if OSTREL_HAVE_PRINTF_PARSER

namespace {

struct original {
    std::string text;
    format_oracle::libc_reading want;
    format_oracle::signature sig;
};

// The texts of the template that sentinel arguments can be printed with.
std::vector<original> load_originals()
{
    std::vector<original> found;
    for (const std::string &text : format_oracle::template_msgids(OSTREL_FUZZ_TEMPLATE)) {
        const format_oracle::libc_reading want = format_oracle::libc_read(text.c_str());
        const format_oracle::signature sig = format_oracle::signature_of(want);
        if (sig != format_oracle::signature::other) {
            found.push_back({text, want, sig});
        }
    }
    fuzz::require(!found.empty(), "the catalog template has texts to translate");
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<original> originals = load_originals();
    if (size == 0) {
        return 0;
    }
    const original &o = originals[data[0] % originals.size()];
    const char *text = reinterpret_cast<const char *>(data + 1);
    const std::string translation(text, strnlen(text, size - 1));
    if (!format_matches(o.text.c_str(), translation.c_str())) {
        return 0;
    }
    const std::string why = format_oracle::accepted_fault(o.want, o.sig, translation);
    if (!why.empty()) {
        fprintf(stderr, "%s for %s: accepted, but it %s\n",
                format_oracle::escaped(translation).c_str(), format_oracle::escaped(o.text).c_str(),
                why.c_str());
        fuzz::broken("an accepted translation is read and printed as its original");
    }
    return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t)
{
    // Nothing to judge against: this C library has no parse_printf_format.
    return 0;
}

#endif
