// libFuzzer target for the trajectory stage: the first byte picks a fixed
// document, the rest holds deviationData.csv, hole_sections.csv,
// casing_sections.csv and optionally stratigraphy.csv, split by NUL bytes
// (see fuzz_harness.h).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fuzz_harness.h"

namespace {

well::fuzz::Workspace* workspace = nullptr;
std::vector<std::string> files_at_start;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static well::fuzz::Workspace ws;
  workspace = &ws;
  files_at_start = well::fuzz::fixed_files_in(std::filesystem::current_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  well::fuzz::Outcome outcome;
  try {
    outcome = well::fuzz::run_location_input(*workspace, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception& e) {
    finding(std::string("exception escaped the stage: ") + e.what());
  } catch (...) {
    finding("non-standard exception escaped the stage");
  }
  if (const std::string breach = well::fuzz::contract_breach(outcome); !breach.empty()) finding(breach);
  if (well::fuzz::fixed_files_in(std::filesystem::current_path()) != files_at_start)
    finding("the stage wrote a file outside its folder");
  return 0;
}
