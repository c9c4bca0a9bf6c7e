#!/usr/bin/env bash
# Runs tracestat and tracestat-check on the worked example under address-space
# limits from far too small to ample (ulimit -v). At each limit a program may
# fail to load (the loader's status 127), tracestat-check may say in one line that it is out of memory,
# and otherwise both must give their full result: no limit may end either in
# an abort or a partial report.
#   small_address_space.sh TRACESTAT TRACESTAT_CHECK TRACE EXPECTED_REPORT
set -u
tracestat=$1
checker=$2
trace=$3
expected=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
full_reports=0
full_checks=0

# Runs a program on the trace under an address-space limit of $1 KB; its
# exit status lands in $status.
run_limited() {
  (ulimit -v "$1" && exec "$2" <"$trace") >"$work/out" 2>"$work/err"
  status=$?
}

wrong() {
  echo "$1 under ulimit -v $2: status $status, standard error:"
  head -n 5 "$work/err"
  failed=1
}

for limit in $(seq 1000 100 12000) 65536; do
  run_limited "$limit" "$tracestat"
  if [ "$status" = 0 ] && [ ! -s "$work/err" ] && cmp -s "$expected" "$work/out"; then
    full_reports=$((full_reports + 1))
  elif [ "$status" != 127 ]; then
    wrong tracestat "$limit"
  fi

  run_limited "$limit" "$checker"
  if [ "$status" = 0 ] && [ ! -s "$work/err" ] && grep -q '^<stdin>: summary: ' "$work/out"; then
    full_checks=$((full_checks + 1))
  elif [ "$status" != 127 ] && [ "$status:$(cat "$work/err")" != "2:tracestat-check: out of memory" ]; then
    wrong tracestat-check "$limit"
  fi
done
if [ "$full_reports" = 0 ] || [ "$full_checks" = 0 ]; then
  echo "no limit gave a full result ($full_reports reports, $full_checks checks)"
  failed=1
fi
exit $failed
