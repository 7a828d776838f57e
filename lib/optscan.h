// The option scanner: one option per call, with the calling conventions of
// POSIX getopt extended by a table of long options. Short options may be
// clustered behind one dash; long options follow two dashes (or one, in
// long-only mode) and may be shortened to any unambiguous prefix; "--" ends
// the options. Operands are either left where scanning stops, moved behind the
// options (the default, unless POSIXLY_CORRECT is set), or handed back in
// place as code 1, as the option string's first character asks.
//
// A step returns -1 when no option remains (optind then indexes the first
// operand), an option character or an entry's val, 0 after storing val through
// an entry's flag, and '?' or ':' for a rejected option, with the culprit in
// optopt. Rejections are printed on standard error, prefixed with argv[0],
// unless opterr is 0 or the option string begins with ":". The scanner never
// ends the process and copies no texts: optarg points into argv. argv must be
// writable, since permutation reorders its pointers (never the texts).
//
// In the default ordering, the operands skipped so far are moved behind the
// options, each group keeping its order, as though every step that reaches a
// new element after options behind skipped operands exchanged the two blocks.
// What a caller sees of each step is exactly that: the result, optind,
// optarg, optopt, the long-option index, the element being scanned at
// argv[optind] (while a cluster is in progress) or the one just consumed, and
// its argument, at argv[optind - 1]. When a step returns -1, argv holds the
// options in their order and then the operands in theirs. Between steps, the
// elements below the one being scanned that lie behind the first skipped
// operand are a permutation of themselves in an order the scanner chooses
// (moving each skipped block at every step would make long vectors cost the
// square of their length); they are put in the exchanged order before a step
// that finds optind changed by the caller, optind 0 (a restart) included, or
// the record reset, as long as the same argv is given. A scan abandoned
// before its -1, or one whose argv pointer changes, may leave those elements
// in that chosen order.
//
// The rpl_ entry points share one process-wide state and the public variables
// below; the _r entry points keep everything in a record owned by the caller.
#ifndef OSTREL_OPTSCAN_H
#define OSTREL_OPTSCAN_H

inline constexpr int no_argument = 0;
inline constexpr int required_argument = 1;
// The argument is taken only from "=" in the same element. Any has_arg other
// than 0 and 1 behaves like this.
inline constexpr int optional_argument = 2;

// One entry of a long-option table; a table ends at the first null name.
struct option {
    const char *name;
    int has_arg;
    int *flag;
    int val;
};

enum class ordering_mode : int {
    stop_at_operand = 0,
    permute_operands = 1,
    return_operands = 2,
};

// The progress of one scan. A scan starts from a record whose started is 0 (or
// whose optind is 0), with optind and opterr set; the other fields belong to
// the scanner.
struct scanner_state {
    int optind = 1;
    int opterr = 1;
    int optopt = 0;
    char *optarg = nullptr;
    int started = 0;
    // Where the current cluster of short options, or the long name being
    // matched, resumes; null or at a NUL means the next step takes a new
    // element.
    char *scan_pos = nullptr;
    ordering_mode ordering = ordering_mode::stop_at_operand;
    // The operands skipped over so far, as though each step had moved them
    // behind the options scanned since: [skipped_begin, skipped_end).
    int skipped_begin = 0;
    int skipped_end = 0;
    // How the elements below skipped_end really lie while a permuting scan
    // runs: a stack of adjacent runs, each its options then its operands,
    // that are joined lazily (see optscan.cpp). The depth is logarithmic in
    // argc, so 32 entries hold any vector that an int can count.
    struct permutation_run {
        int begin;
        int split;
    };
    permutation_run runs[32] = {};
    int n_runs = 0;
    // The vector and the optind that the last step left the runs for; a
    // caller who changes optind finds the vector in its documented order.
    char **runs_argv = nullptr;
    int runs_optind = 0;
};

// Index of the next element; setting it to 0 starts a new scan.
extern int rpl_optind;
// Zero silences the diagnostics.
extern int rpl_opterr;
// The option character or val behind the last rejection.
extern int rpl_optopt;
// The argument of the option just returned, or the operand returned as 1.
extern char *rpl_optarg;

// Short options only. Stops at the first operand, as though POSIXLY_CORRECT
// were set, unless the option string begins with "-" or "+".
int rpl_getopt(int argc, char **argv, const char *options);

// opt_index, when not null, receives the table index of a matched long option.
int rpl_getopt_long(int argc, char **argv, const char *options, const option *long_options,
                    int *opt_index);

// As rpl_getopt_long, but an element with one dash is first tried as a long
// option, unless it is a single character that the option string names.
int rpl_getopt_long_only(int argc, char **argv, const char *options, const option *long_options,
                         int *opt_index);

// The common core of the three above, over the process-wide state.
int rpl_getopt_internal(int argc, char **argv, const char *options, const option *long_options,
                        int *opt_index, bool long_only, bool posixly_correct);

int _getopt_long_r(int argc, char **argv, const char *options, const option *long_options,
                   int *opt_index, scanner_state *state);

int _getopt_long_only_r(int argc, char **argv, const char *options, const option *long_options,
                        int *opt_index, scanner_state *state);

int _getopt_internal_r(int argc, char **argv, const char *optstring, const option *longopts,
                       int *longind, bool long_only, scanner_state *state, bool posixly_correct);

#endif
