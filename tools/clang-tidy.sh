#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's layers, its Qt windows and the
# conversion component's sources, in parallel, as a build folder's compile_commands.json
# compiles them. Not checked: the Windows windows (src/app/win32, src/platform/win32: a Linux
# build has no compile commands for them), tests, benchmarks and generated files. Fails on any
# finding.
#   tools/clang-tidy.sh [BUILD_DIR]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || {
  echo "no $build/compile_commands.json: build first" >&2
  exit 1
}
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$PWD/(src/(platform|util|conv|job|app)|nkf32/src)/.*\.cpp\$" >"$build/clang-tidy.log" 2>&1 || {
  grep -E -A3 ': (error|warning): ' "$build/clang-tidy.log" || tail -n 40 "$build/clang-tidy.log"
  exit 1
}
echo "clang-tidy: no findings"
