// Every kept fuzz input runs again, in this process, exactly as the fuzz
// targets run it (fuzz/fuzz_harness.h): tests/data/fuzz/document/* are well
// data documents for the data and trajectory stages, tests/data/fuzz/location/*
// are trajectory-stage inputs. Each must end in a success or in a failure that
// says why, with nothing escaping and nothing written outside the stage folder.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "../fuzz/fuzz_harness.h"
#include "test_support.h"

namespace well::test {
namespace {

namespace fs = std::filesystem;

struct FuzzInput {
  std::string kind;  // "document" or "location"
  fs::path file;
};

std::vector<FuzzInput> kept_inputs() {
  std::vector<FuzzInput> inputs;
  for (const char* kind : {"document", "location"}) {
    const fs::path dir = source_path(std::string("tests/data/fuzz/") + kind);
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) inputs.push_back({kind, entry.path()});
  }
  std::sort(inputs.begin(), inputs.end(), [](const FuzzInput& a, const FuzzInput& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.file < b.file;
  });
  return inputs;
}

std::string test_name(const ::testing::TestParamInfo<FuzzInput>& info) {
  std::string name = info.param.kind + "_" + info.param.file.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class FuzzRegression : public ::testing::TestWithParam<FuzzInput> {};

TEST_P(FuzzRegression, EndsCleanly) {
  const FuzzInput& input = GetParam();
  // The working directory is an empty folder of its own: a stray write shows.
  TempWorkDir cwd;
  fuzz::Workspace workspace;
  const std::string bytes = read_file(input.file);
  fuzz::Outcome outcome;
  try {
    outcome =
        input.kind == "document" ? fuzz::run_document(workspace, bytes) : fuzz::run_location_input(workspace, bytes);
  } catch (const std::exception& e) {
    FAIL() << "exception escaped a stage: " << e.what();
  } catch (...) {
    FAIL() << "non-standard exception escaped a stage";
  }
  EXPECT_EQ(fuzz::contract_breach(outcome), "");
  EXPECT_TRUE(fs::is_empty(cwd.path())) << "a stage wrote into the working directory";
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(kept_inputs()), test_name);

// The kept inputs are there: an empty list would pass without running a thing.
TEST(FuzzRegressionInputs, Present) { EXPECT_FALSE(kept_inputs().empty()); }

}  // namespace
}  // namespace well::test
