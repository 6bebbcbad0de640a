#!/usr/bin/env bash
# Set-up and demo: installs the packages, builds the programs and runs the
# whole pipeline on a bundled example document.
#   bash scripts/run_example.sh [straight_well|deviated_well|horizontal_well]
# The outputs land in out/<example>/ (the document is copied there first,
# because a straight-well document is rewritten in place).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$(dirname "$0")/.."
example="${1:-deviated_well}"
bash scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWELL_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
rm -rf "out/$example" && mkdir -p "out/$example"
cp "examples/$example.json" "out/$example/well_data.json"
cd "out/$example"
# --no-show: a script never waits for a window; open the pictures yourself.
../../build/well_structure --no-show well_data.json
echo
echo "Outputs are in $(pwd)"
