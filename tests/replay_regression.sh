#!/usr/bin/env bash
# Replays one kept fuzzer input through tracestat. Whatever the bytes, the
# program must end by itself: with the full report and exit status 0, or with
# one of its own messages and exit status 1. A signal, a sanitizer report or
# any other status fails.
#
#   replay_regression.sh TRACESTAT INPUT
set -u
bin=$1
input=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A sanitizer's own exit status is 1, the same as the program's errors;
# aborting instead makes a fault unmistakable.
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
  "$bin" <"$input" >"$work/stdout" 2>"$work/stderr"
status=$?

fail() {
  echo "$input: $1"
  cat "$work/stderr"
  exit 1
}

case $status in
  0)
    [ -s "$work/stderr" ] && fail "exit status 0 with something on standard error"
    [ "$(wc -l <"$work/stdout")" -eq 38 ] || fail "exit status 0 without the 38-line report"
    [ "$(head -c 18 "$work/stdout")" = "Vreme simulacije: " ] || fail "report does not start with the simulation time"
    ;;
  1)
    [ -s "$work/stdout" ] && fail "exit status 1 with something on standard output"
    grep -qxE 'Greska (dodaj id|citanja ulaza|pisanja izlaza)' "$work/stderr" &&
      [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "exit status 1 without exactly one of the program's messages"
    ;;
  *)
    fail "exit status $status (a signal or a sanitizer abort)"
    ;;
esac
