#!/usr/bin/env bash
# Quillora's one entry point for building.
#   ./build.sh run     install what is missing, build, start Quillora
#   ./build.sh test    install what is missing, build, run every test
# CI also uses: clang (clang++, Release), sanitize (address + undefined), tsan (thread),
# unsigned-char, portable-codec, fuzz, windows-test (the Windows build's tests under Wine),
# windows-gui-test (the Windows program itself under Wine on a private X server, with its setup
# program). By hand: sse2-codec, coverage, windows (cross-built with mingw-w64 into
# build-windows/bin, the setup program and a zip into build-windows/).
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build, the tests and the benchmarks need.
PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-tidy pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libchm-dev fp-utils
  libicu-dev libuchardet-dev python3 python3-chardet perl locales manpages-ja debian-reference-ja
  xvfb xauth fonts-noto-cjk
  xdotool xdg-utils
  qt6-translations-l10n
  python3-gi gir1.2-gtk-3.0
)

# What the Windows build adds: the mingw-w64 cross compiler (posix threads), Wine to run its tests,
# GoogleTest's sources, the help compiler, and the native compiler for the Linux build of the
# component that the Windows one is compared with. Installed only by the windows modes.
WINDOWS_PACKAGES=(
  cmake ninja-build python3 fp-utils googletest g++
  g++-mingw-w64-x86-64-posix wine wine64 nsis
)

# What the Windows program's GUI test adds: a private X server, the tools that drive and
# photograph it, the drag source's Qt, Japanese fonts for Wine to link to.
WINDOWS_GUI_PACKAGES=(
  xvfb xauth x11-apps x11-utils xdotool fonts-noto-cjk qt6-base-dev g++ pkg-config
)

install_missing() {  # package list (default: PACKAGES)
  local missing=() p
  local -n wanted=${1:-PACKAGES}
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

JOBS=$(nproc)

configure_windows() {
  configure_build build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQUILLORA_GUI=OFF -DQUILLORA_BENCH=OFF "$@"
}

# A Wine prefix of the build's own, made once, so that the tests never depend on (or change)
# the user's ~/.wine.
wine_prefix() {
  export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    if ! wineboot -i >build-windows/wineboot.log 2>&1; then
      cat build-windows/wineboot.log
      exit 1
    fi
    wineserver -w
  fi
}

configure_build() {  # dir, cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQUILLORA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

run_ctest() {  # dir, ctest options...
  local dir=$1
  shift
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@"
}

cmd=${1:-}
case "$cmd" in
  run)
    install_missing
    configure_build build
    exe=build/bin/quillora
    if [ ! -x "$exe" ]; then
      echo "Quillora's window is not built yet; nothing to start." >&2
      exit 1
    fi
    exec "$exe"
    ;;
  test)
    install_missing
    configure_build build
    run_ctest build
    ;;
  clang)
    # The whole tree with the second compiler, optimised as a release is: each compiler and
    # each optimiser level finds warnings the other misses.
    install_missing
    CC=clang CXX=clang++ configure_build build-clang -DCMAKE_BUILD_TYPE=Release
    run_ctest build-clang
    ;;
  sanitize)
    # The whole tree: the Qt tests too (offscreen), and the installed program under Xvfb.
    install_missing
    configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLORA_SANITIZE=ON \
      -DQUILLORA_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt run_ctest build-asan
    ;;
  tsan)
    install_missing
    configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORA_TSAN=ON \
      -DQUILLORA_GUI=OFF -DQUILLORA_BENCH=OFF
    TSAN_OPTIONS=halt_on_error=1:allocator_may_return_null=1 run_ctest build-tsan -L thread
    ;;
  unsigned-char)
    # In Release: the one build of g++ at -O3, whose optimiser reports warnings (-Wrestrict
    # and the like) that -O2 and clang++ never see.
    install_missing
    configure_build build-uchar -DCMAKE_BUILD_TYPE=Release -DQUILLORA_UNSIGNED_CHAR=ON \
      -DQUILLORA_GUI=OFF -DQUILLORA_BENCH=OFF
    run_ctest build-uchar -L codec
    ;;
  portable-codec | sse2-codec)
    # The component without its vector paths (portable) or with SSE2 alone, under the codec
    # tests: the loops that processors without them run.
    install_missing
    if [ "$cmd" = portable-codec ]; then
      dir=build-portable option=-DQUILLORA_PORTABLE_CODEC=ON
    else
      dir=build-sse2 option=-DQUILLORA_CODEC_NO_AVX2=ON
    fi
    # Only what the codec tests run is built.
    cmake -S . -B "$dir" -G Ninja "$option" -DQUILLORA_GUI=OFF -DQUILLORA_BENCH=OFF >/dev/null
    cmake --build "$dir" -j "$JOBS" --target codec_tests detect_tests handover_tests \
      adapter_component_tests fuzzers
    run_ctest "$dir" -L codec
    ;;
  coverage)
    # Which lines of the component the codec tests run, in one build that has the vector paths
    # and, through the copies the hand-over test links, the portable ones (gcov, build-cov/).
    install_missing
    cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLORA_GUI=OFF \
      -DQUILLORA_BENCH=OFF -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage >/dev/null
    cmake --build build-cov -j "$JOBS" --target codec_tests detect_tests handover_tests \
      adapter_component_tests fuzzers
    find build-cov -name '*.gcda' -delete
    run_ctest build-cov -L codec
    /usr/bin/python3 tools/coverage.py build-cov nkf32/src/convert.cpp nkf32/src/ascii.cpp \
      nkf32/src/detect.cpp nkf32/src/text.cpp nkf32/src/nkf32.cpp
    ;;
  fuzz)
    install_missing
    seconds=${2:-60}
    # The component carries the fuzzer's coverage instrumentation too (fuzzer-no-link), or
    # libFuzzer would steer blind; only the fuzz targets and what they link are built.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUILLORA_WERROR=ON -DQUILLORA_FUZZ=ON \
      -DQUILLORA_SANITIZE=ON -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
      -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DQUILLORA_GUI=OFF -DQUILLORA_BENCH=OFF \
      -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-fuzz -j "$JOBS" --target fuzzers
    mkdir -p build-fuzz/artifacts
    for f in build-fuzz/bin/fuzz_*; do
      [ -x "$f" ] || continue
      name=$(basename "$f")
      mkdir -p build-fuzz/corpus/"$name"
      seeds=()
      [ -d fuzz/seeds/"$name" ] && seeds=(fuzz/seeds/"$name")
      # New inputs go to the first folder; the committed seeds are only read. The fuzzer's
      # progress lines go to a log; its summary, or the crash it found, is shown.
      log=build-fuzz/"$name".log
      if ! "$f" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix=build-fuzz/artifacts/"$name"- build-fuzz/corpus/"$name" "${seeds[@]}" \
        >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$name failed; its input is in build-fuzz/artifacts/" >&2
        exit 1
      fi
      grep -E '^(Done|stat::)' "$log"
    done
    ;;
  windows)
    install_missing WINDOWS_PACKAGES
    configure_windows -DBUILD_TESTING=OFF
    ls build-windows/bin/*.exe build-windows/bin/*.dll build-windows/bin/*.CHM build-windows/Quillora-*
    ;;
  windows-gui-test)
    install_missing WINDOWS_PACKAGES
    install_missing WINDOWS_GUI_PACKAGES
    # After windows-test (as in CI) its build folder is used as it is, tests and all; alone, only
    # the program and its setup are built.
    if [ -f build-windows/CMakeCache.txt ]; then
      configure_windows
    else
      configure_windows -DBUILD_TESTING=OFF
    fi
    tests/windows/gui-test.sh
    ;;
  windows-test)
    install_missing WINDOWS_PACKAGES
    wine_prefix
    # One Wine server for the whole run instead of one per test; stopped however the run ends.
    wineserver -p
    trap 'wineserver -k 2>/dev/null || true' EXIT
    # The first program of a session starts Wine's background services, which would inherit and
    # hold open the output pipe of whoever started them (ctest's test listing would then wait
    # for it): they are started here, with no pipe to hold.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    # The component built for Linux too, so that the tests can compare the two builds' answers.
    cmake -S . -B build-windows/host -G Ninja -DQUILLORA_GUI=OFF -DQUILLORA_BENCH=OFF \
      -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-windows/host -j "$JOBS" --target nkf32_digest
    configure_windows -DBUILD_TESTING=ON \
      -DQUILLORA_HOST_DIGEST="$PWD/build-windows/host/bin/nkf32_digest"
    run_ctest build-windows
    ;;
  *)
    echo "usage: ./build.sh run|test|clang|sanitize|tsan|unsigned-char|portable-codec|sse2-codec|coverage|fuzz [seconds]|windows|windows-test|windows-gui-test" >&2
    exit 2
    ;;
esac
