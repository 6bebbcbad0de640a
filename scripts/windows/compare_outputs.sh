#!/usr/bin/env bash
# Runs the Linux build and the Windows build (under Wine) on the same cases
# and checks that they leave the same results:
#  - the same files; CSV files, PNG and SVG pictures byte for byte, PDF files
#    byte for byte apart from their creation time;
#  - text files the program wrote (the report, a rewritten document) line for
#    line, with CR LF line ends on Windows and LF on Linux;
#  - the same console text (times and durations masked) and exit status.
#   scripts/windows/compare_outputs.sh <linux build dir> <windows build dir>
. "$(dirname "${BASH_SOURCE[0]}")/../lib/common.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/well-compare.XXXXXX")
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0

fail() {
  echo "  DIFFERENT: $*"
  failed=1
}

# Clock times and durations differ from run to run.
mask_times() {
  sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/<time>/g' \
    -e 's/\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]/[<time>]/g' \
    -e 's/[0-9]+\.[0-9]+(秒|s)/<seconds>\1/g'
}

mask_pdf() {
  LC_ALL=C sed -E -e 's#/CreationDate \(D:[0-9Z+-]+\)##' -e 's#/([A-Z]{6})\+#/XXXXXX+#g'
}

# run <side> <folder> <program> [args...]: one run, console captured beside
# the folder so that the folder holds only what the program wrote.
run() {
  local side=$1 dir=$2 program=$3
  shift 3
  local status=0
  if [ "$side" = linux ]; then
    (cd "$dir" && WELL_NO_SHOW=1 "$linux/$program" "$@" >"$dir.out" 2>"$dir.err") || status=$?
  else
    (cd "$dir" && WELL_NO_SHOW=1 "$here/wine_run.sh" "$windows/$program.exe" "$@" >"$dir.out" 2>"$dir.err") ||
      status=$?
  fi
  echo "$status" >"$dir.status"
}

compare_text() {  # linux-file windows-file what
  # Every line break is CR LF (a last line without a break is no line end).
  if [ "$(grep -c $'\r$' "$2" || true)" -lt "$(wc -l <"$2")" ]; then
    fail "$3: a line on Windows does not end with CR LF"
  fi
  if grep -q $'\r' "$1"; then fail "$3: CR in the Linux text"; fi
  if ! diff <(mask_times <"$1") <(tr -d '\r' <"$2" | mask_times) >"$work/diff.txt"; then
    fail "$3"
    head -20 "$work/diff.txt"
  fi
}

compare_file() {  # linux-file windows-file name
  local l=$1 w=$2 name=$3
  case "$name" in
    *.csv | *.png | *.svg | *.html)
      cmp -s "$l" "$w" || fail "$name (bytes)" ;;
    *.pdf)
      # Apart from the creation time and the font subsets' name tags, six
      # letters cairo hashes from the glyph list as `unsigned long`s, which
      # are 8 bytes on Linux and 4 on Windows.
      cmp -s <(mask_pdf <"$l") <(mask_pdf <"$w") || fail "$name (bytes)" ;;
    *.md | *.json | .well_structure_run | */.well_structure_run)
      # An untouched copy of the input is the same bytes; what the program
      # wrote (the report, a rewritten document, a document folder's marker)
      # is text with the platform's line ends.
      cmp -s "$l" "$w" || compare_text "$l" "$w" "$name" ;;
    *)
      fail "$name: an unexpected file" ;;
  esac
}

# case <name> <setup function> <program> [args...]
case_() {
  local name=$1 setup=$2 program=$3
  shift 3
  echo "case $name: $program $*"
  for side in linux windows; do
    mkdir -p "$work/$side/$name"
    if [ "$name" = full_disk ]; then
      # A disk with room for the CSV files but not for the pictures.
      mount -t tmpfs -o size=160k tmpfs "$work/$side/$name"
      mounts+=("$work/$side/$name")
    fi
    (cd "$work/$side/$name" && "$setup")
    run "$side" "$work/$side/$name" "$program" "$@"
  done
  local l="$work/linux/$name" w="$work/windows/$name"
  [ "$(cat "$l.status")" = "$(cat "$w.status")" ] ||
    fail "exit status: Linux $(cat "$l.status"), Windows $(cat "$w.status")"
  compare_text "$l.out" "$w.out" "console output"
  compare_text "$l.err" "$w.err" "console errors"
  if ! diff <(cd "$l" && find . -type f | sort) <(cd "$w" && find . -type f | sort) >"$work/diff.txt"; then
    fail "the files written"
    cat "$work/diff.txt"
  fi
  while IFS= read -r f; do
    [ -f "$w/$f" ] && compare_file "$l/$f" "$w/$f" "$f"
  done < <(cd "$l" && find . -type f | sed 's#^\./##' | sort)
  echo "  exit status $(cat "$l.status"), $(cd "$l" && find . -type f | wc -l) files"
}

straight() { cp "$repo/examples/straight_well.json" well_data.json; }
deviated() { cp "$repo/examples/deviated_well.json" well_data.json; }
horizontal() { cp "$repo/examples/horizontal_well.json" well_data.json; }
surveyed() { cp "$repo/examples/surveyed_well.json" well_data.json; }
chinese_folder() {
  mkdir -p "井 数据 (2)"
  cp "$repo/examples/horizontal_well.json" "井 数据 (2)/水平 井.json"
}
# A deviated well without its trajectory table fails in the data stage.
no_deviation() {
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); del d["deviationData"]; json.dump(d, open("well_data.json","w"), ensure_ascii=False, indent=2)' \
    "$repo/examples/deviated_well.json"
}
truncated() { head -c 700 "$repo/examples/deviated_well.json" >well_data.json; }
plot_blocked() { deviated; mkdir well_structure_plot.png; }
stages() { deviated; }
# The detailed report: the document's key and the installed access code agree.
deviated_key() { sed 's/"Key": ""/"Key": "zz00000042"/' "$repo/examples/deviated_well.json" >well_data.json; }
nothing() { :; }

case_ straight straight well_structure --svg --pdf
case_ deviated deviated well_structure --svg --pdf
case_ horizontal horizontal well_structure
case_ surveyed surveyed well_structure
case_ chinese_folder chinese_folder well_structure "井 数据 (2)/水平 井.json"
case_ no_deviation no_deviation well_structure
case_ truncated truncated well_structure
case_ plot_blocked plot_blocked well_structure
if [ "$(id -u)" = 0 ]; then
  case_ full_disk deviated well_structure
else
  echo "case full_disk: skipped (mounting a small disk needs root)"
fi
case_ missing_document nothing well_structure "没有 这个.json"
case_ unknown_option nothing well_structure --bogus
for stage in data_process print_inf location plot_well; do
  # Each stage on its own, in the folder the previous stages filled.
  if [ "$stage" != data_process ]; then
    for side in linux windows; do cp -r "$work/$side/stages_$prev" "$work/$side/stages_$stage"; done
    case_ "stages_$stage" nothing "$stage"
  else
    case_ "stages_$stage" stages "$stage"
  fi
  prev=$stage
done
export WELL_DETAIL_KEY=zz00000042
case_ detail deviated_key data_process
unset WELL_DETAIL_KEY

if [ "$failed" -ne 0 ]; then
  echo "The Windows build's results differ from the Linux build's."
  exit 1
fi
echo "The Windows build's results are the same as the Linux build's."
