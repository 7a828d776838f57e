#include "optscan.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "allocation_watch.h"
#include "config.h"
#include "optscan_model.h"
#include "test_support.h"

namespace {

constexpr option command_options[] = {
    {"greeting", required_argument, nullptr, 'g'},
    {"traditional", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, 128},
    {"version", no_argument, nullptr, 129},
    {nullptr, 0, nullptr, 0},
};

// alphabet equals alpha in everything but its name; alps differs.
constexpr option alp_options[] = {
    {"alpha", no_argument, nullptr, 'a'},
    {"alps", required_argument, nullptr, 'b'},
    {"alphabet", no_argument, nullptr, 'a'},
    {nullptr, 0, nullptr, 0},
};

constexpr option exact_options[] = {
    {"verbose", no_argument, nullptr, 'V'},
    {"ver", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

// Two entries of one name: the first is the one found.
constexpr option twin_options[] = {
    {"twin", no_argument, nullptr, 'a'},
    {"twin", required_argument, nullptr, 'b'},
    {nullptr, 0, nullptr, 0},
};

constexpr option optional_options[] = {
    {"color", optional_argument, nullptr, 'c'},
    {"level", 7, nullptr, 'l'},
    {nullptr, 0, nullptr, 0},
};

int verbosity = -1;

const option flag_options[] = {
    {"verbose", no_argument, &verbosity, 1},
    {"quiet", no_argument, &verbosity, 0},
    {"very", no_argument, nullptr, 1},
    {nullptr, 0, nullptr, 0},
};

// The public variables as a program finds them before its first call, read
// before any test sets them.
struct public_variables {
    int optind;
    int opterr;
    int optopt;
    const char *optarg;
};
const public_variables at_start = {rpl_optind, rpl_opterr, rpl_optopt, rpl_optarg};

enum class entry { long_options, long_only, short_only };

struct scan_setup {
    entry api = entry::long_options;
    const char *options = "g:t";
    const option *table = command_options;
    int opterr = 1;
    // Further steps made after the first -1, as a caller looping once too
    // often would.
    int calls_after_end = 0;
};

// A writable argument vector whose element 0 is "./ostrel", kept apart from
// the texts so that a permutation shows up and a changed text is caught.
struct arg_vector {
    std::vector<std::string> texts;
    std::vector<char *> ptrs;

    explicit arg_vector(const std::vector<std::string> &args) : texts{"./ostrel"}
    {
        for (const std::string &arg : args) {
            texts.push_back(arg);
        }
        for (std::string &t : texts) {
            ptrs.push_back(t.data());
        }
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    char **argv() { return ptrs.data(); }
    std::string order() const
    {
        std::string s;
        for (size_t i = 1; i + 1 < ptrs.size(); i++) {
            if (i > 1) {
                s += ' ';
            }
            s += ptrs[i];
        }
        return s;
    }
};

std::string joined(const std::vector<std::string> &args)
{
    std::string s;
    for (size_t i = 0; i < args.size(); i++) {
        if (i > 0) {
            s += ' ';
        }
        s += args[i];
    }
    return s;
}

std::string code_text(int code)
{
    if (code > ' ' && code < 127) {
        return std::string(1, static_cast<char>(code));
    }
    std::string s = "#";
    s += std::to_string(code);
    return s;
}

// One step as CODE[(OPTOPT)][=OPTARG][[INDEX]]@OPTIND, where CODE is "end" for
// -1, the character for a printable one and #N otherwise; OPTOPT is shown
// after a rejection, INDEX when the index out-pointer was written.
std::string step_text(int code, const char *optarg, int optopt, int index, int optind)
{
    std::string s = code == -1 ? "end" : code_text(code);
    if (code == '?' || code == ':') {
        s += '(';
        s += code_text(optopt);
        s += ')';
    }
    if (optarg != nullptr) {
        s += '=';
        s += optarg;
    }
    if (index != -1) {
        s += '[';
        s += std::to_string(index);
        s += ']';
    }
    s += '@';
    s += std::to_string(optind);
    return s;
}

struct outcome {
    std::string trace;
    std::string err;
    std::string order;
    bool texts_intact = true;
};

constexpr int max_steps = 64;

// What a scan shows after one step.
struct step_state {
    int code;
    const char *optarg;
    int optopt;
    int optind;
};

// Scans a fresh copy of args with step(argc, argv, &index) until it returns
// -1 (and calls_after_end steps more), recording each step, standard error
// and the final order.
template <typename Step>
outcome run_scan(const std::vector<std::string> &args, int calls_after_end, Step step)
{
    arg_vector v(args);
    outcome out;
    ::testing::internal::CaptureStderr();
    int ends = 0;
    for (int n = 0; n < max_steps; n++) {
        int index = -1;
        const step_state st = step(v.argc(), v.argv(), &index);
        if (n > 0) {
            out.trace += ' ';
        }
        out.trace += step_text(st.code, st.optarg, st.optopt, index, st.optind);
        if (st.code == -1 && ends++ == calls_after_end) {
            break;
        }
    }
    out.err = ::testing::internal::GetCapturedStderr();
    out.order = v.order();
    out.texts_intact = v.texts == arg_vector(args).texts;
    return out;
}

outcome scan_process_wide(const scan_setup &s, const std::vector<std::string> &args)
{
    rpl_optind = 0;
    rpl_opterr = s.opterr;
    return run_scan(args, s.calls_after_end, [&s](int argc, char **argv, int *index) {
        int code = 0;
        switch (s.api) {
        case entry::long_options:
            code = rpl_getopt_long(argc, argv, s.options, s.table, index);
            break;
        case entry::long_only:
            code = rpl_getopt_long_only(argc, argv, s.options, s.table, index);
            break;
        case entry::short_only:
            code = rpl_getopt(argc, argv, s.options);
            break;
        }
        return step_state{code, rpl_optarg, rpl_optopt, rpl_optind};
    });
}

// The same scan over a caller-owned record; the public variables are given
// marker values that must survive it.
outcome scan_reentrant(const scan_setup &s, const std::vector<std::string> &args,
                       bool &globals_untouched)
{
    static char marker[] = "marker";
    rpl_optind = 77;
    rpl_opterr = 78;
    rpl_optopt = 79;
    rpl_optarg = marker;

    scanner_state state;
    state.opterr = s.opterr;
    auto step = [&s, &state](int argc, char **argv, int *index) {
        int code = 0;
        switch (s.api) {
        case entry::long_options:
            code = _getopt_long_r(argc, argv, s.options, s.table, index, &state);
            break;
        case entry::long_only:
            code = _getopt_long_only_r(argc, argv, s.options, s.table, index, &state);
            break;
        case entry::short_only:
            code = _getopt_internal_r(argc, argv, s.options, nullptr, nullptr, false, &state, true);
            break;
        }
        return step_state{code, state.optarg, state.optopt, state.optind};
    };
    const outcome out = run_scan(args, s.calls_after_end, step);
    globals_untouched =
        rpl_optind == 77 && rpl_opterr == 78 && rpl_optopt == 79 && rpl_optarg == marker;
    return out;
}

// Scans args to the end through the process-wide entry point and through its
// _r counterpart, and checks the trace of steps, standard error and the final
// order of the elements (unchanged when order is null) for both.
::testing::AssertionResult scans(const scan_setup &s, const std::vector<std::string> &args,
                                 const std::string &trace, const std::string &err = "",
                                 const char *order = nullptr)
{
    const std::string expected_order = order != nullptr ? order : joined(args);
    const outcome wide = scan_process_wide(s, args);
    bool globals_untouched = false;
    const outcome own = scan_reentrant(s, args, globals_untouched);

    auto failure = [&]() {
        return ::testing::AssertionFailure()
               << "scanning [" << joined(args) << "] with \"" << s.options << "\"\n";
    };
    if (wide.trace != trace || wide.err != err || wide.order != expected_order) {
        return failure() << "expected: " << trace << "\n  stderr: " << err
                         << "\n   order: " << expected_order << "\n  actual: " << wide.trace
                         << "\n  stderr: " << wide.err << "\n   order: " << wide.order;
    }
    if (!wide.texts_intact || !own.texts_intact) {
        return failure() << "the argument texts were changed";
    }
    if (own.trace != wide.trace || own.err != wide.err || own.order != wide.order) {
        return failure() << "the _r entry point differs: " << own.trace << "\n  stderr: " << own.err
                         << "\n   order: " << own.order;
    }
    if (!globals_untouched) {
        return failure() << "the _r entry point changed the public variables";
    }
    return ::testing::AssertionSuccess();
}

class Optscan : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("POSIXLY_CORRECT"); }
    void TearDown() override { unsetenv("POSIXLY_CORRECT"); }
};

TEST_F(Optscan, ShortOptions)
{
    EXPECT_TRUE(scans({}, {"-t"}, "t@2 end@2"));
    EXPECT_TRUE(scans({}, {"-tgHi"}, "t@1 g=Hi@2 end@2"));  // the rest of the cluster
    EXPECT_TRUE(scans({}, {"-g", "-t"}, "g=-t@3 end@3"));   // next element, whatever it is
    EXPECT_TRUE(scans({}, {"-g", "--"}, "g=--@3 end@3"));   // even the end marker
    EXPECT_TRUE(scans({}, {"-g", ""}, "g=@3 end@3"));       // an empty element is taken too
    EXPECT_TRUE(scans({}, {"-t", "-t"}, "t@2 t@3 end@3"));
}

TEST_F(Optscan, RejectedShortOptions)
{
    EXPECT_TRUE(scans({}, {"-xt"}, "?(x)@1 t@2 end@2",  // the cluster goes on
                      "./ostrel: invalid option -- 'x'\n"));
    EXPECT_TRUE(scans({}, {"-:"}, "?(:)@2 end@2",  // ':' is never an option
                      "./ostrel: invalid option -- ':'\n"));
    EXPECT_TRUE(scans({.options = "g:tW;"}, {"-;"}, "?(;)@2 end@2",  // nor is ';'
                      "./ostrel: invalid option -- ';'\n"));
    EXPECT_TRUE(
        scans({}, {"-g"}, "?(g)@2 end@2", "./ostrel: option requires an argument -- 'g'\n"));
    EXPECT_TRUE(
        scans({}, {"-tg"}, "t@1 ?(g)@2 end@2", "./ostrel: option requires an argument -- 'g'\n"));
    EXPECT_TRUE(scans({.api = entry::short_only}, {"--t"}, "?(-)@1 t@2 end@2",
                      "./ostrel: invalid option -- '-'\n"));  // no table: "--t" is a cluster
}

TEST_F(Optscan, SilentRejections)
{
    // A leading ':' silences everything and tells a missing argument apart.
    EXPECT_TRUE(scans({.options = ":g:t"}, {"-g"}, ":(g)@2 end@2"));
    EXPECT_TRUE(scans({.options = ":g:t"}, {"-x"}, "?(x)@2 end@2"));
    EXPECT_TRUE(scans({.options = ":g:t"}, {"--greeting"}, ":(g)@2 end@2"));
    EXPECT_TRUE(scans({.options = ":g:t"}, {"--foo"}, "?(#0)@2 end@2"));
    // ':' after the ordering character, on every step of the scan.
    EXPECT_TRUE(scans({.options = "+:g:t"}, {"-x", "-g"}, "?(x)@2 :(g)@3 end@3"));
    EXPECT_TRUE(scans({.options = "-:g:t"}, {"-x", "-g"}, "?(x)@2 :(g)@3 end@3"));
    // opterr 0 silences the report but keeps '?' for a missing argument.
    EXPECT_TRUE(scans({.opterr = 0}, {"-g"}, "?(g)@2 end@2"));
    EXPECT_TRUE(scans({.opterr = 0}, {"-x"}, "?(x)@2 end@2"));
    EXPECT_TRUE(scans({.opterr = 0}, {"--=x"}, "?(#0)@2 end@2"));
    EXPECT_TRUE(scans({.opterr = 0}, {"--tr=x"}, "?(t)@2 end@2"));
}

TEST_F(Optscan, LongOptions)
{
    EXPECT_TRUE(scans({}, {"--traditional"}, "t[1]@2 end@2"));
    EXPECT_TRUE(scans({}, {"--tr"}, "t[1]@2 end@2"));  // unambiguous prefix
    EXPECT_TRUE(scans({}, {"--h", "--v"}, "#128[2]@2 #129[3]@3 end@3"));
    EXPECT_TRUE(scans({}, {"--gr=Hi"}, "g=Hi[0]@2 end@2"));
    EXPECT_TRUE(scans({}, {"--gr="}, "g=[0]@2 end@2"));              // empty, not missing
    EXPECT_TRUE(scans({}, {"--greeting=a=b"}, "g=a=b[0]@2 end@2"));  // name ends at first '='
    EXPECT_TRUE(scans({}, {"--greeting", "--help"}, "g=--help[0]@3 end@3"));
    EXPECT_TRUE(scans({}, {"--gr", "-t", "-t"}, "g=-t[0]@3 t@4 end@4"));
    EXPECT_TRUE(scans({.options = "", .table = exact_options}, {"--ver"},
                      "v[1]@2 end@2"));  // an exact name beats a longer one listed first
    EXPECT_TRUE(scans({.options = "", .table = alp_options}, {"--alph"},
                      "a[0]@2 end@2"));  // equal entries are one option: the first index
    EXPECT_TRUE(scans({.options = "", .table = alp_options}, {"--alps", "x"}, "b=x[1]@3 end@3"));
    EXPECT_TRUE(scans({.options = "", .table = twin_options}, {"--twin", "x"}, "a[0]@2 end@2", "",
                      "--twin x"));  // the first of two equal names
}

TEST_F(Optscan, RejectedLongOptions)
{
    EXPECT_TRUE(scans({}, {"--tr=x"}, "?(t)@2 end@2",
                      "./ostrel: option '--traditional' doesn't allow an argument\n"));
    EXPECT_TRUE(scans({}, {"--greeting"}, "?(g)@2 end@2",
                      "./ostrel: option '--greeting' requires an argument\n"));
    EXPECT_TRUE(scans({}, {"--foo=bar", "-t"}, "?(#0)@2 t@3 end@3",
                      "./ostrel: unrecognized option '--foo=bar'\n"));
    EXPECT_TRUE(scans({.options = "", .table = exact_options}, {"--ve"}, "?(#0)@2 end@2",
                      "./ostrel: option '--ve' is ambiguous; possibilities: '--verbose' "
                      "'--ver'\n"));
    // The ambiguous element is used up whole; the scan goes on behind it.
    EXPECT_TRUE(scans({.options = "", .table = exact_options}, {"--ve", "a", "--ver"},
                      "?(#0)@2 v[1]@4 end@3",
                      "./ostrel: option '--ve' is ambiguous; possibilities: '--verbose' "
                      "'--ver'\n",
                      "--ve --ver a"));
}

TEST_F(Optscan, AmbiguityListing)
{
    // The empty name begins every name; all four entries differ.
    EXPECT_TRUE(scans({}, {"--=x"}, "?(#0)@2 end@2",
                      "./ostrel: option '--=x' is ambiguous; possibilities: '--greeting' "
                      "'--traditional' '--help' '--version'\n"));
    // alps differs from alpha and is listed; alphabet equals alpha and is not.
    EXPECT_TRUE(scans({.options = "", .table = alp_options}, {"--al"}, "?(#0)@2 end@2",
                      "./ostrel: option '--al' is ambiguous; possibilities: '--alpha' "
                      "'--alps'\n"));
}

TEST_F(Optscan, AmbiguityWithoutMemory)
{
    heap_watch = allocation_watch{.armed = true, .refuse = true};
    EXPECT_TRUE(scans({}, {"--=x"}, "?(#0)@2 end@2", "./ostrel: option '--=x' is ambiguous\n"));
    heap_watch.armed = false;
    EXPECT_EQ(heap_watch.callocs, 2);  // one per scan of the harness
}

TEST_F(Optscan, CandidateSetOnlyForTheListing)
{
    heap_watch = allocation_watch{.armed = true};
    EXPECT_TRUE(scans({}, {"--=x"}, "?(#0)@2 end@2",
                      "./ostrel: option '--=x' is ambiguous; possibilities: '--greeting' "
                      "'--traditional' '--help' '--version'\n"));
    EXPECT_EQ(heap_watch.callocs, 2);
    EXPECT_EQ(heap_watch.frees, 2);

    heap_watch = allocation_watch{.armed = true};
    EXPECT_TRUE(scans({.opterr = 0}, {"--=x"}, "?(#0)@2 end@2"));
    EXPECT_TRUE(scans({}, {"--tr", "--gr=x", "--foo"}, "t[1]@2 g=x[0]@3 ?(#0)@4 end@4",
                      "./ostrel: unrecognized option '--foo'\n"));
    heap_watch.armed = false;
    EXPECT_EQ(heap_watch.callocs, 0);
}

TEST_F(Optscan, OptionalArguments)
{
    const scan_setup with_color = {.options = "c::t", .table = optional_options};
    EXPECT_TRUE(scans(with_color, {"-cred"}, "c=red@2 end@2"));
    EXPECT_TRUE(scans(with_color, {"-c", "red"}, "c@2 end@2"));  // never the next element
    EXPECT_TRUE(scans(with_color, {"-tc", "-t"}, "t@1 c@2 t@3 end@3"));
    EXPECT_TRUE(scans(with_color, {"--color"}, "c[0]@2 end@2"));
    EXPECT_TRUE(scans(with_color, {"--color=red"}, "c=red[0]@2 end@2"));
    EXPECT_TRUE(scans(with_color, {"--col", "red"}, "c[0]@2 end@2"));
    EXPECT_TRUE(scans(with_color, {"--color="}, "c=[0]@2 end@2"));
    EXPECT_TRUE(scans(with_color, {"--level", "x"}, "l[1]@2 end@2"));  // has_arg 7 acts as 2
    EXPECT_TRUE(scans(with_color, {"--level=x"}, "l=x[1]@2 end@2"));
}

TEST_F(Optscan, FlagStoresVal)
{
    const scan_setup with_flags = {.options = "", .table = flag_options};
    verbosity = -1;
    EXPECT_TRUE(scans(with_flags, {"--verb"}, "#0[0]@2 end@2"));
    EXPECT_EQ(verbosity, 1);
    EXPECT_TRUE(scans(with_flags, {"--quiet"}, "#0[1]@2 end@2"));
    EXPECT_EQ(verbosity, 0);
    verbosity = -1;
    EXPECT_TRUE(scans(with_flags, {"--verbose=x"}, "?(#1)@2 end@2",
                      "./ostrel: option '--verbose' doesn't allow an argument\n"));
    EXPECT_EQ(verbosity, -1);  // a rejected option stores nothing
    // very returns 1 where verbose stores it: they are different options.
    EXPECT_TRUE(scans(with_flags, {"--ver"}, "?(#0)@2 end@2",
                      "./ostrel: option '--ver' is ambiguous; possibilities: '--verbose' "
                      "'--very'\n"));
}

TEST_F(Optscan, Permutation)
{
    EXPECT_TRUE(scans({}, {"a", "-t", "b"}, "t@3 end@2", "", "-t a b"));
    EXPECT_TRUE(
        scans({}, {"a", "b", "-t", "c", "-gX", "d"}, "t@4 g=X@6 end@3", "", "-t -gX a b c d"));
    // An argument in the next element travels with its option.
    EXPECT_TRUE(scans({}, {"a", "-g", "b", "c"}, "g=b@4 end@3", "", "-g b a c"));
    // Blocks of every relative size: operands shorter, longer, equal.
    EXPECT_TRUE(scans({}, {"a", "-g", "X"}, "g=X@4 end@3", "", "-g X a"));
    EXPECT_TRUE(scans({}, {"a", "b", "c", "-g", "X", "d"}, "g=X@6 end@3", "", "-g X a b c d"));
    EXPECT_TRUE(scans({}, {"a", "b", "-g", "X"}, "g=X@5 end@3", "", "-g X a b"));
    EXPECT_TRUE(scans({}, {"a", "b", "c", "-t", "-tt"}, "t@5 t@5 t@6 end@3", "", "-t -tt a b c"));
    EXPECT_TRUE(scans({}, {"a", "-g", "X", "b", "-t"}, "g=X@4 t@6 end@4", "", "-g X -t a b"));
    EXPECT_TRUE(scans({}, {"-", "-t"}, "t@3 end@2", "", "-t -"));  // lone '-' is an operand
    EXPECT_TRUE(scans({}, {"a", "-x", "b"}, "?(x)@3 end@2",        // a rejected option too
                      "./ostrel: invalid option -- 'x'\n", "-x a b"));
}

TEST_F(Optscan, EndMarker)
{
    EXPECT_TRUE(scans({}, {"-t", "--", "-g"}, "t@2 end@3"));
    EXPECT_TRUE(scans({}, {"a", "--", "b"}, "end@2", "", "-- a b"));
    EXPECT_TRUE(scans({}, {"a", "-t", "--", "-g"}, "t@3 end@3", "", "-t -- a -g"));
    EXPECT_TRUE(scans({}, {"--"}, "end@2"));
    EXPECT_TRUE(scans({}, {"-t", "--"}, "t@2 end@3"));
    EXPECT_TRUE(scans({}, {"--", "--"}, "end@2"));  // the second is an operand
    EXPECT_TRUE(scans({.options = "+g:t"}, {"--", "a"}, "end@2"));
    EXPECT_TRUE(scans({.options = "-g:t"}, {"a", "--", "b"}, "#1=a@2 end@3"));
    // An operand that ends in a dash is no end marker, where it stops the
    // scan and where it is handed back.
    EXPECT_TRUE(scans({.options = "+a"}, {"x-", "-a"}, "end@1"));
    EXPECT_TRUE(scans({.options = "-a"}, {"x-", "-a"}, "#1=x-@2 a@3 end@3"));
    EXPECT_TRUE(scans({.api = entry::short_only}, {"-t", "--", "-t"}, "t@2 end@3"));
    // A step after the end marker has ended the scan leaves optind on the
    // first operand, with the skipped ones and those after "--" alike.
    EXPECT_TRUE(scans({.calls_after_end = 2}, {"a", "-t", "--", "b", "c"}, "t@3 end@3 end@3 end@3",
                      "", "-t -- a b c"));
    EXPECT_TRUE(
        scans({.options = "+g:t", .calls_after_end = 1}, {"-t", "--", "a"}, "t@2 end@3 end@3"));
    EXPECT_TRUE(scans({.calls_after_end = 1}, {"-t", "--"}, "t@2 end@3 end@3"));
}

TEST_F(Optscan, OrderingCharacter)
{
    EXPECT_TRUE(scans({.options = "+g:t"}, {"a", "-t"}, "end@1"));
    EXPECT_TRUE(scans({.options = "+g:t"}, {"-t", "a", "-g", "x"}, "t@2 end@2"));
    EXPECT_TRUE(scans({.options = "-g:t"}, {"a", "-t", "b"}, "#1=a@2 t@3 #1=b@4 end@4"));
    EXPECT_TRUE(scans({.options = "-g:t"}, {"-"}, "#1=-@2 end@2"));
    EXPECT_TRUE(scans({.options = "-g:t"}, {"-g", "a", "b"}, "g=a@3 #1=b@4 end@4"));
    // Only the very first character orders; '+' after it is an option.
    EXPECT_TRUE(scans({.options = "-+t"}, {"a", "-+"}, "#1=a@2 +@3 end@3"));
    // rpl_getopt stops at the first operand unless told otherwise.
    EXPECT_TRUE(scans({.api = entry::short_only}, {"a", "-t"}, "end@1"));
    EXPECT_TRUE(
        scans({.api = entry::short_only, .options = "-g:t"}, {"a", "-t"}, "#1=a@2 t@3 end@3"));
}

TEST_F(Optscan, PosixlyCorrect)
{
    for (const char *value : {"", "1"}) {
        SCOPED_TRACE(std::string("POSIXLY_CORRECT=") + value);
        setenv("POSIXLY_CORRECT", value, 1);
        EXPECT_TRUE(scans({}, {"a", "-t"}, "end@1"));
        EXPECT_TRUE(scans({}, {"-t", "a", "-t"}, "t@2 end@2"));
        EXPECT_TRUE(scans({.options = "-g:t"}, {"a", "-t"}, "#1=a@2 t@3 end@3"));
    }
}

TEST_F(Optscan, LongOnly)
{
    const scan_setup long_only = {.api = entry::long_only};
    EXPECT_TRUE(scans(long_only, {"-gr", "x"}, "g=x[0]@3 end@3"));
    EXPECT_TRUE(scans(long_only, {"-gr"}, "?(g)@2 end@2",
                      "./ostrel: option '-greeting' requires an argument\n"));
    // "tg" begins no long name, and 't' is a short option.
    EXPECT_TRUE(scans(long_only, {"-tg", "x"}, "t@1 g=x@3 end@3"));
    EXPECT_TRUE(scans(long_only, {"-t"}, "t@2 end@2"));  // one named character stays short
    EXPECT_TRUE(scans(long_only, {"-h"}, "#128[2]@2 end@2"));
    EXPECT_TRUE(scans(long_only, {"--tr"}, "t[1]@2 end@2"));
    EXPECT_TRUE(scans(long_only, {"-x"}, "?(#0)@2 end@2", "./ostrel: unrecognized option '-x'\n"));
    EXPECT_TRUE(scans(long_only, {"--tg"}, "?(#0)@2 end@2",  // two dashes: never short
                      "./ostrel: unrecognized option '--tg'\n"));
    // Every further candidate conflicts, even one equal to the first.
    EXPECT_TRUE(scans({.api = entry::long_only, .options = "", .table = alp_options}, {"-alph"},
                      "?(#0)@2 end@2",
                      "./ostrel: option '-alph' is ambiguous; possibilities: '-alpha' "
                      "'-alphabet'\n"));
}

TEST_F(Optscan, LongOptionThroughW)
{
    const scan_setup w = {.options = "g:tW;"};
    EXPECT_TRUE(scans(w, {"-Wgreeting=hi"}, "g=hi[0]@2 end@2"));
    EXPECT_TRUE(scans(w, {"-W", "greeting=hi"}, "g=hi[0]@3 end@3"));
    EXPECT_TRUE(scans(w, {"-W", "gr", "hi"}, "g=hi[0]@4 end@4"));
    EXPECT_TRUE(scans(w, {"-tWtr"}, "t@1 t[1]@2 end@2"));
    EXPECT_TRUE(scans(w, {"-W"}, "?(W)@2 end@2", "./ostrel: option requires an argument -- 'W'\n"));
    EXPECT_TRUE(scans({.options = ":g:tW;"}, {"-W"}, ":(W)@2 end@2"));
    EXPECT_TRUE(scans(w, {"-W", "gr"}, "?(g)@3 end@3",
                      "./ostrel: option '-W greeting' requires an argument\n"));
    EXPECT_TRUE(scans(w, {"-Wtr=x"}, "?(t)@2 end@2",
                      "./ostrel: option '-W traditional' doesn't allow an argument\n"));
    EXPECT_TRUE(
        scans(w, {"-Wfoo", "-t"}, "?(#0)@2 t@3 end@3", "./ostrel: unrecognized option '-W foo'\n"));
    // Without a long table "W;" is a plain option.
    EXPECT_TRUE(scans({.api = entry::short_only, .options = "g:tW;"}, {"-Wt"}, "W@1 t@2 end@2"));
}

TEST_F(Optscan, HighBytesAreSignedOptionCharacters)
{
    const scan_setup latin1 = {.options = "\xe4t\xf6:"};
    EXPECT_TRUE(scans(latin1, {"-\xe4t"}, "#-28@1 t@2 end@2"));    // 0xe4
    EXPECT_TRUE(scans(latin1, {"-\xf6", "x"}, "#-10=x@3 end@3"));  // 0xf6 takes one
    EXPECT_TRUE(scans(latin1, {"-\xe5"}, "?(#-27)@2 end@2",        // 0xe5, not named
                      "./ostrel: invalid option -- '\xe5'\n"));
    EXPECT_TRUE(scans(latin1, {"-\xf6"}, "?(#-10)@2 end@2",
                      "./ostrel: option requires an argument -- '\xf6'\n"));
}

::testing::AssertionResult same_state(const scanner_state &a, const scanner_state &b)
{
    if (a.optind == b.optind && a.opterr == b.opterr && a.optopt == b.optopt &&
        a.optarg == b.optarg && a.started == b.started && a.scan_pos == b.scan_pos &&
        a.ordering == b.ordering && a.skipped_begin == b.skipped_begin &&
        a.skipped_end == b.skipped_end) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "state changed: optind " << a.optind << " -> " << b.optind << ", optopt " << a.optopt
           << " -> " << b.optopt << ", started " << a.started << " -> " << b.started
           << ", skipped [" << a.skipped_begin << "," << a.skipped_end << ") -> ["
           << b.skipped_begin << "," << b.skipped_end << ")";
}

TEST_F(Optscan, EmptyVectorLeavesStateAlone)
{
    char *argv[] = {nullptr};
    char pos[] = "gX";
    scanner_state state;
    state.optind = 3;
    state.optopt = 'q';
    state.optarg = pos;
    state.started = 1;
    state.scan_pos = pos + 1;
    state.ordering = ordering_mode::return_operands;
    state.skipped_begin = 2;
    state.skipped_end = 3;
    const scanner_state before = state;
    EXPECT_EQ(_getopt_long_r(0, argv, "g:t", command_options, nullptr, &state), -1);
    EXPECT_TRUE(same_state(before, state));
    EXPECT_EQ(_getopt_long_r(-1, argv, "g:t", command_options, nullptr, &state), -1);
    EXPECT_TRUE(same_state(before, state));
}

TEST_F(Optscan, OptindZeroStartsAFreshScan)
{
    arg_vector first({"a", "-t"});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt_long(first.argc(), first.argv(), "g:t", command_options, nullptr), 't');
    EXPECT_EQ(rpl_getopt_long(first.argc(), first.argv(), "g:t", command_options, nullptr), -1);
    EXPECT_EQ(rpl_optind, 2);

    // 0 re-initialises and reads the environment again.
    setenv("POSIXLY_CORRECT", "", 1);
    arg_vector second({"a", "-t"});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt_long(second.argc(), second.argv(), "g:t", command_options, nullptr), -1);
    EXPECT_EQ(rpl_optind, 1);

    // 1 does not: the scan keeps stopping at operands.
    unsetenv("POSIXLY_CORRECT");
    arg_vector third({"a", "-t"});
    rpl_optind = 1;
    EXPECT_EQ(rpl_getopt_long(third.argc(), third.argv(), "g:t", command_options, nullptr), -1);
    EXPECT_EQ(rpl_optind, 1);
    EXPECT_EQ(third.order(), "a -t");

    // 0 in the middle of a cluster drops the rest of it: the new scan begins
    // with the first element.
    arg_vector fourth({"-tgX", "-t"});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt_long(fourth.argc(), fourth.argv(), "g:t", command_options, nullptr), 't');
    EXPECT_EQ(rpl_optind, 1);
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt_long(fourth.argc(), fourth.argv(), "g:t", command_options, nullptr), 't');
    EXPECT_EQ(rpl_optind, 1);
    EXPECT_EQ(rpl_getopt_long(fourth.argc(), fourth.argv(), "g:t", command_options, nullptr), 'g');
    EXPECT_STREQ(rpl_optarg, "X");

    // The program name alone: nothing to scan, and still a restart.
    arg_vector lone({});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt_long(lone.argc(), lone.argv(), "a", command_options, nullptr), -1);
    EXPECT_EQ(rpl_optind, 1);

    // A record reused for a new scan takes its ordering afresh: after a scan
    // that permuted, "+" stops at the first operand.
    scanner_state state;
    arg_vector fifth({"a", "-t"});
    EXPECT_EQ(_getopt_long_r(fifth.argc(), fifth.argv(), "g:t", command_options, nullptr, &state),
              't');
    EXPECT_EQ(_getopt_long_r(fifth.argc(), fifth.argv(), "g:t", command_options, nullptr, &state),
              -1);
    arg_vector sixth({"a", "-t"});
    state.optind = 0;
    EXPECT_EQ(_getopt_long_r(sixth.argc(), sixth.argv(), "+g:t", command_options, nullptr, &state),
              -1);
    EXPECT_EQ(state.optind, 1);
    EXPECT_EQ(sixth.order(), "a -t");
}

TEST_F(Optscan, PublicVariables)
{
    // Reports are on from the start, in the public variables and in a fresh
    // record alike.
    EXPECT_EQ(at_start.opterr, 1);
    EXPECT_EQ(at_start.optind, 1);
    EXPECT_EQ(at_start.optopt, '?');
    EXPECT_EQ(at_start.optarg, nullptr);
    arg_vector x({"-x"});
    scanner_state fresh;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(_getopt_long_r(x.argc(), x.argv(), "g:t", command_options, nullptr, &fresh), '?');
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "./ostrel: invalid option -- 'x'\n");

    arg_vector v({"-g"});
    rpl_optind = 0;
    rpl_opterr = 0;
    EXPECT_EQ(rpl_getopt(v.argc(), v.argv(), "g:"), '?');
    EXPECT_EQ(rpl_optopt, 'g');
    EXPECT_EQ(rpl_optind, 2);
    arg_vector u({"-x"});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt(u.argc(), u.argv(), "g:"), '?');
    EXPECT_EQ(rpl_optopt, 'x');
    EXPECT_EQ(rpl_opterr, 0);  // never written by the scanner
    rpl_opterr = 1;

    arg_vector w({"-gHi"});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt(w.argc(), w.argv(), "g:"), 'g');
    EXPECT_EQ(rpl_optarg, w.argv()[1] + 2);  // into the element, not a copy
    EXPECT_EQ(rpl_optopt, 'x');              // successful calls leave it alone
    EXPECT_EQ(rpl_getopt(w.argc(), w.argv(), "g:"), -1);
    EXPECT_EQ(rpl_optarg, nullptr);
}

TEST_F(Optscan, CallerMovesOptindBack)
{
    // Back to 1 after the first option: the skipped operand is forgotten and
    // found again, and the final order is still right.
    arg_vector v({"a", "-t", "b"});
    scanner_state state;
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), 't');
    EXPECT_EQ(state.optind, 3);
    state.optind = 1;
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), 't');
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), -1);
    EXPECT_EQ(state.optind, 2);
    EXPECT_EQ(v.order(), "-t a b");

    // And after the end, a second pass over the permuted vector.
    state.optind = 1;
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), 't');
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), -1);
    EXPECT_EQ(state.optind, 2);
    EXPECT_EQ(v.order(), "-t a b");
}

TEST_F(Optscan, CallerEndsTheScanInsideACluster)
{
    // optind set to argc while -ab is half scanned: nothing is left, so the
    // scan ends there rather than looking for b's argument beyond argv.
    arg_vector v({"-ab", "x"});
    scanner_state state;
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "ab:", nullptr, nullptr, &state), 'a');
    state.optind = v.argc();
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "ab:", nullptr, nullptr, &state), -1);
    EXPECT_EQ(state.optind, v.argc());
    EXPECT_EQ(state.optarg, nullptr);

    // Likewise through the process-wide variables, and for the rest of the
    // cluster taken as a long option by -W.
    arg_vector w({"-tWgreeting=hi"});
    rpl_optind = 0;
    EXPECT_EQ(rpl_getopt_long(w.argc(), w.argv(), "g:tW;", command_options, nullptr), 't');
    rpl_optind = w.argc();
    EXPECT_EQ(rpl_getopt_long(w.argc(), w.argv(), "g:tW;", command_options, nullptr), -1);
    EXPECT_EQ(rpl_optind, w.argc());
    EXPECT_EQ(rpl_optarg, nullptr);
}

TEST_F(Optscan, DiagnosticsGoThroughTheCatalog)
{
    // The fixture catalog xx reorders the arguments of every format.
    ASSERT_TRUE(use_locale("de_DE.UTF-8"));
    const char *language = getenv("LANGUAGE");
    const std::string saved_language = language != nullptr ? language : "";
    setenv("LANGUAGE", "xx", 1);
    bindtextdomain(PACKAGE, OSTREL_TEST_CATALOGS);
    textdomain(PACKAGE);

    EXPECT_TRUE(scans({}, {"-x"}, "?(x)@2 end@2", "[x] invalid for ./ostrel\n"));
    EXPECT_TRUE(scans({}, {"-g"}, "?(g)@2 end@2", "[g] needs an argument, says ./ostrel\n"));
    EXPECT_TRUE(
        scans({}, {"--foo=bar"}, "?(#0)@2 end@2", "[foo=bar] after [--] unknown to ./ostrel\n"));
    EXPECT_TRUE(scans({}, {"--tr=x"}, "?(t)@2 end@2",
                      "[traditional] after [--] takes no argument, says ./ostrel\n"));
    EXPECT_TRUE(scans({}, {"--greeting"}, "?(g)@2 end@2",
                      "[greeting] after [--] needs an argument, says ./ostrel\n"));
    // The listing's items and its newline are not looked up.
    EXPECT_TRUE(scans({.options = "", .table = exact_options}, {"--v"}, "?(#0)@2 end@2",
                      "[v] after [--] ambiguous for ./ostrel: '--verbose' '--ver'\n"));

    textdomain("messages");
    setlocale(LC_ALL, "C");
    if (language != nullptr) {
        setenv("LANGUAGE", saved_language.c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
}

// ---- The permutation against the plain block exchange ---------------------
// The scanner joins skipped operands and options lazily; the model exchanges
// the whole blocks at every step. Over random vectors the scanner must end
// where the model ends, with the vector in the model's order, and show the
// element being scanned where the model has it at every step.

struct differential_setup {
    const char *options;
    const option *table;
    bool long_only;
    bool posixly_correct;
};

// Elements of every kind: operands, options with and without arguments,
// clusters, rejections, long forms, the -W form and the end marker.
const char *const element_pool[] = {
    "a",
    "b",
    "-",
    "file",
    "-t",
    "-tt",
    "-gX",
    "-g",
    "-tg",
    "--tr",
    "--greeting",
    "--gr=x",
    "--traditional=x",
    "--help",
    "--h",
    "--",
    "-x",
    "-tx",
    "--foo",
    "-Wtr",
    "-W",
    "-Wgreeting=hi",
    "-tWgr",
    "-alp",
    "--alph",
    "-c",
    "-cv",
    "--color",
    "--color=v",
    "-t\xfft",
};

// One scan of elements by the scanner, with the caller's optind moves
// (moves[n] is set into optind after step n), followed by the model.
::testing::AssertionResult follows_exchange_model(const differential_setup &s,
                                                  const std::vector<const char *> &elements,
                                                  const std::vector<std::pair<int, int>> &moves)
{
    // The texts are distinct objects, so that equal texts are told apart.
    std::vector<std::string> texts{"./ostrel"};
    texts.insert(texts.end(), elements.begin(), elements.end());
    std::vector<char *> argv;
    for (std::string &t : texts) {
        argv.push_back(t.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());

    optscan_model model = model_of(argc, argv.data(), model_ordering(s.options, false));
    scanner_state state;
    std::string trace;
    std::string wrong = "the scan does not end";
    ::testing::internal::CaptureStderr();
    for (int n = 0; n < 4 * argc + 16; n++) {
        int index = -1;
        const int code = _getopt_internal_r(argc, argv.data(), s.options, s.table, &index,
                                            s.long_only, &state, false);
        trace += ' ';
        trace += step_text(code, state.optarg, state.optopt, index, state.optind);
        wrong = model_step(model, code, state.optind, state.optarg, argv.data());
        if (code == -1 || !wrong.empty()) {
            break;
        }
        wrong = "the scan does not end";
        for (const auto &[after, to] : moves) {
            if (after == n) {
                state.optind = to;
                model_set_optind(model, to);
                trace += " optind=";
                trace += std::to_string(to);
            }
        }
    }
    ::testing::internal::GetCapturedStderr();
    if (wrong.empty()) {
        return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure();
    failure << wrong << "\n  options \"" << s.options << "\"" << (s.long_only ? " long-only" : "")
            << (s.posixly_correct ? " POSIXLY_CORRECT" : "") << ", moves";
    for (const auto &[after, to] : moves) {
        failure << " " << to << " after step " << after;
    }
    // Long vectors are shown by their size, and the steps that led to the
    // difference by the last few.
    if (elements.size() <= 40) {
        failure << "\n  vector:";
        for (const char *e : elements) {
            failure << " " << e;
        }
        failure << "\n  now:";
        for (int i = 1; i < argc; i++) {
            failure << " " << argv[static_cast<size_t>(i)];
        }
    } else {
        failure << "\n  vector of " << elements.size() << " elements";
    }
    const size_t shown = trace.size() > 600 ? trace.find(' ', trace.size() - 600) : 0;
    failure << "\n  steps:" << (shown != 0 ? " ..." : "") << trace.substr(shown);
    return failure;
}

// Two tables: the command's, and the one of near-equal names.
constexpr option mixed_options[] = {
    {"greeting", required_argument, nullptr, 'g'},
    {"traditional", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, 128},
    {"alpha", no_argument, nullptr, 'a'},
    {"alps", required_argument, nullptr, 'b'},
    {"color", optional_argument, nullptr, 'c'},
    {nullptr, 0, nullptr, 0},
};

const differential_setup differential_setups[] = {
    {"g:t", command_options, false, false},
    {"g:tW;c::", mixed_options, false, false},
    {":g:tW;", mixed_options, true, false},
    {"-g:t", command_options, false, false},  // operands returned in place
    {"+g:t", mixed_options, false, false},    // stops at the first operand
    {"g:t", command_options, false, true},    // ... as POSIXLY_CORRECT asks
    {"g:tc::", nullptr, false, false},        // short options only
    {"ab:g:t", mixed_options, true, false},
    // 0xff is -1 as a signed byte: a step returns it in the middle of a cluster.
    {"g:t\xff", command_options, false, false},
};

TEST_F(Optscan, PermutationAgreesWithBlockExchange)
{
    std::mt19937 random(20261222);
    auto below = [&random](size_t n) {
        return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random));
    };
    for (const differential_setup &s : differential_setups) {
        if (s.posixly_correct) {
            setenv("POSIXLY_CORRECT", "1", 1);
        } else {
            unsetenv("POSIXLY_CORRECT");
        }
        for (int round = 0; round < 600; round++) {
            // Mostly short vectors, some long enough for a deep stack of runs,
            // and patterns that favour long runs of one kind.
            const size_t length = round % 50 == 0 ? 1500 + below(1500) : below(24);
            const size_t operand_bias = below(4);
            std::vector<const char *> elements;
            for (size_t i = 0; i < length; i++) {
                const bool operand = below(4) < operand_bias;
                elements.push_back(operand ? element_pool[below(4)]
                                           : element_pool[4 + below(std::size(element_pool) - 4)]);
            }
            // A third of the scans have the caller move optind once or twice:
            // to 0 (a fresh scan), back, forward or inside a cluster.
            std::vector<std::pair<int, int>> moves;
            if (round % 3 == 0 && length > 0) {
                for (size_t m = 0; m < 1 + below(2); m++) {
                    moves.emplace_back(static_cast<int>(below(length + 1)),
                                       static_cast<int>(below(length + 2)));
                }
            }
            ASSERT_TRUE(follows_exchange_model(s, elements, moves)) << "round " << round;
        }
    }
}

TEST_F(Optscan, PermutationPatterns)
{
    // Whole-vector patterns at a size where the stack of runs grows deep:
    // alternating, operands first, options first, growing and shrinking groups.
    const differential_setup s = {"g:t", command_options, false, false};
    const size_t n = 4000;
    std::vector<std::vector<const char *>> patterns(5);
    for (size_t i = 0; i < n; i++) {
        patterns[0].push_back(i % 2 == 0 ? "-t" : "a");
        patterns[1].push_back(i < n / 2 ? "a" : "-t");
        patterns[2].push_back(i < n / 2 ? "-gX" : "b");
        patterns[3].push_back(i % 3 == 0 ? "-g" : (i % 3 == 1 ? "x" : "a"));
    }
    // Groups of 1, 2, 3, ... operands, each followed by one option, then the
    // same in reverse: runs arriving larger and smaller than those below.
    for (size_t g = 1; patterns[4].size() < n; g++) {
        for (size_t k = 0; k < g; k++) {
            patterns[4].push_back("a");
        }
        patterns[4].push_back("-t");
    }
    for (auto &p : patterns) {
        EXPECT_TRUE(follows_exchange_model(s, p, {}));
        std::vector<const char *> reversed(p.rbegin(), p.rend());
        EXPECT_TRUE(follows_exchange_model(s, reversed, {}));
        // An end marker in the middle settles everything skipped before it.
        std::vector<const char *> marked = p;
        marked[n / 2 + 1] = "--";
        EXPECT_TRUE(follows_exchange_model(s, marked, {}));
    }
}

TEST_F(Optscan, RestartOnThePermutedVector)
{
    // A scan abandoned half-way and started again with optind 0 over the same
    // vector sees it as the exchange leaves it: the skipped operands behind
    // the options. Here the five operands are not yet joined with the one
    // option and one operand after them when the scan restarts.
    arg_vector v({"a", "b", "c", "d", "e", "-t", "f", "-gX", "g", "-t"});
    scanner_state state;
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), 't');
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), 'g');
    EXPECT_EQ(v.argv()[state.optind - 1], std::string("-gX"));
    state.optind = 0;
    setenv("POSIXLY_CORRECT", "1", 1);
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), 't');
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), -1);
    EXPECT_EQ(state.optind, 2);
    EXPECT_EQ(v.order(), "-t a b c d e f -gX g -t");
}

// ---- What the record holds, and what a scan leaves behind --------------------

// A process-wide scan and one over a caller's record, step by step.
struct process_wide_steps {
    void restart() { rpl_optind = 0; }
    int step(arg_vector &v, const char *options)
    {
        return rpl_getopt_long(v.argc(), v.argv(), options, nullptr, nullptr);
    }
};

struct record_steps {
    scanner_state state;
    void restart() { state.optind = 0; }
    int step(arg_vector &v, const char *options)
    {
        return _getopt_long_r(v.argc(), v.argv(), options, nullptr, nullptr, &state);
    }
};

// A permuting scan of first abandoned after two steps, while the elements
// it skipped are not yet in their final order, then a fresh scan of another
// vector through the same state: only the new vector's own elements move.
template <typename Steps>
void expect_fresh_scan_of_another_vector(arg_vector &first)
{
    Steps s;
    s.restart();
    EXPECT_EQ(s.step(first, "t"), 't');
    EXPECT_EQ(s.step(first, "t"), 't');

    arg_vector second({"o1", "-x", "o2", "-y"});
    s.restart();
    EXPECT_EQ(s.step(second, "xy"), 'x');
    EXPECT_EQ(s.step(second, "xy"), 'y');
    EXPECT_EQ(s.step(second, "xy"), -1);
    EXPECT_EQ(second.order(), "-x -y o1 o2");
}

TEST_F(Optscan, AbandonedScanLeavesNothingForAnotherVector)
{
    // The first leaves its skipped elements in one run of the permutation,
    // the second in two that are still to be joined.
    const std::vector<std::string> firsts[] = {
        {"a", "-t", "b", "-t", "c"},
        {"a", "b", "c", "-t", "-t"},
    };
    for (const std::vector<std::string> &args : firsts) {
        SCOPED_TRACE(joined(args));
        arg_vector process_wide(args);
        expect_fresh_scan_of_another_vector<process_wide_steps>(process_wide);
        arg_vector own(args);
        expect_fresh_scan_of_another_vector<record_steps>(own);
    }
}

TEST_F(Optscan, RecordAfterEachStep)
{
    scanner_state state;
    EXPECT_EQ(state.optind, 1);
    EXPECT_EQ(state.opterr, 1);
    EXPECT_EQ(state.optopt, 0);
    EXPECT_EQ(state.started, 0);
    arg_vector v({"-t", "-x", "-t"});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "t", nullptr, nullptr, &state), 't');
    EXPECT_EQ(state.started, 1);
    EXPECT_EQ(state.optopt, 0);  // a success leaves it
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "t", nullptr, nullptr, &state), '?');
    EXPECT_EQ(state.optopt, 'x');
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "t", nullptr, nullptr, &state), 't');
    EXPECT_EQ(state.optopt, 'x');  // ... whatever it holds
    EXPECT_EQ(state.started, 1);
    ::testing::internal::GetCapturedStderr();
}

// After a rejected option the element is used up: the scan position is at
// the end of the option text for an ambiguous long name and null for the
// other rejections, and optind is past the element.
TEST_F(Optscan, ScanPositionAfterARejection)
{
    struct rejection {
        std::vector<std::string> args;
        const char *options;
        const option *table;
        const char *why;
        bool at_text_end;  // otherwise null
    };
    const rejection cases[] = {
        {{"--ve", "x"}, "", exact_options, "ambiguous", true},
        {{"--=x", "x"}, "g:t", command_options, "ambiguous, with an argument", true},
        {{"-Wve", "x"}, "W;", exact_options, "ambiguous, after -W", true},
        {{"--foo=bar", "x"}, "g:t", command_options, "unrecognized", false},
        {{"--tr=x", "x"}, "g:t", command_options, "argument not allowed", false},
        {{"--greeting"}, "g:t", command_options, "argument missing", false},
        {{"-b"}, "ab:", nullptr, "short option's argument missing", false},
    };
    for (const rejection &c : cases) {
        SCOPED_TRACE(c.why);
        arg_vector v(c.args);
        char *const element = v.argv()[1];
        scanner_state state;
        state.opterr = 0;
        EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), c.options, c.table, nullptr, &state), '?');
        EXPECT_EQ(state.optind, 2);
        if (c.at_text_end) {
            EXPECT_EQ(state.scan_pos, element + strlen(element));
        } else {
            EXPECT_EQ(state.scan_pos, nullptr);
        }
    }
}

TEST_F(Optscan, AmbiguityListingUnlocksStandardError)
{
    arg_vector v({"--=x"});
    scanner_state state;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(_getopt_long_r(v.argc(), v.argv(), "g:t", command_options, nullptr, &state), '?');
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("possibilities:"), std::string::npos);
    // The stream's lock is recursive, so only another thread can tell that
    // it is still held.
    bool taken = false;
    std::thread([&taken] {
        if (ftrylockfile(stderr) == 0) {
            taken = true;
            funlockfile(stderr);
        }
    }).join();
    EXPECT_TRUE(taken);
}

}  // namespace
