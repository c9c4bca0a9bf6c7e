#!/usr/bin/env bash
# Runs tracestat-summary with eight jobs on two traces under address-space
# limits from far too small to ample (ulimit -v). At each limit it may fail
# to load (the loader's status 127), or say in one line that it is out of
# memory (status 2); otherwise it must write the whole summary, the same as
# without a limit, even where the system gives it fewer threads than asked.
#   summary_small_address_space.sh TRACESTAT_SUMMARY TRACE...
set -u
summary=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$summary" -j 8 --format csv "$@" >"$work/expected"

failed=0
full=0
for limit in $(seq 2000 500 20000) 65536; do
  (ulimit -v "$limit" && exec "$summary" -j 8 --format csv "$@") >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" = 127 ]; then
    :
  elif [ "$status" = 2 ] && [ "$(cat "$work/err")" = "tracestat-summary: out of memory" ]; then
    :
  elif [ "$status" = 0 ] && [ ! -s "$work/err" ] && cmp -s "$work/expected" "$work/out"; then
    full=$((full + 1))
  else
    echo "under ulimit -v $limit: status $status, standard error:"
    head -n 5 "$work/err"
    failed=1
  fi
done
if [ "$full" = 0 ]; then
  echo "no limit gave the whole summary"
  failed=1
fi
exit $failed
