#!/usr/bin/env bash
# Times tracestat on generated traces side by side with two yardsticks:
# `wc -l`, the cost of merely reading the bytes, and bench/tracestat.awk, the
# same job done by a scripting tool; and tracestat-check, which must stay
# within twice tracestat's time. The machine may be shared and noisy, so
# the commands run interleaved, round after round, and each figure is
# the median of its rounds; the ratios come from one run. Before timing, the
# script checks that tracestat and the awk script print the same report.
#
#   bench/run.sh [--small N] [--large N] [--rounds R] [--seed S]
#
# The same settings can come from SMALL_EVENTS, LARGE_EVENTS, ROUNDS and SEED;
# AWK names the awk to measure (default: awk).
set -euo pipefail
# A fixed locale keeps decimal points as points in every number handled here.
export LC_ALL=C

small_events=${SMALL_EVENTS:-1000000}
large_events=${LARGE_EVENTS:-10000000}
rounds=${ROUNDS:-5}
seed=${SEED:-1}
awk_cmd=${AWK:-awk}

usage() {
  sed -n 's/^#   //p' "${BASH_SOURCE[0]}"
}

while (($#)); do
  case $1 in
    --small) small_events=$2; shift 2 ;;
    --large) large_events=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Only the two programs measured here: a benchmark need not wait for, or
# stop at, the test suite.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j --target tracestat tracestat_gen tracestat-check

tracestat=build/tracestat
gen=build/bench/tracestat_gen
check=build/tracestat-check
for program in "$tracestat" "$gen" "$check"; do
  if [[ ! -x $program ]]; then
    echo "run.sh: $program was not built (is bench/ added to the top-level CMakeLists.txt?)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
small=$work/small.trace
large=$work/large.trace

"$gen" --events "$small_events" --seed "$seed" > "$small"
"$gen" --events "$large_events" --seed "$seed" > "$large"

"$tracestat" < "$small" > "$work/tracestat.out"
"$awk_cmd" -f bench/tracestat.awk < "$small" > "$work/awk.out"
if ! cmp -s "$work/tracestat.out" "$work/awk.out"; then
  echo "run.sh: tracestat and bench/tracestat.awk disagree on the $small_events-event trace:" >&2
  diff "$work/tracestat.out" "$work/awk.out" >&2 || true
  exit 1
fi

# $EPOCHREALTIME (bash 5) is read without starting a process; date is the
# fallback. The reading lands in $REPLY rather than in a command substitution,
# whose subshell would be timed too.
if [[ -n ${EPOCHREALTIME:-} ]]; then
  clock() { REPLY=$EPOCHREALTIME; }
else
  clock() { REPLY=$(date +%s.%N); }
fi

# Runs the command with the large trace as its input and its output thrown
# away, and appends the wall seconds it took to $work/times.<label>.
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

# Peak resident set size in KB of a program on a trace, or nothing when
# /usr/bin/time is missing.
peak_kb() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o "$work/rss" "$1" < "$2" > /dev/null
    tail -n 1 "$work/rss"
  fi
}

# The first pass only brings the trace into the page cache, so that no
# command pays for the disk.
cat "$large" > /dev/null
for ((round = 1; round <= rounds; round++)); do
  timed wc wc -l
  timed tracestat "$tracestat"
  timed check "$check" -q -
  timed awk "$awk_cmd" -f bench/tracestat.awk
done

wc_s=$(median "$work/times.wc")
tracestat_s=$(median "$work/times.tracestat")
awk_s=$(median "$work/times.awk")
check_s=$(median "$work/times.check")
small_kb=$(peak_kb "$tracestat" "$small")
large_kb=$(peak_kb "$tracestat" "$large")
check_kb=$(peak_kb "$check" "$large")
large_bytes=$(wc -c < "$large")
awk_path=$(command -v "$awk_cmd")
awk_real=$(readlink -f "$awk_path" 2> /dev/null || echo "$awk_path")

awk -v events="$large_events" -v bytes="$large_bytes" -v rounds="$rounds" \
  -v wc="$wc_s" -v ts="$tracestat_s" -v ak="$awk_s" -v awkname="$awk_real" \
  -v ck="$check_s" -v checkKb="$check_kb" \
  -v smallEvents="$small_events" -v smallKb="$small_kb" -v largeKb="$large_kb" '
  function memory(kb) { return kb == "" ? "n/a" : sprintf("%.1f MB (%d KB)", kb / 1024, kb) }
  BEGIN {
    printf "\n%d-event trace, %.1f MB; wall seconds, median of %d interleaved rounds\n",
      events, bytes / 1e6, rounds
    printf "  %-28s %8.3f s\n", "wc -l", wc
    printf "  %-28s %8.3f s  (%.0f MB/s)\n", "tracestat", ts, bytes / 1e6 / ts
    printf "  %-28s %8.3f s\n", "tracestat-check -q", ck
    printf "  %-28s %8.3f s\n", "awk -f bench/tracestat.awk", ak
    printf "  awk is %s\n", awkname
    printf "ratios\n"
    printf "  %-28s %8.2f\n", "tracestat / wc -l", ts / wc
    printf "  %-28s %8.2f\n", "tracestat-check / tracestat", ck / ts
    printf "  %-28s %8.2f\n", "awk / tracestat", ak / ts
    printf "peak resident memory of tracestat\n"
    printf "  %-28s %s\n", smallEvents "-event trace", memory(smallKb)
    printf "  %-28s %s\n", events "-event trace", memory(largeKb)
    printf "peak resident memory of tracestat-check\n"
    printf "  %-28s %s\n", events "-event trace", memory(checkKb)
  }'
echo "tracestat and bench/tracestat.awk print identical reports on the $small_events-event trace"
