// libFuzzer target for the trajectory stage: the first byte picks a fixed
// document, the rest holds deviationData.csv, hole_sections.csv,
// casing_sections.csv and optionally stratigraphy.csv, split by NUL bytes
// (see fuzz_harness.h).
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return well::fuzz::check_input(&well::fuzz::run_location_input, data, size);
}
