"""The end-to-end case record and its helpers, shared by the case tables.

A case runs the program once as a user would: the exact argument vector
(argv[0] included), an environment that starts empty, standard output on a
pipe, /dev/full, a pipe whose reader has gone, a descriptor open only for
reading, or closed, standard error on a pipe, /dev/full or closed, and if
asked a limited address space; and it compares the exact bytes of standard
output and standard error and the exit status.
"""
from dataclasses import dataclass, field

# Locales the C library always has; every other one is made into the build
# tree and reached through LOCPATH.
SYSTEM_LOCALES = {"C", "POSIX", "C.UTF-8", "C.utf8"}


@dataclass
class Case:
    name: str
    args: list                    # after argv[0]; str or bytes items
    out: object = ""              # expected standard output, str (UTF-8) or bytes
    err: object = ""              # expected standard error
    status: int = 0               # exit status; -N for death by signal N
    argv0: object = "ostrel"
    locale: str = ""              # LC_ALL; a build-tree locale also sets LOCPATH
    env: dict = field(default_factory=dict)   # further variables
    stdout: str = "pipe"          # pipe | full | closed | gone | readonly
    stderr: str = "pipe"          # pipe | closed | full
    sigpipe: str = "default"      # default | ignore, for stdout "gone"
    # Nonzero: the address space is limited to what the program needs to
    # start (the runner measures it) plus this many bytes. Such cases are
    # skipped under a wrapper or a sanitizer, which need address space of
    # their own.
    memory_headroom: int = 0
    # Nonzero: the case runs once under every limit from what start-up needs
    # up to that plus this many bytes, a page apart, and each run must give
    # the expected result or one of the alternatives (out, err, status); the
    # run under the highest limit must give the expected one. Skipped like
    # memory_headroom.
    memory_sweep: int = 0
    alternatives: list = field(default_factory=list)
    timeout: int = 120            # seconds, ten times that under a wrapper


def lines(*texts):
    """Joins lines, each followed by a newline."""
    return "".join(t + "\n" for t in texts)


# Texts that many cases expect.
TRY = "Try 'ostrel --help' for more information.\n"
HELLO = "Hello, world!\n"
TRAD = "hello, world\n"
POSIX = {"POSIXLY_CORRECT": ""}
EILSEQ = "Invalid or incomplete multibyte or wide character"
AMBIGUOUS = ("ostrel: option '--=x' is ambiguous; possibilities:"
             " '--greeting' '--traditional' '--help' '--version'\n")
