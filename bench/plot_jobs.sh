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

traces=20
events=1000000
jobs=8
rounds=5

usage() {
  sed -n 's/^#   //p' "${BASH_SOURCE[0]}"
}

while (($#)); do
  case $1 in
    --traces) traces=$2; shift 2 ;;
    --events) events=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

if [ ! -x /usr/bin/time ]; then
  echo "plot_jobs.sh: /usr/bin/time is missing (Debian package time)" >&2
  exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target tracestat-plot tracestat-gen >/dev/null
plot=build-bench/tracestat-plot
gen=build-bench/tracestat-gen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=()
for ((i = 1; i <= traces; i++)); do
  "$gen" --events "$events" --seed "$i" >"$work/run$i.trace"
  files+=("$work/run$i.trace")
done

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

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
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
