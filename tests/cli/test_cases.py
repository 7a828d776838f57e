"""Every case of the tables cases_*.py beside this file, one pytest test
each, named "<table>: <case name>"; a failure shows a unified diff of what
differs."""
import itertools

import pytest

import harness

TABLES = harness.load_tables()
CASES = [(table, case) for table, module in TABLES for case in module.CASES]
_counter = itertools.count()


@pytest.fixture(scope="session")
def prepared(setup, pytestconfig):
    """The tables' fixtures made in the program's catalog directory, and the
    links and log directories a wrapper or a sanitizer needs."""
    catalogs = pytestconfig.getoption("catalogs")
    for _, module in TABLES:
        if hasattr(module, "prepare"):
            if not catalogs:
                pytest.fail("the tables need --catalogs, the program's catalog directory")
            module.prepare(harness.pathlib.Path(catalogs))
    if setup.wrapper or setup.sanitized:
        setup.logs.mkdir(parents=True, exist_ok=True)
        for stale in setup.logs.iterdir():
            stale.unlink()
    if setup.wrapper:
        setup.links.mkdir(parents=True, exist_ok=True)
        harness.make_links(CASES, setup)
    return setup


@pytest.mark.parametrize("case", [c for _, c in CASES],
                         ids=[f"{table}: {case.name}" for table, case in CASES])
def test_case(case, prepared):
    setup = prepared
    if harness.locale_missing(case, setup.locpath):
        pytest.fail(f"test locale {case.locale} is missing from {setup.locpath}: the build makes it")
    reason = harness.skip_reason(case, setup)
    if reason:
        pytest.skip(reason)
    log_path = None
    if setup.wrapper or setup.sanitized:
        log_path = setup.logs / f"{next(_counter)}.log"
    report = harness.problems(case, harness.run(case, setup, log_path), setup)
    if report:
        pytest.fail(report, pytrace=False)
