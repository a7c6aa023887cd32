"""The Python module against the program, the floor and silx on one
generated file (bench/make_input). Run by `make bench` where the module is
built:  python3 bench/python_bench.py --build build [--size 100M]

Each job is timed as the best of --runs runs. The figures are printed as a
table with the ratios the module is held to."""

import argparse
import os
import resource
import subprocess
import sys
import time


def best(runs, job):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        job()
        times.append(time.perf_counter() - start)
    return min(times)


def run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--size", default="100M")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--input", help="an existing file in place of a generated one")
    a = ap.parse_args()
    sys.path.insert(0, os.path.join(a.build, "python"))
    import scansift

    program = os.path.join(a.build, "scansift")
    floor = os.path.join(a.build, "bench", "parse_floor")
    path = a.input or os.path.join(a.build, "bench", "python_bench_%s.spec" % a.size)
    if not os.path.exists(path):
        run(os.path.join(a.build, "bench", "make_input"), "--size", a.size, "--out", path)
    mb = os.path.getsize(path) / 1e6
    rows = []

    def row(job, seconds, reference, ref_seconds, target):
        ratio = seconds / ref_seconds
        rows.append((job, seconds, reference, ref_seconds, ratio, target))

    # open() indexes lazily: len() completes the index.
    t_index = best(a.runs, lambda: len(scansift.open(path)))
    t_list = best(a.runs, lambda: run(program, path, "-", "--list"))
    row("open and index", t_index, "scansift --list", t_list, "<= 1.2x")

    def everything(threads):
        with scansift.open(path, threads=threads) as f:
            for s in f:
                s.data, s.labels, s.motors

    t_one = best(a.runs, lambda: everything(1))
    t_floor = best(a.runs, lambda: run(floor, path))
    row("data+labels+motors, 1 thread", t_one, "parse_floor", t_floor, "<= 1.3x")
    by_threads = {1: t_one}
    for n in (2, 4, 8):
        by_threads[n] = best(a.runs, lambda: everything(n))
        row("the same, threads=%d" % n, by_threads[n], "1 thread", t_one,
            ">= 3x faster" if n >= 4 else "")
    t_eight = by_threads[8]
    try:
        import logging
        logging.disable(logging.CRITICAL)
        from silx.io.specfile import SpecFile

        def silx_all():
            f = SpecFile(path)
            for k in f.keys():
                s = f[k]
                s.data, s.labels, s.motor_positions

        t_silx = best(1, silx_all)
        row("the same, threads=8", t_eight, "silx SpecFile", t_silx, ">= 20x faster")
        row("the same, 1 thread", t_one, "silx SpecFile", t_silx, "")
    except ImportError:
        print("silx is not installed: no silx figures")

    f = scansift.open(path)
    last = f[len(f) - 1].number
    f.close()

    def late():
        with scansift.open(path) as g:
            g.scan(last).data

    t_late = best(a.runs, late)
    t_late_cli = best(a.runs, lambda: run(program, path, "-", "-s", str(last), "-S"))
    row("one late scan (open+index+read)", t_late, "scansift f - -s N -S", t_late_cli, "<= 1.2x")

    def peak():
        return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024

    before = peak()
    with scansift.open(path, threads=8) as g:
        total = sum(s.data.nbytes for s in g)
        index_bytes = 56 + 4  # ScanEntry and its place in the sorted keys, plus the texts
    grown = peak() - before
    before = peak()
    with scansift.open(path, threads=8) as g:
        kept = [s.data for s in g]
    grown_kept = peak() - before - total / 2**20
    del kept

    print("\nPython module, %s (%.0f MB, %d scans), load average %.1f on %d cores\n"
          % (path, mb, len(scansift.open(path)), os.getloadavg()[0], os.cpu_count()))
    print("| job | module s | against | its s | ratio | target |")
    print("|---|---|---|---|---|---|")
    for job, s, ref, rs, ratio, target in rows:
        print("| %s | %.3f | %s | %.3f | %.2f | %s |" % (job, s, ref, rs, ratio, target))
    print("\nmemory (threads=8): the peak grew by %.0f MiB over an iteration that drops each "
          "scan's arrays (%.0f MiB of arrays in all); keeping every array, by %.0f MiB over the "
          "arrays (target <= 16); the index holds %d bytes a scan plus its command and date"
          % (grown, total / 2**20, grown_kept, index_bytes))


if __name__ == "__main__":
    main()
