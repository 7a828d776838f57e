#include "progname.h"

#include <errno.h>
#include <signal.h>
#include <string.h>

#include <gtest/gtest.h>
#include <string>

#include "test_support.h"

namespace {

// What the platform does at start-up: the short name is the text after the
// last '/' of argv[0].
void platform_start(const char *argv0)
{
    const char *slash = strrchr(argv0, '/');
    program_invocation_short_name = const_cast<char *>(slash ? slash + 1 : argv0);
    program_invocation_name = const_cast<char *>(argv0);
}

::testing::AssertionResult names(const char *argv0, const char *want_name, const char *want_short)
{
    platform_start(argv0);
    set_program_name(argv0);
    const std::string name = program_name, full = program_invocation_name,
                      short_name = getprogname();
    if (name != want_name || full != want_name || short_name != want_short) {
        return ::testing::AssertionFailure()
               << "argv[0] " << argv0 << ": expected program_name " << want_name
               << " and short name " << want_short << ", got " << name << " (invocation name "
               << full << ") and " << short_name;
    }
    return ::testing::AssertionSuccess();
}

TEST(SetProgramName, Names)
{
    EXPECT_TRUE(names("ostrel", "ostrel", "ostrel"));                       // bare name
    EXPECT_TRUE(names("./ostrel", "./ostrel", "ostrel"));                   // directory kept
    EXPECT_TRUE(names("/usr/bin/ostrel", "/usr/bin/ostrel", "ostrel"));     // absolute path
    EXPECT_TRUE(names("/opt/x/.libs/lt-ostrel", "ostrel", "ostrel"));       // wrapper: lt- dropped
    EXPECT_TRUE(names("/opt/x/.libs/ostrel", "ostrel", "ostrel"));          // .libs, no lt-
    EXPECT_TRUE(names("/.libs/lt-ostrel", "ostrel", "ostrel"));             // exactly 7 before
    EXPECT_TRUE(names(".libs/lt-ostrel", ".libs/lt-ostrel", "lt-ostrel"));  // only 6 before
    EXPECT_TRUE(names("/opt/x.libs/lt-ostrel", "/opt/x.libs/lt-ostrel", "lt-ostrel"));  // no '/'
    EXPECT_TRUE(names("/opt/x/.libs/lt-", "", ""));    // nothing after lt-
    EXPECT_TRUE(names("/usr/bin/", "/usr/bin/", ""));  // trailing slash
}

TEST(SetProgramName, LooksNoFurtherBackThanArgv0)
{
    // The '/' just before argv[0] in memory belongs to something else: only
    // six bytes precede lt-, so nothing is dropped.
    static char memory[] = "/.libs/lt-x";
    EXPECT_TRUE(names(memory + 1, ".libs/lt-x", "lt-x"));
}

TEST(SetProgramName, PointsIntoArgv0)
{
    static char argv0[] = "/opt/x/.libs/lt-ostrel";
    platform_start(argv0);
    set_program_name(argv0);
    EXPECT_EQ(program_name, argv0 + strlen("/opt/x/.libs/lt-"));
}

TEST(SetProgramNameDeathTest, NullArgv0Aborts)
{
    // Ended by abort, not by any signal: a null argv[0] followed any further
    // would end in SIGSEGV.
    EXPECT_EXIT(set_program_name(nullptr), ::testing::KilledBySignal(SIGABRT),
                "^A NULL argv\\[0\\] was passed through an exec system call\\.\n" OSTREL_ABORT_NOTE
                "$");
}

}  // namespace
