#include "xalloc.h"

#include <signal.h>
#include <stdint.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "allocation_watch.h"
#include "diag.h"
#include "progname.h"
#include "test_support.h"

namespace {

TEST(Xmalloc, ZeroSizeNeverFails)
{
    // Whatever malloc(0) gives, null included, is returned.
    free(xmalloc(0));
}

TEST(Xmalloc, GivesUsableBlock)
{
    auto *p = static_cast<unsigned char *>(xmalloc(64));
    ASSERT_NE(p, nullptr);
    p[0] = 1;
    p[63] = 2;
    free(p);
}

TEST(XmallocDeathTest, ExhaustionEndsTheProcess)
{
    program_invocation_short_name = const_cast<char *>("ostrel");
    // No allocator can satisfy this request.
    EXPECT_EXIT(free(xmalloc(SIZE_MAX - 4096)), ::testing::ExitedWithCode(1),
                "^ostrel: memory exhausted\n$");
}

TEST(XmallocDeathTest, DieUsesExitFailure)
{
    program_invocation_short_name = const_cast<char *>("ostrel");
    EXPECT_EXIT(
        {
            exit_failure = 4;
            xalloc_die();
        },
        ::testing::ExitedWithCode(4), "^ostrel: memory exhausted\n$");
}

TEST(XmallocDeathTest, DieAbortsEvenWithExitFailureZero)
{
    // A status of 0 would make the diagnostic return; the process must
    // still end, and not as a success.
    program_invocation_short_name = const_cast<char *>("ostrel");
    EXPECT_EXIT(
        {
            exit_failure = 0;
            xalloc_die();
        },
        ::testing::KilledBySignal(SIGABRT), "^ostrel: memory exhausted\n" OSTREL_ABORT_NOTE "$");
}

TEST(XmallocDeathTest, OneByteThatMallocRefusesEndsTheProcess)
{
    // Called through a pointer that the compiler cannot see through: inlined,
    // as link-time optimisation may do, the malloc inside could be taken for
    // the C library's, which reads no flag of the program, and its pairing
    // with the free could be dropped.
    static void *(*volatile allocate)(size_t) = xmalloc;
    program_invocation_short_name = const_cast<char *>("ostrel");
    EXPECT_EXIT(
        {
            heap_watch.refuse = true;
            heap_watch.armed = true;
            free(allocate(1));
        },
        ::testing::ExitedWithCode(1), "^ostrel: memory exhausted\n$");
}

}  // namespace
