// A reference scanner for the tests: the scanning steps as the scanner had
// them when every permutation step moved the whole block of skipped operands
// behind the options scanned since (the block exchange below). It is slow on
// long vectors (quadratic in the number of skipped operands) and kept only so
// that the scanner's faster permutation can be compared with it step by step.
#include "optscan_reference.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "i18n.h"

namespace {

// "-" alone is an operand too: by custom it names standard input.
bool is_operand(const char *arg) { return arg[0] != '-' || arg[1] == '\0'; }

bool is_end_marker(const char *arg) { return arg[0] == '-' && arg[1] == '-' && arg[2] == '\0'; }

// Option characters are bytes taken as signed, whatever the signedness of
// char on the platform.
int option_code(char c) { return static_cast<signed char>(c); }

int missing_argument_result(const char *optstring) { return optstring[0] == ':' ? ':' : '?'; }

// A short option that requires an argument found no element left for it.
int missing_short_argument(char **argv, const char *optstring, int code, scanner_state *d,
                           bool print_errors)
{
    if (print_errors) {
        fprintf(stderr, _("%s: option requires an argument -- '%c'\n"), argv[0], code);
    }
    d->optopt = code;
    return missing_argument_result(optstring);
}

// The candidate set of an ambiguous long name, one byte per table entry.
struct candidate_set {
    unsigned char *marks = nullptr;

    candidate_set() = default;
    candidate_set(const candidate_set &) = delete;
    candidate_set &operator=(const candidate_set &) = delete;
    ~candidate_set() { free(marks); }
};

void swap_elements(char **argv, int a, int b, int len)
{
    for (int i = 0; i < len; i++) {
        char *tem = argv[a + i];
        argv[a + i] = argv[b + i];
        argv[b + i] = tem;
    }
}

// Moves the skipped operands [skipped_begin, skipped_end) behind the option
// elements [skipped_end, optind) scanned since, each block keeping its order.
// Swapping the shorter block into place repeatedly needs no extra memory.
void exchange(char **argv, scanner_state *d)
{
    int bottom = d->skipped_begin;
    int middle = d->skipped_end;
    int top = d->optind;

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

    d->skipped_begin += d->optind - d->skipped_end;
    d->skipped_end = d->optind;
}

bool same_option(const option &a, const option &b)
{
    return a.has_arg == b.has_arg && a.flag == b.flag && a.val == b.val;
}

// Matches the long option at d->scan_pos, exactly or as an unambiguous prefix,
// and consumes it with its argument. -1 means that, in long-only mode, the
// element is better read as short options; nothing has changed then.
int process_long_option(int argc, char **argv, const char *optstring, const option *longopts,
                        int *longind, bool long_only, scanner_state *d, bool print_errors,
                        const char *prefix)
{
    char *const text = d->scan_pos;
    char *name_end = text;
    while (*name_end != '\0' && *name_end != '=') {
        name_end++;
    }
    const size_t namelen = static_cast<size_t>(name_end - text);

    const option *pfound = nullptr;
    int indfound = -1;
    int n_options = 0;
    for (const option *p = longopts; p->name != nullptr; p++, n_options++) {
        if (strncmp(p->name, text, namelen) == 0 && p->name[namelen] == '\0') {
            pfound = p;
            indfound = n_options;
            break;
        }
    }

    if (pfound == nullptr) {
        candidate_set ambig;
        bool ambig_fallback = false;
        int option_index = 0;
        for (const option *p = longopts; p->name != nullptr; p++, option_index++) {
            if (strncmp(p->name, text, namelen) != 0) {
                continue;
            }
            if (pfound == nullptr) {
                pfound = p;
                indfound = option_index;
            } else if ((long_only || !same_option(*pfound, *p)) && !ambig_fallback) {
                // The set only serves the listing; without a report there is
                // nothing to allocate it for.
                if (!print_errors) {
                    ambig_fallback = true;
                } else if (ambig.marks == nullptr) {
                    ambig.marks =
                        static_cast<unsigned char *>(calloc(static_cast<size_t>(n_options), 1));
                    if (ambig.marks == nullptr) {
                        ambig_fallback = true;
                    } else {
                        ambig.marks[indfound] = 1;
                    }
                }
                if (ambig.marks != nullptr) {
                    ambig.marks[option_index] = 1;
                }
            }
        }

        if (ambig.marks != nullptr || ambig_fallback) {
            if (print_errors) {
                if (ambig_fallback) {
                    fprintf(stderr, _("%s: option '%s%s' is ambiguous\n"), argv[0], prefix, text);
                } else {
                    // One lock around the pieces keeps the listing on one line.
                    flockfile(stderr);
                    fprintf(stderr, _("%s: option '%s%s' is ambiguous; possibilities:"), argv[0],
                            prefix, text);
                    for (int i = 0; i < n_options; i++) {
                        if (ambig.marks[i] != 0) {
                            fprintf(stderr, " '%s%s'", prefix, longopts[i].name);
                        }
                    }
                    fputc('\n', stderr);
                    funlockfile(stderr);
                }
            }
            d->scan_pos += strlen(d->scan_pos);
            d->optind++;
            d->optopt = 0;
            return '?';
        }
    }

    if (pfound == nullptr) {
        if (long_only && argv[d->optind][1] != '-' && strchr(optstring, text[0]) != nullptr) {
            return -1;
        }
        if (print_errors) {
            fprintf(stderr, _("%s: unrecognized option '%s%s'\n"), argv[0], prefix, text);
        }
        d->scan_pos = nullptr;
        d->optind++;
        d->optopt = 0;
        return '?';
    }

    d->optind++;
    d->scan_pos = nullptr;
    if (*name_end == '=') {
        if (pfound->has_arg == no_argument) {
            if (print_errors) {
                fprintf(stderr, _("%s: option '%s%s' doesn't allow an argument\n"), argv[0], prefix,
                        pfound->name);
            }
            d->optopt = pfound->val;
            return '?';
        }
        d->optarg = name_end + 1;
    } else if (pfound->has_arg == required_argument) {
        if (d->optind >= argc) {
            if (print_errors) {
                fprintf(stderr, _("%s: option '%s%s' requires an argument\n"), argv[0], prefix,
                        pfound->name);
            }
            d->optopt = pfound->val;
            return missing_argument_result(optstring);
        }
        d->optarg = argv[d->optind++];
    }

    if (longind != nullptr) {
        *longind = indfound;
    }
    if (pfound->flag != nullptr) {
        *pfound->flag = pfound->val;
        return 0;
    }
    return pfound->val;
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

// The next option character of the cluster at d->scan_pos.
int process_short_option(int argc, char **argv, const char *optstring, const option *longopts,
                         int *longind, scanner_state *d, bool print_errors)
{
    const char c = *d->scan_pos++;
    const char *temp = strchr(optstring, c);
    const int code = option_code(c);

    if (*d->scan_pos == '\0') {
        d->optind++;
    }

    if (temp == nullptr || c == ':' || c == ';') {
        if (print_errors) {
            fprintf(stderr, _("%s: invalid option -- '%c'\n"), argv[0], code);
        }
        d->optopt = code;
        return '?';
    }

    if (c == 'W' && temp[1] == ';' && longopts != nullptr) {
        char *long_text;
        if (*d->scan_pos != '\0') {
            long_text = d->scan_pos;
        } else if (d->optind == argc) {
            return missing_short_argument(argv, optstring, code, d, print_errors);
        } else {
            long_text = argv[d->optind];
        }
        d->scan_pos = long_text;
        d->optarg = nullptr;
        return process_long_option(argc, argv, optstring, longopts, longind, false, d, print_errors,
                                   "-W ");
    }

    if (temp[1] == ':') {
        if (temp[2] == ':') {
            // An optional argument is never taken from the next element.
            if (*d->scan_pos != '\0') {
                d->optarg = d->scan_pos;
                d->optind++;
            }
        } else if (*d->scan_pos != '\0') {
            d->optarg = d->scan_pos;
            d->optind++;
        } else if (d->optind == argc) {
            d->scan_pos = nullptr;
            return missing_short_argument(argv, optstring, code, d, print_errors);
        } else {
            d->optarg = argv[d->optind++];
        }
        d->scan_pos = nullptr;
    }
    return code;
}

}  // namespace

int reference_getopt_internal_r(int argc, char **argv, const char *optstring,
                                const option *longopts, int *longind, bool long_only,
                                scanner_state *d, bool posixly_correct)
{
    if (argc < 1) {
        return -1;
    }

    d->optarg = nullptr;

    if (d->optind == 0 || d->started == 0) {
        optstring = initialize(optstring, d, posixly_correct);
    } else if (optstring[0] == '-' || optstring[0] == '+') {
        optstring++;
    }

    const bool print_errors = d->opterr != 0 && optstring[0] != ':';

    // A scan never reaches argc inside a cluster; a caller that set optind to
    // argc in the middle of one has left nothing to scan. Going on with the
    // cluster would step optind past argc and read beyond argv.
    if (d->optind >= argc) {
        d->scan_pos = nullptr;
    }

    if (d->scan_pos == nullptr || *d->scan_pos == '\0') {
        // The caller may have moved optind back since the last step.
        if (d->skipped_end > d->optind) {
            d->skipped_end = d->optind;
        }
        if (d->skipped_begin > d->optind) {
            d->skipped_begin = d->optind;
        }

        if (d->ordering == ordering_mode::permute_operands) {
            if (d->skipped_begin != d->skipped_end && d->skipped_end != d->optind) {
                exchange(argv, d);
            } else if (d->skipped_end != d->optind) {
                d->skipped_begin = d->optind;
            }
            while (d->optind < argc && is_operand(argv[d->optind])) {
                d->optind++;
            }
            d->skipped_end = d->optind;
        }

        // "--" ends the options; it moves in front of skipped operands like an
        // option, and everything after it is an operand.
        if (d->optind != argc && is_end_marker(argv[d->optind])) {
            d->optind++;
            if (d->skipped_begin != d->skipped_end && d->skipped_end != d->optind) {
                exchange(argv, d);
            } else if (d->skipped_begin == d->skipped_end) {
                d->skipped_begin = d->optind;
            }
            d->skipped_end = argc;
            d->optind = argc;
        }

        if (d->optind == argc) {
            if (d->skipped_begin != d->skipped_end) {
                d->optind = d->skipped_begin;
            }
            return -1;
        }

        if (is_operand(argv[d->optind])) {
            if (d->ordering == ordering_mode::stop_at_operand) {
                return -1;
            }
            d->optarg = argv[d->optind++];
            return 1;
        }

        char *const element = argv[d->optind];
        if (longopts != nullptr) {
            if (element[1] == '-') {
                d->scan_pos = element + 2;
                return process_long_option(argc, argv, optstring, longopts, longind, long_only, d,
                                           print_errors, "--");
            }
            if (long_only && (element[2] != '\0' || strchr(optstring, element[1]) == nullptr)) {
                d->scan_pos = element + 1;
                const int code = process_long_option(argc, argv, optstring, longopts, longind, true,
                                                     d, print_errors, "-");
                if (code != -1) {
                    return code;
                }
            }
        }
        d->scan_pos = element + 1;
    }

    return process_short_option(argc, argv, optstring, longopts, longind, d, print_errors);
}
