#include "optscan.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "i18n.h"

int rpl_optind = 1;
int rpl_opterr = 1;
int rpl_optopt = '?';
char *rpl_optarg = nullptr;

namespace {

// Every field starts at zero; optind and opterr are copied in before each step.
scanner_state getopt_data = {.optind = 0, .opterr = 0};

// "-" alone is an operand too: by custom it names standard input.
bool is_operand(const char *arg) { return arg[0] != '-' || arg[1] == '\0'; }

bool is_end_marker(const char *arg) { return arg[0] == '-' && arg[1] == '-' && arg[2] == '\0'; }

// Option characters are bytes taken as signed, whatever the signedness of
// char on the platform.
int option_code(char c) { return static_cast<signed char>(c); }

// What one step was called with: the vector, the option string past its
// ordering character, the long table and how to treat it, and whether
// rejections are reported.
struct scan_call {
    int argc;
    char **argv;
    const char *optstring;
    const option *longopts;
    int *longind;
    bool long_only;
    bool print_errors;
};

int missing_argument_result(const scan_call &call) { return call.optstring[0] == ':' ? ':' : '?'; }

// A short option that requires an argument found no element left for it.
int missing_short_argument(const scan_call &call, scanner_state *state, int code)
{
    if (call.print_errors) {
        fprintf(stderr, F_("%s: option requires an argument -- '%c'\n"), call.argv[0], code);
    }
    state->optopt = code;
    return missing_argument_result(call);
}

// The candidate set of an ambiguous long name, one byte per table entry.
struct candidate_set {
    unsigned char *marks = nullptr;

    candidate_set() = default;
    candidate_set(const candidate_set &) = delete;
    candidate_set &operator=(const candidate_set &) = delete;
    // Most lookups allocate nothing, and free is called only for a set that
    // was (see lib/CMakeLists.txt on the C library's functions at start-up).
    ~candidate_set()
    {
        if (marks != nullptr) {
            free(marks);
        }
    }
};

void swap_elements(char **argv, int a, int b, int len)
{
    for (int i = 0; i < len; i++) {
        char *saved = argv[a + i];
        argv[a + i] = argv[b + i];
        argv[b + i] = saved;
    }
}

// Moves [middle, top) in front of [bottom, middle), each block keeping its
// order. Swapping the shorter block into place repeatedly needs no extra
// memory and makes at most top - bottom swaps.
void rotate(char **argv, int bottom, int middle, int top)
{
    while (top > middle && middle > bottom) {
        if (top - middle > middle - bottom) {
            const int len = middle - bottom;
            swap_elements(argv, bottom, top - len, len);
            top -= len;
        } else {
            const int len = top - middle;
            swap_elements(argv, bottom, middle, len);
            bottom += len;
        }
    }
}

// Permutation. Moving the whole skipped block behind every option that
// follows it costs the square of the vector's length, so the elements from
// the first skipped operand up to skipped_end are instead kept as a stack of
// adjacent runs, each a group of options followed by a group of operands.
// Joining two runs is one rotation of the lower run's operands with the upper
// run's options. A run is joined with the one above it whenever it is at most
// twice as long, so each run below is more than twice as long as the next:
// the stack stays within 32 runs, and an element is moved O(log argc) times
// over a whole scan. An empty stack means that the vector already lies as
// the exchange would leave it: options below skipped_begin, then operands.

int run_size(const scanner_state *state, int i)
{
    const int end = i + 1 < state->n_runs ? state->runs[i + 1].begin : state->skipped_end;
    return end - state->runs[i].begin;
}

void join_top_runs(char **argv, scanner_state *state)
{
    scanner_state::permutation_run &lower = state->runs[state->n_runs - 2];
    const scanner_state::permutation_run &upper = state->runs[state->n_runs - 1];
    rotate(argv, lower.split, upper.begin, upper.split);
    lower.split += upper.split - upper.begin;
    state->n_runs--;
}

// Puts every element in the order that exchanging at each step would have
// left: the options, then the skipped operands. Joining from the top costs
// at most twice the elements, since the sizes fall geometrically.
void settle_runs(char **argv, scanner_state *state)
{
    while (state->n_runs > 1) {
        join_top_runs(argv, state);
    }
    state->n_runs = 0;
}

// Restores the stack's shape once the top run has its full size.
void balance_runs(char **argv, scanner_state *state)
{
    while (state->n_runs >= 2 &&
           run_size(state, state->n_runs - 2) <= 2 * run_size(state, state->n_runs - 1)) {
        join_top_runs(argv, state);
    }
}

void push_run(char **argv, scanner_state *state, int begin, int split)
{
    // The sizes bound the depth; joining first merely keeps the array safe.
    if (state->n_runs == static_cast<int>(sizeof state->runs / sizeof state->runs[0])) {
        join_top_runs(argv, state);
    }
    state->runs[state->n_runs++] = {begin, split};
}

// Stands for moving the skipped operands [skipped_begin, skipped_end) behind
// the option elements [skipped_end, optind) scanned since: the options become
// a new run, whose operands are the ones the step goes on to skip, and the
// block's bounds move as the exchange would move them.
void exchange(char **argv, scanner_state *state)
{
    if (state->n_runs == 0) {
        push_run(argv, state, state->skipped_begin, state->skipped_begin);
    }
    push_run(argv, state, state->skipped_end, state->optind);
    state->skipped_begin += state->optind - state->skipped_end;
    state->skipped_end = state->optind;
}

bool same_option(const option &a, const option &b)
{
    return a.has_arg == b.has_arg && a.flag == b.flag && a.val == b.val;
}

// How a long option was written, which decides the prefix of its reports and
// how it is looked up.
enum class long_form {
    double_dash,  // --name
    single_dash,  // -name, in long-only mode
    after_w,      // -W name, or -Wname
};

const char *long_prefix(long_form form)
{
    switch (form) {
    case long_form::double_dash:
        return "--";
    case long_form::single_dash:
        return "-";
    case long_form::after_w:
        break;
    }
    return "-W ";
}

// The entry a long name selects. When several candidates differ, the name is
// ambiguous; they are then marked in the candidate set, if there is a report
// to list them in and memory for the set.
struct long_lookup {
    const option *entry = nullptr;
    int index = -1;
    bool ambiguous = false;
    candidate_set candidates;
};

// The entry named exactly name; when there is none, n_entries is the size
// of the table.
bool find_exact_entry(const option *longopts, const char *name, size_t namelen, long_lookup *found,
                      int *n_entries)
{
    int index = 0;
    for (const option *p = longopts; p->name != nullptr; p++, index++) {
        if (strncmp(p->name, name, namelen) == 0 && p->name[namelen] == '\0') {
            found->entry = p;
            found->index = index;
            return true;
        }
    }
    *n_entries = index;
    return false;
}

// A candidate at index conflicts with the match: the name is ambiguous. The
// set only serves the listing; without a report there is nothing to
// allocate it for, and without memory the report names no candidates.
void mark_conflict(const scan_call &call, long_lookup *found, int n_entries, int index)
{
    if (!found->ambiguous) {
        found->ambiguous = true;
        if (call.print_errors) {
            found->candidates.marks =
                static_cast<unsigned char *>(calloc(static_cast<size_t>(n_entries), 1));
            if (found->candidates.marks != nullptr) {
                found->candidates.marks[found->index] = 1;
            }
        }
    }
    if (found->candidates.marks != nullptr) {
        found->candidates.marks[index] = 1;
    }
}

// The exact match, or else the first entry that name abbreviates, with each
// later one weighed against it alone. In long-only mode every one conflicts;
// otherwise entries that differ in nothing but their name are one option.
void find_long_entry(const scan_call &call, long_form form, const char *name, size_t namelen,
                     long_lookup *found)
{
    int n_entries = 0;
    if (find_exact_entry(call.longopts, name, namelen, found, &n_entries)) {
        return;
    }
    const bool every_candidate_conflicts = call.long_only && form != long_form::after_w;
    int index = 0;
    for (const option *p = call.longopts; p->name != nullptr; p++, index++) {
        if (strncmp(p->name, name, namelen) != 0) {
            continue;
        }
        if (found->entry == nullptr) {
            found->entry = p;
            found->index = index;
        } else if (every_candidate_conflicts || !same_option(*found->entry, *p)) {
            mark_conflict(call, found, n_entries, index);
        }
    }
}

enum class long_rejection {
    none,
    ambiguous,
    unrecognized,
    argument_not_allowed,
    argument_missing,
};

// Takes the matched entry's argument: the text after "=" in the element, or
// the next element when one is required and the element has no "=". The
// element itself is already used up.
long_rejection take_argument(const scan_call &call, scanner_state *state, const option &entry,
                             char *name_end)
{
    if (*name_end == '=') {
        if (entry.has_arg == no_argument) {
            return long_rejection::argument_not_allowed;
        }
        state->optarg = name_end + 1;
    } else if (entry.has_arg == required_argument) {
        if (state->optind >= call.argc) {
            return long_rejection::argument_missing;
        }
        state->optarg = call.argv[state->optind++];
    }
    return long_rejection::none;
}

// Prints the report of a rejected long option. An unknown or ambiguous name is
// shown as typed, with any "=" part; a wrong argument names the entry in full.
void report_long_rejection(const scan_call &call, long_form form, long_rejection why,
                           const char *text, const long_lookup &found)
{
    const char *const program = call.argv[0];
    const char *const prefix = long_prefix(form);
    switch (why) {
    case long_rejection::none:
        break;
    case long_rejection::ambiguous:
        if (found.candidates.marks == nullptr) {
            fprintf(stderr, F_("%s: option '%s%s' is ambiguous\n"), program, prefix, text);
            break;
        }
        // One lock around the pieces keeps the listing on one line.
        flockfile(stderr);
        fprintf(stderr, F_("%s: option '%s%s' is ambiguous; possibilities:"), program, prefix,
                text);
        for (int i = 0; call.longopts[i].name != nullptr; i++) {
            if (found.candidates.marks[i] != 0) {
                fprintf(stderr, " '%s%s'", prefix, call.longopts[i].name);
            }
        }
        fputc('\n', stderr);
        funlockfile(stderr);
        break;
    case long_rejection::unrecognized:
        fprintf(stderr, F_("%s: unrecognized option '%s%s'\n"), program, prefix, text);
        break;
    case long_rejection::argument_not_allowed:
        fprintf(stderr, F_("%s: option '%s%s' doesn't allow an argument\n"), program, prefix,
                found.entry->name);
        break;
    case long_rejection::argument_missing:
        fprintf(stderr, F_("%s: option '%s%s' requires an argument\n"), program, prefix,
                found.entry->name);
        break;
    }
}

// The one exit of a rejected long option, whose element is used up: the
// report, optopt (the entry's val when the name selected one), and '?' or,
// for a missing argument, what the option string asks for.
int reject_long_option(const scan_call &call, scanner_state *state, long_form form,
                       long_rejection why, char *text, const long_lookup &found)
{
    if (call.print_errors) {
        report_long_rejection(call, form, why, text, found);
    }
    if (why == long_rejection::ambiguous) {
        // An ambiguous name leaves scan_pos at the end of its text rather
        // than null; either tells the next step to take a new element.
        state->scan_pos = text + strlen(text);
    }
    const bool entry_selected =
        why == long_rejection::argument_not_allowed || why == long_rejection::argument_missing;
    state->optopt = entry_selected ? found.entry->val : 0;
    return why == long_rejection::argument_missing ? missing_argument_result(call) : '?';
}

// Matches the long option at state->scan_pos, exactly or as an unambiguous prefix,
// and consumes it with its argument. -1 means that, in long-only mode, the
// element is better read as short options; nothing has changed then.
int process_long_option(const scan_call &call, scanner_state *state, long_form form)
{
    char *const text = state->scan_pos;
    char *name_end = text;
    while (*name_end != '\0' && *name_end != '=') {
        name_end++;
    }

    long_lookup found;
    find_long_entry(call, form, text, static_cast<size_t>(name_end - text), &found);
    if (found.entry == nullptr && form == long_form::single_dash &&
        strchr(call.optstring, text[0]) != nullptr) {
        return -1;
    }

    state->optind++;
    state->scan_pos = nullptr;
    long_rejection why = long_rejection::none;
    if (found.ambiguous) {
        why = long_rejection::ambiguous;
    } else if (found.entry == nullptr) {
        why = long_rejection::unrecognized;
    } else {
        why = take_argument(call, state, *found.entry, name_end);
    }
    if (why != long_rejection::none) {
        return reject_long_option(call, state, form, why, text, found);
    }

    if (call.longind != nullptr) {
        *call.longind = found.index;
    }
    if (found.entry->flag != nullptr) {
        *found.entry->flag = found.entry->val;
        return 0;
    }
    return found.entry->val;
}

// Returns the option string past the ordering character, if any.
const char *initialize(const char *optstring, scanner_state *state, bool posixly_correct)
{
    if (state->optind == 0) {
        state->optind = 1;
    }
    state->skipped_begin = state->optind;
    state->skipped_end = state->optind;
    state->scan_pos = nullptr;

    if (optstring[0] == '-') {
        state->ordering = ordering_mode::return_operands;
        optstring++;
    } else if (optstring[0] == '+') {
        state->ordering = ordering_mode::stop_at_operand;
        optstring++;
    } else if (posixly_correct || getenv("POSIXLY_CORRECT") != nullptr) {
        state->ordering = ordering_mode::stop_at_operand;
    } else {
        state->ordering = ordering_mode::permute_operands;
    }

    state->started = 1;
    return optstring;
}

// "-W" with ";" after it in the option string: the long option is the rest
// of the element or, when that is empty, the next element.
int long_option_after_w(const scan_call &call, scanner_state *state, int code)
{
    char *long_text;
    if (*state->scan_pos != '\0') {
        long_text = state->scan_pos;
    } else if (state->optind == call.argc) {
        return missing_short_argument(call, state, code);
    } else {
        long_text = call.argv[state->optind];
    }
    state->scan_pos = long_text;
    state->optarg = nullptr;
    return process_long_option(call, state, long_form::after_w);
}

// The argument of a short option whose letter, at rule in the option string,
// has ":" after it: the rest of the element, or else the next element unless
// the argument is optional ("::"). The cluster ends here.
int take_short_argument(const scan_call &call, scanner_state *state, const char *rule, int code)
{
    if (*state->scan_pos != '\0') {
        state->optarg = state->scan_pos;
        state->optind++;
    } else if (rule[2] != ':') {
        // A required argument is the next element, whatever it looks like;
        // an optional one is never taken from there.
        if (state->optind == call.argc) {
            state->scan_pos = nullptr;
            return missing_short_argument(call, state, code);
        }
        state->optarg = call.argv[state->optind++];
    }
    state->scan_pos = nullptr;
    return code;
}

// The next option character of the cluster at state->scan_pos.
int process_short_option(const scan_call &call, scanner_state *state)
{
    const char c = *state->scan_pos++;
    const char *const rule = strchr(call.optstring, c);
    const int code = option_code(c);

    if (*state->scan_pos == '\0') {
        state->optind++;
    }

    if (rule == nullptr || c == ':' || c == ';') {
        if (call.print_errors) {
            fprintf(stderr, F_("%s: invalid option -- '%c'\n"), call.argv[0], code);
        }
        state->optopt = code;
        return '?';
    }
    if (c == 'W' && rule[1] == ';' && call.longopts != nullptr) {
        return long_option_after_w(call, state, code);
    }
    if (rule[1] == ':') {
        return take_short_argument(call, state, rule, code);
    }
    return code;
}

// The skipped block has option elements behind it, [skipped_end, optind),
// scanned since its operands were skipped.
bool options_behind_skipped(const scanner_state *state)
{
    return state->skipped_begin != state->skipped_end && state->skipped_end != state->optind;
}

// Permuting: moves the operands skipped so far behind the options scanned
// since, then skips the operands that follow.
void skip_operands(const scan_call &call, scanner_state *state)
{
    if (options_behind_skipped(state)) {
        exchange(call.argv, state);
    } else if (state->skipped_end != state->optind) {
        state->skipped_begin = state->optind;
    }
    while (state->optind < call.argc && is_operand(call.argv[state->optind])) {
        state->optind++;
    }
    state->skipped_end = state->optind;
    balance_runs(call.argv, state);
}

// "--" ends the options; it moves in front of skipped operands like an
// option, and everything after it is an operand.
void pass_end_marker(const scan_call &call, scanner_state *state)
{
    state->optind++;
    if (options_behind_skipped(state)) {
        exchange(call.argv, state);
        settle_runs(call.argv, state);
    } else if (state->skipped_begin == state->skipped_end) {
        state->skipped_begin = state->optind;
    }
    state->skipped_end = call.argc;
    state->optind = call.argc;
}

// An element that begins with a dash: true when it is a long option, which
// ends the step with *result; false when it is a cluster of short options,
// which the step goes on to scan from scan_pos.
bool start_option_element(const scan_call &call, scanner_state *state, int *result)
{
    char *const element = call.argv[state->optind];
    if (call.longopts != nullptr) {
        if (element[1] == '-') {
            state->scan_pos = element + 2;
            *result = process_long_option(call, state, long_form::double_dash);
            return true;
        }
        if (call.long_only &&
            (element[2] != '\0' || strchr(call.optstring, element[1]) == nullptr)) {
            state->scan_pos = element + 1;
            *result = process_long_option(call, state, long_form::single_dash);
            if (*result != -1) {
                return true;
            }
        }
    }
    state->scan_pos = element + 1;
    return false;
}

// No option is left: optind indexes the first operand, if any was skipped.
int end_of_options(scanner_state *state)
{
    if (state->skipped_begin != state->skipped_end) {
        state->optind = state->skipped_begin;
    }
    return -1;
}

// An operand that is not skipped ends the scan or is handed back as code 1.
int take_operand(const scan_call &call, scanner_state *state)
{
    if (state->ordering == ordering_mode::stop_at_operand) {
        return -1;
    }
    state->optarg = call.argv[state->optind++];
    return 1;
}

// Takes the next element. As above, true when that ends the step: the end of
// the options, an operand or a long option.
bool start_element(const scan_call &call, scanner_state *state, int *result)
{
    // The caller may have moved optind back since the last step.
    if (state->skipped_end > state->optind) {
        state->skipped_end = state->optind;
    }
    if (state->skipped_begin > state->optind) {
        state->skipped_begin = state->optind;
    }

    if (state->ordering == ordering_mode::permute_operands) {
        skip_operands(call, state);
    }
    if (state->optind != call.argc && is_end_marker(call.argv[state->optind])) {
        pass_end_marker(call, state);
    }
    if (state->optind == call.argc) {
        *result = end_of_options(state);
        return true;
    }
    if (is_operand(call.argv[state->optind])) {
        *result = take_operand(call, state);
        return true;
    }
    return start_option_element(call, state, result);
}

// The runs describe the vector as the last step left it; a caller who has
// moved optind, or reset the record, reads it in the exchanged order.
void settle_for_caller(char **argv, scanner_state *state)
{
    if (argv != state->runs_argv) {
        // Another vector: its elements are where the caller put them.
        state->n_runs = 0;
    } else if (state->optind != state->runs_optind || state->started == 0) {
        settle_runs(argv, state);
    }
}

// call.optstring is the option string as given, and call.print_errors is
// found here, once the ordering character has been read.
int scan_step(scan_call call, scanner_state *state, bool posixly_correct)
{
    state->optarg = nullptr;
    if (state->n_runs != 0) {
        settle_for_caller(call.argv, state);
    }

    if (state->optind == 0 || state->started == 0) {
        call.optstring = initialize(call.optstring, state, posixly_correct);
    } else if (call.optstring[0] == '-' || call.optstring[0] == '+') {
        call.optstring++;
    }
    call.print_errors = state->opterr != 0 && call.optstring[0] != ':';

    // A scan never reaches argc inside a cluster; a caller that set optind to
    // argc in the middle of one has left nothing to scan. Going on with the
    // cluster would step optind past argc and read beyond argv.
    if (state->optind >= call.argc) {
        state->scan_pos = nullptr;
    }
    int result = 0;
    if ((state->scan_pos == nullptr || *state->scan_pos == '\0') &&
        start_element(call, state, &result)) {
        return result;
    }
    return process_short_option(call, state);
}

}  // namespace

// Not inlined into the entry points, so that this is scan_step's only call
// and the compiler puts the step inline here: inlined into each entry point
// instead, this would call the step out of line on every option.
__attribute__((noinline)) int _getopt_internal_r(int argc, char **argv, const char *optstring,
                                                 const option *longopts, int *longind,
                                                 bool long_only, scanner_state *state,
                                                 bool posixly_correct)
{
    if (argc < 1) {
        return -1;
    }
    // Built in one initialization, which costs less at every step than
    // zeroing the record and assigning its fields.
    const int result = scan_step({.argc = argc,
                                  .argv = argv,
                                  .optstring = optstring,
                                  .longopts = longopts,
                                  .longind = longind,
                                  .long_only = long_only,
                                  .print_errors = false},
                                 state, posixly_correct);
    if (state->n_runs != 0) {
        // Whatever ends the scan, the end of options or an option character
        // that is -1 as a signed byte, the caller reads the vector in its
        // final order.
        if (result == -1) {
            settle_runs(argv, state);
        } else {
            state->runs_argv = argv;
            state->runs_optind = state->optind;
        }
    }
    return result;
}

int _getopt_long_r(int argc, char **argv, const char *options, const option *long_options,
                   int *opt_index, scanner_state *state)
{
    return _getopt_internal_r(argc, argv, options, long_options, opt_index, false, state, false);
}

int _getopt_long_only_r(int argc, char **argv, const char *options, const option *long_options,
                        int *opt_index, scanner_state *state)
{
    return _getopt_internal_r(argc, argv, options, long_options, opt_index, true, state, false);
}

int rpl_getopt_internal(int argc, char **argv, const char *options, const option *long_options,
                        int *opt_index, bool long_only, bool posixly_correct)
{
    getopt_data.optind = rpl_optind;
    getopt_data.opterr = rpl_opterr;
    const int result = _getopt_internal_r(argc, argv, options, long_options, opt_index, long_only,
                                          &getopt_data, posixly_correct);
    rpl_optind = getopt_data.optind;
    rpl_optarg = getopt_data.optarg;
    rpl_optopt = getopt_data.optopt;
    return result;
}

int rpl_getopt(int argc, char **argv, const char *options)
{
    return rpl_getopt_internal(argc, argv, options, nullptr, nullptr, false, true);
}

int rpl_getopt_long(int argc, char **argv, const char *options, const option *long_options,
                    int *opt_index)
{
    return rpl_getopt_internal(argc, argv, options, long_options, opt_index, false, false);
}

int rpl_getopt_long_only(int argc, char **argv, const char *options, const option *long_options,
                         int *opt_index)
{
    return rpl_getopt_internal(argc, argv, options, long_options, opt_index, true, false);
}
