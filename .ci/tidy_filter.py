#!/usr/bin/env python3
"""Keeps the clang-tidy findings (on standard input) that lie on changed lines.

Usage: tidy_filter.py BASE < clang-tidy-output. A finding counts when a line
that `git diff -U0 BASE` changed lies within it: for a function's cognitive
complexity, from the function's name to its last line the notes point at;
for any other finding, its own line. Prints the findings that count with
their notes; exits 1 when there is one.
"""
import re
import subprocess
import sys

base = sys.argv[1]
diff = subprocess.run(["git", "diff", "-U0", base, "--", "src", "tests"], check=True,
                      capture_output=True, text=True).stdout
changed = {}  # absolute path -> set of new line numbers
path = None
root = subprocess.run(["git", "rev-parse", "--show-toplevel"], check=True, capture_output=True,
                      text=True).stdout.strip()
for line in diff.splitlines():
    if line.startswith("+++ "):
        path = None if line[4:] == "/dev/null" else f"{root}/{line[6:]}"
        changed.setdefault(path, set())
    m = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
    if m and path:
        start, count = int(m.group(1)), int(m.group(2) or 1)
        changed[path].update(range(start, start + count))

location = re.compile(r"^(/[^:]+):(\d+):\d+: (error|warning|note): ")
findings = []  # [file, first line, last line, text lines]
for line in sys.stdin.read().splitlines():
    m = location.match(line)
    if m and m.group(3) != "note":
        findings.append([m.group(1), int(m.group(2)), int(m.group(2)), [line]])
    elif findings:
        findings[-1][3].append(line)
        if m and m.group(1) == findings[-1][0] and "cognitive complexity" in findings[-1][3][0]:
            findings[-1][2] = max(findings[-1][2], int(m.group(2)))

count = 0
for file, first, last, text in findings:
    if changed.get(file, set()) & set(range(first, last + 1)):
        count += 1
        print("\n".join(text))
sys.exit(1 if count else 0)
