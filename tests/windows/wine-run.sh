#!/bin/bash
# Starts a Windows test program under Wine, for ctest and test discovery.
#
# Now and then Wine fails to start a program at all: it returns at once, non-zero, and the
# program never ran, so it printed nothing (a test program's first line is always printed).
# Now and then Wine's own loader on the host fails an assertion while the process ends, after
# the program has finished ("Inconsistency detected by ld.so"), which turns its exit status into
# a failure. And while many test programs start at once, Wine now and then fails to make a
# process's first window, with no error code or with its class reported missing although it was
# just registered; the program then says it could not make the window ("ウィンドウを作成できま
# せん"), which no run on Windows has shown. In each case the program is run again from the
# start, up to three times in all, and the last run's result stands; a failure that is the
# program's own fails every run. A program that ran and ended otherwise is reported as it ended.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ "$attempt" -eq 3 ]; then
    break
  fi
  if [ ! -s "$out" ]; then
    echo "wine-run: Wine started nothing (exit status $status); starting it again" >&2
  elif grep -q "^Inconsistency detected by ld.so" "$err" "$out"; then
    echo "wine-run: Wine's loader failed while the program ended (exit status $status);" \
      "running it again" >&2
  elif grep -q "ウィンドウを作成できません" "$out" "$err"; then
    echo "wine-run: the program could not make a window under Wine (exit status $status);" \
      "running it again" >&2
  else
    break
  fi
done
cat "$out"
cat "$err" >&2
exit "$status"
