#!/usr/bin/env bash
# Runs a program (tracestat or one of its tools) on one case folder and
# compares what it wrote and its exit status with the folder's expectations:
#   input         optional: the trace on standard input (a folder here makes
#                 reading fail); without it standard input is empty
#   stdout        exact expected standard output; absent when stdout-path is given
#   stderr        exact expected standard error
#   status        expected exit status
#   stdout-path   optional: a path standard output is sent to instead, e.g. /dev/full
#   args          optional: the arguments, one a line; the program then runs in
#                 the case folder, so that an argument can name the file input
set -u
bin=$1
dir=$2

args=()
if [ -f "$dir/args" ]; then
  mapfile -t args <"$dir/args"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target=$work/stdout
if [ -f "$dir/stdout-path" ]; then
  target=$(<"$dir/stdout-path")
fi

input=/dev/null
if [ -e "$dir/input" ]; then
  input=input
fi
(cd "$dir" && "$bin" "${args[@]}" <"$input") >"$target" 2>"$work/stderr"
status=$?

failed=0
expected_status=$(<"$dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [ -f "$dir/stdout" ] && ! cmp -s "$dir/stdout" "$work/stdout"; then
  echo "standard output differs (expected, actual):"
  diff "$dir/stdout" "$work/stdout" | head -n 40
  failed=1
fi
if ! cmp -s "$dir/stderr" "$work/stderr"; then
  echo "standard error differs (expected, actual):"
  diff "$dir/stderr" "$work/stderr" | head -n 40
  failed=1
fi
exit $failed
