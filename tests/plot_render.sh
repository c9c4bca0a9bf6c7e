#!/usr/bin/env bash
# Draws the worked example, a generated run large enough for binned series,
# and a run without an end-of-run line, and checks each picture: well-formed
# XML (xmllint), nothing that could reach beyond the file (no script, no
# link, no style sheet, no reference but to the file itself), and a real
# renderer (rsvg-convert) turns it into a PNG.
#   plot_render.sh TRACESTAT_PLOT TRACESTAT_GEN WORKED_TRACE
set -euo pipefail
plot=$1
gen=$2
worked=$3

for tool in xmllint rsvg-convert; do
  if ! command -v "$tool" > /dev/null; then
    echo "plot_render.sh: $tool is missing (Debian packages libxml2-utils and librsvg2-bin)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" --events 200000 --seed 3 > "$work/generated.trace"
head -n 1000 "$work/generated.trace" > "$work/unended.trace"

failed=0
for trace in "$worked" "$work/generated.trace" "$work/unended.trace"; do
  name=$(basename "$trace" .trace)
  svg=$work/$name.svg
  "$plot" -o "$svg" "$trace"
  if ! xmllint --noout --nonet "$svg"; then
    echo "$name: the picture is not well-formed XML"
    failed=1
  fi
  # Elements and attributes that run code or fetch something: scripts,
  # links, embedded documents and images, style sheets, event handlers.
  if grep -Eiq '<(script|a|image|foreignObject|iframe|style|use)[ />]|href|@import|url\(|[ ]on[a-z]+=|<!ENTITY|<!DOCTYPE' "$svg"; then
    echo "$name: the picture refers to something beyond itself:"
    grep -Eio '<(script|a|image|foreignObject|iframe|style|use)[ />]|href|@import|url\(|[ ]on[a-z]+=|<!ENTITY|<!DOCTYPE' "$svg" | sort -u
    failed=1
  fi
  if ! rsvg-convert --format png -o "$work/$name.png" "$svg"; then
    echo "$name: rsvg-convert could not render the picture"
    failed=1
  elif [[ $(head -c 8 "$work/$name.png" | od -An -tx1 | tr -d ' \n') != 89504e470d0a1a0a ]]; then
    echo "$name: rsvg-convert wrote no PNG"
    failed=1
  fi
done
if ((failed == 0)); then
  echo "every picture is well-formed, self-contained and renders"
fi
exit $failed
