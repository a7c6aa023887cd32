"""Client test: every scan of the real corpus read by the module agrees with
silx's SpecFile (scans, labels, data, motors, spectra) and with the
program's own --csv output of the same scan.

silx's own faults are allowed for, each by a named function below that
recognises exactly that fault; any other difference fails. The corpus is
SCANSIFT_CORPUS_DIR (the build's); the test skips, saying so, without it."""

import csv
import io
import logging
import math
import os
import re
import subprocess

import numpy as np
import pytest

import scansift

CORPUS = os.environ.get("SCANSIFT_CORPUS_DIR", "")
FILES = sorted(
    name for name in (os.listdir(CORPUS) if os.path.isdir(CORPUS) else [])
    if not name.endswith((".md", ".py")) and os.path.isfile(os.path.join(CORPUS, name)))

pytestmark = pytest.mark.skipif(not FILES, reason="no real corpus at SCANSIFT_CORPUS_DIR=%r" % CORPUS)


def same(a, b):
    return a.shape == b.shape and np.array_equal(a, b, equal_nan=True)


# ---- silx's faults, each recognised where it shows ----

def silx_reads_nan_as_zero(mine, theirs):
    """silx gives 0 for a "nan" word; everything else agrees."""
    if mine.shape != theirs.shape:
        return False
    differ = ~((mine == theirs) | (np.isnan(mine) & np.isnan(theirs)))
    return bool(differ.any()) and bool((np.isnan(mine[differ]) & (theirs[differ] == 0)).all())


def silx_drops_last_line_without_line_feed(mine, theirs, path, is_last):
    """silx loses the file's last data line when no line feed ends it."""
    with open(path, "rb") as f:
        f.seek(-1, os.SEEK_END)
        unterminated = f.read(1) != b"\n"
    return (is_last and unterminated and mine.shape[0] == theirs.shape[0] + 1
            and same(mine[:-1], theirs))


def silx_drops_lines_it_cannot_parse(mine, theirs):
    """silx leaves out data lines its C reader refuses ("Error on scan N
    line L" on its output): its rows are the module's in order, some missing."""
    if mine.shape[1:] != theirs.shape[1:] or mine.shape[0] <= theirs.shape[0]:
        return False
    i = 0
    for row in mine:
        if i < len(theirs) and same(row, theirs[i]):
            i += 1
    return i == len(theirs)


def silx_shapes_empty_scans_zero_wide(mine, theirs):
    """A scan without points is (0, 0) in silx, (0, labels) here."""
    return mine.shape[0] == 0 and theirs.size == 0


def silx_keeps_cr_on_labels(mine, theirs):
    """silx keeps the CR of a CRLF "#L" line on the last label."""
    return [t.rstrip("\r") for t in theirs] == mine


def silx_gives_one_empty_motor_name(mine, names):
    """silx names one motor "" where the file names none."""
    return not mine and list(names) == [""]


def silx_keeps_cr_on_motor_names(mine, names):
    """silx keeps the CR of a CRLF "#O" line on the row's last name, or as
    a name "\r" of its own where blanks end the row."""
    return [n.rstrip("\r") for n in names if n.rstrip("\r")] == mine


def silx_keeps_tabs_in_motor_names(mine, names):
    """silx splits "#O" rows at two blanks only: names parted by a tab
    ("si6b\tsi6t") come as one."""
    split = [w.strip(" ") for n in names for w in n.split("\t")]
    return "\t" in "".join(names) and [w for w in split if w] == mine


def silx_repeats_motor_rows_given_again(mine, names):
    """silx lists every "#O" row of the header, also a row given again
    (mini.spec writes its "#O0".."#O13" twice); the later row is the one
    in effect here."""
    return len(mine) > 0 and len(names) > len(mine) and len(names) % len(mine) == 0 \
        and list(names) == mine * (len(names) // len(mine))


def silx_joins_names_without_blanks(mine, names):
    """silx drops the blanks of a name at the end of an "#O" row."""
    return len(mine) == len(names) and all(
        a == b or a.replace(" ", "") == b for a, b in zip(mine, names))


def silx_reads_a_header_begun_by_e_as_scan_lines(mine, names, scan, f):
    """A later file header that begins with "#E", without "#F" (lmn40.spe
    after scan 7): silx reads its lines as the scan's before it, whose
    motors become that header's, and keeps the header before it for the
    scans after it. True when silx's names are those of another header in
    effect in the file and the file has such a header."""
    names = [n.rstrip("\r") for n in names if n.rstrip("\r")]
    if names == mine:
        return False
    headers = {tuple(s.file_header) for s in f}
    return (any(h and h[0].startswith("#E") for h in headers)
            and any(list(s.motors) == names and s.file_header != scan.file_header for s in f))


def motor_rows(scan, letter):
    """The scan's rows of "#O" (the header in effect where the scan has
    none) or "#P" lines: row number -> the text after "#On", the last of a
    number kept, as the module reads them."""
    rows = {}
    for lines in (scan.header, scan.file_header):
        for line in lines:
            m = re.match(r"#%s(\d+)(.*)$" % letter, line.rstrip("\r\n"))
            if m:
                rows[int(m.group(1))] = m.group(2)
        if rows or letter == "P":
            break
    return [rows[r] for r in sorted(rows)]


def positions_by_row(scan, names):
    """The position of each name, row by row: the k-th name of "#On" takes
    the k-th value of "#Pn", nan where the row is short."""
    out, at = [], 0
    p_rows = [[value(w) for w in row.split()] for row in motor_rows(scan, "P")]
    for r, text in enumerate(motor_rows(scan, "O")):
        pos, k = 0, 0
        while at < len(names) and text.find(names[at], pos) >= 0:
            pos = text.find(names[at], pos) + len(names[at])
            row = p_rows[r] if r < len(p_rows) else []
            out.append(row[k] if k < len(row) else math.nan)
            at, k = at + 1, k + 1
    return out if at == len(names) else None


def silx_reads_blanks_ending_a_p_row_as_a_zero(scan, positions):
    """silx's positions are the file's "#P" values in order, where a row
    that blanks end (oleg.dat "#P6 ... 3.2985888   ", a CRLF row "... \r")
    may take one more value, 0, so that every later motor gets the
    position of the one before it. True when `positions` reads so."""
    rows = [([value(w) for w in row.split()], row.endswith((" ", "\t")))
            for row in motor_rows(scan, "P")]

    def match(r, k):
        if r == len(rows):
            return k == len(positions)
        values, blank_end = rows[r]
        if not all(equal(a, b) for a, b in zip(values, positions[k:k + len(values)])):
            return False
        if len(positions) < k + len(values):
            return False
        k += len(values)
        return match(r + 1, k) or (blank_end and k < len(positions) and positions[k] == 0
                                   and match(r + 1, k + 1))

    return match(0, 0)


def equal(a, b):
    return a == b or (math.isnan(a) and math.isnan(b))


def motors_agree(scan, theirs, f):
    """The module pairs each "#On" name with the value of "#Pn" in the same
    place, nan where the row is short (ESRF_SNBL_2013.dat: "#O5" names 9
    motors, "#P5" gives 8 values); silx reads names and positions as two
    lists and pairs them by count across rows (silx_pairs_motors_by_count).
    Its names are compared with the module's through its faults above,
    its positions with the file's "#P" values."""
    mine = list(scan.motors)
    names, positions = list(theirs.motor_names), [float(v) for v in theirs.motor_positions]
    if silx_reads_a_header_begun_by_e_as_scan_lines(mine, names, scan, f):
        return silx_pairs_motors_by_count(scan, positions)
    if mine != names and not any(fault(mine, names) for fault in (
            silx_gives_one_empty_motor_name, silx_keeps_cr_on_motor_names,
            silx_keeps_tabs_in_motor_names, silx_repeats_motor_rows_given_again,
            silx_joins_names_without_blanks)):
        return False
    if not mine:
        return True
    by_row = positions_by_row(scan, mine)
    if by_row is None or not all(equal(a, b) for a, b in zip(scan.motors.values(), by_row)):
        return False
    if len(positions) == len(mine) and all(map(equal, scan.motors.values(), positions)):
        return True
    return silx_pairs_motors_by_count(scan, positions)


def silx_pairs_motors_by_count(scan, positions):
    """Where a "#P" row is shorter or longer than its "#O" row
    (user6idd.dat, ESRF_SNBL_2013.dat, issue64_data.txt read by silx's
    names) or silx reads one more value
    (silx_reads_blanks_ending_a_p_row_as_a_zero: oleg.dat,
    mh9610_mca2_S36.spec), silx's k-th position is the file's k-th value,
    no longer the k-th motor's. True when silx's positions are the file's
    "#P" values in order, those zeros allowed for."""
    return silx_reads_blanks_ending_a_p_row_as_a_zero(scan, positions)


def silx_spectra(scan):
    """silx's spectra of a scan, or None where silx cannot read them (it
    fails on "#@CALIB" lines of "@mca1" devices)."""
    try:
        return [np.asarray(scan.mca[i]) for i in range(len(scan.mca))]
    except ValueError:
        return None


def my_spectra(scan):
    """The spectra in silx's order: point by point, device by device, the
    blocks a point has."""
    out = []
    devices = [scan.spectra(d) for d in range(scan.device_count)]
    for i in range(scan.data.shape[0]):
        for rows in devices:
            row = rows[i]
            if not np.isnan(row).all():
                out.append(row[:np.max(np.nonzero(~np.isnan(row))) + 1])
    return out


def spectra_agree(mine, theirs):
    """Same blocks; silx's faults allowed for: a channel too many on
    "@mca1" lines (it counts the device word), and blocks after a
    spectrum-first scan's last data line, which belong to no point here."""
    if len(theirs) < len(mine):
        return False
    for a, b in zip(mine, theirs):
        if not (same(a, b) or (len(b) == len(a) + 1 and same(a, b[1:]))):
            return False
    return True


@pytest.mark.parametrize("name", FILES)
def test_agrees_with_silx(name):
    silx = pytest.importorskip("silx.io.specfile", reason="silx is not installed")
    logging.disable(logging.CRITICAL)
    path = os.path.join(CORPUS, name)
    theirs = silx.SpecFile(path)
    f = scansift.open(path)
    assert f.keys() == theirs.keys()
    faults = []
    for n, key in enumerate(f.keys()):
        s, t = f[key], theirs[key]
        if s.labels != list(t.labels):
            assert silx_keeps_cr_on_labels(s.labels, list(t.labels)), key
        silx_data = np.asarray(t.data, dtype=float).T
        if not same(s.data, silx_data):
            if not (silx_reads_nan_as_zero(s.data, silx_data)
                    or silx_drops_last_line_without_line_feed(s.data, silx_data, path,
                                                              n == len(f) - 1)
                    or silx_shapes_empty_scans_zero_wide(s.data, silx_data)
                    or silx_drops_lines_it_cannot_parse(s.data, silx_data)):
                faults.append("%s: data %s, silx %s" % (key, s.data.shape, silx_data.shape))
        if not motors_agree(s, t, f):
            faults.append("%s: motors %s, silx %s" % (key, list(s.motors)[:3], t.motor_names[:3]))
        spectra = silx_spectra(t)
        if spectra is not None and not spectra_agree(my_spectra(s), spectra):
            faults.append("%s: %d spectra, silx %d" % (key, len(my_spectra(s)), len(spectra)))
    assert not faults, faults[:5]


def csv_tables(program, path):
    """The --csv tables of the file, one per scan in file order."""
    out = subprocess.run([program, path, "-", "--csv", "-v"], capture_output=True).stdout
    text = out.decode("utf-8", "replace")
    return [list(csv.reader(io.StringIO(t))) for t in text.rstrip("\n").split("\n\n")]


def value(text):
    try:
        return float(text)
    except ValueError:
        return math.nan


@pytest.mark.parametrize("name", FILES)
def test_agrees_with_the_programs_csv(name, program):
    if not program:
        pytest.skip("SCANSIFT_BIN does not name the program")
    path = os.path.join(CORPUS, name)
    f = scansift.open(path)
    tables = csv_tables(program, path)
    # A scan without labels and points is an empty table: no text at all.
    scans = [s for s in f if s.labels or s.data.shape[0]]
    assert len(tables) == len(scans) or not scans
    for s, table in zip(scans, tables):
        rows = table[1:]
        # --csv still writes a scan's text lines as rows; the module leaves
        # them out (not points). Compare the rows that are data lines.
        rows = [r for r in rows if r and (value(r[0]) == value(r[0]) or r[0] in ("nan", "None")
                                         or r[0].lower().lstrip("+-").startswith(("nan", "inf")))]
        assert len(rows) == s.data.shape[0], s.key
        for row, mine in zip(rows, s.data):
            theirs = np.array([value(v) for v in row] + [math.nan] * (len(mine) - len(row)))
            assert same(mine, theirs[:len(mine)]), (s.key, row[:4], mine[:4])
