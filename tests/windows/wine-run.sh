#!/bin/bash
# Starts a Windows test program under Wine, for ctest and test discovery.
#
# Now and then Wine fails to start a program at all: it returns at once, non-zero, and the
# program never ran, so it printed nothing (a test program's first line is always printed). A
# start like that is made again, up to three times; a program that ran is reported as it
# ended, whatever it printed.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 3 ]; then
    break
  fi
  echo "wine-run: Wine started nothing (exit status $status); starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
