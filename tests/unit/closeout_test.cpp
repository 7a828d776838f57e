#include "closeout.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wchar.h>

#include <gtest/gtest.h>

#include "config.h"
#include "diag.h"
#include "progname.h"

namespace {

// A stream on an anonymous in-memory file: nothing outside the process.
FILE *scratch()
{
    FILE *f = fdopen(memfd_create("closeout", 0), "w+");
    EXPECT_NE(f, nullptr);
    return f;
}

TEST(CloseStream, Success)
{
    FILE *f = scratch();
    fputs("text", f);
    errno = 0;
    EXPECT_EQ(close_stream(f), 0);
}

TEST(CloseStream, ErrorIndicatorFailsWithErrnoZero)
{
    // Reading from a write-only stream sets its error indicator; the close
    // itself succeeds, so there is no error number to report.
    FILE *f = fopen("/dev/null", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), EOF);
    ASSERT_TRUE(ferror(f));
    errno = EINVAL;
    EXPECT_EQ(close_stream(f), EOF);
    EXPECT_EQ(errno, 0);
}

TEST(CloseStream, FullDeviceFailsWithEnospc)
{
    FILE *f = fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    fputs("text", f);
    EXPECT_EQ(close_stream(f), EOF);
    EXPECT_EQ(errno, ENOSPC);
}

TEST(CloseStream, ClosedDescriptorWithPendingOutputFails)
{
    FILE *f = scratch();
    fputs("text", f);
    close(fileno(f));
    EXPECT_EQ(close_stream(f), EOF);
    EXPECT_EQ(errno, EBADF);
}

TEST(CloseStream, ClosedDescriptorWithNothingPendingSucceeds)
{
    FILE *f = scratch();
    close(fileno(f));
    EXPECT_EQ(close_stream(f), 0);
}

// close_stdout at exit, in a child whose stdout is reopened on path (which
// also clears the orientation the test framework gave it), or closed.
[[noreturn]] void exit_with(const char *path, bool wide)
{
    program_invocation_short_name = const_cast<char *>("ostrel");
    if (freopen(path != nullptr ? path : "/dev/null", "w", stdout) == nullptr) {
        _exit(2);
    }
    if (path == nullptr) {
        close(1);
    }
    atexit(close_stdout);
    if (wide) {
        wprintf(L"%ls\n", L"hello");
    } else {
        fputs("hello\n", stdout);
    }
    exit(0);
}

TEST(CloseStdoutDeathTest, FullDevice)
{
    EXPECT_EXIT(exit_with("/dev/full", false), ::testing::ExitedWithCode(1),
                "^ostrel: write error: No space left on device\n$");
}

TEST(CloseStdoutDeathTest, FailureExitsWithExitFailure)
{
    EXPECT_EXIT(
        {
            exit_failure = 3;
            exit_with("/dev/full", false);
        },
        ::testing::ExitedWithCode(3), "^ostrel: write error: No space left on device\n$");
}

TEST(CloseStdoutDeathTest, FullDeviceWideStream)
{
    EXPECT_EXIT(exit_with("/dev/full", true), ::testing::ExitedWithCode(1),
                "^ostrel: write error: No space left on device\n$");
}

TEST(CloseStdoutDeathTest, ClosedWideStreamWithPendingOutput)
{
    EXPECT_EXIT(exit_with(nullptr, true), ::testing::ExitedWithCode(1),
                "^ostrel: write error: Bad file descriptor\n$");
}

TEST(CloseStdoutDeathTest, GoodOutputKeepsTheStatus)
{
    EXPECT_EXIT(exit_with("/dev/null", true), ::testing::ExitedWithCode(0), "^$");
}

TEST(CloseStdoutDeathTest, ErrorIndicatorAloneGivesWriteErrorWithoutReason)
{
    EXPECT_EXIT(
        {
            program_invocation_short_name = const_cast<char *>("ostrel");
            atexit(close_stdout);
            dup2(open("/dev/null", O_WRONLY), 1);
            fgetc(stdout);  // a read on a write-only stream sets the indicator
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^ostrel: write error\n$");
}

TEST(CloseStdoutDeathTest, ClosedStderrFailsSilently)
{
    EXPECT_EXIT(
        {
            static char buf[BUFSIZ];
            setvbuf(stderr, buf, _IOFBF, sizeof buf);
            atexit(close_stdout);
            dup2(open("/dev/null", O_WRONLY), 1);
            fputs("hello\n", stdout);
            fputs("lost", stderr);
            close(2);
            exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// ---- Without a count of the pending bytes ------------------------------------

// A stream on a device that is full, whose close then fails too, as a file
// system that reports a lost write again at the close may.
FILE *full_then_failing_close()
{
    cookie_io_functions_t io{};
    io.write = [](void *, const char *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    io.close = [](void *) {
        errno = EIO;
        return -1;
    };
    return fopencookie(nullptr, "w", io);
}

TEST(CloseStream, FailedFlushGivesItsOwnReason)
{
    if (HAVE_FPENDING) {
        GTEST_SKIP() << "the pending bytes are counted in this build: the close flushes them, and "
                        "errno is what it leaves";
    }
    // The flush that finds the bytes unwritable fails with ENOSPC; the
    // close's EIO must not replace that reason.
    FILE *f = full_then_failing_close();
    ASSERT_NE(f, nullptr);
    fputs("text", f);
    errno = 0;
    EXPECT_EQ(close_stream(f), EOF);
    EXPECT_EQ(errno, ENOSPC) << strerror(errno);
}

}  // namespace
