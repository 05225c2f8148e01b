#!/bin/sh
# `make fuzz`: every fuzzer of the test tree side by side for SECONDS, one
# line each on the terminal (its runs so far and the seconds left, at the
# end its result); what the fuzzers print goes to a log each beside the
# scripts that run them (tests/fuzz/CMakeLists.txt writes those).
set -eu
usage="usage: fuzz.sh SCRIPT_DIRECTORY SECONDS"
dir=${1:?$usage}
seconds=${2:?$usage}
case $seconds in
  '' | *[!0-9]* | 0) echo "fuzz.sh: SECONDS must be a positive whole number, not \"$seconds\"" >&2; exit 2 ;;
esac
logs=$dir/logs
mkdir -p "$logs"

names=""
pids=""
for script in "$dir"/*.sh; do
  [ -e "$script" ] || { echo "fuzz.sh: no fuzzer scripts in $dir" >&2; exit 2; }
  name=$(basename "$script" .sh)
  sh "$script" "$seconds" >"$logs/$name.log" 2>&1 </dev/null &
  eval "pid_$name=$! state_$name=running"
  names="$names $name"
  pids="$pids $!"
done
trap 'kill $pids 2>/dev/null; exit 130' INT TERM
count=$(echo $names | wc -w)

echo "Fuzzing for $seconds s:$names (logs in $logs)"
# On a terminal the lines are written over in place; elsewhere only the
# results are written, once.
up="" clear=""
if [ -t 1 ] && up=$(tput cuu "$count" 2>/dev/null) && clear=$(tput el 2>/dev/null); then
  live=yes
else
  live=no
fi

# The runs so far: libFuzzer's count at its end, otherwise the last "#N".
runs() {
  done_runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$logs/$1.log")
  if [ -n "$done_runs" ]; then echo "$done_runs"; return; fi
  grep -o '^#[0-9]*' "$logs/$1.log" | tail -n 1 | tr -d '#' || true
}

line() {
  name=$1
  eval "state=\$state_$name"
  n=$(runs "$name")
  case $state in
    running) left=$((seconds - ($(date +%s) - start)))
             [ "$left" -ge 0 ] || left=0
             printf '%-18s %10s runs, %s s left' "$name" "${n:-0}" "$left" ;;
    0) printf '%-18s %10s runs in %s s, no failure' "$name" "${n:-0}" "$seconds" ;;
    *) printf '%-18s FAILED (status %s) after %s runs: see %s' "$name" "$state" "${n:-0}" \
         "$logs/$name.log" ;;
  esac
}

start=$(date +%s)
first=yes
while :; do
  running=0
  for name in $names; do
    eval "pid=\$pid_$name state=\$state_$name"
    [ "$state" = running ] || continue
    if kill -0 "$pid" 2>/dev/null; then
      running=$((running + 1))
    else
      status=0
      wait "$pid" || status=$?
      eval "state_$name=$status"
    fi
  done
  if [ "$live" = yes ]; then
    [ "$first" = yes ] || printf '%s' "$up"
    first=no
    for name in $names; do printf '\r%s%s\n' "$(line "$name")" "$clear"; done
  fi
  [ "$running" -gt 0 ] || break
  sleep 1
done

failed=0
for name in $names; do
  [ "$live" = yes ] || { line "$name"; echo; }
  eval "state=\$state_$name"
  [ "$state" = 0 ] || failed=1
done
exit $failed
