#!/usr/bin/env bash
# Times tracestat-summary reading many traces one at a time (-j 1) and
# several at once (-j N), side by side, interleaved round after round; each
# figure is the median of its rounds. Before timing, it checks that both
# print the same bytes. It says how many processors it had, since the
# speed-up can be no larger.
#
#   bench/summary_jobs.sh [--traces T] [--events E] [--jobs N] [--rounds R]
#
# Defaults: 40 traces of a million events, -j 8, 5 rounds. It builds Release
# in build-bench/; the traces take about 30 MB a million events under TMPDIR
# (default /tmp) until the script ends.
set -euo pipefail
export LC_ALL=C

traces=40
tool_target=tracestat-summary
# shellcheck source=bench/jobs_setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobs_setup.sh"
summary=$tool

"$summary" -j 1 --format csv "${files[@]}" >"$work/one.csv"
"$summary" -j "$jobs" --format csv "${files[@]}" >"$work/many.csv"
cmp "$work/one.csv" "$work/many.csv"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$summary" "$@" "${files[@]}" >/dev/null
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.6f\n", end - start }'
}

one=()
many=()
for ((r = 0; r < rounds; r++)); do
  one+=("$(seconds -j 1)")
  many+=("$(seconds -j "$jobs")")
done
one_median=$(printf '%s\n' "${one[@]}" | median)
many_median=$(printf '%s\n' "${many[@]}" | median)
bytes=$(cat "${files[@]}" | wc -c)

echo "processors: $(nproc) of $(nproc --all); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "traces: $traces of $events events, $((bytes / 1000000)) MB; median of $rounds rounds"
printf -- '-j 1: %.3f s\n' "$one_median"
printf -- '-j %s: %.3f s\n' "$jobs" "$many_median"
awk -v one="$one_median" -v many="$many_median" 'BEGIN { printf "speed-up: %.2f\n", one / many }'
echo "the same bytes from -j 1 and -j $jobs: yes"
