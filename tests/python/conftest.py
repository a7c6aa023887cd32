"""Shared fixtures of the module's tests: the module itself (skipped with a
message when it is not importable), the program, and small spec files."""

import os
import textwrap

import pytest

scansift = pytest.importorskip(
    "scansift", reason="the scansift module is not on PYTHONPATH (built by SCANSIFT_PYTHON)")

SPEC = textwrap.dedent("""\
    #F f.spec
    #E 1000
    #D Mon Jun 10 17:42:10 2024
    #O0 Two Theta  Theta  Chi

    #S 94 ascan  th 9 11  2 1
    #D Mon Jun 10 17:43:00 2024
    #P0 20 10.5 90
    #L Two Theta  Det  Mon
    1 2 3
    4 5 6

    #S 95 ascan  th 1 2  2 1
    #P0 21 11 nan
    #L x  y
    1.5 nan
    inf None
    +2 1e400
    -0 3
    #C a comment that wraps
    onto a line without "#"

    #F g.spec
    #E 2000
    #O0 Alpha  Beta

    #S 96 timescan
    #@MCA 16C
    #@CHANN 4 10 13 1
    #P0 1 2
    #L t  i0
    0 1
    @A 1 2 3 4
    1 2
    @A 5 6 \\
     7 8
    2 3 4

    #S 95 again
    #L a
    9
    """)


@pytest.fixture
def spec(tmp_path):
    path = tmp_path / "f.spec"
    path.write_text(SPEC)
    return str(path)


@pytest.fixture
def program():
    return os.environ.get("SCANSIFT_BIN")
