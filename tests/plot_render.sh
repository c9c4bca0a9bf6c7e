#!/usr/bin/env bash
# Draws the worked example, a generated run large enough for binned series
# (also as a window with every option that changes the picture), a run
# without an end-of-run line, and three generated runs together, and checks
# each picture: well-formed
# XML (xmllint), nothing that could reach beyond the file (no script, no
# link, no style sheet, no reference but to the file itself), and a real
# renderer (rsvg-convert) turns it into a PNG; where the machine has
# Chromium, a headless browser does too.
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
for seed in 4 5 6; do
  "$gen" --events 20000 --seed "$seed" > "$work/run$seed.trace"
done

# Each picture: its name, then the arguments that draw it.
pictures=(
  "worked $worked"
  "generated $work/generated.trace"
  "window --from 10000 --to 30000 --title <Window>&\"more\" --ref queue_uni=3 --ref resource_pak=0.5 --warmup 12000 --log-y --full-scale $work/generated.trace"
  "unended $work/unended.trace"
  "runs --warmup 500 --window 3 $work/run4.trace $work/run5.trace $work/run6.trace"
)

failed=0
for picture in "${pictures[@]}"; do
  read -r -a args <<< "$picture"
  name=${args[0]}
  svg=$work/$name.svg
  # Status 1 is a spoilt run (the unended one), drawn all the same.
  "$plot" -o "$svg" "${args[@]:1}" 2> /dev/null || (($? == 1))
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
# A browser, where there is one: a screenshot of the generated run's picture.
browser=$(command -v chromium || command -v chromium-browser || true)
if [[ -n $browser ]]; then
  sandbox=()
  if ((EUID == 0)); then
    sandbox=(--no-sandbox)  # Chromium will not start as root with its sandbox
  fi
  timeout 120 "$browser" --headless "${sandbox[@]}" --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/browser" --window-size=960,1200 --screenshot="$work/browser.png" \
    "file://$work/generated.svg" > "$work/browser.log" 2>&1 || true
  if [[ ! -s $work/browser.png ]]; then
    echo "generated: $browser took no screenshot of the picture:"
    tail -n 5 "$work/browser.log"
    failed=1
  fi
else
  echo "no Chromium (Debian package chromium): the pictures were rendered by rsvg-convert alone"
fi
if ((failed == 0)); then
  echo "every picture is well-formed, self-contained and renders with rsvg-convert${browser:+ and $browser}"
fi
exit $failed
