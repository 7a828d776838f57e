// The option scanner: a whole scan through the _r entry points, followed step
// by step by the model of the block exchange, which moves the whole block of
// skipped operands at every step, then the same scan through the process-wide
// entry points, which must agree with the first step for step and leave the
// same order.
//
// Input, split into lines at '\n':
//   line 0       three mode bytes, then the option text
//   lines 1..    long-option entries, up to the first empty line: a kind byte
//                (bits 0-1 has_arg, 0-3; bits 2-3 flag: none, a or b; bits
//                4-7 the high bits of val), a byte of val, then the name
//   the rest     the argument vector, argv[0] first
// Mode byte 0: bits 0-1 "+" or "-" in front of the option text (1, 2); bit 2
// ":" after it; bit 3 long-only mode; bit 4 no long table; bit 5
// POSIXLY_CORRECT in the environment; bit 6 opterr 0; bit 7 the POSIX flag,
// which the process-wide side reaches through rpl_getopt when there is no
// table. Mode byte 1: bit 0 a null index out-pointer; bit 1 the caller sets
// optind once, to mode byte 2 modulo argc + 1, after step (bits 2-4), which
// may leave a cluster half scanned.
//
// Each step must return -1, 0, 1, '?', ':', a byte of the option text or a
// table value, keep optind within 0 and argc, and leave optarg null or inside
// an argument text; the scan must end; the vector must stay a permutation of
// its pointers. Diagnostics go to an in-memory stream standing in for
// standard error: one line per rejected option when they are on, each
// starting with argv[0], and none when they are off.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "optscan.h"
#include "optscan_model.h"

namespace {

constexpr size_t max_entries = 64;
constexpr size_t max_args = 256;

int flag_a;
int flag_b;

struct scan_input {
    std::string options;
    std::vector<std::string> names;
    std::vector<option> table;  // ends with a null entry
    bool with_table;
    bool long_only;
    bool posix;
    bool posixly_correct_env;
    int opterr;
    bool null_index;
    bool move_optind;
    unsigned move_after_step;
    unsigned move_to;
    std::vector<fuzz::exact_string *> texts;  // the argument texts
};

struct step {
    int result;
    int optind;
    const char *optarg;
    int optopt;
    int index;
    int flag_a;
    int flag_b;
    // Where the element being scanned lies: argv[optind] while a cluster is
    // in progress, argv[optind - 1] once consumed; below that, the order
    // between steps is the scanner's own.
    const char *at_optind;
    const char *before_optind;

    bool operator==(const step &) const = default;
};

struct scan_result {
    std::vector<step> steps;
    std::vector<char *> argv;
    std::string diagnostics;
    std::string model_says;  // the first difference from the model, if any
};

// Fills in; the table points into in.names, which is complete before it.
void decode(const uint8_t *data, size_t size, scan_input &in)
{
    std::vector<std::string> lines = fuzz::split(data, size, '\n');
    std::string &head = lines[0];
    head.resize(std::max<size_t>(head.size(), 3));
    const auto m0 = static_cast<unsigned char>(head[0]);
    const auto m1 = static_cast<unsigned char>(head[1]);
    const auto m2 = static_cast<unsigned char>(head[2]);
    if ((m0 & 3) == 1) {
        in.options += '+';
    } else if ((m0 & 3) == 2) {
        in.options += '-';
    }
    if ((m0 & 4) != 0) {
        in.options += ':';
    }
    in.options.append(head, 3, std::string::npos);
    in.long_only = (m0 & 8) != 0;
    in.with_table = (m0 & 16) == 0;
    in.posixly_correct_env = (m0 & 32) != 0;
    in.opterr = (m0 & 64) != 0 ? 0 : 1;
    in.posix = (m0 & 128) != 0;
    in.null_index = (m1 & 1) != 0;
    in.move_optind = (m1 & 2) != 0;
    in.move_after_step = (m1 >> 2) & 7;
    in.move_to = m2;

    size_t line = 1;
    for (; line < lines.size() && !lines[line].empty(); ++line) {
        if (in.names.size() < max_entries) {
            in.names.push_back(lines[line].size() > 2 ? lines[line].substr(2) : "");
        }
    }
    size_t entry = 1;
    for (const std::string &name : in.names) {
        const std::string &l = lines[entry++];
        const auto kind = static_cast<unsigned char>(l[0]);
        const int val = (l.size() > 1 ? static_cast<unsigned char>(l[1]) : 0) | ((kind >> 4) << 8);
        int *flag = nullptr;
        if (((kind >> 2) & 3) == 1) {
            flag = &flag_a;
        } else if (((kind >> 2) & 3) == 2) {
            flag = &flag_b;
        }
        in.table.push_back({name.c_str(), kind & 3, flag, val});
    }
    in.table.push_back({nullptr, 0, nullptr, 0});

    for (++line; line < lines.size() && in.texts.size() < max_args; ++line) {
        in.texts.push_back(new fuzz::exact_string(lines[line]));
    }
}

bool report_flag(const scan_input &in)
{
    const char *s = in.options.c_str();
    if (*s == '-' || *s == '+') {
        ++s;
    }
    return in.opterr != 0 && *s != ':';
}

// The results a step may have: -1, 0, 1, '?', ':', the option text's bytes,
// taken as signed, and the table's values.
std::set<int> allowed_results(const scan_input &in)
{
    std::set<int> allowed = {-1, 0, 1, '?', ':'};
    for (char c : in.options) {
        allowed.insert(static_cast<signed char>(c));
    }
    if (in.with_table) {
        for (const option &o : in.table) {
            allowed.insert(o.val);
        }
    }
    return allowed;
}

bool points_into_an_argument(const scan_input &in, const char *p)
{
    for (const fuzz::exact_string *t : in.texts) {
        if (p >= t->bytes && p <= t->bytes + strlen(t->bytes)) {
            return true;
        }
    }
    return false;
}

enum class scanner { own, shared };

// Runs one whole scan by the _r entry points, followed by the model, or by
// the process-wide ones. moved_at carries the step of the caller's optind move
// from the _r scan over to the other.
scan_result scan(const scan_input &in, scanner by, int &moved_at)
{
    const bool global = by == scanner::shared;
    scan_result out;
    const int argc = static_cast<int>(in.texts.size());
    for (fuzz::exact_string *t : in.texts) {
        out.argv.push_back(t->bytes);
    }
    out.argv.push_back(nullptr);
    char **argv = out.argv.data();
    const option *table = in.with_table ? in.table.data() : nullptr;
    const char *options = in.options.c_str();
    const std::set<int> allowed = allowed_results(in);

    char *diag_text = nullptr;
    size_t diag_size = 0;
    FILE *diag = open_memstream(&diag_text, &diag_size);
    fuzz::require(diag != nullptr, "an in-memory stream for the diagnostics");
    FILE *real_stderr = stderr;
    stderr = diag;

    // Successful steps leave optopt alone, and a new scan does not reset it:
    // the _r record starts with what the process-wide record holds, which a
    // call that scans nothing copies out.
    char *no_args[] = {nullptr};
    rpl_getopt_long(0, no_args, "", nullptr, nullptr);
    scanner_state d;
    d.opterr = in.opterr;
    d.optopt = rpl_optopt;
    optscan_model model = model_of(argc, argv, model_ordering(options, in.posix));
    rpl_optind = 0;
    rpl_opterr = in.opterr;
    flag_a = 0;
    flag_b = 0;

    size_t budget = 2 * (static_cast<size_t>(argc) + 2);
    for (const fuzz::exact_string *t : in.texts) {
        budget += 2 * strlen(t->bytes);
    }
    for (int n = 0;; ++n) {
        fuzz::require(static_cast<size_t>(n) <= budget, "a scan ends");
        int index = -2;
        int *index_ptr = in.null_index ? nullptr : &index;
        step s{};
        if (global) {
            if (!in.with_table && in.posix && !in.long_only) {
                s.result = rpl_getopt(argc, argv, options);
            } else if (in.posix) {
                s.result =
                    rpl_getopt_internal(argc, argv, options, table, index_ptr, in.long_only, true);
            } else if (in.long_only) {
                s.result = rpl_getopt_long_only(argc, argv, options, table, index_ptr);
            } else {
                s.result = rpl_getopt_long(argc, argv, options, table, index_ptr);
            }
            s.optind = rpl_optind;
            s.optarg = rpl_optarg;
            s.optopt = rpl_optopt;
        } else {
            if (in.posix) {
                s.result = _getopt_internal_r(argc, argv, options, table, index_ptr, in.long_only,
                                              &d, true);
            } else if (in.long_only) {
                s.result = _getopt_long_only_r(argc, argv, options, table, index_ptr, &d);
            } else {
                s.result = _getopt_long_r(argc, argv, options, table, index_ptr, &d);
            }
            s.optind = d.optind;
            s.optarg = d.optarg;
            s.optopt = d.optopt;
        }
        s.index = index;
        s.flag_a = flag_a;
        s.flag_b = flag_b;
        const char *const *pos = global ? nullptr : &d.scan_pos;
        const bool in_cluster = global ? false : (*pos != nullptr && **pos != '\0');
        if (s.optind >= 0 && s.optind < argc) {
            s.at_optind = argv[s.optind];
        }
        if (s.optind > 0 && s.optind <= argc && !in_cluster && !global) {
            s.before_optind = argv[s.optind - 1];
        }
        out.steps.push_back(s);
        if (!global && out.model_says.empty()) {
            out.model_says = model_step(model, s.result, s.optind, s.optarg, argv);
        }

        fuzz::require(allowed.count(s.result) != 0, "a step's result is one the scanner has");
        fuzz::require(s.optind >= 0 && s.optind <= argc, "optind within 0 and argc");
        fuzz::require(s.optarg == nullptr || points_into_an_argument(in, s.optarg),
                      "optarg points into an argument text");
        fuzz::require(index == -2 ||
                          (index >= 0 && static_cast<size_t>(index) + 1 < in.table.size()),
                      "the index out-pointer receives a table index");
        if (s.result == -1) {
            break;
        }
        if (!in.move_optind) {
            continue;
        }
        const bool move = global ? n == moved_at : n == static_cast<int>(in.move_after_step);
        if (move) {
            moved_at = n;
            const int to = static_cast<int>(in.move_to % static_cast<unsigned>(argc + 1));
            if (global) {
                rpl_optind = to;
            } else {
                d.optind = to;
                model_set_optind(model, to);
            }
            out.steps.push_back({-3, to, nullptr, 0, 0, 0, 0, nullptr, nullptr});
        }
    }

    stderr = real_stderr;
    fclose(diag);
    out.diagnostics.assign(diag_text, diag_size);
    free(diag_text);
    return out;
}

void check_permutation(const scan_input &in, const scan_result &r)
{
    std::vector<char *> before;
    for (fuzz::exact_string *t : in.texts) {
        before.push_back(t->bytes);
    }
    std::vector<char *> after(r.argv.begin(), r.argv.end() - 1);
    fuzz::require(r.argv.back() == nullptr, "argv[argc] stays null");
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    fuzz::require(before == after, "the vector is a permutation of its pointers");
}

void check_diagnostics(const scan_input &in, const scan_result &r)
{
    if (!report_flag(in)) {
        fuzz::require(r.diagnostics.empty(), "no diagnostics when they are off");
        return;
    }
    const auto errors = static_cast<size_t>(std::count_if(
        r.steps.begin(), r.steps.end(), [](const step &s) { return s.result == '?'; }));
    const auto lines =
        static_cast<size_t>(std::count(r.diagnostics.begin(), r.diagnostics.end(), '\n'));
    // '?' may also be an option character or a table value, returned for an
    // accepted option without a diagnostic.
    bool question_accepted = in.options.find('?') != std::string::npos;
    if (in.with_table) {
        for (const option &o : in.table) {
            question_accepted = question_accepted || (o.name != nullptr && o.val == '?');
        }
    }
    if (question_accepted) {
        fuzz::require(lines <= errors, "at most one diagnostic line per '?'");
    } else {
        fuzz::require(lines == errors, "one diagnostic line per rejected option");
    }
    if (errors == 0) {
        return;
    }
    const std::string prefix = std::string(in.texts[0]->bytes) + ": ";
    for (size_t at = 0; at < r.diagnostics.size();) {
        fuzz::require(r.diagnostics.compare(at, prefix.size(), prefix) == 0,
                      "a diagnostic starts with argv[0]");
        at = r.diagnostics.find('\n', at) + 1;
    }
}

void print_steps(const char *label, const scan_result &r)
{
    fprintf(stderr, "%s:\n", label);
    for (const step &s : r.steps) {
        fprintf(stderr, "  result %d optind %d optarg %s optopt %d index %d flags %d %d\n",
                s.result, s.optind, s.optarg != nullptr ? s.optarg : "(null)", s.optopt, s.index,
                s.flag_a, s.flag_b);
    }
}

void print_order(const char *label, const scan_result &r)
{
    fprintf(stderr, "%s, final order:", label);
    for (size_t i = 0; i + 1 < r.argv.size(); i++) {
        fprintf(stderr, " %s", r.argv[i]);
    }
    fputc('\n', stderr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scan_input in;
    decode(data, size, in);
    if (in.posixly_correct_env) {
        setenv("POSIXLY_CORRECT", "", 1);
    } else {
        unsetenv("POSIXLY_CORRECT");
    }

    if (in.texts.empty()) {
        // An empty vector ends every scan at once and leaves the state alone.
        char *argv[] = {nullptr};
        scanner_state d;
        fuzz::require(_getopt_long_r(0, argv, in.options.c_str(), in.table.data(), nullptr, &d) ==
                              -1 &&
                          d.optind == 1 && d.started == 0,
                      "argc 0 gives -1 and changes nothing");
        return 0;
    }

    int moved_at = -1;
    const scan_result own = scan(in, scanner::own, moved_at);
    const scan_result shared = scan(in, scanner::shared, moved_at);
    check_permutation(in, own);
    check_diagnostics(in, own);
    if (!own.model_says.empty()) {
        print_steps("_r entry points", own);
        print_order("_r entry points", own);
        fprintf(stderr, "the model of the block exchange: %s\n", own.model_says.c_str());
        fuzz::broken("the scanner orders the vector as the block exchange does");
    }
    std::vector<step> own_steps = own.steps;
    for (step &s : own_steps) {
        // The process-wide side does not see scan_pos.
        s.before_optind = nullptr;
    }
    if (own_steps != shared.steps) {
        print_steps("_r entry points", own);
        print_steps("process-wide entry points", shared);
        fuzz::broken("both entry points take the same steps");
    }
    fuzz::require(own.argv == shared.argv, "both entry points leave the same order");
    fuzz::require(own.diagnostics == shared.diagnostics, "both entry points print the same");

    for (fuzz::exact_string *t : in.texts) {
        delete t;
    }
    return 0;
}
