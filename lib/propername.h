// Author-name rendering for the version screen.
#ifndef OSTREL_PROPERNAME_H
#define OSTREL_PROPERNAME_H

// The text to show for name: the name itself when the catalog has no
// translation, the translation alone when it already holds the name as a
// whole word, else "TRANSLATION (NAME)". The result is never freed.
[[nodiscard]] const char *proper_name(const char *name);

#endif
