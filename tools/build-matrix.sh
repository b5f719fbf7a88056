#!/usr/bin/env bash
# Builds the tree as a packager would, from a clean clone of the current commit: every
# generator (Unix Makefiles, Ninja) x build type (Debug, Release, RelWithDebInfo, MinSizeRel)
# x compiler (g++, clang++), with a plain `cmake -S . -B build` configure plus
# QUILLORA_WERROR=ON (so a warning fails the build, the stronger check). Ninja's builds also
# run ctest, unless MATRIX_CTEST=0. Prints one line per build with its time; logs in the work
# folder. The build folder is removed after each build, the clone at the end. Each build type
# and compiler is built with Ninja first, whose compiles Make's build then finds in ccache.
#   tools/build-matrix.sh [WORK_DIR]          (default: /tmp/quillora-matrix)
#   MATRIX_GENERATORS="Ninja" MATRIX_TYPES="Debug" MATRIX_COMPILERS="clang" tools/build-matrix.sh
set -uo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/quillora-matrix}
generators=${MATRIX_GENERATORS:-"Ninja;Unix Makefiles"}
types=${MATRIX_TYPES:-"Debug MinSizeRel Release RelWithDebInfo"}
compilers=${MATRIX_COMPILERS:-"gcc clang"}
jobs=${MATRIX_JOBS:-$(nproc)}

rm -rf "$work"
mkdir -p "$work/logs"
git clone -q "$src" "$work/src"
cd "$work/src"
echo "commit $(git log -1 --format='%h %s')"
# Absolute paths in ccache's keys: Make compiles in each target's folder and Ninja at the top,
# so paths made relative to the working folder would differ, and the second generator's
# compiles (the same flags) would all miss.
export CCACHE_BASEDIR=
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

failed=0
printf '%-15s %-15s %-6s %-5s %6s  %s\n' generator type cc build secs ctest
IFS=';' read -r -a gens <<<"$generators"
for compiler in $compilers; do
  cc_opts=()
  [ "$compiler" = clang ] && cc_opts=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  for type in $types; do
    for gen in "${gens[@]}"; do
      name="${gen// /}-$type-$compiler"
      log=$work/logs/$name.log
      rm -rf build
      start=$SECONDS
      result=fail
      if cmake -S . -B build -G "$gen" -DCMAKE_BUILD_TYPE="$type" -DQUILLORA_WERROR=ON \
        "${cc_opts[@]}" >"$log" 2>&1 && cmake --build build -j "$jobs" >>"$log" 2>&1; then
        result=pass
      fi
      secs=$((SECONDS - start))
      tests=-
      if [ $result = pass ] && [ "$gen" = Ninja ] && [ "${MATRIX_CTEST:-1}" = 1 ]; then
        tstart=$SECONDS
        if QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$jobs" --output-on-failure \
          >"$work/logs/$name.ctest.log" 2>&1; then
          tests="pass"
        else
          tests="FAIL"
          failed=1
        fi
        tests="$tests $(grep -Eo '[0-9]+ tests failed out of [0-9]+|100% tests passed, 0 tests failed out of [0-9]+' \
          "$work/logs/$name.ctest.log" | tail -n1) ($((SECONDS - tstart)) s)"
      fi
      [ $result = pass ] || {
        failed=1
        grep -E -m5 'error|Error' "$log" | sed 's/^/    /'
      }
      printf '%-15s %-15s %-6s %-5s %6d  %s\n' "$gen" "$type" "$compiler" "$result" "$secs" "$tests"
    done
  done
done
rm -rf "$work/src"
exit $failed
