#include "xalloc.h"

#include <stdlib.h>

#include "diag.h"
#include "i18n.h"

void *xmalloc(size_t size)
{
    void *p = malloc(size);
    if (p == nullptr && size != 0) {
        xalloc_die();
    }
    return p;
}

void xalloc_die()
{
    error(exit_failure, 0, "%s", _("memory exhausted"));
    // error returns only for status 0; exit_failure is never 0, but should
    // it be, this function must still not return.
    abort();
}
