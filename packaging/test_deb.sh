#!/usr/bin/env bash
# Checks a Debian package of tracestat: unpacks it into a temporary root, runs
# the worked example through the unpacked tracestat and compares the report
# with the golden one, summarises it with the unpacked tracestat-summary,
# draws it with the unpacked tracestat-plot, has the unpacked tracestat-gen
# write the example run again, then runs lintian on it.
#
#   packaging/test_deb.sh PACKAGE.deb
#
# lintian's warnings fail the check as its errors do, all but one that does
# not apply to a package made outside the Debian archive: the archive asks a
# first upload to close the bug that announced it, and there is none.
set -euo pipefail

if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: packaging/test_deb.sh PACKAGE.deb (one existing package)" >&2
  exit 2
fi
package=$1
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tracestat-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/root"

for file in usr/bin/tracestat usr/share/man/man1/tracestat.1.gz \
            usr/bin/tracestat-check usr/share/man/man1/tracestat-check.1.gz \
            usr/bin/tracestat-summary usr/share/man/man1/tracestat-summary.1.gz \
            usr/bin/tracestat-plot usr/share/man/man1/tracestat-plot.1.gz \
            usr/bin/tracestat-gen usr/share/man/man1/tracestat-gen.1.gz \
            usr/share/doc/tracestat/copyright usr/share/doc/tracestat/changelog.Debian.gz \
            usr/share/doc/tracestat/examples/worked.trace usr/share/doc/tracestat/examples/two_points.trace; do
  if [ ! -f "$work/root/$file" ]; then
    echo "test_deb: the package has no /$file" >&2
    exit 1
  fi
done

status=0
"$work/root/usr/bin/tracestat" < "$work/root/usr/share/doc/tracestat/examples/worked.trace" > "$work/report" || status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$repo/tests/cases/tracestat/worked_example/stdout" "$work/report"; then
  echo "test_deb: the packaged tracestat gave status $status and this report on the worked example:" >&2
  diff "$repo/tests/cases/tracestat/worked_example/stdout" "$work/report" >&2 || true
  exit 1
fi
echo "test_deb: the packaged tracestat writes the worked example's report"

# The summary of the worked example alone: its simulation time, one run.
summary=$("$work/root/usr/bin/tracestat-summary" --format csv "$work/root/usr/share/doc/tracestat/examples/worked.trace")
if ! grep -qx 'sim_time,Vreme simulacije,1,0,6,,,,,6,6' <<<"$summary"; then
  echo "test_deb: the packaged tracestat-summary gave this summary of the worked example:" >&2
  echo "$summary" >&2
  exit 1
fi
echo "test_deb: the packaged tracestat-summary summarises the worked example"
picture_case=$repo/tests/cases/plot/worked_example_picture
status=0
(cd "$picture_case" && "$work/root/usr/bin/tracestat-plot" input) > "$work/picture.svg" || status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$picture_case/stdout" "$work/picture.svg"; then
  echo "test_deb: the packaged tracestat-plot gave status $status and another picture of the worked example" >&2
  exit 1
fi
echo "test_deb: the packaged tracestat-plot draws the worked example's picture"
# The example of a generated run is what the generator writes for its options.
if ! "$work/root/usr/bin/tracestat-gen" --events 3000 --seed 7 | cmp -s - "$repo/examples/two_points.trace"; then
  echo "test_deb: the packaged tracestat-gen writes another trace than examples/two_points.trace" >&2
  exit 1
fi
echo "test_deb: the packaged tracestat-gen writes the example's generated run"

lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$package"
echo "test_deb: lintian finds no error and no warning"
