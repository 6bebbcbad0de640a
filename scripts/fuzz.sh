#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for the given number
# of seconds (default 60) on a temporary copy of the seed inputs. Exits
# non-zero on any crash, sanitizer report, timeout or out-of-memory; the
# offending inputs are kept in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds-per-target]
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-60}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds-per-target]" >&2; exit 2; }

# clang, its fuzzer runtime and the symbolizer that makes a finding's stack
# readable, from Debian when they are missing.
well_install_packages clang-14 libclang-rt-14-dev llvm-14
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

build="${WELL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWELL_BUILD_FUZZ=ON -DWELL_BUILD_TESTS=OFF -DWELL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target document_fuzzer location_fuzzer -j"$(nproc)"

work="$(mktemp -d "${TMPDIR:-/tmp}/well_fuzz_run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/artifacts" "$work/corpus/document" "$work/corpus/location"

# Seeds of the document target: the example documents, the data stage's test
# documents and the kept fuzz inputs.
for f in examples/*.json; do cp "$f" "$work/corpus/document/example_$(basename "$f")"; done
for d in tests/data/data_process/*/; do cp "$d/well_data.json" "$work/corpus/document/data_$(basename "$d").json"; done
cp tests/data/fuzz/document/* "$work/corpus/document/" 2>/dev/null || true

# Seeds of the trajectory target, in its input form (fuzz/fuzz_harness.h): a
# byte choosing the document, then the tables split by NUL bytes.
document_index() {
  case "$1" in
    straight) echo 0 ;; deviated) echo 1 ;; horizontal) echo 2 ;; deviated_no_b) echo 3 ;; *) echo 1 ;;
  esac
}
for d in tests/data/location/*/; do
  name="$(basename "$d")"
  {
    printf "\\x$(printf %02x "$(document_index "$name")")"
    cat "$d/deviationData.csv"; printf '\0'
    cat "$d/hole_sections.csv"; printf '\0'
    cat "$d/casing_sections.csv"; printf '\0'
    cat "$d/stratigraphy.csv"
  } >"$work/corpus/location/$name.bin"
done
cp tests/data/fuzz/location/* "$work/corpus/location/" 2>/dev/null || true

# The font libraries' process-wide caches are never freed, by design.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The stages sync every file they write: their scratch folders go to memory
# when the machine has a tmpfs, or the disk sets the pace.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
for target in document location; do
  echo "== ${target}_fuzzer: ${seconds}s"
  # Run from a scratch folder: a stage that wrote beside itself would write there.
  if ! (cd "$work/run" && "$build/fuzz/${target}_fuzzer" "$work/corpus/$target" \
      -dict="$root/fuzz/$target.dict" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/${target}-" \
      2>"$work/$target.log"); then
    status=1
    echo "!! ${target}_fuzzer found a fault:" >&2
    grep -E "ERROR|FUZZ FINDING|runtime error|SUMMARY|#[0-9]+ 0x|Test unit written" "$work/$target.log" | head -60 >&2
  fi
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)|^Done " "$work/$target.log" || true
done

if [ -n "$(ls -A "$work/artifacts")" ]; then
  mkdir -p "$build/artifacts"
  cp "$work/artifacts"/* "$build/artifacts/"
  echo "inputs kept in $build/artifacts:" >&2
  ls "$build/artifacts" >&2
fi
exit "$status"
