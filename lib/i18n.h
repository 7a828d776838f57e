// Message-catalog helpers: _() translates a text through the catalog of the
// text domain selected at start-up; N_() only marks a text for extraction.
#ifndef OSTREL_I18N_H
#define OSTREL_I18N_H

#include <libintl.h>

// format_arg lets the compiler check a translated text used as a printf
// format against the arguments, exactly as it checks the untranslated one.
__attribute__((format_arg(1))) inline const char *translate(const char *msgid)
{
    // gettext gives msgid itself back when there is no translation, never a
    // null pointer. Saying so spares an instrumented build the null paths it
    // would otherwise add before each translated format, paths on which the
    // compiler then warns of a null format.
    const char *text = gettext(msgid);
    if (text == nullptr) {
        __builtin_unreachable();
    }
    return text;
}

#define _(msgid) translate(msgid)
#define N_(msgid) msgid

#endif
