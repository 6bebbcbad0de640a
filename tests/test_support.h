// Helpers for tests: a temporary working directory, file reading and writing,
// running an executable of the build.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data_process/data_narrator.h"
#include "stage.h"

namespace well::test {

// Creates a fresh directory under the system temp folder and makes it the
// working directory for the test's lifetime.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_;
};

std::string read_file(const std::filesystem::path& path);
// A text file the system wrote (the report, a rewritten document), with "\n"
// line breaks. Throws if a line does not end with the platform's line end.
std::string read_text(const std::filesystem::path& path);
// The bytes of a CSV file as the system writes it: byte-order mark, and
// CR LF after every line.
std::string csv_text(const std::vector<std::string>& lines);
void write_file(const std::filesystem::path& path, const std::string& content);
// The names of the entries of a folder, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder = ".");

struct RunResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a shell command (cmd.exe's on Windows) in the current working
// directory, capturing its standard output and error. Console lines end in
// LF on every platform.
RunResult run_command(const std::string& command);

// The path of an executable of the build (by target output name).
std::string executable_path(const std::string& name);

// A text quoted for the shell (on Windows: for a program's command line).
std::string shell_quote(const std::string& text);

// Runs an executable of the build (by target output name, e.g. "location")
// in the current working directory with the given arguments (UTF-8), with
// WELL_NO_SHOW=1 and the given variables in its environment.
RunResult run_executable(const std::string& name, const std::vector<std::string>& args = {},
                         const std::vector<std::pair<std::string, std::string>>& env = {});

// A stage run in this process, in the working directory, with its console
// text and error descriptions captured.
struct StageRun {
  StageResult result;
  std::string out;
  std::string err;
};
StageRun run_stage(const std::function<StageResult(const StageContext&)>& entry,
                   const std::string& document = "well_data.json", StageSettings settings = {});

// The data stage's narrator on a stream: extractors under test tell into it.
class DataTold {
 public:
  explicit DataTold(std::ostream& out) : console_(out), told_(console_) {}
  operator DataNarrator&() { return told_; }

 private:
  ConsoleNarrator console_;
  DataNarrator told_;
};

// Writes stratigraphy.csv with two layers: 0–1000 m → 0–4 cm and
// 1000–3000 m → 4–9 cm (below 3000 m the extension gives 0.003 cm/m).
void write_two_layer_stratigraphy();

// Runs a step that prints to `out` and returns what() of the error it
// throws, checking that the step printed the same text on its failure line
// after the prefix.
template <typename Step>
std::string step_failure(std::ostringstream& out, const std::string& prefix, Step&& step) {
  out.str("");
  std::string what;
  try {
    step();
  } catch (const std::exception& e) {
    what = e.what();
  }
  EXPECT_NE(what, "") << "step did not fail";
  EXPECT_NE(out.str().find(prefix + what + "\n"), std::string::npos) << out.str();
  return what;
}

// Whether an executable of this name is on the PATH.
bool tool_on_path(const std::string& name);

// Whether the run must have every outside tool: the full suite
// (WELL_REQUIRE_TOOLS=1, set by scripts/test.sh) and CI (CI=true).
bool tools_required();

// Path of a file in the source tree (e.g. "examples/deviated_well.json").
std::filesystem::path source_path(const std::string& relative);

}  // namespace well::test

// For a test that needs an outside tool (a program, a mount, a browser): when
// it is missing, the full suite fails the test naming it, and a developer's
// quick run skips it, saying so.
#define WELL_REQUIRE_TOOL(available, what)                                       \
  do {                                                                           \
    if (!(available)) {                                                          \
      if (::well::test::tools_required()) GTEST_FAIL() << what << " is missing"; \
      GTEST_SKIP() << what << " is missing (skipped: not the full suite)";       \
    }                                                                            \
  } while (false)
