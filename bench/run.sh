#!/usr/bin/env bash
# Times tracestat on generated traces side by side with two yardsticks:
# `wc -l`, the cost of merely reading the bytes, and bench/tracestat.awk, the
# same job done by a scripting tool. The same run is written in five shapes
# (times with three decimals, shortest round-trip times, %g times, CRLF line
# ends, one line in three no event), and each is timed against `wc -l` on
# the same file. The machine may be shared and noisy, so the commands run
# interleaved, round after round, and each figure is the median of its
# rounds; the ratios come from one run. tracestat-check is timed in the same
# rounds on the fixed shape, against tracestat's at most twice its time, and
# so is tracestat-plot, against at most 1.5 times, with its peak memory on
# both fixed-shape traces.
# Before timing, the script checks that tracestat and the awk script print the
# same report.
#
#   bench/run.sh [--small N] [--large N] [--rounds R] [--seed S]
#   bench/run.sh --instructions
#
# --instructions times nothing: it counts, with valgrind's cachegrind, the
# instructions tracestat, tracestat-check and tracestat-plot run a line on
# the first million lines of each shape, less those of an empty input, and
# on lines 6M to 7M of a 10M-event trace of %g times, where most times have
# an exponent. The counts do not depend on the machine's load, so they judge
# a change to the reading loop where wall times cannot; it takes about two
# minutes.
#
# The same settings can come from SMALL_EVENTS, LARGE_EVENTS, ROUNDS and SEED;
# AWK names the awk to measure (default: awk).
#
# It builds Release in build-bench/, a folder of its own. With the defaults a
# run takes about 2 to 3 minutes, most of it in awk, and the six traces take
# about 1.6 GB under TMPDIR (default /tmp) until the script ends. Before it
# starts it prints both estimates for the settings given.
set -euo pipefail
# A fixed locale keeps decimal points as points in every number handled here.
export LC_ALL=C

small_events=${SMALL_EVENTS:-1000000}
large_events=${LARGE_EVENTS:-10000000}
rounds=${ROUNDS:-5}
seed=${SEED:-1}
awk_cmd=${AWK:-awk}
instructions=0

usage() {
  sed -n 's/^#   //p' "${BASH_SOURCE[0]}"
}

while (($#)); do
  case $1 in
    --small) small_events=$2; shift 2 ;;
    --large) large_events=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --instructions) instructions=1; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The same run written in the shapes models write: label, then the
# generator's options for it.
shapes=(
  "fixed:"
  "shortest:--times shortest"
  "general:--times general"
  "fixed-crlf:--crlf"
  "other-lines:--other-lines"
)

if ((instructions)); then
  cmake --preset default -B build-bench > /dev/null
  cmake --build build-bench -j "$(nproc)" --target tracestat tracestat-gen tracestat-check tracestat-plot > /dev/null
  work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  lines=1000000
  echo "instructions a line (valgrind --tool=cachegrind), first $lines lines of each shape"
  printf "  %-12s %10s %16s %15s\n" shape tracestat tracestat-check tracestat-plot
  programs=(build-bench/tracestat "build-bench/tracestat-check -q -" "build-bench/tracestat-plot -o /dev/null")
  # The instructions of each program on the trace at $1, one a line.
  count_all() {
    local program
    for program in "${programs[@]}"; do
      # A cut trace has no end-of-run line, so tracestat-check exits with 1.
      # shellcheck disable=SC2086 # the program's arguments are split on purpose
      valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null $program \
        < "$1" > /dev/null 2> "$work/valgrind" || true
      sed -n 's/.*I *refs: *//p' "$work/valgrind" | tr -d ,
    done
  }
  # What a program runs whatever its input: its start and its report.
  : > "$work/empty"
  mapfile -t empty < <(count_all "$work/empty")
  # Prints the row of label for the trace at $2.
  row() {
    local counts
    mapfile -t counts < <(count_all "$2")
    awk -v s="$1" -v a="${counts[0]}" -v b="${counts[1]}" -v c="${counts[2]}" -v n="$lines" \
      -v ea="${empty[0]}" -v eb="${empty[1]}" -v ec="${empty[2]}" \
      'BEGIN { printf "  %-12s %10.1f %16.1f %15.1f\n", s, (a - ea) / n, (b - eb) / n, (c - ec) / n }'
  }
  for entry in "${shapes[@]}"; do
    # The generator writes a line or two beyond its events.
    # shellcheck disable=SC2086 # the options are split on purpose
    build-bench/tracestat-gen --events "$lines" --seed "$seed" ${entry#*:} > "$work/full"
    head -n "$lines" "$work/full" > "$work/trace"
    row "${entry%%:*}" "$work/trace"
  done
  # Late in a long run of %g times, most have an exponent (1.50073e+06).
  build-bench/tracestat-gen --events $((10 * lines)) --seed "$seed" --times general |
    sed -n "$((6 * lines + 1)),$((7 * lines))p" > "$work/trace"
  row general-6M "$work/trace"
  exit 0
fi

# Measured on a 2020s x86-64 machine with mawk: generated lines average
# about 29 bytes (35 with shortest round-trip times), and awk takes about 2 s
# per million events, once on the small trace and once a round on the large
# one; writing the five large traces and timing tracestat and wc -l on them
# take about 0.2 s per million events a round.
awk -v small="$small_events" -v large="$large_events" -v rounds="$rounds" \
  -v tmp="${TMPDIR:-/tmp}" 'BEGIN {
    seconds = (small + rounds * large) * 2e-6 + (5 + rounds) * large * 0.2e-6 + 15
    duration = seconds < 90 ? sprintf("%.0f seconds", seconds) : sprintf("%.0f minutes", seconds / 60)
    printf "bench: about %.0f MB of traces under %s, and about %s\n",
      (small * 29 + large * 5 * 31) / 1e6, tmp, duration
  }'

# Only the two programs measured here, in a folder of their own: a benchmark
# need not wait for, or stop at, the test suite, nor touch the build a
# developer works in.
cmake --preset default -B build-bench
cmake --build build-bench -j "$(nproc)" --target tracestat tracestat-gen tracestat-check tracestat-plot

tracestat=build-bench/tracestat
gen=build-bench/tracestat-gen
check=build-bench/tracestat-check
plot=build-bench/tracestat-plot
for program in "$tracestat" "$gen" "$check" "$plot"; do
  if [[ ! -x $program ]]; then
    echo "run.sh: $program was not built (is bench/ added to the top-level CMakeLists.txt?)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
small=$work/small.trace

"$gen" --events "$small_events" --seed "$seed" > "$small"
for entry in "${shapes[@]}"; do
  # shellcheck disable=SC2086 # the options are split on purpose
  "$gen" --events "$large_events" --seed "$seed" ${entry#*:} > "$work/${entry%%:*}.trace"
done
large=$work/fixed.trace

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

# Runs the command with the given trace as its input and its output thrown
# away, and appends the wall seconds it took to $work/times.<label>.
timed() {
  local label=$1 input=$2 start
  shift 2
  clock
  start=$REPLY
  "$@" < "$input" > /dev/null
  clock
  echo "$start $REPLY" | awk '{ printf "%.6f\n", $2 - $1 }' >> "$work/times.$label"
}

median() {
  sort -n "$1" | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Peak resident set size in KB of tracestat (or the program given second) on
# a trace, or nothing when /usr/bin/time is missing.
peak_kb() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o "$work/rss" "${2:-$tracestat}" < "$1" > /dev/null
    tail -n 1 "$work/rss"
  fi
}

# The first pass only brings the traces into the page cache, so that no
# command pays for the disk. Each round times every command on every shape,
# so that a busy spell of the machine falls on all of them alike.
cat "$work"/*.trace > /dev/null
for ((round = 1; round <= rounds; round++)); do
  for entry in "${shapes[@]}"; do
    shape=${entry%%:*}
    timed "wc.$shape" "$work/$shape.trace" wc -l
    timed "tracestat.$shape" "$work/$shape.trace" "$tracestat"
  done
  timed check "$large" "$check" -q -
  timed plot "$large" "$plot"
  timed awk "$large" "$awk_cmd" -f bench/tracestat.awk
done

{
  for entry in "${shapes[@]}"; do
    shape=${entry%%:*}
    echo "shape $shape $(median "$work/times.wc.$shape") $(median "$work/times.tracestat.$shape")" \
      "$(wc -c < "$work/$shape.trace") $(wc -l < "$work/$shape.trace")"
  done
  echo "awk $(median "$work/times.awk")"
  echo "memory $(peak_kb "$small") $(peak_kb "$large")"
  echo "check $(median "$work/times.check") $(peak_kb "$large" "$check")"
  echo "plot $(median "$work/times.plot") $(peak_kb "$small" "$plot") $(peak_kb "$large" "$plot")"
} > "$work/results"
awk_path=$(command -v "$awk_cmd")
awk_real=$(readlink -f "$awk_path" 2> /dev/null || echo "$awk_path")

awk -v events="$large_events" -v rounds="$rounds" -v awkname="$awk_real" \
  -v smallEvents="$small_events" '
  function memory(kb) { return kb == "" ? "n/a" : sprintf("%.1f MB (%d KB)", kb / 1024, kb) }
  $1 == "shape" { n++; name[n] = $2; wc[$2] = $3; ts[$2] = $4; bytes[$2] = $5; lines[$2] = $6 }
  $1 == "awk" { ak = $2 }
  $1 == "memory" { smallKb = $2; largeKb = $3 }
  $1 == "check" { ck = $2; checkKb = $3 }
  $1 == "plot" { pl = $2; plotSmallKb = $3; plotLargeKb = $4 }
  END {
    printf "\n%d-event traces; wall seconds, median of %d interleaved rounds\n", events, rounds
    printf "  %-12s %8s %8s %10s %9s %9s %9s\n", "shape", "MB", "wc -l", "tracestat", "MB/s", "ns/line", "ratio"
    for (i = 1; i <= n; i++) {
      s = name[i]
      printf "  %-12s %8.1f %8.3f %10.3f %9.0f %9.1f %9.2f\n", s, bytes[s] / 1e6, wc[s], ts[s],
        bytes[s] / 1e6 / ts[s], ts[s] * 1e9 / lines[s], ts[s] / wc[s]
    }
    printf "  (ratio: tracestat / wc -l on the same file)\n"
    printf "CRLF against LF: tracestat takes %.2f times as long\n", ts["fixed-crlf"] / ts["fixed"]
    printf "a third of the lines no event: %.1f ns a line, against %.1f with every line an event\n",
      ts["other-lines"] * 1e9 / lines["other-lines"], ts["fixed"] * 1e9 / lines["fixed"]
    printf "awk -f bench/tracestat.awk on the fixed shape: %.3f s, %.1f times tracestat (%s)\n",
      ak, ak / ts["fixed"], awkname
    printf "tracestat-check -q on the fixed shape: %.3f s, %.2f times tracestat\n", ck, ck / ts["fixed"]
    printf "tracestat-plot on the fixed shape: %.3f s, %.2f times tracestat\n", pl, pl / ts["fixed"]
    printf "peak resident memory of tracestat\n"
    printf "  %-28s %s\n", smallEvents "-event trace", memory(smallKb)
    printf "  %-28s %s\n", events "-event trace", memory(largeKb)
    printf "peak resident memory of tracestat-check\n"
    printf "  %-28s %s\n", events "-event trace", memory(checkKb)
    printf "peak resident memory of tracestat-plot\n"
    printf "  %-28s %s\n", smallEvents "-event trace", memory(plotSmallKb)
    printf "  %-28s %s\n", events "-event trace", memory(plotLargeKb)
  }' "$work/results"
echo "tracestat and bench/tracestat.awk print identical reports on the $small_events-event trace"
