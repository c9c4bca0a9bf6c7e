#!/usr/bin/env bash
# tracestat-summary keeps of each run its figures and little more: from
# 10,000 reports to 40,000 its peak resident memory grows by less than 600
# bytes a run (the figures' values take 232), and 40,000 reports read eight
# at once stay under 32 MB.
#   summary_memory_per_run.sh TRACESTAT TRACESTAT-SUMMARY TRACE
set -euo pipefail
tracestat=$1
summary=$2
trace=$3
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (Debian package time) is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
report=$("$tracestat" <"$trace"; echo x)
report=${report%x}
for i in $(seq -w 1 40000); do
  printf '%s' "$report" >"run$i.report"
done
files=(run*.report)

# Peak resident memory in KB of the summary of the first $2 files, $1 at once.
peak() {
  /usr/bin/time -f %M -o "$work/peak" "$summary" -j "$1" --format csv "${files[@]:0:$2}" >/dev/null
  cat "$work/peak"
}
small=$(peak 1 10000)
large=$(peak 1 40000)
per_run=$(((large - small) * 1024 / 30000))
echo "peak resident memory: $small KB for 10000 reports, $large KB for 40000 ($per_run bytes a run)"
failed=0
if [ "$per_run" -ge 600 ]; then
  echo "$per_run bytes a run, not under 600"
  failed=1
fi
eight=$(peak 8 40000)
echo "40000 reports, 8 at once: $eight KB"
if [ "$eight" -ge $((32 * 1024)) ]; then
  echo "not under 32 MB"
  failed=1
fi
exit $failed
