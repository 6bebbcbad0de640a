#!/usr/bin/env bash
# One well as a user runs it: the whole program (with WELL_NO_SHOW=1, which
# older builds know too, so no window opens)
# started N times on each example document, each run in a fresh folder.
# Prints per example the median CPU time (user + sys), the median wall time
# and the largest peak memory (maximum resident set) of the runs. CPU and
# wall time come from bash's own `time` (getrusage, to the millisecond; GNU
# time rounds to 10 ms, too coarse for a run of 0.15 s), the peak from
# /usr/bin/time. CPU time is the fair figure on a busy machine; wall time
# also counts waiting for the other processes.
# Given a second program, both are run in turns (old, new, old, new, ...),
# so a load that comes and goes falls on both alike, and the ratios are
# printed beside them.
#   bench/whole_process.sh [-n N] <well_structure> [<older well_structure>] [document...]
# Without documents: examples/*.json.
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=15
if [ "${1:-}" = -n ]; then
  runs=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: $0 [-n N] <well_structure> [<older well_structure>] [document...]" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "$0: needs /usr/bin/time (Debian package 'time')" >&2; exit 2; }
new=$(realpath "$1")
shift
old=""
if [ $# -ge 1 ] && [ -x "$1" ] && [ ! -d "$1" ] && [[ $1 != *.json ]]; then
  old=$(realpath "$1")
  shift
fi
documents=("$@")
[ ${#documents[@]} -gt 0 ] || documents=("$repo"/examples/*.json)
work=$(mktemp -d "${TMPDIR:-/tmp}/well-whole-process.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run: "cpu_seconds wall_seconds peak_kb" on stdout; a failed run stops the benchmark.
# The CPU figure includes /usr/bin/time itself, about a millisecond, alike for both programs.
run_once() {
  local binary=$1 doc=$2 folder="$work/run" here=$PWD TIMEFORMAT='%3U %3S %3R' status=0
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$doc" "$folder/well_data.json"
  cd "$folder"
  { time WELL_NO_SHOW=1 /usr/bin/time -f '%M' -o "$work/peak.txt" \
    "$binary" well_data.json >"$work/console.txt" 2>&1; } 2>"$work/time.txt" || status=$?
  cd "$here"
  if [ "$status" -ne 0 ]; then
    echo "$0: $binary failed (exit $status) on $doc:" >&2
    tail -5 "$work/console.txt" >&2
    exit 1
  fi
  awk -v peak="$(cat "$work/peak.txt")" '{printf "%.3f %.3f %d\n", $1 + $2, $3, peak}' "$work/time.txt"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
maximum() { sort -g | tail -1; }

# Columns of a side's result file: median cpu, median wall, max peak (MB).
summary() {
  local file=$1
  printf '%.3f %.3f %.1f' "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" \
    "$(cut -d' ' -f3 "$file" | maximum | awk '{print $1 / 1024}')"
}

echo "runs per example: $runs; new: $new${old:+; old: $old}"
if [ -n "$old" ]; then
  printf '%-22s %9s %9s %9s | %9s %9s %9s | %9s %9s\n' example "cpu s" "wall s" "peak MB" \
    "old cpu" "old wall" "old peak" "cpu ×" "wall ×"
else
  printf '%-22s %9s %9s %9s\n' example "cpu s" "wall s" "peak MB"
fi
for doc in "${documents[@]}"; do
  : >"$work/new.txt"
  : >"$work/old.txt"
  run_once "$new" "$doc" >/dev/null  # warm the file cache for both
  [ -z "$old" ] || run_once "$old" "$doc" >/dev/null
  for ((i = 0; i < runs; i++)); do
    [ -z "$old" ] || run_once "$old" "$doc" >>"$work/old.txt"
    run_once "$new" "$doc" >>"$work/new.txt"
  done
  read -r cpu wall peak <<<"$(summary "$work/new.txt")"
  name=$(basename "$doc" .json)
  if [ -n "$old" ]; then
    read -r ocpu owall opeak <<<"$(summary "$work/old.txt")"
    printf '%-22s %9s %9s %9s | %9s %9s %9s | %9.2f %9.2f\n' "$name" "$cpu" "$wall" "$peak" \
      "$ocpu" "$owall" "$opeak" "$(awk -v a="$cpu" -v b="$ocpu" 'BEGIN {print a / b}')" \
      "$(awk -v a="$wall" -v b="$owall" 'BEGIN {print a / b}')"
  else
    printf '%-22s %9s %9s %9s\n' "$name" "$cpu" "$wall" "$peak"
  fi
done
