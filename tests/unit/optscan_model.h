// A model of the order in which the option scanner leaves the argument
// vector, for its unit test and fuzz target: the plain block exchange, which
// moves every skipped operand behind the options that follow it at each step
// that takes a new element. The model knows operands, "--" and the ordering
// modes, and nothing of options: how much of the vector a step consumes it
// learns from the scanner's optind after the step. From that it predicts what
// the scanner promises: the end of the options (the result -1, optind at the
// first operand, the whole vector in order), an operand handed back in place,
// and between steps the element being scanned at argv[optind] during a
// cluster, or the elements just consumed below optind.
#ifndef OSTREL_OPTSCAN_MODEL_H
#define OSTREL_OPTSCAN_MODEL_H

#include <string>
#include <vector>

#include "optscan.h"

struct optscan_model {
    std::vector<char *> argv;   // argv[0] up to argc, as the exchange leaves it
    std::vector<char *> given;  // as the scan found it, to name elements by
    ordering_mode ordering = ordering_mode::permute_operands;
    int optind = 1;
    int skipped_begin = 1;
    int skipped_end = 1;
    bool in_cluster = false;
};

// The mode a scan with this option string takes, as initialisation chooses it
// from the string's first character, the POSIX flag and the environment.
ordering_mode model_ordering(const char *options, bool posixly_correct);

// A model of a scan about to start on argv, which the model copies.
optscan_model model_of(int argc, char *const *argv, ordering_mode ordering);

// The caller set optind between steps; 0 starts a new scan.
void model_set_optind(optscan_model &m, int optind);

// Follows one step of the scanner, given its result, optind and optarg and
// the vector as it left it: an empty string when the step agrees with the
// model, else what differs.
std::string model_step(optscan_model &m, int result, int optind, const char *optarg,
                       char *const *argv);

#endif
