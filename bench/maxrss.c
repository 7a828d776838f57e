/* maxrss PROGRAM [ARG]...: runs PROGRAM with its standard output on
   /dev/null and prints two figures in KiB: its peak resident set size as the
   kernel reports it (ru_maxrss), and its resident set as it exits, counted
   page by page (the Rss of /proc/PID/smaps_rollup, "-" where the process
   cannot be traced). Exits 127 when PROGRAM does not run to its exit.

   The kernel starts a new program's peak at the resident size of the process
   that called exec, so a child spawned straight from a Python interpreter
   reports the interpreter's ten-odd MiB. This launcher is linked statically
   and forks from its own few hundred KiB, which stays below the peak of any
   dynamically linked program.

   ru_maxrss comes from counters that the kernel keeps per CPU and adds up
   only approximately, so it can be off by some tens of KiB either way; the
   page count at exit is exact, and for a program that frees nothing back to
   the system before it exits it is the peak. Address-space randomisation is
   turned off for the child: where the stack, the heap and the libraries land
   decides how many pages a run touches. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/* The Rss line of the exiting process's smaps_rollup, or -1. */
static long resident_at_exit(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/smaps_rollup", (long)pid);
    FILE *f = fopen(path, "r");
    if (f == NULL) {
        return -1;
    }
    long kib = -1;
    char line[256];
    while (fgets(line, sizeof line, f) != NULL) {
        if (strncmp(line, "Rss:", 4) == 0) {
            kib = strtol(line + 4, NULL, 10);
            break;
        }
    }
    fclose(f);
    return kib;
}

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
        /* Untraced, the child still runs; only the second figure is lost. */
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        personality(ADDR_NO_RANDOMIZE);
        execv(argv[1], argv + 1);
        _exit(127);
    }

    long at_exit = -1;
    int status;
    struct rusage usage;
    for (;;) {
        if (wait4(pid, &status, 0, &usage) != pid) {
            fprintf(stderr, "maxrss: wait4: %s\n", strerror(errno));
            return 127;
        }
        if (!WIFSTOPPED(status)) {
            break;
        }
        int deliver = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            at_exit = resident_at_exit(pid);
        } else if (WSTOPSIG(status) == SIGTRAP && at_exit == -1) {
            /* The stop after exec: from here on, stop once more at the exit. */
            ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
        } else {
            deliver = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, NULL, (void *)(long)deliver);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        fprintf(stderr, "maxrss: %s did not run to its exit\n", argv[1]);
        return 127;
    }
    if (at_exit < 0) {
        printf("%ld -\n", usage.ru_maxrss);
    } else {
        printf("%ld %ld\n", usage.ru_maxrss, at_exit);
    }
    return 0;
}
