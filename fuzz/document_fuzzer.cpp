// libFuzzer target: the input bytes are the well data document. The data
// stage and then the trajectory stage run on it in a private folder; any
// crash, sanitizer report, escaping exception or result without a reason is
// a finding.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return well::fuzz::check_input(&well::fuzz::run_document, data, size);
}
