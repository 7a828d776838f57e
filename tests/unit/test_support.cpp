/*
 * Switches the process-wide locale for tests and renders raw bytes as printable ASCII for their
 * failure messages.
 */
#include "test_support.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

::testing::AssertionResult use_locale(const char *name)
{
    // The final 0 keeps a LOCPATH already in the environment; setlocale reads the variable, so
    // this comes first.
    setenv("LOCPATH", OSTREL_TEST_LOCPATH, 0);
    if (setlocale(LC_ALL, name) == nullptr) {
        return ::testing::AssertionFailure()
               << "the test locale " << name << " is missing from LOCPATH " << getenv("LOCPATH");
    }
    return ::testing::AssertionSuccess();
}

void LocaleTest::TearDown() { setlocale(LC_ALL, "C"); }

std::string shown(std::string_view s)
{
    // The 20-byte piece is under the limit, so the recursion ends after one step.
    if (s.size() > 40) {
        return shown(s.substr(0, 20)) + "...(" + std::to_string(s.size()) + " bytes)";
    }
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, 0xE9 would otherwise be negative and print as FFFFFFE9.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7f) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
