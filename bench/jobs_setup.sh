# shellcheck shell=bash
# The setup that bench/plot_jobs.sh and bench/summary_jobs.sh share, sourced
# by them with $traces set to their default and the tool's target as the
# argument: it reads the options (see either script), builds the tool and
# the generator Release in build-bench/, writes the traces to a folder that
# goes when the script ends, and gives median().
#
# After it: $tool (the built tool), $jobs, $rounds, $events, $traces, $work
# and files=(the traces).

# The variables are the sourcing script's, tool_target among them.
# shellcheck disable=SC2034,SC2154
events=1000000
jobs=8
rounds=5

usage() {
  sed -n 's/^#   //p' "$0"
}

while (($#)); do
  case $1 in
    --traces) traces=$2; shift 2 ;;
    --events) events=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target "$tool_target" tracestat-gen >/dev/null
tool=build-bench/$tool_target

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=()
for ((i = 1; i <= traces; i++)); do
  build-bench/tracestat-gen --events "$events" --seed "$i" >"$work/run$i.trace"
  files+=("$work/run$i.trace")
done

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
