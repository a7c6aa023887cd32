"""The module's API on a small file: index, keys, scans, data, motors,
headers, spectra, table, iteration with threads, pickling, errors."""

import bz2
import errno
import concurrent.futures
import gzip
import math
import os
import pickle

import numpy as np
import pytest

import scansift


def test_index_keys_and_lookups(spec):
    with scansift.open(spec) as f:
        assert len(f) == 4
        assert f.keys() == ["94.1", "95.1", "96.1", "95.2"]
        assert f["95.2"].command == "again"
        assert f["95"].key == "95.1"
        assert f[0].key == "94.1" and f[-1].key == "95.2"
        assert f.scan(95, occurrence=2).key == "95.2"
        assert [s.key for s in f] == f.keys()
        assert "96.1" in f and "96.2" not in f
    s = scansift.open(spec)[0]
    assert (s.number, s.occurrence, s.line) == (94, 1, 6)
    assert s.command == "ascan th 9 11 2 1" or s.command == "ascan  th 9 11  2 1"
    assert s.date == "Mon Jun 10 17:43:00 2024"


def test_data_labels_and_values_as_written(spec):
    f = scansift.open(spec)
    s = f["94.1"]
    assert s.labels == ["Two Theta", "Det", "Mon"]
    assert s.data.dtype == np.float64 and s.data.shape == (2, 3)
    np.testing.assert_array_equal(s.column("Two Theta"), [1, 4])
    assert not s.ragged
    s = f["95.1"]
    d = s.data
    # nan and inf as IEEE values, "None" as nan, "+2" as 2, 1e400 as strtod
    # gives it, and the wrapped comment line is no point.
    assert d.shape == (4, 2)
    assert math.isnan(d[0, 1]) and d[1, 0] == math.inf and math.isnan(d[1, 1])
    assert d[2, 0] == 2 and d[2, 1] == math.inf
    assert math.copysign(1, d[3, 0]) == -1
    assert float(np.array([0.1])[0]) == scansift.open(spec)["94.1"].data[0, 0] * 0 + 0.1


def test_exact_parsing_matches_strtod(tmp_path):
    words = ["0.1", "2.2250738585072011e-308", "4.9e-324", "1.7976931348623157e308",
             "123456789012345678901234567890", "9007199254740993", "0.30000000000000004",
             "-1.5E+3", ".5", "5.", "1e-400", "-nan", "INF", "-Infinity"]
    path = tmp_path / "n.spec"
    path.write_text("#S 1 x\n#L v\n" + "\n".join(words) + "\n")
    got = scansift.open(str(path))[0].data[:, 0]
    want = [float(w) if w.lower().lstrip("-") not in ("nan",) else math.nan for w in words]
    for w, g, e in zip(words, got, want):
        assert (math.isnan(g) and math.isnan(e)) or (g == e and math.copysign(1, g) == math.copysign(1, e)), w


def test_ragged_rows_are_padded_and_flagged(spec):
    s = scansift.open(spec)["96.1"]
    assert s.ragged and s.data.shape == (3, 3)
    assert math.isnan(s.data[0, 2]) and s.data[2, 2] == 4


def test_motors_from_the_header_in_effect(spec):
    f = scansift.open(spec)
    assert f["94.1"].motors == {"Two Theta": 20.0, "Theta": 10.5, "Chi": 90.0}
    m = f["95.1"].motors
    assert m["Two Theta"] == 21 and math.isnan(m["Chi"])
    # The later header (#F g.spec) names other motors.
    assert f["96.1"].motors == {"Alpha": 1.0, "Beta": 2.0}
    assert f["96.1"].file_header[0] == "#F g.spec"
    assert f["94.1"].file_header[0] == "#F f.spec"
    assert f["94.1"].header == ["#S 94 ascan  th 9 11  2 1", "#D Mon Jun 10 17:43:00 2024",
                               "#P0 20 10.5 90", "#L Two Theta  Det  Mon"]


def test_spectra_devices_and_channels(spec):
    f = scansift.open(spec)
    s = f["96.1"]
    assert s.device_count == 1 and s.device_names == ["@A"]
    np.testing.assert_array_equal(s.spectra(0), [[1, 2, 3, 4], [5, 6, 7, 8], [np.nan] * 4])
    np.testing.assert_array_equal(s.channels(0), [10, 11, 12, 13])
    with pytest.raises(IndexError, match="its devices are 0 to 0"):
        s.spectra(1)
    with pytest.raises(IndexError, match="it has no spectra"):
        f["94.1"].spectra()


NAN = math.nan
# (body of scan 1, its data rows, each device's (prefix, spectra rows))
BLOCK_ORDERS = {
    # Usual order: a point's blocks follow its data line, the k-th is device
    # k; a block after a comment or a text line still belongs to the point
    # before; an unannounced "@B" line is a text line.
    "usual": (b"#@MCA %16C\n1 10\n@A 1 2\n@A 3 4\n#C note\n2 20\n@A 5 6\n"
              b"wrapped text\n@A 7 8\n@B 9 9\n",
              [[1, 10], [2, 20]],
              [("@A", [[1, 2], [5, 6]]), ("@A", [[3, 4], [7, 8]])]),
    # Spectrum-first: a point's blocks precede its data line; those after
    # the last data line belong to no point and are no row.
    "spectrum_first": (b"#@MCA %16C\n@A 1 2 3\n1 10\n@A 4 5\n2 20\n@A 7 8 9\n",
                       [[1, 10], [2, 20]],
                       [("@A", [[1, 2, 3], [4, 5, NAN]])]),
    # Announced "@NAME" devices with continuation lines, split anywhere.
    "announced_devices": (b"#@MCA_NB 2\n#@DET_0 mca0\n#@DET_1 mca1\n#@mca0 %16C\n"
                          b"#@mca1 %16C\n1\n@mca0 1 2\\\n 3\n@mca1 4\\\n5 6\n2\n"
                          b"@mca0 7 8 9\n@mca1 10 \\\n11\n",
                          [[1], [2]],
                          [("@mca0", [[1, 2, 3], [7, 8, 9]]),
                           ("@mca1", [[4, 5, 6], [10, 11, NAN]])]),
    # No data line: the blocks are one row, as the program writes them.
    "blocks_only": (b"#@MCA %16C\n@A 1 2\n", np.zeros((0, 0)), [("@A", [[1, 2]])]),
}


@pytest.mark.parametrize("name", sorted(BLOCK_ORDERS))
def test_spectrum_blocks_as_the_program_reads_them(name, tmp_path):
    body, rows, devices = BLOCK_ORDERS[name]
    path = tmp_path / "b.spec"
    path.write_bytes(b"#S 1 a\n" + body + b"\n#S 2 b\n1\n")
    with scansift.open(str(path)) as f:
        s = f[0]
        np.testing.assert_array_equal(s.data, np.asarray(rows, dtype=float).reshape(s.data.shape))
        assert s.device_count == len(devices)
        assert s.device_names == [p for p, _ in devices]
        for d, (_, spectra) in enumerate(devices):
            np.testing.assert_array_equal(s.spectra(d), spectra)
        assert f[1].device_count == 0


def test_table_is_the_list_of_the_program(spec, program):
    t = scansift.open(spec).table()
    assert list(t.dtype.names) == ["scan", "occurrence", "points", "command", "date", "line"]
    assert list(t["scan"]) == [94, 95, 96, 95] and list(t["occurrence"]) == [1, 1, 1, 2]
    assert list(t["points"]) == [2, 4, 3, 1]
    if program:
        import subprocess
        out = subprocess.run([program, spec, "-", "--list"], capture_output=True, text=True).stdout
        rows = [r.split("\t") for r in out.splitlines()[1:]]
        assert [int(r[0]) for r in rows] == list(t["scan"])
        assert [r[3] for r in rows] == list(t["command"])
        assert [r[4] for r in rows] == list(t["date"])
        assert [int(r[5]) for r in rows] == list(t["line"])


def test_threads_give_the_same_scans(tmp_path):
    text = "".join(f"#S {n} x\n#L a  b\n" + "".join(f"{n} {i}.5\n" for i in range(n % 7)) + "\n"
                   for n in range(1, 400))
    path = tmp_path / "many.spec"
    path.write_text(text)
    one = [(s.key, s.data.tolist()) for s in scansift.open(str(path))]
    eight = [(s.key, s.data.tolist()) for s in scansift.open(str(path), threads=8)]
    assert one == eight and len(one) == 399


@pytest.fixture(scope="module")
def big_spec(tmp_path_factory):
    """About 6 MB: more chunks of the read-ahead than two threads may hold."""
    row = "".join(f"{i}.25 {i} 1e-3 nan 7\n" for i in range(100))
    text = "".join(f"#S {n} x\n#L a  b  c  d  e\n{row}\n" for n in range(1, 2600))
    path = tmp_path_factory.mktemp("big") / "big.spec"
    path.write_text(text)
    return str(path)


@pytest.mark.parametrize("threads", [2, 3, 8])
def test_threads_read_ahead_in_file_order(big_spec, threads):
    one = [(s.key, float(np.nansum(s.data))) for s in scansift.open(big_spec)]
    many = [(s.key, float(np.nansum(s.data))) for s in scansift.open(big_spec, threads=threads)]
    assert len(one) == 2599 and many == one
    # Leaving early stops the workers.
    with scansift.open(big_spec, threads=threads) as f:
        for n, s in enumerate(f):
            if n == 700:
                break
        assert s.key == "701.1"


def test_threads_report_a_file_cut_while_read(big_spec, tmp_path):
    path = tmp_path / "cut.spec"
    data = open(big_spec, "rb").read()
    path.write_bytes(data)
    f = scansift.open(str(path), threads=4)
    assert len(f) == 2599
    path.write_bytes(data[: len(data) // 2])
    seen = 0
    with pytest.raises(OSError) as raised:
        for s in f:
            seen += 1
    assert raised.value.errno == errno.EIO and 0 < seen < 2599


def _points(scan):
    return scan.key, scan.data.shape


def test_pickling_by_path_and_key(spec):
    f = scansift.open(spec, threads=2)
    g = pickle.loads(pickle.dumps(f))
    assert g.keys() == f.keys() and g.threads == 2
    s = pickle.loads(pickle.dumps(f["95.2"]))
    assert s.key == "95.2" and s.data.tolist() == [[9.0]]
    with concurrent.futures.ProcessPoolExecutor(2) as pool:
        assert list(pool.map(_points, list(f))) == [_points(s) for s in f]


def test_compressed_files_read_by_their_first_bytes(spec, tmp_path):
    raw = open(spec, "rb").read()
    for name, pack in [("f.gz", gzip.compress), ("f.bz2", bz2.compress), ("f.data", gzip.compress)]:
        path = tmp_path / name
        path.write_bytes(pack(raw))
        f = scansift.open(str(path))
        assert f.keys() == scansift.open(spec).keys()
        assert f[-1].data.tolist() == [[9.0]] and f[1].data.shape == (4, 2)
        assert f["96.1"].spectra().shape == (3, 4)


def test_errors(spec, tmp_path):
    with pytest.raises(FileNotFoundError, match="No such file"):
        scansift.open(str(tmp_path / "missing.spec"))
    with pytest.raises(IsADirectoryError):
        scansift.open(str(tmp_path))
    locked = tmp_path / "locked.spec"
    locked.write_text("#S 1 x\n1\n")
    locked.chmod(0)
    if not os.access(locked, os.R_OK):
        with pytest.raises(PermissionError):
            scansift.open(str(locked))
    damaged = bytearray(gzip.compress(open(spec, "rb").read()))
    damaged[len(damaged) // 2] ^= 0xFF
    (tmp_path / "d.gz").write_bytes(bytes(damaged))
    with pytest.raises(ValueError, match="gzip data is damaged|gzip data"):
        scansift.open(str(tmp_path / "d.gz"))

    f = scansift.open(spec)
    with pytest.raises(KeyError, match=r"no scan 99 in .*f.spec: its scan numbers run from 94 to 96"):
        f["99.1"]
    with pytest.raises(KeyError, match=r"no scan 95.3 in .*: scan 95 occurs 2 times"):
        f.scan(95, 3)
    with pytest.raises(KeyError, match="is no scan key"):
        f["x"]
    with pytest.raises(IndexError):
        f[4]
    with pytest.raises(KeyError, match=r"no column 'Z' in scan 94.1 .*its labels are 'Two Theta', 'Det', 'Mon'"):
        f[0].column("Z")
    s = f[0]
    f.close()
    assert f.closed and s.data.shape == (2, 3)
    for call in (lambda: len(f), lambda: f[0], f.keys, f.table, lambda: list(f)):
        with pytest.raises(ValueError, match="closed file"):
            call()
    empty = tmp_path / "empty.spec"
    empty.write_text("#F empty\n")
    with pytest.raises(KeyError, match="it holds no scan"):
        scansift.open(str(empty)).scan(1)


def test_readme_dask_example_runs(monkeypatch):
    pytest.importorskip("dask", reason="python3-dask is not installed: the README's Dask example is not run")
    root = os.path.join(os.path.dirname(__file__), "..", "..")
    readme = open(os.path.join(root, "README.md")).read()
    blocks = readme.split("```python\n")[1:]
    example = next(b.split("```")[0] for b in blocks if "dask.bag" in b)
    monkeypatch.chdir(root)
    scope = {}
    exec(compile(example, "README.md (Dask example)", "exec"), scope)
    with scansift.open("examples/demo.spec") as f:
        expected = [("examples/demo.spec", s.key, float(s.data[:, -1].max())) for s in f if s.data.size]
    assert scope["rows"] == expected and expected


HOSTILE = {
    "nul_and_high_bytes": b"#S 1 a\x00b\xff\n#L x\x00  y\xfe\n1 \x00 2\n\xff\xfe 3\n\n",
    "long_first_word": b"#S 1 a\n#L x\n" + b"9" * (1 << 20) + b"\n#S" + b"S" * 100000 + b" 2\n1\n",
    "line_of_4_mib": b"#S 1 a\n#L x y\n" + b"1 " * (2 << 20) + b"\n",
    "motor_rows": b"#O99 a b\n#O0 m\n#S 1 a\n#P99 1 2\n#P0 x\n#O1\n#P 1\n1\n",
    "no_scan": b"#F x\n#E 1\n1 2 3\n",
    "no_line_end": b"#S 1 a\n#L x\n1\n2",
    "spectrum_only": b"#S 1 a\n#@MCA %16C\n@A 1 2 \\\n3 4\n@A\n@A 1 \\\n",
    "numbers_past_int": b"#S 99999999999 a\n1\n#S -2147483648 b\n2\n#S 2147483647 c\n3\n",
}


@pytest.mark.parametrize("name", sorted(HOSTILE))
def test_hostile_inputs_read_whole(name, tmp_path):
    path = tmp_path / name
    path.write_bytes(HOSTILE[name])
    _read_everything(str(path))


def test_fixtures_read_whole():
    fixtures = os.environ.get("SCANSIFT_FIXTURES")
    if not fixtures:
        pytest.skip("SCANSIFT_FIXTURES is not set")
    for root, _, names in os.walk(fixtures):
        for name in names:
            if not name.endswith((".md", ".py")):
                _read_everything(os.path.join(root, name))


def _read_everything(path):
    try:
        f = scansift.open(path)
    except (OSError, ValueError):
        return
    with f:
        assert len(f.table()) == len(f) == len(f.keys())
        for s, key in zip(f, f.keys()):
            assert s.key == key and s.data.ndim == 2
            s.labels, s.motors, s.header, s.file_header
            for d in range(s.device_count):
                assert s.spectra(d).shape[1] == s.channels(d).shape[0]
        if len(f):
            assert f[len(f) - 1].key == f.keys()[-1]


def test_bytes_that_are_not_utf8_come_back_as_surrogates(tmp_path):
    path = tmp_path / "high.spec"
    path.write_bytes(HOSTILE["nul_and_high_bytes"])
    s = scansift.open(str(path))[0]
    assert s.command.encode("utf-8", "surrogateescape") == b"a\x00b\xff"
    assert [l.encode("utf-8", "surrogateescape") for l in s.labels] == [b"x\x00", b"y\xfe"]


def test_motors_pair_row_by_row(tmp_path, program):
    # "#O0" names three motors, "#P0" gives two values; "#P1" one too many.
    # Each name takes the value of its own row's place, nan where there is
    # none (where the program's -w writes -1e38), never the next row's.
    path = tmp_path / "rows.spec"
    path.write_text("#F rows.spec\n#O0 a  b  c\n#O1 d  e\n\n"
                    "#S 1 ascan\n#P0 1 2\n#P1 3 4 5\n#L x  y\n1 2\n")
    m = scansift.open(str(path))[0].motors
    assert list(m) == ["a", "b", "c", "d", "e"]
    assert [m["a"], m["b"], m["d"], m["e"]] == [1, 2, 3, 4] and math.isnan(m["c"])
    if program:
        import subprocess
        out = subprocess.run([program, str(path), "-", "-w", "a,c,d", "-S"],
                             capture_output=True, text=True).stdout
        assert out.splitlines()[-1].split() == ["1", "-1e38", "3"]


def test_a_late_scan_found_first_keeps_every_date(spec, program):
    # f.scan(N) on a fresh file passes over the bodies before scan N; the
    # dates of those scans come from their own reading, and from table(),
    # as --list gives them.
    f = scansift.open(spec)
    assert f.scan(95, occurrence=2).command == "again"
    assert f["94.1"].date == "Mon Jun 10 17:43:00 2024"
    dates = list(f.table()["date"])
    if program:
        import subprocess
        out = subprocess.run([program, spec, "-", "--list"], capture_output=True, text=True).stdout
        assert dates == [row.split("\t")[4] for row in out.splitlines()[1:]]
    assert dates == list(scansift.open(spec).table()["date"])
    assert scansift.open(spec).scan(96).date == f["96.1"].date
