// Author names for the version screen. An author's name is also a message of
// the program's text domain, so that a translator can render it for the
// user's language (in another script, say) while the reader still finds the
// name as the program spells it.
//
// proper_name gives the text to show for name: name itself, the very same
// pointer, when the catalog has no translation for it; the translation alone
// when it already holds name, without its surrounding white space, as a
// whole word; otherwise a new text "TRANSLATION (NAME)". The result is never
// null and never to be freed: it is name, catalog memory or a block that
// lives until the process ends. Exhausted memory ends the process through
// xalloc_die.
#ifndef OSTREL_PROPERNAME_H
#define OSTREL_PROPERNAME_H

[[nodiscard]] const char *proper_name(const char *name);

#endif
