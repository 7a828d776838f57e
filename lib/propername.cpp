// Provisional rendering until the whole-word test lands: the translation, or
// the name itself when there is none.
#include "propername.h"

#include <libintl.h>

const char *proper_name(const char *name)
{
    return gettext(name);
}
