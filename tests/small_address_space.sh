#!/usr/bin/env bash
# Runs each command, with TRACE on standard input, under address-space limits
# from far too small to ample (ulimit -v). At each limit a command may fail to
# load (the loader's status 127), or say in one line that it is out of memory
# (status 2, "NAME: out of memory", where NAME is the program's name; tracestat
# itself has no such way out); otherwise it must give exactly what it gives
# without a limit: no limit may end one in an abort or a partial result.
#   small_address_space.sh TRACE COMMAND... [-- COMMAND...]...
set -u
trace=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0

# Runs the command under a limit of $1 KB ("unlimited" for none); its output
# lands in $work/out and $work/err, its exit status in $status.
run_limited() {
  local limit=$1
  shift
  (ulimit -v "$limit" && exec "$@" <"$trace") >"$work/out" 2>"$work/err"
  status=$?
}

check_command() {
  local name
  name=$(basename "$1")
  run_limited unlimited "$@"
  local expected_status=$status
  mv "$work/out" "$work/expected"
  local full=0
  # Below about 2 MB the loader itself may crash on mapping a larger program
  # (seen with glibc 2.36's), before any of the program's code runs.
  for limit in $(seq 2000 250 20000) 65536; do
    run_limited "$limit" "$@"
    if [ "$status" = "$expected_status" ] && [ ! -s "$work/err" ] && cmp -s "$work/expected" "$work/out"; then
      full=$((full + 1))
    elif [ "$status" = 127 ]; then
      :
    elif [ "$name" != tracestat ] && [ "$status:$(cat "$work/err")" = "2:$name: out of memory" ]; then
      :
    else
      echo "$name under ulimit -v $limit: status $status, standard error:"
      head -n 5 "$work/err"
      failed=1
    fi
  done
  if [ "$full" = 0 ]; then
    echo "$name: no limit gave its full result"
    failed=1
  fi
}

command=()
for argument in "$@" --; do
  if [ "$argument" = -- ]; then
    check_command "${command[@]}"
    command=()
  else
    command+=("$argument")
  fi
done
exit $failed
