#!/usr/bin/env python3
"""Fails when a file under src/ includes what its layer may not see.

The layers, lowest first: platform, util, conv, job, app, then the toolkits' windows
(app/qt on Linux, app/win32 on Windows). A file may include headers of its own layer and of
the layers below it, never of one above (each layer is a static library that links only
downward, but an inline function in a header would slip past the linker) and never of the
other toolkit. Qt headers belong to app/qt alone; windows.h to platform/win32 and app/win32.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

# Folder under src/ -> rank; a file may include a folder whose rank is not above its own.
LAYERS = {
    "platform": 0,
    "util": 1,
    "conv": 2,
    "job": 3,
    "app": 4,
    "app/qt": 5,
    "app/win32": 5,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$")
SOURCES = {".h", ".hpp", ".c", ".cpp", ".inc"}


def layer_of(relative):
    """The layer of a path relative to src/: its longest matching folder."""
    parts = pathlib.PurePosixPath(relative).parts
    for depth in (2, 1):
        key = "/".join(parts[:depth])
        if len(parts) > depth and key in LAYERS:
            return key
    return None


def check(path):
    relative = path.relative_to(SRC).as_posix()
    own = layer_of(relative)
    problems = []
    for match in INCLUDE.finditer(path.read_text(encoding="utf-8", errors="replace")):
        bracket, header = match.groups()
        line = match.string.count("\n", 0, match.start()) + 1
        where = f"src/{relative}:{line}"
        if bracket == "<" and QT_HEADER.match(header) and own != "app/qt":
            problems.append(f"{where}: Qt header <{header}> outside src/app/qt/")
        if header.lower() == "windows.h" and not relative.startswith(
            ("platform/win32/", "app/win32/")
        ):
            problems.append(f"{where}: <{header}> outside src/platform/win32/ and src/app/win32/")
        if bracket == '"':
            target = layer_of(header)
            if own is None or target is None:
                continue
            if LAYERS[target] > LAYERS[own]:
                problems.append(f'{where}: "{header}" is in {target}/, above {own}/')
            elif LAYERS[target] == LAYERS[own] and target != own and LAYERS[own] == 5:
                problems.append(f'{where}: "{header}" belongs to the other toolkit ({target}/)')
    return problems


def main():
    problems = []
    for path in sorted(SRC.rglob("*")):
        if path.is_file() and path.suffix in SOURCES:
            problems += check(path)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
