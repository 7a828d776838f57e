// The tests' reference scanner: the same steps as _getopt_internal_r, with
// the plain block exchange for permutation. Only the fields of scanner_state
// that the plain scanner has are used; the record must not be shared with the
// scanner itself.
#ifndef OSTREL_OPTSCAN_REFERENCE_H
#define OSTREL_OPTSCAN_REFERENCE_H

#include "optscan.h"

int reference_getopt_internal_r(int argc, char **argv, const char *options,
                                const option *long_options, int *opt_index, bool long_only,
                                scanner_state *d, bool posixly_correct);

#endif
