// Checks of internal invariants that stay in every build. Unlike assert they
// are not compiled out when NDEBUG is defined: code that went on past a broken
// invariant could read beyond the string it walks.
//
//   INVARIANT(count == m);
//
// reports a false condition as a failed assertion, with the condition's own
// text, the file (relative to the source tree, "lib/mbuiter.h", whatever
// prefix maps the build's flags hold), the line and the function, and aborts.
#ifndef OSTREL_INVARIANT_H
#define OSTREL_INVARIANT_H

#include <stddef.h>

// Report a broken invariant on standard error in the form of a failed
// assertion, "file:line: function: Assertion `text' failed.", and abort.
[[noreturn]] void invariant_failed(const char *file, unsigned line, const char *function,
                                   const char *text);

// The same unless holds. The place comes in plain arguments, not in a
// record, so that a check costs the code around it no stores.
inline void invariant_check(bool holds, const char *file, unsigned line, const char *function,
                            const char *text)
{
    if (!holds) {
        invariant_failed(file, line, function, text);
    }
}

// The place of a file of the tree, as the compiler names it, relative to the
// tree. The compiler names a file by the path it was given, rewritten by the
// prefix maps of the flags; a packager's map of the whole tree may win over
// the build's own (Debian's flags turn "<tree>/lib/x.h" into "./lib/x.h" with
// g++, in whichever order the two come). This header knows its own place,
// "lib/invariant.h", so what precedes that in the name the compiler gives it
// is the prefix of every file of the tree. A name without that prefix is
// kept whole.
consteval const char *invariant_tree_path(const char *file)
{
    constexpr const char here[] = __FILE__;
    constexpr const char place[] = "lib/invariant.h";
    constexpr size_t n = sizeof here - 1;
    constexpr size_t m = sizeof place - 1;
    size_t prefix = n >= m ? n - m : 0;
    for (size_t i = 0; prefix > 0 && i < m; i++) {
        if (here[prefix + i] != place[i]) {
            prefix = 0;
        }
    }
    for (size_t i = 0; i < prefix; i++) {
        if (file[i] != here[i]) {
            return file;
        }
    }
    return file + prefix;
}

#define INVARIANT(cond)                                                                         \
    invariant_check(static_cast<bool>(cond), invariant_tree_path(__FILE__), __LINE__, __func__, \
                    #cond)

// A place of a check, for code that checks on behalf of its caller and gives
// the text itself; INVARIANT_SITE() is the place where it is written.
struct invariant_site {
    const char *file;
    unsigned line;
    const char *function;
};

#define INVARIANT_SITE() (invariant_site{invariant_tree_path(__FILE__), __LINE__, __func__})

#endif
