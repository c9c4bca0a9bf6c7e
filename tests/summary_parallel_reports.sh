#!/usr/bin/env bash
# The replications run as the README shows for many machines, here on this
# one: GNU parallel runs the model (the trace generator) with one seed a job
# and pipes its trace into tracestat, keeping the report (and, for the check,
# the trace). The summary of the reports must equal the summary of the traces
# on every mean to within the reports' rounding, 0.0005, and give the same
# counts of defined and undefined runs.
set -euo pipefail
tracestat=$1
summary=$2
gen=$3
if ! command -v parallel >/dev/null; then
  echo "GNU parallel (Debian package parallel) is not installed"
  exit 77
fi
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
parallel --will-cite "'$gen' --events 20000 --seed {} | tee run{}.trace | '$tracestat' > run{}.report" ::: $(seq 1 12)
"$summary" --format csv run*.trace >traces.csv
"$summary" --format csv run*.report >reports.csv
# Fields: figure,label,n,undefined,mean,...
paste -d '\n' traces.csv reports.csv | awk -F, '
  NR <= 2 { next }
  NR % 2 == 1 { figure = $1; n = $3; undefined = $4; mean = $5; next }
  {
    if ($1 != figure || $3 != n || $4 != undefined) { print "differs: " figure; bad = 1; next }
    if (mean == "" || $5 == "") { if (mean != $5) { print "differs: " figure; bad = 1 }; next }
    d = mean - $5; if (d < 0) d = -d
    scale = mean < 0 ? -mean : mean
    if (d > 0.0005 + scale * 1e-12) { printf "%s: mean %s from traces, %s from reports\n", figure, mean, $5; bad = 1 }
    rows++
  }
  END { if (rows != 29) { print "compared " rows " means, not 29"; bad = 1 }; exit bad }'
