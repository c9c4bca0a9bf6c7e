#!/usr/bin/env bash
# tracestat-summary reads as many files at once as the process has
# descriptors for and waits for the rest: under every limit of open files
# (ulimit -n) from one file at a time up, it gives byte for byte what it
# gives without a limit, with 1, 8 or 64 jobs, and still names the one file
# that cannot be opened.
#   summary_descriptor_limits.sh TRACESTAT-SUMMARY
set -u
summary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
files=()
for i in $(seq 1 200); do
  printf 'usal_pak,1,0\nizsal_pak,1,%s\nvsim,0,%s\n' "$i" "$((i + 1))" >"run$i.trace"
  files+=("run$i.trace")
done
files=("${files[@]:0:100}" missing.trace "${files[@]:100}")

# Runs the summary under a limit of $1 open files (the hard limit for none
# lower) with $2 jobs; its output lands in $work/out and $work/err, its exit
# status in $status.
run_limited() {
  (ulimit -n "$1" && exec "$summary" -j "$2" --format csv --runs "${files[@]}") >"$work/out" 2>"$work/err"
  status=$?
}

run_limited "$(ulimit -Hn)" 64
mv "$work/out" "$work/expected_out"
mv "$work/err" "$work/expected_err"
expected_status=$status
if [ "$expected_status" != 2 ] || [ "$(grep -c '^run' "$work/expected_out")" != $((200 * 29)) ]; then
  echo "without a limit: status $expected_status, $(grep -c '^run' "$work/expected_out") rows"
  exit 1
fi

# The descriptors a program started here holds from the start (ls's own
# listing of them among them): under that limit there is room for one file.
first=$( (exec ls /proc/self/fd) | wc -l)
failed=0
for limit in $(seq "$first" $((first + 8))) 16 64; do
  for jobs in 1 8 64; do
    run_limited "$limit" "$jobs"
    if [ "$status" != "$expected_status" ] || ! cmp -s "$work/expected_out" "$work/out" ||
      ! cmp -s "$work/expected_err" "$work/err"; then
      echo "ulimit -n $limit, -j $jobs: status $status, $(grep -c '^run' "$work/out") rows; standard error:"
      head -n 3 "$work/err"
      failed=1
    fi
  done
done
exit $failed
