"""numpy reads scansift's standard output as a table: -# gives bare numbers
that numpy.loadtxt takes whole (comments=None, so that a stray "#" line is an
error rather than skipped), and -c l puts the column titles on the first
line, separated by two blanks (as in "#L") or, after -w, single words that
numpy.genfromtxt takes as field names."""

import io
import re

import numpy

from client_util import check, fixture, scansift

SPEC = fixture("clients_plot.spec")

# Scan 2 of clients_plot.spec; its "#C" line between points 3 and 4 is not data.
SCAN2 = numpy.array([
    [19, 9.5, 150, 99629, 41],
    [19.5, 9.75, 151, 99516, 329],
    [20, 10, 152, 99787, 3089],
    [20.5, 10.25, 153, 99259, 1599],
    [21, 10.5, 154, 99106, 54],
])
LABELS2 = ["Two Theta", "Theta", "Epoch", "Monitor", "Detector"]


def loadtxt(text, **kwargs):
    return numpy.loadtxt(io.StringIO(text), comments=None, ndmin=2, **kwargs)


# -#: nothing but the data lines of the one selected scan.
data = loadtxt(scansift(SPEC, "-", "-v", "-#", "-s", "2"))
check(data.shape == SCAN2.shape, "-# -s 2: shape %s, expected %s" % (data.shape, SCAN2.shape))
check(numpy.array_equal(data, SCAN2), "-# -s 2: values\n%s\nexpected\n%s" % (data, SCAN2))

# -c l: the "#L" line without its name comes first, then the data.
text = scansift(SPEC, "-", "-v", "-c", "l", "-s", "2")
first, rest = text.split("\n", 1)
titles = re.split(r"\s{2,}", first.strip())
check(titles == LABELS2, "-c l: titles %r, expected %r" % (titles, LABELS2))
data = loadtxt(rest)
check(numpy.array_equal(data, SCAN2), "-c l: values\n%s\nexpected\n%s" % (data, SCAN2))
check(len(titles) == data.shape[1], "-c l: %d titles over %d columns" % (len(titles), data.shape[1]))

# -c l with -w: the selected labels lose their blanks, so the title line reads
# as field names; "@" is titled PointNb and counts the points from 1.
text = scansift(SPEC, "-", "-v", "-c", "l", "-s", "2", "-w", "two theta,det,@")
table = numpy.genfromtxt(io.StringIO(text), names=True, comments=None)
check(table.dtype.names == ("TwoTheta", "Detector", "PointNb"),
      "-c l -w: field names %r" % (table.dtype.names,))
check(numpy.array_equal(table["TwoTheta"], SCAN2[:, 0]), "-c l -w: TwoTheta %s" % table["TwoTheta"])
check(numpy.array_equal(table["Detector"], SCAN2[:, 4]), "-c l -w: Detector %s" % table["Detector"])
check(numpy.array_equal(table["PointNb"], [1, 2, 3, 4, 5]), "-c l -w: PointNb %s" % table["PointNb"])
