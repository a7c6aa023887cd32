"""Tables as spreadsheets and numpy read them: Python's csv module reads the
--csv output with the titles of the "#L" line as the file writes them ("Two
Theta") and every value; numpy.genfromtxt(names=True) reads --csv and --tsv
with those names (numpy turns the blank into "_") and values, also with -w
and spectra; and the --list table of the scans."""

import csv
import io

import numpy

from client_util import check, fixture, scansift

SPEC = fixture("clients_plot.spec")
SPECTRA = fixture("clients_spectra.spec")

LABELS2 = ["Two Theta", "Theta", "Epoch", "Monitor", "Detector"]
SCAN2 = [
    [19, 9.5, 150, 99629, 41],
    [19.5, 9.75, 151, 99516, 329],
    [20, 10, 152, 99787, 3089],
    [20.5, 10.25, 153, 99259, 1599],
    [21, 10.5, 154, 99106, 54],
]

# The csv module: titles as written, values verbatim.
rows = list(csv.reader(io.StringIO(scansift(SPEC, "-", "-v", "--csv", "-s", "2"))))
check(rows[0] == LABELS2, "--csv: titles %r, expected %r" % (rows[0], LABELS2))
values = [[float(v) for v in row] for row in rows[1:]]
check(values == SCAN2, "--csv: rows %r" % values)

# numpy with names, for both delimiters.
for option, delimiter in (("--csv", ","), ("--tsv", "\t")):
    text = scansift(SPEC, "-", "-v", option, "-s", "2")
    table = numpy.genfromtxt(io.StringIO(text), names=True, delimiter=delimiter)
    names = ("Two_Theta", "Theta", "Epoch", "Monitor", "Detector")
    check(table.dtype.names == names, "%s: names %r" % (option, table.dtype.names))
    check(numpy.array_equal(table["Two_Theta"], [row[0] for row in SCAN2]),
          "%s: Two_Theta %s" % (option, table["Two_Theta"]))
    check(numpy.array_equal(table["Detector"], [row[4] for row in SCAN2]),
          "%s: Detector %s" % (option, table["Detector"]))

# -w with a motor of the "#O" line: its name as written, and its "#P" position.
text = scansift(SPEC, "-", "-v", "--csv", "-s", "2", "-w", "det,sample x,@")
table = numpy.genfromtxt(io.StringIO(text), names=True, delimiter=",")
check(table.dtype.names == ("Detector", "Sample_X", "PointNb"),
      "--csv -w: names %r" % (table.dtype.names,))
check(numpy.array_equal(table["PointNb"], [1, 2, 3, 4, 5]), "--csv -w: PointNb %s" % table["PointNb"])

# Spectra: every channel a column of its own, titled by its channel.
text = scansift(SPECTRA, "-", "-v", "--csv", "-s", "1", "-PI", "1:4")
table = numpy.genfromtxt(io.StringIO(text), names=True, delimiter=",")
# numpy drops the ':' of "MCA1:4"; the channels follow it.
names = table.dtype.names
check(names[:5] == ("Theta", "Epoch", "Monitor", "Detector", "MCA14"), "--csv spectra: %r" % (names,))
channels = names[5:]
check(channels == tuple("MCA%d" % (i + 1) for i in range(len(channels))) and len(channels) == 8,
      "--csv spectra: channel titles %r" % (channels,))
first = table[0]
check(first["MCA14"] == sum(first[n] for n in channels[:4]),
      "--csv spectra: the integration of channels 1..4 is their sum")

# --list: one row per scan, numbers as numbers, commands as text.
text = scansift(SPEC, "--list", "-v")
listing = numpy.genfromtxt(io.StringIO(text), names=True, delimiter="\t", dtype=None,
                           encoding="utf-8")
check(listing.dtype.names == ("scan", "occurrence", "points", "command", "date", "line"),
      "--list: names %r" % (listing.dtype.names,))
check(list(listing["points"][:2]) == [5, 5], "--list: points %r" % (listing["points"],))
check(listing["command"][1] == "a2scan  tth 19 21  th 9.5 10.5  4 1",
      "--list: command %r" % (listing["command"][1],))
