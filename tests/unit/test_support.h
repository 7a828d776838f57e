// What the unit tests share: the locales the build makes, and byte strings
// shown in failure messages.
#ifndef OSTREL_TEST_SUPPORT_H
#define OSTREL_TEST_SUPPORT_H

#include <string>
#include <string_view>

#include <gtest/gtest.h>

// Sets LC_ALL to name: one of the test locales, which the build makes into
// its own tree and which are found through LOCPATH (ctest sets it; a test
// binary started by hand gets the compiled-in path), or one that the C
// library always has ("C", "POSIX", "C.UTF-8"). A locale that cannot be set
// is a failure, never a reason to skip: ASSERT_TRUE(use_locale(name)).
[[nodiscard]] ::testing::AssertionResult use_locale(const char *name);

// A fixture for tests that switch locales: it puts LC_ALL back to "C", where
// every test starts, after each test.
class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override;
};

// The bytes of s between double quotes, each byte outside printable ASCII as
// \xHH; of a string longer than 40 bytes, its first 20 and its length.
[[nodiscard]] std::string shown(std::string_view s);

// The style of the death tests that need one: "threadsafe" runs the test
// program anew for each, which nothing can do under an emulator (the machine
// starts no foreign program by itself), so there they fork in place ("fast").
inline void set_death_test_style()
{
    GTEST_FLAG_SET(death_test_style, OSTREL_TEST_EMULATED ? "fast" : "threadsafe");
}

// What may follow the message of a test program that abort() ends: under
// qemu-user, its own line about the signal, which some of its targets print
// (aarch64) and others do not (riscv64, qemu 7.2); natively nothing. A death
// test's pattern ends with it, so that the program's message still matches
// exactly.
#if OSTREL_TEST_EMULATED
#define OSTREL_ABORT_NOTE "(qemu: uncaught target signal 6 \\(Aborted\\) - core dumped\n)?"
#else
#define OSTREL_ABORT_NOTE ""
#endif

#endif
