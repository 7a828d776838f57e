#include "diag.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config.h"
#include "i18n.h"
#include "progname.h"

#if !HAVE_POSIX_STRERROR_R && HAVE_XPG_STRERROR_R
// The POSIX form of strerror_r: an int result, the text always in buf. The C
// library exports it under this name beside the form that returns a pointer,
// which is the only one its headers declare to C++ programs.
extern "C" int __xpg_strerror_r(int errnum, char *buf, size_t buflen) noexcept;
#endif

int exit_failure = 1;
uint32_t error_message_count = 0;
void (*error_print_progname)() = nullptr;

namespace {

// strerror_r in its POSIX form: 0 with the text in buf, or nonzero when the
// C library cannot describe errnum.
int posix_strerror_r(int errnum, char *buf, size_t size)
{
#if HAVE_POSIX_STRERROR_R
    return strerror_r(errnum, buf, size);
#elif HAVE_XPG_STRERROR_R
    return __xpg_strerror_r(errnum, buf, size);
#else
    // Only the form that returns a pointer, which describes every number; its
    // text may be a constant of the library's, copied here as the POSIX form
    // would have it.
    const char *text = strerror_r(errnum, buf, size);
    if (text != buf) {
        const size_t len = strnlen(text, size - 1);
        memcpy(buf, text, len);
        buf[len] = '\0';
    }
    return 0;
#endif
}

void print_errno_message(int errnum)
{
    char buf[1024];
    const char *reason = buf;
    if (posix_strerror_r(errnum, buf, sizeof buf) != 0) {
        reason = _("Unknown system error");
    }
    fprintf(stderr, ": %s", reason);
}

__attribute__((format(printf, 3, 0))) void error_tail(int status, int errnum, const char *format,
                                                      va_list args)
{
    vfprintf(stderr, format, args);
    ++error_message_count;
    if (errnum != 0) {
        print_errno_message(errnum);
    }
    putc('\n', stderr);
    fflush(stderr);
    if (status != 0) {
        exit(status);
    }
}

// Flushing a closed standard output would only set its error indicator and
// turn a harmless close at exit into a "write error".
bool stdout_is_open()
{
    int fd = fileno(stdout);
    return fd >= 0 && fcntl(fd, F_GETFL) >= 0;
}

}  // namespace

void error(int status, int errnum, const char *format, ...)
{
    if (stdout_is_open()) {
        fflush(stdout);
    }
    if (error_print_progname != nullptr) {
        error_print_progname();
    } else {
        fprintf(stderr, "%s: ", getprogname());
    }
    va_list args;
    va_start(args, format);
    error_tail(status, errnum, format, args);
    va_end(args);
}
