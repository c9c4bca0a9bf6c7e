#!/usr/bin/env bash
# A gigabyte trace streamed through a pipe must be read in the same memory as
# a megabyte one: the reader holds one block and one line, never the input.
#
#   big_trace_memory.sh TRACESTAT TRACESTAT_GEN
#
# Exits 77 (skipped) without /usr/bin/time.
set -euo pipefail
bin=$1
gen=$2
time_bin=/usr/bin/time
small_bytes=1000000
big_bytes=1000000000
margin_kb=512

if [ ! -x "$time_bin" ]; then
  echo "skipped: $time_bin is needed to measure peak memory"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints tracestat's peak resident memory in KB on a generated trace of
# about $1 bytes, after checking that the run ended with a whole report.
peak_kb() {
  "$gen" --bytes "$1" | "$time_bin" -f %M -o "$work/peak" "$bin" >"$work/report"
  if [ "$(wc -l <"$work/report")" -ne 38 ]; then
    echo "tracestat wrote no whole report for $1 bytes" >&2
    exit 1
  fi
  tail -n 1 "$work/peak"
}

small=$(peak_kb "$small_bytes")
big=$(peak_kb "$big_bytes")
echo "peak resident memory: ${small} KB for $small_bytes bytes, ${big} KB for $big_bytes bytes"
if [ "$big" -gt $((small + margin_kb)) ]; then
  echo "the big trace took more than $margin_kb KB above the small one"
  exit 1
fi
