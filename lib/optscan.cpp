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
int missing_short_argument(const scan_call &call, scanner_state *d, int code)
{
    if (call.print_errors) {
        fprintf(stderr, F_("%s: option requires an argument -- '%c'\n"), call.argv[0], code);
    }
    d->optopt = code;
    return missing_argument_result(call);
}

// The candidate set of an ambiguous long name, one byte per table entry.
struct candidate_set {
    unsigned char *marks = nullptr;

    candidate_set() = default;
    candidate_set(const candidate_set &) = delete;
    candidate_set &operator=(const candidate_set &) = delete;
    // Most lookups allocate nothing. Calling free for them anyway would have
    // the dynamic linker resolve it in every run that names a long option.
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
        char *tem = argv[a + i];
        argv[a + i] = argv[b + i];
        argv[b + i] = tem;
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

int run_size(const scanner_state *d, int i)
{
    const int end = i + 1 < d->n_runs ? d->runs[i + 1].begin : d->skipped_end;
    return end - d->runs[i].begin;
}

void join_top_runs(char **argv, scanner_state *d)
{
    scanner_state::permutation_run &lower = d->runs[d->n_runs - 2];
    const scanner_state::permutation_run &upper = d->runs[d->n_runs - 1];
    rotate(argv, lower.split, upper.begin, upper.split);
    lower.split += upper.split - upper.begin;
    d->n_runs--;
}

// Puts every element in the order that exchanging at each step would have
// left: the options, then the skipped operands. Joining from the top costs
// at most twice the elements, since the sizes fall geometrically.
void settle_runs(char **argv, scanner_state *d)
{
    while (d->n_runs > 1) {
        join_top_runs(argv, d);
    }
    d->n_runs = 0;
}

// Restores the stack's shape once the top run has its full size.
void balance_runs(char **argv, scanner_state *d)
{
    while (d->n_runs >= 2 && run_size(d, d->n_runs - 2) <= 2 * run_size(d, d->n_runs - 1)) {
        join_top_runs(argv, d);
    }
}

void push_run(char **argv, scanner_state *d, int begin, int split)
{
    // The sizes bound the depth; joining first merely keeps the array safe.
    if (d->n_runs == static_cast<int>(sizeof d->runs / sizeof d->runs[0])) {
        join_top_runs(argv, d);
    }
    d->runs[d->n_runs++] = {begin, split};
}

// Stands for moving the skipped operands [skipped_begin, skipped_end) behind
// the option elements [skipped_end, optind) scanned since: the options become
// a new run, whose operands are the ones the step goes on to skip, and the
// block's bounds move as the exchange would move them.
void exchange(char **argv, scanner_state *d)
{
    if (d->n_runs == 0) {
        push_run(argv, d, d->skipped_begin, d->skipped_begin);
    }
    push_run(argv, d, d->skipped_end, d->optind);
    d->skipped_begin += d->optind - d->skipped_end;
    d->skipped_end = d->optind;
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

void find_long_entry(const scan_call &call, long_form form, const char *name, size_t namelen,
                     long_lookup *found)
{
    // The exact pass, which also counts the entries.
    int n_options = 0;
    for (const option *p = call.longopts; p->name != nullptr; p++, n_options++) {
        if (strncmp(p->name, name, namelen) == 0 && p->name[namelen] == '\0') {
            found->entry = p;
            found->index = n_options;
            return;
        }
    }

    // The prefix pass: the first candidate is the match, and each later one
    // is weighed against it alone. In long-only mode every one conflicts;
    // otherwise entries that differ in nothing but their name are one option.
    const bool every_candidate_conflicts = call.long_only && form != long_form::after_w;
    int index = 0;
    for (const option *p = call.longopts; p->name != nullptr; p++, index++) {
        if (strncmp(p->name, name, namelen) != 0) {
            continue;
        }
        if (found->entry == nullptr) {
            found->entry = p;
            found->index = index;
            continue;
        }
        if (!every_candidate_conflicts && same_option(*found->entry, *p)) {
            continue;
        }
        if (!found->ambiguous) {
            found->ambiguous = true;
            // The set only serves the listing; without a report there is
            // nothing to allocate it for, and without memory the report
            // names no candidates.
            if (call.print_errors) {
                found->candidates.marks =
                    static_cast<unsigned char *>(calloc(static_cast<size_t>(n_options), 1));
                if (found->candidates.marks != nullptr) {
                    found->candidates.marks[found->index] = 1;
                }
            }
        }
        if (found->candidates.marks != nullptr) {
            found->candidates.marks[index] = 1;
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
long_rejection take_argument(const scan_call &call, scanner_state *d, const option &entry,
                             char *name_end)
{
    if (*name_end == '=') {
        if (entry.has_arg == no_argument) {
            return long_rejection::argument_not_allowed;
        }
        d->optarg = name_end + 1;
    } else if (entry.has_arg == required_argument) {
        if (d->optind >= call.argc) {
            return long_rejection::argument_missing;
        }
        d->optarg = call.argv[d->optind++];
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
int reject_long_option(const scan_call &call, scanner_state *d, long_form form, long_rejection why,
                       char *text, const long_lookup &found)
{
    if (call.print_errors) {
        report_long_rejection(call, form, why, text, found);
    }
    if (why == long_rejection::ambiguous) {
        // An ambiguous name leaves scan_pos at the end of its text rather
        // than null; either tells the next step to take a new element.
        d->scan_pos = text + strlen(text);
    }
    const bool entry_selected =
        why == long_rejection::argument_not_allowed || why == long_rejection::argument_missing;
    d->optopt = entry_selected ? found.entry->val : 0;
    return why == long_rejection::argument_missing ? missing_argument_result(call) : '?';
}

// Matches the long option at d->scan_pos, exactly or as an unambiguous prefix,
// and consumes it with its argument. -1 means that, in long-only mode, the
// element is better read as short options; nothing has changed then.
int process_long_option(const scan_call &call, scanner_state *d, long_form form)
{
    char *const text = d->scan_pos;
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

    d->optind++;
    d->scan_pos = nullptr;
    long_rejection why = long_rejection::none;
    if (found.ambiguous) {
        why = long_rejection::ambiguous;
    } else if (found.entry == nullptr) {
        why = long_rejection::unrecognized;
    } else {
        why = take_argument(call, d, *found.entry, name_end);
    }
    if (why != long_rejection::none) {
        return reject_long_option(call, d, form, why, text, found);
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
const char *initialize(const char *optstring, scanner_state *d, bool posixly_correct)
{
    if (d->optind == 0) {
        d->optind = 1;
    }
    d->skipped_begin = d->optind;
    d->skipped_end = d->optind;
    d->scan_pos = nullptr;

    if (optstring[0] == '-') {
        d->ordering = ordering_mode::return_operands;
        optstring++;
    } else if (optstring[0] == '+') {
        d->ordering = ordering_mode::stop_at_operand;
        optstring++;
    } else if (posixly_correct || getenv("POSIXLY_CORRECT") != nullptr) {
        d->ordering = ordering_mode::stop_at_operand;
    } else {
        d->ordering = ordering_mode::permute_operands;
    }

    d->started = 1;
    return optstring;
}

// "-W" with ";" after it in the option string: the long option is the rest
// of the element or, when that is empty, the next element.
int long_option_after_w(const scan_call &call, scanner_state *d, int code)
{
    char *long_text;
    if (*d->scan_pos != '\0') {
        long_text = d->scan_pos;
    } else if (d->optind == call.argc) {
        return missing_short_argument(call, d, code);
    } else {
        long_text = call.argv[d->optind];
    }
    d->scan_pos = long_text;
    d->optarg = nullptr;
    return process_long_option(call, d, long_form::after_w);
}

// The argument of a short option whose letter, at rule in the option string,
// has ":" after it: the rest of the element, or else the next element unless
// the argument is optional ("::"). The cluster ends here.
int take_short_argument(const scan_call &call, scanner_state *d, const char *rule, int code)
{
    if (*d->scan_pos != '\0') {
        d->optarg = d->scan_pos;
        d->optind++;
    } else if (rule[2] != ':') {
        // A required argument is the next element, whatever it looks like;
        // an optional one is never taken from there.
        if (d->optind == call.argc) {
            d->scan_pos = nullptr;
            return missing_short_argument(call, d, code);
        }
        d->optarg = call.argv[d->optind++];
    }
    d->scan_pos = nullptr;
    return code;
}

// The next option character of the cluster at d->scan_pos.
int process_short_option(const scan_call &call, scanner_state *d)
{
    const char c = *d->scan_pos++;
    const char *const rule = strchr(call.optstring, c);
    const int code = option_code(c);

    if (*d->scan_pos == '\0') {
        d->optind++;
    }

    if (rule == nullptr || c == ':' || c == ';') {
        if (call.print_errors) {
            fprintf(stderr, F_("%s: invalid option -- '%c'\n"), call.argv[0], code);
        }
        d->optopt = code;
        return '?';
    }
    if (c == 'W' && rule[1] == ';' && call.longopts != nullptr) {
        return long_option_after_w(call, d, code);
    }
    if (rule[1] == ':') {
        return take_short_argument(call, d, rule, code);
    }
    return code;
}

// The skipped block has option elements behind it, [skipped_end, optind),
// scanned since its operands were skipped.
bool options_behind_skipped(const scanner_state *d)
{
    return d->skipped_begin != d->skipped_end && d->skipped_end != d->optind;
}

// Permuting: moves the operands skipped so far behind the options scanned
// since, then skips the operands that follow.
void skip_operands(const scan_call &call, scanner_state *d)
{
    if (options_behind_skipped(d)) {
        exchange(call.argv, d);
    } else if (d->skipped_end != d->optind) {
        d->skipped_begin = d->optind;
    }
    while (d->optind < call.argc && is_operand(call.argv[d->optind])) {
        d->optind++;
    }
    d->skipped_end = d->optind;
    balance_runs(call.argv, d);
}

// "--" ends the options; it moves in front of skipped operands like an
// option, and everything after it is an operand.
void pass_end_marker(const scan_call &call, scanner_state *d)
{
    d->optind++;
    if (options_behind_skipped(d)) {
        exchange(call.argv, d);
        settle_runs(call.argv, d);
    } else if (d->skipped_begin == d->skipped_end) {
        d->skipped_begin = d->optind;
    }
    d->skipped_end = call.argc;
    d->optind = call.argc;
}

// An element that begins with a dash: true when it is a long option, which
// ends the step with *result; false when it is a cluster of short options,
// which the step goes on to scan from scan_pos.
bool start_option_element(const scan_call &call, scanner_state *d, int *result)
{
    char *const element = call.argv[d->optind];
    if (call.longopts != nullptr) {
        if (element[1] == '-') {
            d->scan_pos = element + 2;
            *result = process_long_option(call, d, long_form::double_dash);
            return true;
        }
        if (call.long_only &&
            (element[2] != '\0' || strchr(call.optstring, element[1]) == nullptr)) {
            d->scan_pos = element + 1;
            *result = process_long_option(call, d, long_form::single_dash);
            if (*result != -1) {
                return true;
            }
        }
    }
    d->scan_pos = element + 1;
    return false;
}

// No option is left: optind indexes the first operand, if any was skipped.
int end_of_options(scanner_state *d)
{
    if (d->skipped_begin != d->skipped_end) {
        d->optind = d->skipped_begin;
    }
    return -1;
}

// An operand that is not skipped ends the scan or is handed back as code 1.
int take_operand(const scan_call &call, scanner_state *d)
{
    if (d->ordering == ordering_mode::stop_at_operand) {
        return -1;
    }
    d->optarg = call.argv[d->optind++];
    return 1;
}

// Takes the next element. As above, true when that ends the step: the end of
// the options, an operand or a long option.
bool start_element(const scan_call &call, scanner_state *d, int *result)
{
    // The caller may have moved optind back since the last step.
    if (d->skipped_end > d->optind) {
        d->skipped_end = d->optind;
    }
    if (d->skipped_begin > d->optind) {
        d->skipped_begin = d->optind;
    }

    if (d->ordering == ordering_mode::permute_operands) {
        skip_operands(call, d);
    }
    if (d->optind != call.argc && is_end_marker(call.argv[d->optind])) {
        pass_end_marker(call, d);
    }
    if (d->optind == call.argc) {
        *result = end_of_options(d);
        return true;
    }
    if (is_operand(call.argv[d->optind])) {
        *result = take_operand(call, d);
        return true;
    }
    return start_option_element(call, d, result);
}

// The runs describe the vector as the last step left it; a caller who has
// moved optind, or reset the record, reads it in the exchanged order.
void settle_for_caller(char **argv, scanner_state *d)
{
    if (argv != d->runs_argv) {
        // Another vector: its elements are where the caller put them.
        d->n_runs = 0;
    } else if (d->optind != d->runs_optind || d->started == 0) {
        settle_runs(argv, d);
    }
}

// call.optstring is the option string as given, and call.print_errors is
// found here, once the ordering character has been read.
int scan_step(scan_call call, scanner_state *d, bool posixly_correct)
{
    d->optarg = nullptr;
    if (d->n_runs != 0) {
        settle_for_caller(call.argv, d);
    }

    if (d->optind == 0 || d->started == 0) {
        call.optstring = initialize(call.optstring, d, posixly_correct);
    } else if (call.optstring[0] == '-' || call.optstring[0] == '+') {
        call.optstring++;
    }
    call.print_errors = d->opterr != 0 && call.optstring[0] != ':';

    // A scan never reaches argc inside a cluster; a caller that set optind to
    // argc in the middle of one has left nothing to scan. Going on with the
    // cluster would step optind past argc and read beyond argv.
    if (d->optind >= call.argc) {
        d->scan_pos = nullptr;
    }
    int result = 0;
    if ((d->scan_pos == nullptr || *d->scan_pos == '\0') && start_element(call, d, &result)) {
        return result;
    }
    return process_short_option(call, d);
}

}  // namespace

// Not inlined into the entry points, so that this is scan_step's only call
// and the compiler puts the step inline here: inlined into each entry point
// instead, this would call the step out of line, at a cost of about ten
// instructions on every option.
__attribute__((noinline)) int _getopt_internal_r(int argc, char **argv, const char *optstring,
                                                 const option *longopts, int *longind,
                                                 bool long_only, scanner_state *d,
                                                 bool posixly_correct)
{
    if (argc < 1) {
        return -1;
    }
    // Built in one initialization: assigned field by field after zeroing, the
    // record cost nine more instructions at every step.
    const int result = scan_step({.argc = argc,
                                  .argv = argv,
                                  .optstring = optstring,
                                  .longopts = longopts,
                                  .longind = longind,
                                  .long_only = long_only,
                                  .print_errors = false},
                                 d, posixly_correct);
    if (d->n_runs != 0) {
        // Whatever ends the scan, the end of options or an option character
        // that is -1 as a signed byte, the caller reads the vector in its
        // final order.
        if (result == -1) {
            settle_runs(argv, d);
        } else {
            d->runs_argv = argv;
            d->runs_optind = d->optind;
        }
    }
    return result;
}

int _getopt_long_r(int argc, char **argv, const char *options, const option *long_options,
                   int *opt_index, scanner_state *d)
{
    return _getopt_internal_r(argc, argv, options, long_options, opt_index, false, d, false);
}

int _getopt_long_only_r(int argc, char **argv, const char *options, const option *long_options,
                        int *opt_index, scanner_state *d)
{
    return _getopt_internal_r(argc, argv, options, long_options, opt_index, true, d, false);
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
