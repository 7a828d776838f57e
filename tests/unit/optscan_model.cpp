#include "optscan_model.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

bool operand(const char *arg) { return arg[0] != '-' || arg[1] == '\0'; }

// An element by its text and its place in the vector as the scan found it,
// which tells equal texts apart.
std::string text(const optscan_model &m, const char *p)
{
    const auto at = std::find(m.given.begin(), m.given.end(), p);
    if (at == m.given.end()) {
        return p != nullptr ? std::string("\"") + p + "\" (not an element)" : "null";
    }
    return std::string("\"") + p + "\" (given at " + std::to_string(at - m.given.begin()) + ")";
}

// The skipped operands [skipped_begin, skipped_end) trade places with the
// options [skipped_end, optind) scanned since, each block keeping its order.
void exchange(optscan_model &m)
{
    std::rotate(m.argv.begin() + m.skipped_begin, m.argv.begin() + m.skipped_end,
                m.argv.begin() + m.optind);
    m.skipped_begin += m.optind - m.skipped_end;
    m.skipped_end = m.optind;
}

// Where the model and the scanner's vector first differ in [from, to).
std::string compare(const optscan_model &m, char *const *argv, int from, int to)
{
    for (int i = from; i < to; i++) {
        if (argv[i] != m.argv[static_cast<size_t>(i)]) {
            return "argv[" + std::to_string(i) + "] is " + text(m, argv[i]) +
                   ", the exchange has " + text(m, m.argv[static_cast<size_t>(i)]);
        }
    }
    return "";
}

std::string expect_end(const optscan_model &m, int result, int optind, char *const *argv)
{
    if (result != -1 || optind != m.optind) {
        return "the options end with optind " + std::to_string(m.optind) + ", the scanner gives " +
               std::to_string(result) + " with optind " + std::to_string(optind);
    }
    return compare(m, argv, 0, static_cast<int>(m.argv.size()));
}

enum class element_kind { end, operand, option };

// Takes a new element as the block exchange does: the skipped block moves
// behind the options scanned since, the operands that follow are skipped,
// and "--" moves in front of the skipped block like an option.
element_kind take_element(optscan_model &m)
{
    const int argc = static_cast<int>(m.argv.size());
    m.skipped_end = std::min(m.skipped_end, m.optind);
    m.skipped_begin = std::min(m.skipped_begin, m.optind);
    if (m.ordering == ordering_mode::permute_operands) {
        if (m.skipped_begin != m.skipped_end && m.skipped_end != m.optind) {
            exchange(m);
        } else if (m.skipped_end != m.optind) {
            m.skipped_begin = m.optind;
        }
        while (m.optind < argc && operand(m.argv[static_cast<size_t>(m.optind)])) {
            m.optind++;
        }
        m.skipped_end = m.optind;
    }
    if (m.optind < argc && strcmp(m.argv[static_cast<size_t>(m.optind)], "--") == 0) {
        m.optind++;
        if (m.skipped_begin != m.skipped_end && m.skipped_end != m.optind) {
            exchange(m);
        } else if (m.skipped_begin == m.skipped_end) {
            m.skipped_begin = m.optind;
        }
        m.skipped_end = argc;
        m.optind = argc;
    }
    if (m.optind == argc) {
        if (m.skipped_begin != m.skipped_end) {
            m.optind = m.skipped_begin;
        }
        return element_kind::end;
    }
    if (!operand(m.argv[static_cast<size_t>(m.optind)])) {
        return element_kind::option;
    }
    return m.ordering == ordering_mode::stop_at_operand ? element_kind::end : element_kind::operand;
}

// An operand handed back in place, as code 1.
std::string expect_operand(optscan_model &m, int result, int optind, const char *optarg,
                           char *const *argv)
{
    char *const element = m.argv[static_cast<size_t>(m.optind++)];
    if (result != 1 || optarg != element || optind != m.optind) {
        return "the operand " + text(m, element) + " comes back as 1 with optind " +
               std::to_string(m.optind) + ", the scanner gives " + std::to_string(result) +
               " with optind " + std::to_string(optind);
    }
    return compare(m, argv, m.optind - 1, m.optind);
}

// An option element, or the rest of a cluster: the step stays in the cluster
// or takes the element and up to two more ("-W", "name", and name's
// argument). How many is the scanner's to say.
std::string follow_option(optscan_model &m, int result, int optind, char *const *argv)
{
    const int argc = static_cast<int>(m.argv.size());
    const int scanned = m.optind;
    if (optind < scanned || optind > scanned + 3 || optind > argc) {
        return "the step scanned argv[" + std::to_string(scanned) + "] and left optind at " +
               std::to_string(optind);
    }
    m.optind = optind;
    m.in_cluster = optind == scanned;
    if (result == -1) {
        // An option character that is -1 as a signed byte: the caller stops
        // here and reads the vector as the scan's end.
        return compare(m, argv, 0, argc);
    }
    return compare(m, argv, scanned, std::max(optind, scanned + 1));
}

}  // namespace

ordering_mode model_ordering(const char *options, bool posixly_correct)
{
    if (options[0] == '-') {
        return ordering_mode::return_operands;
    }
    const bool stop = options[0] == '+' || posixly_correct || getenv("POSIXLY_CORRECT") != nullptr;
    return stop ? ordering_mode::stop_at_operand : ordering_mode::permute_operands;
}

optscan_model model_of(int argc, char *const *argv, ordering_mode ordering)
{
    optscan_model m;
    m.argv.assign(argv, argv + argc);
    m.given = m.argv;
    m.ordering = ordering;
    return m;
}

void model_set_optind(optscan_model &m, int optind)
{
    m.optind = optind;
    if (optind == 0) {
        m.optind = 1;
        m.skipped_begin = 1;
        m.skipped_end = 1;
        m.in_cluster = false;
    }
}

std::string model_step(optscan_model &m, int result, int optind, const char *optarg,
                       char *const *argv)
{
    m.in_cluster = m.in_cluster && m.optind < static_cast<int>(m.argv.size());
    if (!m.in_cluster) {
        switch (take_element(m)) {
        case element_kind::end:
            return expect_end(m, result, optind, argv);
        case element_kind::operand:
            return expect_operand(m, result, optind, optarg, argv);
        case element_kind::option:
            break;
        }
    }
    return follow_option(m, result, optind, argv);
}
