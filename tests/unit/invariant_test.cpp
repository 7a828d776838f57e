#include "invariant.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(InvariantDeathTest, BrokenInvariantAbortsWithOneAssertionLine)
{
    set_death_test_style();
    invariant_check(true, "lib/walk.cpp", 7, "step", "n > 0");  // holds: goes on
    EXPECT_EXIT(invariant_check(false, "lib/walk.cpp", 42, "step", "n > 0"),
                ::testing::KilledBySignal(SIGABRT),
                "^lib/walk\\.cpp:42: step: Assertion `n > 0' failed\\.\n" OSTREL_ABORT_NOTE "$");
}

// The macro spells the condition, the file as the source tree names it, the
// line and the function itself.
TEST(InvariantDeathTest, MacroNamesItsConditionAndPlace)
{
    set_death_test_style();
    const int n = 1;
    INVARIANT(n > 0);  // holds: goes on
    EXPECT_EXIT(INVARIANT(n > 1 && n != 2), ::testing::KilledBySignal(SIGABRT),
                "^tests/unit/invariant_test\\.cpp:[0-9]+: TestBody: Assertion `n > 1 && n != 2' "
                "failed\\.\n" OSTREL_ABORT_NOTE "$");
}

}  // namespace
