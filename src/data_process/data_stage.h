// The data stage: turns the well data document into the raw CSV files
// (metres) and, through the stratigraphy column, the mapped CSV files
// (drawing cm), and writes the Markdown report of the run. A straight-well
// document is first completed and, when that changes it, written back after
// a backup copy.
//
// Before anything is extracted, members of the document the system does not
// know are told as warnings (a misspelling would otherwise leave a value out
// in silence), and a well type that names no type fails the stage.
//
// After the mapping, the design check (design_check.h) reads the same
// document and writes its findings to design_check.csv, the report and the
// console: advice, which never fails the stage. When an extractor failed, the
// check is withheld: it would judge a programme with entries missing.
//
// Only the stratigraphy is indispensable: any other extractor that fails is
// logged and skipped. Phase 2 maps only raw files that this run's phase 1
// wrote, so an earlier run's file is never taken for this document's.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "data_narrator.h"
#include "deviation_extractor.h"
#include "drilling_fluid_extractor.h"
#include "report.h"
#include "sections_extractor.h"
#include "stage.h"
#include "stratigraphy_extractor.h"
#include "well_programme.h"

namespace well {

// One extractor step of a phase besides the stratigraphy.
struct OptionalStep {
  std::string name;
  const char* input_file;  // phase 2: the raw file it maps
  const char* output_file;
  std::function<void()> call;
};

class WellStructureDataPipeline {
 public:
  // `next`, when given, receives on success the programme the later stages
  // of the run read: the document as its file now holds it.
  explicit WellStructureDataPipeline(const StageContext& context, std::optional<WellProgramme>* next = nullptr);

  // The whole stage. A failure ends the program (the result's ends_run),
  // after the report when one was due.
  StageResult run();

 private:
  // The five extractors of one run.
  struct Extractors {
    Extractors(const std::filesystem::path& path, const Json& document, const ExtractorPlace& place);
    StratigraphyExtractor stratigraphy;
    DeviationDataExtractor deviation;
    DrillingFluidExtractor fluid;
    HoleSectionsExtractor holes;
    CasingSectionsExtractor casings;
  };

  // Every phase; the reason when an output of the stage was not made.
  std::optional<std::string> run_phases();
  std::optional<std::string> unfinished_outputs() const;
  void load_well_data();
  void check_document();
  void normalize_straight_well_data();
  void save_normalized_data();
  void check_report_requirement();
  void phase1_extract(const Extractors& extractors);
  void phase2_map(const Extractors& extractors);
  void run_stratigraphy_step(const char* name, const char* file_words, const char* file,
                             const std::function<void()>& call);
  void run_optional_step(const OptionalStep& step, const char* verb, const char* missing_suffix);
  // Withheld when an extractor failed: see phases_complete.
  void run_design_check();
  // Every extractor of both phases wrote its file and nothing failed so far.
  bool phases_complete() const;
  void calculate_and_add_coordinates();
  void read_survey();
  void survey_step();
  // False when the report could not be written (said on the console).
  bool save_report();

  // Runs a step and tells whether it renewed `file` (the step's errors pass on).
  template <typename Step>
  bool renews(const char* file, Step&& step);
  void log_step(const std::string& step_name, bool success, const std::string& message);
  void log_warning(const std::string& message);
  void capture_output(const std::string& message);
  void print_line(const std::string& line);
  void print_banner(const std::string& title, bool first = false);
  void print_step_header(const std::string& title);

  const StageContext& context_;
  DataNarrator told_;
  MarkdownReportGenerator report_generator_;
  std::optional<WellProgramme> loaded_;    // as read
  std::optional<WellProgramme> document_;  // normalised: what the steps read
  std::optional<SurveyInput> survey_;      // the checked survey stations, when given
  bool file_normalised_ = false;           // the document's file now holds document_
  std::optional<WellProgramme>* next_;
  bool should_generate_report_ = false;
  bool detailed_report_ = false;
  std::set<std::string> written_;  // files this run wrote
  std::string first_problem_;      // the first failed or skipped step, in its words
  std::string report_error_;       // why the report could not be written
};

namespace data_process {

// Stage entry; `next` as for the pipeline's constructor.
StageResult main_with_programme(const StageContext& context, std::optional<WellProgramme>* next);
inline StageResult main(const StageContext& context) { return main_with_programme(context, nullptr); }

// Where a straight-well write-back keeps the original: beside the document,
// its file name with each ".json" made "_backup.json" (a folder whose name
// holds ".json" is no part of it). The document itself when its name holds
// no ".json".
std::string backup_path(const std::string& document);

}  // namespace data_process
}  // namespace well
