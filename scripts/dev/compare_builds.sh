#!/usr/bin/env bash
# Runs two builds of the program side by side on the same documents and lists
# every difference in what they leave: the files of the run folder byte for
# byte (the report with its two times and a PDF with its creation time
# masked, the PNG pictures by their pixels and resolution), the exit status
# and the console text (times and durations masked). For checking that a
# change keeps the outputs it should keep.
#   scripts/dev/compare_builds.sh [option...] <old well_structure> <new well_structure> [document...]
# Options before the programs are given to both runs, e.g. --layout report.
# The pictures are read by png_pixels from the build beside the new program
# (or PNG_PIXELS=<path>).
# Without documents: the examples, the test fixtures and the kept fuzz inputs.
# Varied documents beyond those (seeded, so the same every time):
#   <build>/tests/generate_documents 300 /tmp/docs && scripts/dev/compare_builds.sh old new /tmp/docs/*.json
# A change that should keep the outputs passes with "0 with differences".
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
options=()
while [[ ${1:-} == --* ]]; do
  options+=("$1")
  if [ "$1" = --layout ]; then
    options+=("${2:-}")
    shift
  fi
  shift
done
[ $# -ge 2 ] || { echo "usage: $0 [option...] <old well_structure> <new well_structure> [document...]" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
old=$(realpath "$1"); new=$(realpath "$2"); shift 2
documents=("$@")
if [ ${#documents[@]} -eq 0 ]; then
  mapfile -t documents < <(ls "$repo"/examples/*.json "$repo"/tests/data/*/*/well_data.json \
    "$repo"/tests/data/fuzz/document/*.json 2>/dev/null)
fi
png_pixels=${PNG_PIXELS:-$(dirname "$new")/tests/png_pixels}
[ -x "$png_pixels" ] || { echo "compare_builds: $png_pixels not found: build the tests, or set PNG_PIXELS" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/well-compare-builds.XXXXXX")
trap 'rm -rf "$work"' EXIT
mask() { sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/g; s/[0-9]{4}-[0-9]{2}-[0-9]{2}/YYYY-MM-DD/g; s/[0-9]+\.[0-9]+(秒|s\))/N\1/g; s/\([0-9]+ bytes\)/(N bytes)/g'; }
differ=0
for doc in "${documents[@]}"; do
  for side in old new; do
    mkdir -p "$work/$side"
    rm -rf "${work:?}/$side"/*
    cp "$doc" "$work/$side/well_data.json"
    binary=$old; [ $side = new ] && binary=$new
    status=0
    (cd "$work/$side" && WELL_NO_SHOW=1 "$binary" "${options[@]}" well_data.json >console.txt 2>&1) || status=$?
    echo "$status" >"$work/$side/status.txt"
    mask <"$work/$side/console.txt" >"$work/$side/console.masked" && rm "$work/$side/console.txt"
    [ -f "$work/$side/well_structure_report.md" ] &&
      mask <"$work/$side/well_structure_report.md" >"$work/$side/report.masked" &&
      rm "$work/$side/well_structure_report.md"
    for png in "$work/$side"/*.png; do
      [ -f "$png" ] || continue
      "$png_pixels" "$png" | sed "s|$work/$side/||" >"$png.pixels" && rm "$png"
    done
    # A PDF states the second it was made in: masked like the report's times.
    for pdf in "$work/$side"/*.pdf; do
      [ -f "$pdf" ] || continue
      perl -0777 -pi -e 's|/CreationDate \(D:[0-9]+Z?\)|/CreationDate (D:MASKED)|g' "$pdf"
    done
  done
  if ! out=$(diff -r "$work/old" "$work/new" 2>&1); then
    differ=$((differ + 1))
    echo "== ${doc#"$repo"/}"
    head -20 <<<"$out"
  fi
done
echo "${#documents[@]} documents, $differ with differences"
