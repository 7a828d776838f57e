#include "closeout.h"

#include <errno.h>
#include <stdio_ext.h>
#include <stdlib.h>

#include "diag.h"
#include "i18n.h"

int close_stream(FILE *stream)
{
    const bool some_pending = __fpending(stream) != 0;
    const bool prev_fail = ferror(stream) != 0;
    const bool fclose_fail = fclose(stream) != 0;

    if (prev_fail || (fclose_fail && (some_pending || errno != EBADF))) {
        if (!fclose_fail) {
            errno = 0;
        }
        return EOF;
    }
    return 0;
}

void close_stdout()
{
    if (close_stream(stdout) != 0) {
        // The catalog lookup must not lose the reason of the failed close.
        const int saved_errno = errno;
        const char *write_error = _("write error");
        error(0, saved_errno, "%s", write_error);
        _Exit(exit_failure);
    }
    if (close_stream(stderr) != 0) {
        _Exit(exit_failure);
    }
}
