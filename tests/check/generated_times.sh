#!/usr/bin/env bash
# The checker's verdict on generated traces written every way the generator
# writes times: only printf's %g, whose six digits tie events apart once the
# times pass 100000, makes a run of a million events an error.
#
#   tests/check/generated_times.sh TRACESTAT_GEN TRACESTAT_CHECK
set -uo pipefail
export LC_ALL=C
gen=$1
check=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-times.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Generator arguments, then the exit status the checker must give.
cases=(
  "--times general|1"
  "--times general --crlf|1"
  "--times general --other-lines|1"
  "--times fixed|0"
  "--times fixed --crlf|0"
  "--times fixed --other-lines|0"
  "--times shortest|0"
  "--times shortest --crlf|0"
  "--times shortest --other-lines|0"
)

failed=0
for entry in "${cases[@]}"; do
  args=${entry%|*}
  expected=${entry##*|}
  # shellcheck disable=SC2086 # the arguments are split on purpose
  "$gen" --events 1000000 --seed 7 $args > "$work/trace"
  "$check" "$work/trace" > "$work/findings" 2>&1
  status=$?
  coarse=$(grep -c ': error: .*\[coarse-times\]$' "$work/findings")
  if [ "$status" != "$expected" ] || [ "$coarse" != "$expected" ]; then
    echo "FAIL tracestat-gen $args: exit $status (expected $expected), $coarse coarse-times errors:"
    cat "$work/findings"
    failed=1
  else
    echo "ok   tracestat-gen $args"
  fi
done
exit $failed
