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
for limit in $(seq 1000 100 12000) 65536; do
  (ulimit -v "$limit" && exec "$tracestat" <"$trace") >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" = 127 ]; then
    :
  elif [ "$status" = 0 ] && [ ! -s "$work/err" ] && cmp -s "$expected" "$work/out"; then
    full_reports=$((full_reports + 1))
  else
    echo "tracestat under ulimit -v $limit: status $status, standard error:"
    head -n 5 "$work/err"
    failed=1
  fi

  (ulimit -v "$limit" && exec "$checker" <"$trace") >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" = 127 ]; then
    :
  elif [ "$status" = 2 ] && [ "$(cat "$work/err")" = "tracestat-check: out of memory" ]; then
    :
  elif [ "$status" = 0 ] && [ ! -s "$work/err" ] && grep -q '^<stdin>: summary: ' "$work/out"; then
    full_checks=$((full_checks + 1))
  else
    echo "tracestat-check under ulimit -v $limit: status $status, standard error:"
    head -n 5 "$work/err"
    failed=1
  fi
done
if [ "$full_reports" = 0 ] || [ "$full_checks" = 0 ]; then
  echo "no limit gave a full result ($full_reports reports, $full_checks checks)"
  failed=1
fi
exit $failed
