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

}  // namespace
