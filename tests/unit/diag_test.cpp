/*
 * Checks the exact text that error() puts on stderr, its message count, and how it treats stdout
 * and the exit status. Calls with status 0 return, so their output is captured in this process and
 * compared whole. Cases that end the process or rearrange descriptors 1 and 2 run in a death-test
 * child, which reports through its exit status and stderr.
 */
#include "diag.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "progname.h"

namespace {

class Diag : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected reasons are the English texts of the C locale.
        setlocale(LC_ALL, "C");
        program_invocation_short_name = const_cast<char *>("ostrel");
        // The hook is a global that outlives a test; clearing it here keeps one test's hook out of
        // the next test's prefix.
        error_print_progname = nullptr;
    }
};

::testing::AssertionResult line(int errnum, const char *text, const std::string &want)
{
    ::testing::internal::CaptureStderr();
    // Status 0 makes error() return, so the capture can be read back.
    error(0, errnum, "%s", text);
    const std::string got = ::testing::internal::GetCapturedStderr();
    if (got != want) {
        return ::testing::AssertionFailure()
               << "errnum " << errnum << ": expected \"" << want << "\", got \"" << got << "\"";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Diag, OneLine)
{
    EXPECT_TRUE(line(0, "bad thing", "ostrel: bad thing\n"));                  // no reason
    EXPECT_TRUE(line(ENOENT, "x", "ostrel: x: No such file or directory\n"));  // reason
    EXPECT_TRUE(line(ENOSPC, "write error", "ostrel: write error: No space left on device\n"));
    EXPECT_TRUE(line(123456, "x", "ostrel: x: Unknown system error\n"));  // no text for it
    EXPECT_TRUE(line(-1, "x", "ostrel: x: Unknown system error\n"));      // negative
    EXPECT_TRUE(line(0, "100%", "ostrel: 100%\n"));  // an argument, not a format
}

TEST_F(Diag, FormatsItsArguments)
{
    ::testing::internal::CaptureStderr();
    error(0, 0, "%s: %s (%d)", "extra operand", "foo", 7);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ostrel: extra operand: foo (7)\n");
}

TEST_F(Diag, CountsMessages)
{
    // The counter runs on through the whole process, so only the difference is compared.
    const uint32_t before = error_message_count;
    ::testing::internal::CaptureStderr();
    error(0, 0, "one");
    error(0, EINVAL, "two");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error_message_count, before + 2);
}

TEST_F(Diag, HookReplacesThePrefix)
{
    error_print_progname = [] { fputs("[hook] ", stderr); };
    EXPECT_TRUE(line(0, "msg", "[hook] msg\n"));
}

using DiagDeathTest = Diag;

TEST_F(DiagDeathTest, NonzeroStatusExitsThroughExit)
{
    // An exit handler runs: error ends the process with exit, not _exit.
    EXPECT_EXIT(
        {
            atexit([] { fputs("handler ran\n", stderr); });
            error(3, 0, "fatal");
        },
        ::testing::ExitedWithCode(3), "^ostrel: fatal\nhandler ran\n$");
}

// The duplicated descriptors share one file offset, so writes append in the order they happen.
// Without the flush, "pending " would still sit in stdout's buffer and the file would hold only
// "ostrel: msg\n".
TEST_F(DiagDeathTest, FlushesStdoutFirst)
{
    // stdout and stderr on one file: the diagnostic follows the pending text.
    EXPECT_EXIT(
        {
            const int fd = memfd_create("diag", 0);
            dup2(fd, 1);
            dup2(fd, 2);
            fputs("pending ", stdout);
            error(0, 0, "msg");
            char buf[64] = {};
            const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
            _exit(n > 0 && std::string(buf) == "pending ostrel: msg\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// _exit skips the flush at exit, so a set indicator can only come from error() itself.
TEST_F(DiagDeathTest, LeavesAClosedStdoutAlone)
{
    // Flushing into a closed descriptor would set the error indicator and
    // turn a harmless close at exit into a write error.
    EXPECT_EXIT(
        {
            fputs("pending", stdout);
            close(1);
            error(0, 0, "msg");
            _exit(ferror(stdout) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "^ostrel: msg\n$");
}

}  // namespace
