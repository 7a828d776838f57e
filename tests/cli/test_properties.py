"""Properties of every run of the program, over argument vectors,
environments and standard outputs drawn by Hypothesis.

Each run must end by exit, never by a signal, with status 0 or 1. With 1
there is a diagnostic on standard error, and for a usage error nothing on
standard output; with 0 everything written reached standard output, and what
was written is what a small model of the command line says: the help or
version screen (as the program prints it alone in the same environment), the
default or traditional greeting, or the greeting text given.

OSTREL_PROPERTY_EXAMPLES sets the number of runs (200 unless set); the
examples are the same in every run unless OSTREL_PROPERTY_RANDOM is set."""
import os

import pytest
from hypothesis import HealthCheck, event, given, settings
from hypothesis import strategies as st

import harness
from cli import Case

LONG = (b"greeting", b"traditional", b"help", b"version")

# Locale, and the encoding the greeting must be valid in.
LOCALES = {
    "C": "ascii",
    "C.UTF-8": "utf-8",
    "de_DE.UTF-8": "utf-8",
    "ja_JP.UTF-8": "utf-8",
    "de_DE.ISO-8859-1": "latin-1",
}


def model(argv, posix):
    """What the command line asks for: ("help",), ("version",),
    ("default",), ("traditional",), ("text", bytes) or ("usage",)."""
    chosen = ("default",)
    rejected = False
    operands = False
    i = 0
    while i < len(argv):
        arg = argv[i]
        i += 1
        if arg == b"--":
            operands = operands or i < len(argv)
            break
        if arg.startswith(b"--"):
            name, eq, value = arg[2:].partition(b"=")
            found = [o for o in LONG if o == name] or [o for o in LONG if o.startswith(name)]
            if len(found) != 1:
                rejected = True
            elif found[0] == b"greeting":
                if eq:
                    chosen = ("text", value)
                elif i < len(argv):
                    chosen = ("text", argv[i])
                    i += 1
                else:
                    rejected = True
            elif eq:
                rejected = True
            elif found[0] == b"traditional":
                chosen = ("traditional",)
            else:
                return (found[0].decode(),)
        elif arg.startswith(b"-") and arg != b"-":
            for j in range(1, len(arg)):
                letter = arg[j:j + 1]
                if letter == b"t":
                    chosen = ("traditional",)
                elif letter == b"g":
                    if arg[j + 1:]:
                        chosen = ("text", arg[j + 1:])
                    elif i < len(argv):
                        chosen = ("text", argv[i])
                        i += 1
                    else:
                        rejected = True
                    break
                else:
                    rejected = True
        else:
            operands = True
            if posix:
                break
    return ("usage",) if rejected or operands else chosen


TEXT = st.binary(max_size=24).map(lambda b: b.replace(b"\0", b""))
OPTION_TEXTS = [
    b"-t", b"--traditional", b"--trad", b"--t", b"-g", b"--greeting", b"--gr", b"--g",
    b"--help", b"--he", b"--h", b"--version", b"--vers", b"--v", b"--", b"-", b"-x",
    b"-:", b"-?", b"-tt", b"--foo", b"--tr=x", b"--help=x", b"--=x", b"---", b"--\xff",
]
ELEMENT = st.one_of(
    st.sampled_from(OPTION_TEXTS),
    TEXT.map(lambda t: b"-g" + t),
    TEXT.map(lambda t: b"-tg" + t),
    TEXT.map(lambda t: b"--greeting=" + t),
    TEXT.map(lambda t: b"--gre=" + t),
    TEXT,
    st.binary(min_size=1, max_size=4).map(lambda b: b"-" + b.replace(b"\0", b"x")),
    # Long elements, rarely.
    st.integers(1000, 20000).map(lambda n: b"\xc3\xa9" * (n // 2) + b"\xff" * (n % 2)),
)


def run(setup, args, locale, language, posix, stdout="pipe"):
    env = {}
    if language:
        env["LANGUAGE"] = language
    if posix:
        env["POSIXLY_CORRECT"] = "1"
    case = Case("property", list(args), locale=locale, env=env, stdout=stdout)
    log_path = None
    if setup.sanitized:
        setup.logs.mkdir(parents=True, exist_ok=True)
        log_path = setup.logs / "property.log"
    out, err, status, log = harness.execute(case, setup, log_path=log_path)
    assert not log, f"a sanitizer reported:\n{log}"
    return out, err, status


_references = {}


def reference(setup, args, locale, language, posix):
    """What the program prints for a plain request in this environment."""
    key = (args, locale, language, posix)
    if key not in _references:
        _references[key] = run(setup, args, locale, language, posix)
    return _references[key]


@pytest.fixture(scope="module")
def plain_setup(setup):
    if setup.wrapper:
        pytest.skip("runs the program directly, not under a wrapper")
    return setup


@settings(max_examples=int(os.environ.get("OSTREL_PROPERTY_EXAMPLES", "200")),
          derandomize="OSTREL_PROPERTY_RANDOM" not in os.environ,
          deadline=None, database=None,
          suppress_health_check=[HealthCheck.function_scoped_fixture, HealthCheck.too_slow])
@given(argv=st.lists(ELEMENT, max_size=8),
       locale=st.sampled_from(sorted(LOCALES)),
       language=st.sampled_from(["", "de", "xx"]),
       posix=st.booleans(),
       stdout=st.sampled_from(["pipe", "pipe", "pipe", "full", "closed"]))
def test_every_run(plain_setup, argv, locale, language, posix, stdout):
    setup = plain_setup
    out, err, status = run(setup, argv, locale, language, posix, stdout)
    assert status in (0, 1), f"status {status}: {err!r}"
    if status == 1:
        assert err, "a failure without a diagnostic"
    if stdout != "pipe":
        # Every successful run prints something, which cannot be written.
        assert status == 1
        return

    want = model(argv, posix)
    event(want[0])
    if want == ("usage",):
        assert status == 1 and out == b""
        try_line = reference(setup, (b"--no-such-option",), locale, language, posix)[1]
        assert err.endswith(try_line.splitlines(keepends=True)[-1])
        return
    if want[0] == "text":
        text = want[1]
        if setup.other_libc:
            # Another C library has its own idea of which bytes are
            # characters in which locale: the greeting is printed whole or
            # refused with a diagnostic, nothing between.
            assert (out, status) in ((text + b"\n", 0), (b"", 1))
            return
        try:
            text.decode(LOCALES[locale])
        except UnicodeDecodeError:
            assert status == 1 and out == b"", "an invalid greeting was printed"
            return
        assert (out, status) == (text + b"\n", 0)
        assert err == b""
        return
    plain = {"help": (b"--help",), "version": (b"--version",),
             "default": (), "traditional": (b"-t",)}[want[0]]
    expected = reference(setup, plain, locale, language, posix)
    assert status == 0 and out == expected[0]
    if want[0] in ("default", "traditional"):
        assert err == b""
