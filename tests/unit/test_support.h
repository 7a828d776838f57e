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

#endif
