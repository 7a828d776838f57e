#include "closeout.h"

#include <errno.h>
#include <stdlib.h>

#include "config.h"
#include "diag.h"
#include "i18n.h"

#if HAVE_FPENDING
#include <stdio_ext.h>
#endif

int close_stream(FILE *stream)
{
#if HAVE_FPENDING
    const bool some_pending = __fpending(stream) != 0;
    const bool prev_fail = ferror(stream) != 0;
    const bool fclose_fail = fclose(stream) != 0;
#else
    // Without a count of the pending bytes, a flush first tells whether
    // there were any that could not be written: a failed flush had some. Its
    // reason is what the close would have reported.
    const bool prev_fail = ferror(stream) != 0;
    const bool some_pending = fflush(stream) != 0;
    const int flush_errno = errno;
    bool fclose_fail = fclose(stream) != 0;
    if (some_pending && !prev_fail) {
        errno = flush_errno;
        fclose_fail = true;
    }
#endif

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
