#!/usr/bin/python3
"""Lines of the named sources that no test ran, over every object compiled from them in a
coverage build (the engine and its copies with fewer vector paths alike).

Usage: tools/coverage.py BUILD_DIR SOURCE...   (after the tests ran in BUILD_DIR)
Prints, per source, how many of its executable lines ran, and each line that did not.
"""
import json
import os
import subprocess
import sys


def main():
    build, sources = os.path.abspath(sys.argv[1]), sys.argv[2:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    wanted = {os.path.realpath(os.path.join(root, s)): s for s in sources}
    counts = {s: {} for s in sources}  # source -> line -> runs, over every object
    for folder, _, files in os.walk(build):
        for name in files:
            if not name.endswith(".gcda"):
                continue
            result = subprocess.run(
                ["gcov", "--json-format", "--stdout", os.path.join(folder, name)],
                cwd=build, capture_output=True, check=True)
            for line in result.stdout.splitlines():
                if not line.strip():
                    continue
                report = json.loads(line)
                cwd = report.get("current_working_directory", build)
                for f in report["files"]:
                    path = os.path.realpath(os.path.join(cwd, f["file"]))
                    if path not in wanted:
                        continue
                    lines = counts[wanted[path]]
                    for entry in f["lines"]:
                        n = entry["line_number"]
                        lines[n] = lines.get(n, 0) + entry["count"]
    missing_any = False
    for source in sources:
        lines = counts[source]
        if not lines:
            print(f"{source}: no coverage data (was the build made with --coverage?)")
            missing_any = True
            continue
        cold = sorted(n for n, c in lines.items() if c == 0)
        print(f"{source}: {len(lines) - len(cold)} of {len(lines)} lines run")
        with open(os.path.join(root, source), encoding="utf-8") as f:
            text = f.read().splitlines()
        for n in cold:
            print(f"  {n}: {text[n - 1].strip()}")
    return 1 if missing_any else 0


if __name__ == "__main__":
    sys.exit(main())
