/* maxrss PROGRAM [ARG]...: runs PROGRAM with its standard output on
   /dev/null and prints its peak resident set size in KiB, or exits 127.

   The kernel starts a new program's peak at the resident size of the process
   that called exec, so a child spawned straight from a Python interpreter
   reports the interpreter's ten-odd MiB. This launcher is linked statically
   and forks from its own few hundred KiB, which stays below the peak of any
   dynamically linked program. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: maxrss PROGRAM [ARG]...\n", stderr);
        return 127;
    }
    pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "maxrss: fork: %s\n", strerror(errno));
        return 127;
    }
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) {
        fprintf(stderr, "maxrss: wait4: %s\n", strerror(errno));
        return 127;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        fprintf(stderr, "maxrss: %s did not run to its exit\n", argv[1]);
        return 127;
    }
    printf("%ld\n", usage.ru_maxrss);
    return 0;
}
