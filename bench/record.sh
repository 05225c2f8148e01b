#!/bin/sh
# `make bench-record`: the report of the last `make bench` (REPORT, which
# terminal_bench --markdown wrote) put into RESULTS.md between its two
# "recorded run" markers, in place of the run recorded before, so that the
# headline figures are always those a run printed, never copied by hand.
set -eu
report=${1:?usage: record.sh REPORT RESULTS.md}
results=${2:?usage: record.sh REPORT RESULTS.md}
begin='<!-- recorded run: begin -->'
end='<!-- recorded run: end -->'

if [ ! -s "$report" ]; then
  echo "record.sh: no report at $report; run \`make bench\` first" >&2
  exit 1
fi
if ! grep -qxF "$begin" "$results" || ! grep -qxF "$end" "$results"; then
  echo "record.sh: $results lacks the lines $begin and $end" >&2
  exit 1
fi

# The report's own heading goes: the section around the markers names it.
when=$(date -u -r "$report" '+%Y-%m-%d %H:%M UTC')
new=$(mktemp "${results}.XXXXXX")
awk -v begin="$begin" -v end="$end" -v report="$report" -v when="$when" '
  $0 == begin {
    print
    print ""
    print "Written by `make bench-record` from the report of the `make bench` that"
    print "ended " when "; the tree measured is named below."
    first = 1
    while ((getline line < report) > 0) {
      if (first && line ~ /^## /) { first = 0; continue }
      first = 0
      print line
    }
    print ""
    skipping = 1
    next
  }
  $0 == end { skipping = 0 }
  !skipping
' "$results" >"$new"
# Written over in place, so that the file keeps its mode.
cat "$new" >"$results"
rm -f "$new"
echo "Recorded $report in $results"
