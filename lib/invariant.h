// Checks of internal invariants that stay in every build. Unlike assert they
// are not compiled out when NDEBUG is defined: code that went on past a broken
// invariant could read beyond the string it walks.
//
//   INVARIANT(count == m);
//
// reports a false condition as a failed assertion, with the condition's own
// text, the file (relative to the source tree: the build maps its path), the
// line and the function, and aborts.
#ifndef OSTREL_INVARIANT_H
#define OSTREL_INVARIANT_H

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

#define INVARIANT(cond) \
    invariant_check(static_cast<bool>(cond), __FILE__, __LINE__, __func__, #cond)

// A place of a check, for code that checks on behalf of its caller and gives
// the text itself; INVARIANT_SITE() is the place where it is written.
struct invariant_site {
    const char *file;
    unsigned line;
    const char *function;
};

#define INVARIANT_SITE() (invariant_site{__FILE__, __LINE__, __func__})

#endif
