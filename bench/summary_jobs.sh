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

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target tracestat-summary tracestat-gen >/dev/null
summary=build-bench/tracestat-summary
gen=build-bench/tracestat-gen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=()
for ((i = 1; i <= traces; i++)); do
  "$gen" --events "$events" --seed "$i" >"$work/run$i.trace"
  files+=("$work/run$i.trace")
done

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

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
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
