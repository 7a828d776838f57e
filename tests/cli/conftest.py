"""pytest options and the shared set-up of the end-to-end tests.

The tests run a built program; CMake passes where it is (see the script
tests/cli/cases in the build tree, which runs these tests with the right
options and passes on any other pytest arguments, such as -k)."""
import os
import pathlib

import pytest

from harness import Setup


def pytest_addoption(parser):
    group = parser.getgroup("ostrel")
    group.addoption("--program", required=True, help="the built program under test")
    group.addoption("--locpath", required=True, help="the build tree's test locales")
    group.addoption("--catalogs", help="the program's catalog directory, for the tables' fixtures")
    group.addoption("--wrapper", default=os.environ.get("OSTREL_CLI_WRAPPER", ""),
                    help="command to run the program under, e.g. valgrind options")
    group.addoption("--emulator", action="append", default=[],
                    help="one word of the command that runs the program, a foreign one"
                         " (qemu-user and its options); given once per word")
    group.addoption("--sanitized", action="store_true",
                    help="the program is built with sanitizers")
    group.addoption("--other-libc", action="store_true",
                    help="the program is built on another C library than this one")


@pytest.fixture(scope="session")
def setup(pytestconfig):
    program = str(pathlib.Path(pytestconfig.getoption("program")).resolve())
    # Each pytest worker has a directory of its own for links and logs.
    worker = os.environ.get("PYTEST_XDIST_WORKER", "main")
    work = pathlib.Path(program).parent / "wrapped" / worker
    wrapper = pytestconfig.getoption("wrapper")
    return Setup(program=program, locpath=pytestconfig.getoption("locpath"),
                 wrapper=wrapper.split() if wrapper else [],
                 emulator=pytestconfig.getoption("emulator"),
                 sanitized=pytestconfig.getoption("sanitized"),
                 other_libc=pytestconfig.getoption("other_libc"),
                 links=work / "bin", logs=work / "logs")
