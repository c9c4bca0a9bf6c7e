#!/usr/bin/env bash
# Times tracestat-plot against tracestat on the same trace, interleaved round
# after round (the median of each), and measures tracestat-plot's peak
# resident memory on a small and a large trace: its bins and histograms are
# bounded, so both must be alike, and below 16 MB. bench/run.sh calls it with
# its own traces; by hand:
#
#   bench/plot.sh TRACESTAT TRACESTAT_PLOT SMALL_TRACE LARGE_TRACE [ROUNDS]
set -euo pipefail
export LC_ALL=C

if (($# < 4)); then
  sed -n 's/^#   //p' "${BASH_SOURCE[0]}" >&2
  exit 2
fi
tracestat=$1
plot=$2
small=$3
large=$4
rounds=${5:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-plot-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ -n ${EPOCHREALTIME:-} ]]; then
  clock() { REPLY=$EPOCHREALTIME; }
else
  clock() { REPLY=$(date +%s.%N); }
fi

# The wall seconds of the command with the large trace on its standard
# input, appended to $work/times.<label>.
timed() {
  local label=$1 start
  shift
  clock
  start=$REPLY
  "$@" < "$large" > /dev/null
  clock
  echo "$start $REPLY" | awk '{ printf "%.6f\n", $2 - $1 }' >> "$work/times.$label"
}

median() {
  sort -n "$1" | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

peak_kb() {
  /usr/bin/time -f %M -o "$work/rss" "$plot" --data "$work/data.csv" < "$1" > /dev/null
  tail -n 1 "$work/rss"
}

cat "$large" > /dev/null
for ((round = 1; round <= rounds; round++)); do
  timed tracestat "$tracestat"
  timed plot "$plot"
done
ts=$(median "$work/times.tracestat")
pl=$(median "$work/times.plot")
lines=$(wc -l < "$large")
small_lines=$(wc -l < "$small")
echo
echo "tracestat-plot on the $lines-line trace; wall seconds, median of $rounds interleaved rounds"
awk -v ts="$ts" -v pl="$pl" -v lines="$lines" 'BEGIN {
  printf "  tracestat       %.3f s  %.1f ns a line\n", ts, ts * 1e9 / lines
  printf "  tracestat-plot  %.3f s  %.1f ns a line, %.2f times tracestat (at most 1.5)\n", pl, pl * 1e9 / lines, pl / ts
}'
if [[ -x /usr/bin/time ]]; then
  small_kb=$(peak_kb "$small")
  large_kb=$(peak_kb "$large")
  echo "peak resident memory of tracestat-plot (picture and --data written)"
  awk -v s="$small_kb" -v l="$large_kb" -v sl="$small_lines" -v ll="$lines" 'BEGIN {
    printf "  %-22s %.1f MB (%d KB)\n", sl "-line trace", s / 1024, s
    printf "  %-22s %.1f MB (%d KB)\n", ll "-line trace", l / 1024, l
  }'
else
  echo "peak memory: /usr/bin/time (Debian package time) is missing"
fi
