#!/usr/bin/env bash
# Builds tracestat_fuzz with clang and runs it for a fixed time, seeded with
# every end-to-end case input, the examples and the kept regression inputs.
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to the fuzz preset's build-fuzz, SECONDS to 600 (ten
# minutes of fuzzing, on one core, after the build). A time rather than a
# count of inputs keeps the step's length the same on a slow machine. Extra
# libFuzzer flags can be given in FUZZ_FLAGS. The corpus and any crashing
# input go to a folder under TMPDIR (default /tmp); exits nonzero when the
# fuzzer finds a crash, leaving that folder in place and naming it.
#
# Needs clang++ and libclang-rt-14-dev, the sanitizer and libFuzzer runtimes,
# which an install of clang without its recommended packages leaves out.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$repo/build-fuzz}
seconds=${2:-600}

(cd "$repo" && cmake --preset fuzz -B "$build_dir" >/dev/null)
cmake --build "$build_dir" --target tracestat_fuzz -j "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-fuzz-run.XXXXXX")
corpus=$work/corpus
artifacts=$work/artifacts
mkdir -p "$corpus" "$artifacts"

# Seeds are copied so that the fuzzer's new inputs never land in the tree.
seed=0
for file in "$repo"/tests/cases/tracestat/*/input "$repo"/tests/cases/check/*/input "$repo"/examples/*.trace \
  "$repo"/tests/fuzz_regressions/*; do
  if [ -f "$file" ]; then
    cp "$file" "$corpus/seed-$seed"
    seed=$((seed + 1))
  fi
done
echo "fuzz: $seed seed inputs, $seconds seconds"

# Inputs stay small enough for thousands of executions a second and still
# hold several lines beyond the 1023-character cut; larger seeds (the block
# boundary cases) are taken in truncated.
status=0
"$build_dir/fuzz/tracestat_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -dict="$repo/fuzz/trace.dict" -artifact_prefix="$artifacts/" \
  -print_final_stats=1 ${FUZZ_FLAGS:-} "$corpus" || status=$?

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
  echo "fuzz: FAILED (status $status). Crashing inputs:" >&2
  ls -1 "$artifacts" | sed "s|^|  $artifacts/|" >&2
  echo "fuzz: copy each of them into $repo/tests/fuzz_regressions/ so the replay test keeps it" >&2
  exit 1
fi
rm -rf "$work"
echo "fuzz: no crash in $seconds seconds"
