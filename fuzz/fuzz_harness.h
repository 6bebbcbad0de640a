// What the fuzz targets and the fuzz regression test share: a private
// scratch folder, the way an input is turned into the stages' files, and the
// result contract every run must keep (a success, or a failure that says
// why). Header-only, so the test build (g++) and the fuzz build (clang) take
// the very same code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Location/location_stage.h"
#include "data_process/data_stage.h"
#include "deviation_file.h"
#include "fluid_file.h"
#include "json_io.h"
#include "location_file.h"
#include "schema.h"
#include "sections_file.h"
#include "stage.h"
#include "strata_file.h"

namespace well::fuzz {

namespace fs = std::filesystem;

// Console text is not looked at; formatting it still runs, writing it costs nothing.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A fresh folder under the system temp folder, removed with the object. The
// stages are handed it as their folder and an absolute document path, so the
// working directory (the fuzzer's corpus and artifacts) is never theirs.
class Workspace {
 public:
  Workspace() {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only when it is new.
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("well_fuzz_" + std::to_string(random()) + std::to_string(random()));
    } while (!fs::create_directory(dir_));
#else
    std::string pattern = (fs::temp_directory_path() / "well_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
#endif
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const fs::path& path() const { return dir_; }

  // Every input starts from an empty folder: no file of an earlier input may
  // be taken for this one's.
  void clear() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) fs::remove_all(entry.path(), ec);
  }

  void write(const char* name, std::string_view bytes) const {
    std::ofstream file(dir_ / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  fs::path dir_;
};

struct Outcome {
  StageResult data;
  StageResult location;
  bool data_ran = false;
  bool document_parses = true;  // parse_json_text took the document
};

inline StageResult run_in(const Workspace& ws, StageResult (*entry)(const StageContext&)) {
  NullBuffer sink;
  std::ostream out(&sink);
  ConsoleNarrator console(out);
  const StageContext context{ws.path(), (ws.path() / schema::kDefaultDocument).string(), StageSettings{}, console,
                             Interrupt()};
  return entry(context);
}

// The input is the document: the data stage, then the trajectory stage on
// what it wrote (as the program chains them).
inline Outcome run_document(const Workspace& ws, std::string_view bytes) {
  Outcome outcome;
  try {
    (void)parse_json_text(std::string(bytes));
  } catch (const JsonError&) {
    outcome.document_parses = false;
  }
  ws.clear();
  ws.write(schema::kDefaultDocument, bytes);
  outcome.data = run_in(ws, &data_process::main);
  outcome.data_ran = true;
  outcome.location = run_in(ws, &location::main);
  return outcome;
}

// The trajectory stage's input: the first byte picks one of the documents
// below; the rest is deviationData.csv, hole_sections.csv and
// casing_sections.csv, and optionally stratigraphy.csv, separated by NUL
// bytes (text files of the system never hold one).
inline constexpr char kPartSeparator = '\0';

inline const char* const kLocationDocuments[] = {
    R"({"wellName": "直井", "wellType": "straight well", "totalDepth_m": 3000.0,
        "deviationData": {"kickoffPoint_m": 3000.0, "deviationAngle_deg": 0}})",
    R"({"wellName": "定向井", "wellType": " Deviated Well ", "totalDepth_m": 2600,
        "deviationData": {"kickoffPoint_m": 1500, "deviationAngle_deg": 30, "targetPointA_m": 2000,
                          "targetPointB_m": 2600}})",
    R"({"wellName": "水平井", "wellType": "horizontal well", "totalDepth_m": 3200,
        "deviationData": {"kickoffPoint_m": 2000, "deviationAngle_deg": null, "targetPointA_m": 2300,
                          "targetPointB_m": 3200}})",
    R"({"wellName": "定向井无B点", "wellType": "DEVIATED WELL", "totalDepth_m": 2800,
        "deviationData": {"kickoffPoint_m": null, "deviationAngle_deg": 40, "targetPointA_m": 2000,
                          "targetPointA_verticalDepth_m": 1956, "targetPointB_m": null, "DistanceAB_m": 600,
                          "REAL_kickoffPoint_m": 1450}})",
};
inline constexpr std::size_t kLocationDocumentCount = sizeof kLocationDocuments / sizeof kLocationDocuments[0];

inline constexpr std::string_view kDefaultStratigraphy =
    "\xEF\xBB\xBF序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注\r\n"
    "1,第四系,0.0,1000.0,1000.0,3.3333,0.0,3.3333,\r\n"
    "2,白垩系,1000.0,3000.0,2000.0,6.6667,3.3333,10.0,\r\n";

inline std::vector<std::string_view> split_parts(std::string_view bytes) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = bytes.find(kPartSeparator);
    parts.push_back(bytes.substr(0, at));
    if (at == std::string_view::npos) return parts;
    bytes.remove_prefix(at + 1);
  }
}

inline Outcome run_location_input(const Workspace& ws, std::string_view bytes) {
  ws.clear();
  Outcome outcome;
  if (bytes.empty()) {
    outcome.location = run_in(ws, &location::main);  // no document at all
    return outcome;
  }
  ws.write(schema::kDefaultDocument, kLocationDocuments[static_cast<unsigned char>(bytes[0]) % kLocationDocumentCount]);
  const std::vector<std::string_view> parts = split_parts(bytes.substr(1));
  // A missing part is a missing file: the stage must say so.
  const char* const names[] = {deviation_file::kFile, sections_file::mapped_file(sections_file::Kind::Hole),
                               sections_file::mapped_file(sections_file::Kind::Casing), strata_file::kFile};
  for (std::size_t i = 0; i < parts.size() && i < 4; ++i) ws.write(names[i], parts[i]);
  if (parts.size() < 4) ws.write(strata_file::kFile, kDefaultStratigraphy);
  outcome.location = run_in(ws, &location::main);
  return outcome;
}

// The fixed-name files standing in a folder: the stages must write none of
// them outside the folder they are given.
inline std::vector<std::string> fixed_files_in(const fs::path& dir) {
  static const char* const kNames[] = {schema::kDefaultDocument,
                                       strata_file::kRawFile,
                                       strata_file::kFile,
                                       fluid_file::kRawFile,
                                       fluid_file::kFile,
                                       deviation_file::kRawFile,
                                       deviation_file::kFile,
                                       sections_file::raw_file(sections_file::Kind::Hole),
                                       sections_file::mapped_file(sections_file::Kind::Hole),
                                       sections_file::raw_file(sections_file::Kind::Casing),
                                       sections_file::mapped_file(sections_file::Kind::Casing),
                                       schema::kReport,
                                       schema::kInfoImage,
                                       location_file::kFile,
                                       schema::kPlot,
                                       "well_data_backup.json"};
  std::vector<std::string> present;
  std::error_code ec;
  for (const char* name : kNames)
    if (fs::exists(dir / name, ec)) present.emplace_back(name);
  return present;
}

// The result contract: empty when kept, else what was broken.
inline std::string contract_breach(const StageResult& result, bool failure_ends_run) {
  if (result.ok) return {};
  if (result.message.empty()) return "failed without a message (step '" + result.step + "')";
  if (result.step.empty()) return "failed without naming the step: " + result.message;
  if (failure_ends_run && !result.ends_run) return "data stage failure does not end the run: " + result.message;
  return {};
}

inline std::string contract_breach(const Outcome& outcome) {
  std::string breach;
  if (outcome.data_ran) breach = contract_breach(outcome.data, true);
  if (!breach.empty()) return "data stage " + breach;
  // What the reader refuses, the data stage cannot have run on.
  if (outcome.data_ran && !outcome.document_parses && outcome.data.ok)
    return "data stage succeeded on a document that does not parse";
  breach = contract_breach(outcome.location, false);
  if (!breach.empty()) return "trajectory stage " + breach;
  return {};
}

// The body of every fuzz target: `run` on one input in the process's own
// folder. Any escaping exception, broken result contract or file written
// outside the folder is a finding: it is printed and the process aborts, so
// libFuzzer keeps the input.
inline int check_input(Outcome (*run)(const Workspace&, std::string_view), const std::uint8_t* data, std::size_t size) {
  static const Workspace workspace;  // one folder per process; it goes when the process ends normally
  static const std::vector<std::string> files_at_start = fixed_files_in(fs::current_path());
  auto finding = [](const std::string& what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
    std::abort();
  };
  Outcome outcome;
  try {
    outcome = run(workspace, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception& e) {
    finding(std::string("exception escaped a stage: ") + e.what());
  } catch (...) {
    finding("non-standard exception escaped a stage");
  }
  if (const std::string breach = contract_breach(outcome); !breach.empty()) finding(breach);
  if (fixed_files_in(fs::current_path()) != files_at_start) finding("a stage wrote a file outside its folder");
  return 0;
}

}  // namespace well::fuzz
