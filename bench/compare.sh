#!/usr/bin/env bash
# Differential check: for each generated trace in the table below, the trace
# must pass tracestat-check without an error or a warning (so the generator
# keeps within tracestat's limits), and tracestat and bench/tracestat.awk, two
# independent computations of the same report, must print the same bytes.
#
#   bench/compare.sh TRACESTAT_GEN TRACESTAT TRACESTAT_CHECK
#
# AWK names the awk to use (default: awk).
set -euo pipefail
export LC_ALL=C

if (($# != 3)); then
  echo "usage: bench/compare.sh TRACESTAT_GEN TRACESTAT TRACESTAT_CHECK" >&2
  exit 2
fi
gen=$1
tracestat=$2
check=$3
awk_cmd=${AWK:-awk}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Generator arguments, one trace per entry. The short traces leave records
# that nobody left or that nobody waited in, so the report's zero
# denominators are compared too; the long ones reach full queues and turn
# arrivals away.
cases=(
  "--events 0 --seed 1"
  "--events 12 --seed 1"
  "--events 40 --seed 2"
  "--events 5000 --seed 3"
  "--events 300000 --seed 4"
  "--bytes 2M --seed 5"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
for args in "${cases[@]}"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  "$gen" $args > "$work/trace"
  if ! problem=$("$check" --strict --max-per-kind 3 "$work/trace" 2>&1); then
    echo "FAIL tracestat-gen $args: tracestat-check finds fault with the trace:"
    echo "$problem"
    failed=1
    continue
  fi
  "$tracestat" < "$work/trace" > "$work/tracestat.out"
  "$awk_cmd" -f "$here/tracestat.awk" < "$work/trace" > "$work/awk.out"
  if cmp -s "$work/tracestat.out" "$work/awk.out"; then
    echo "ok   tracestat-gen $args"
  else
    echo "FAIL tracestat-gen $args: reports differ (tracestat, awk):"
    diff "$work/tracestat.out" "$work/awk.out" || true
    failed=1
  fi
done
exit $failed
