#!/usr/bin/env bash
# Times tracestat-plot drawing many runs in one picture, reading the traces
# one at a time (-j 1) and several at once (-j N), side by side, interleaved
# round after round; each time is the median of its rounds. It gives the
# peak resident memory of each too (GNU time's maximum resident set size).
# Before timing, it checks that both write the same picture and the same
# data, byte for byte. It says how many processors it had, since the
# speed-up can be no larger.
#
#   bench/plot_jobs.sh [--traces T] [--events E] [--jobs N] [--rounds R]
#
# Defaults: 20 traces of a million events, -j 8, 5 rounds. It builds Release
# in build-bench/; the traces take about 30 MB a million events under TMPDIR
# (default /tmp) until the script ends. Needs /usr/bin/time (Debian package
# time).
set -euo pipefail
export LC_ALL=C

if [ ! -x /usr/bin/time ]; then
  echo "plot_jobs.sh: /usr/bin/time is missing (Debian package time)" >&2
  exit 2
fi

traces=20
tool_target=tracestat-plot
# shellcheck source=bench/jobs_setup.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobs_setup.sh"
plot=$tool

"$plot" -j 1 -o "$work/one.svg" --data "$work/one.csv" "${files[@]}"
"$plot" -j "$jobs" -o "$work/many.svg" --data "$work/many.csv" "${files[@]}"
cmp "$work/one.svg" "$work/many.svg"
cmp "$work/one.csv" "$work/many.csv"

# The wall time in seconds and the peak resident memory in kilobytes of
# one drawing, as "seconds kilobytes".
# GNU time gives the time in hundredths only; its own start adds a
# millisecond or so.
measure() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/time" "$plot" "$@" -o /dev/null "${files[@]}"
  end=$(date +%s.%N)
  awk -v start="$start" -v end="$end" -v kb="$(<"$work/time")" 'BEGIN { printf "%.6f %d\n", end - start, kb }'
}

one=()
many=()
for ((r = 0; r < rounds; r++)); do
  one+=("$(measure -j 1)")
  many+=("$(measure -j "$jobs")")
done
one_median=$(printf '%s\n' "${one[@]}" | cut -d' ' -f1 | median)
many_median=$(printf '%s\n' "${many[@]}" | cut -d' ' -f1 | median)
one_peak=$(printf '%s\n' "${one[@]}" | cut -d' ' -f2 | sort -n | tail -1)
many_peak=$(printf '%s\n' "${many[@]}" | cut -d' ' -f2 | sort -n | tail -1)
bytes=$(cat "${files[@]}" | wc -c)

echo "processors: $(nproc) of $(nproc --all); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "traces: $traces of $events events, $((bytes / 1000000)) MB; median of $rounds rounds"
printf -- '-j 1: %.3f s, peak %.1f MB\n' "$one_median" "$(awk -v kb="$one_peak" 'BEGIN { print kb / 1024 }')"
printf -- '-j %s: %.3f s, peak %.1f MB\n' "$jobs" "$many_median" \
  "$(awk -v kb="$many_peak" 'BEGIN { print kb / 1024 }')"
awk -v one="$one_median" -v many="$many_median" 'BEGIN { printf "speed-up: %.2f\n", one / many }'
echo "the same picture and data from -j 1 and -j $jobs: yes"
