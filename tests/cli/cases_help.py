"""The help screen."""
from cli import Case, TRY, lines
from settings import PACKAGE_NAME

BODY = lines(
    "Print a friendly, customizable greeting.",
    "",
    "  -t, --traditional       use traditional greeting",
    "  -g, --greeting=TEXT     use TEXT as the greeting message",
    "",
    "      --help     display this help and exit",
    "      --version  output version information and exit",
    "",
    "Report bugs to: ostrel-bugs@quorvin.example.org",
    f"{PACKAGE_NAME} home page: <https://ostrel.quorvin.example.org/>",
    "General help using Quorvin software: <https://quorvin.example.org/help/>",
)
TEAMS = f"Report {PACKAGE_NAME} translation bugs to <https://translate.quorvin.example.org/teams/>\n"
USAGE = "Usage: ostrel [OPTION]...\n"
HELP = USAGE + BODY + TEAMS
HELP_EN = USAGE + BODY
XX = {"LANGUAGE": "xx"}
# The fixture catalog xx translates the usage line, one option line (with a
# literal '%'), the home-page line (arguments reordered) and the
# translation-bugs line.
XX_HELP = ("xx usage: ostrel [OPTION]...\n"
           + BODY.replace("use traditional greeting", "100% traditional, %s stays as it is")
                 .replace(f"{PACKAGE_NAME} home page: <https://ostrel.quorvin.example.org/>",
                          f"<https://ostrel.quorvin.example.org/> is the home of {PACKAGE_NAME}")
           + f"xx {PACKAGE_NAME} translation bugs: <https://translate.quorvin.example.org/teams/>\n")

CASES = [
    Case("--help", ["--help"], out=HELP),
    *[Case(f"{abbrev} abbreviates --help", [abbrev], out=HELP)
      for abbrev in ("--h", "--he", "--hel")],
    Case("--help=x is rejected", ["--help=x"],
         err="ostrel: option '--help' doesn't allow an argument\n" + TRY, status=1),
    Case("--help after a greeting option", ["-t", "-g", "x", "--help"], out=HELP),
    Case("--help after an operand", ["foo", "--help"], out=HELP),
    Case("--help after an operand, POSIXLY_CORRECT", ["foo", "--help"],
         env={"POSIXLY_CORRECT": "1"}, err="ostrel: extra operand: foo\n" + TRY, status=1),
    Case("--help after a rejected option", ["-x", "--help"],
         out=HELP, err="ostrel: invalid option -- 'x'\n"),
    Case("--help then --version", ["--help", "--version"], out=HELP),
    Case("usage line names the program as started", ["--help"], argv0="/usr/local/bin/ostrel",
         out="Usage: /usr/local/bin/ostrel [OPTION]...\n" + BODY + TEAMS),

    # The translation-bugs line, by the name of the LC_MESSAGES locale.
    Case("translation-bugs line under C", ["--help"], locale="C", out=HELP),
    Case("translation-bugs line under C.UTF-8", ["--help"], locale="C.UTF-8", out=HELP),
    Case("no translation-bugs line under en_US", ["--help"], locale="en_US.UTF-8", out=HELP_EN),
    Case("LC_MESSAGES alone decides", ["--help"],
         env={"LC_MESSAGES": "en_US.UTF-8", "LC_CTYPE": "de_DE.UTF-8", "LOCPATH": "{locpath}"},
         out=HELP_EN),
    Case("translated help", ["--help"], locale="de_DE.UTF-8", env=XX, out=XX_HELP),

    Case("help to /dev/full", ["--help"], stdout="full",
         err="ostrel: write error: No space left on device\n", status=1),
    Case("help with stdout closed", ["--help"], stdout="closed",
         err="ostrel: write error: Bad file descriptor\n", status=1),
]
