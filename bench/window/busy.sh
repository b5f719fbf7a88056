#!/bin/bash
# The window benchmark on a machine kept busy: N processes that never sleep share the
# processors with it for the whole run.
#
#   bench/window/busy.sh N [files] [repetitions] [bench_window]
set -euo pipefail
loaders=${1:?how many busy processes}
files=${2:-10000}
repetitions=${3:-3}
bench=${4:-"$(dirname "$0")/../../build/bin/bench_window"}

pids=()
stop() { [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true; }
trap stop EXIT
for _ in $(seq "$loaders"); do
  (while :; do :; done) &
  pids+=($!)
done
sleep 1
echo "$loaders busy processes; load average $(cut -d' ' -f1-3 /proc/loadavg)"
TMPDIR=${TMPDIR:-/dev/shm} "$bench" "$files" "$repetitions"
