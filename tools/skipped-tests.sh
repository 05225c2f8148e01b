#!/bin/sh
# The tests that ctest's last run did not run, each with the reason it gave,
# from the JUnit report that `ctest --output-junit` wrote: ctest's summary
# names them without a reason, and a run in which some skip still reports
# 100 % passed.
set -eu
report=${1:?usage: skipped-tests.sh JUNIT_REPORT}
[ -r "$report" ] || exit 0

awk '
  function text(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "'\''", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  function attribute(line, key,    s) {
    if (!match(line, key "=\"[^\"]*\"")) return ""
    s = substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
    return text(s)
  }
  # Each test: <testcase name=... status="run|fail|notrun|disabled">, a
  # <skipped message=...> for one that skipped, then its output, where
  # GoogleTest writes a skip as "FILE:LINE: Skipped" and its message up to
  # "[  SKIPPED ]".
  /<testcase / {
    name = attribute($0, "name"); status = attribute($0, "status")
    why = ""; said = ""; taking = 0; next
  }
  /<skipped / { why = attribute($0, "message"); next }
  /^[^ ]*:[0-9]+: Skipped$/ { taking = 1; next }
  taking && /^\[  SKIPPED \]/ { taking = 0; next }
  taking { if ($0 != "") said = said (said == "" ? "" : " ") text($0); next }
  /<\/testcase>/ {
    if (status == "notrun" || status == "disabled") {
      reason = said != "" ? said : why != "" ? why : status
      skipped[++count] = "  " name ": " reason
    }
  }
  END {
    if (count == 0) { print "No test was skipped."; exit }
    print "Skipped, " count " test" (count == 1 ? "" : "s") ", and why:"
    for (i = 1; i <= count; i++) print skipped[i]
  }
' "$report"
