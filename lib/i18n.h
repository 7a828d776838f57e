// Message-catalog helpers: _() translates a text through the catalog of the
// text domain selected at start-up; F_() translates a text that is used as a
// printf format; N_() only marks a text for extraction.
//
// A catalog is not part of the program: LANGUAGE may name any file a user
// can write, and a catalog of one's own language comes from a translator.
// A translation used as a format must not make printf read arguments the
// program does not pass, or write through one (%n), so F_() gives the
// translation only when its conversion directives consume exactly the
// arguments of the original, with the same types, and otherwise the
// original itself.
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

// The translation of the printf format msgid when format_matches accepts it,
// otherwise msgid. Leaves errno alone, as gettext does.
[[nodiscard]] __attribute__((format_arg(1))) const char *checked_translation(const char *msgid);

// checked_translation, which never gives a null pointer; saying so here
// spares an instrumented build its null-format paths, as for translate.
__attribute__((format_arg(1))) inline const char *translate_format(const char *msgid)
{
    const char *text = checked_translation(msgid);
    if (text == nullptr) {
        __builtin_unreachable();
    }
    return text;
}

// Whether translation, used as a printf format in place of original, reads
// the same arguments with the same types: each argument of the original is
// consumed, with the same type (int, unsigned int and char as one, passed as
// int), and no other. Directives may be positional (%2$s %1$s), then all of
// them, so that a translator can reorder the arguments, and one argument may
// be used again. Rejected: %n, a conversion the original cannot have (%m, an
// unknown one, a '%' at the end), and a width or precision where the
// original's directive for the same argument has none, or of more than
// format_max_width. False when original itself is no format of this kind.
[[nodiscard]] bool format_matches(const char *original, const char *translation);

// The most arguments a checked format may take.
inline constexpr int format_max_args = 16;

// The widest field (and longest precision) a translation may ask for.
inline constexpr int format_max_width = 4096;

#define _(msgid) translate(msgid)
#define F_(msgid) translate_format(msgid)
#define N_(msgid) msgid

#endif
