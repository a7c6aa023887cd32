"""silx, the field's SPEC reader, opens the single spec file that scansift
writes with -2 -H -P@A and finds in it what it finds in the original.

  silx_specfile.py spec-spectra   the spectra come from "@A" blocks of the
                                  original (some continued over two lines)
  silx_specfile.py separate-mca   the original has no spectra; -PM reads one
                                  file per point, prefix_SSS_PPP.mca, with
                                  points counted from 0
  silx_specfile.py later-headers  the original carries a later file header
                                  with new "#O" motor names before its last
                                  scan; -2 -H and per-scan -H files give
                                  each scan the names in effect for it
  silx_specfile.py spectrum-first the original writes each point's "@A"
                                  blocks before its data line (Sardana: six
                                  per point; APS 33-ID: one, and one more
                                  after the last point); silx's k-th spectrum
                                  of point i is the written one of -PMCADEV k

"Same" covers the scan keys, the "#L" labels, every data value, the motor
names of the copied file header ("#O") with each scan's positions ("#P"),
and the MCA spectra, channel for channel. silx must log no warning."""

import logging
import sys

import numpy
from silx.io.specfile import SpecFile

from client_util import check, fixture, scansift


class Warnings(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.records = []

    def emit(self, record):
        self.records.append(self.format(record))


warnings = Warnings()
logging.getLogger().addHandler(warnings)


def open_spec(path):
    spec = SpecFile(path)
    check(not warnings.records, "silx warned on %s: %s" % (path, warnings.records))
    return spec


def spectra(scan):
    return [list(scan.mca[i]) for i in range(len(scan.mca))]


def same_scans(original, written, what, expected_spectra):
    """written holds the scans of original with the spectra expected_spectra
    (a dict: scan key -> list of spectra)."""
    check(written.keys() == original.keys(),
          "%s: scans %s, original %s" % (what, written.keys(), original.keys()))
    for key in original.keys():
        a, b = original[key], written[key]
        where = "%s, scan %s" % (what, key)
        check(b.labels == a.labels, "%s: labels %r, original %r" % (where, b.labels, a.labels))
        check(b.data.shape == a.data.shape and numpy.array_equal(b.data, a.data),
              "%s: data\n%s\noriginal\n%s" % (where, b.data, a.data))
        check(b.motor_names == a.motor_names,
              "%s: motor names %r, original %r" % (where, b.motor_names, a.motor_names))
        check(b.motor_positions == a.motor_positions,
              "%s: motor positions %r, original %r" % (where, b.motor_positions, a.motor_positions))
        check(spectra(b) == expected_spectra[key],
              "%s: spectra %r, expected %r" % (where, spectra(b), expected_spectra[key]))


def spec_spectra():
    path = fixture("clients_spectra.spec")
    original = open_spec(path)
    # What silx reads from the fixture itself: continued "@A" blocks are joined.
    want = {key: spectra(original[key]) for key in original.keys()}
    check(original.keys() == ["1.1", "2.1", "3.1"], "fixture scans %s" % original.keys())
    check(want["1.1"][1] == [0, 2, 5, 9, 14, 9, 5, 2] and len(want["2.1"]) == 0
          and len(want["3.1"][0]) == 16, "silx reads the fixture's spectra as %r" % want)
    check(len(original[0].motor_names) == 8, "fixture motors %r" % original[0].motor_names)

    scansift(path, "all.spec", "-v", "-2", "-H", "-P@A")
    same_scans(original, open_spec("all.spec"), "-2 -H -P@A", want)

    # With "@" among the comment letters the "#@MCA", "#@CHANN" and "#@CALIB"
    # lines are kept too, and silx finds the same channels and calibration.
    scansift(path, "all-mca.spec", "-v", "-2", "-H", "-P@A", "-c", "SDTPL@")
    written = open_spec("all-mca.spec")
    same_scans(original, written, "-2 -H -P@A -c SDTPL@", want)
    for key in ("1.1", "3.1"):
        a, b = original[key].mca, written[key].mca
        check(numpy.array_equal(b.channels, a.channels) and b.calibration == a.calibration,
              "-c SDTPL@, scan %s: channels %s calibration %s, original %s %s"
              % (key, b.channels, b.calibration, a.channels, a.calibration))


def separate_mca():
    path = fixture("clients_separate.spec")
    prefix = fixture("clients_mca/cl")
    original = open_spec(path)
    check(original.keys() == ["1.1", "2.1"], "fixture scans %s" % original.keys())
    # Each point's file read by silx on its own: scan s, point p (from 0).
    want = {}
    for key in original.keys():
        scan = original[key]
        want[key] = []
        for point in range(scan.data.shape[1]):
            mca = open_spec("%s_%03d_%03d.mca" % (prefix, scan.number, point))[0].mca
            check(len(mca) == 1, "%s_%03d_%03d.mca holds %d spectra" % (prefix, scan.number, point, len(mca)))
            want[key].append(list(mca[0]))
    check(want["1.1"][1] == [0, 2, 5, 9, 14, 9, 5, 2] and len(want["2.1"]) == 2,
          "silx reads the .mca files as %r" % want)

    scansift(path, "all.spec", "-v", "-2", "-H", "-PM", prefix, "-P@A")
    same_scans(original, open_spec("all.spec"), "-2 -H -PM prefix -P@A", want)


def spectrum_first():
    # Sardana: six one-line blocks per point, devices announced by "#@DET_n".
    path = fixture("real/spectra_sardana_mca_excerpt.spec")
    original = open_spec(path)
    blocks = spectra(original["1.1"])
    points = original["1.1"].data.shape[1]
    check(points == 3 and len(blocks) == 6 * points,
          "silx reads %d points and %d spectra from the Sardana excerpt" % (points, len(blocks)))
    for device in range(6):
        name = "sardana-%d.spec" % device
        scansift(path, name, "-v", "-2", "-H", "-P@A", "-PMCADEV", str(device))
        want = {"1.1": [blocks[6 * point + device] for point in range(points)]}
        same_scans(original, open_spec(name), "-2 -H -P@A -PMCADEV %d" % device, want)

    # APS 33-ID: one block before each point, and one after the last point
    # that belongs to none.
    path = fixture("real/spectra_33id_spec_excerpt.dat")
    original = open_spec(path)
    key = original.keys()[0]
    blocks = spectra(original[key])
    points = original[key].data.shape[1]
    check(points == 4 and len(blocks) == points + 1 and len(blocks[0]) == 91,
          "silx reads %d points and %d spectra from the 33-ID excerpt" % (points, len(blocks)))
    scansift(path, "33id.spec", "-v", "-2", "-H", "-P@A")
    same_scans(original, open_spec("33id.spec"), "33-ID -2 -H -P@A", {key: blocks[:points]})


def later_headers():
    path = fixture("real/headers_issue109_excerpt.txt")
    original = open_spec(path)
    check(original.keys() == ["1.1", "25.1", "11.1"], "fixture scans %s" % original.keys())
    check(original["11.1"].motor_names[0] == "Kohzu Theta",
          "silx reads the later header's names as %r" % original["11.1"].motor_names[:3])
    none = {key: [] for key in original.keys()}

    scansift(path, "all.spec", "-v", "-2", "-H")
    same_scans(original, open_spec("all.spec"), "-2 -H", none)

    # Per-scan files: each begins with the header in effect for its scan.
    scansift(path, "p", "dat", "-v", "-H")
    for key, name in (("1.1", "p01.dat"), ("25.1", "p25.dat"), ("11.1", "p11.dat")):
        written = open_spec(name)
        check(written.keys() == [key], "%s holds the scans %s" % (name, written.keys()))
        b, a = written[key], original[key]
        check(b.motor_names == a.motor_names and b.motor_positions == a.motor_positions,
              "%s: motors %r = %r, original %r = %r" % (name, b.motor_names[:3], b.motor_positions[:3],
                                                       a.motor_names[:3], a.motor_positions[:3]))


modes = {"spec-spectra": spec_spectra, "separate-mca": separate_mca,
         "spectrum-first": spectrum_first, "later-headers": later_headers}
check(len(sys.argv) == 2 and sys.argv[1] in modes, "usage: silx_specfile.py %s" % "|".join(modes))
modes[sys.argv[1]]()
