// The data stage: turns the well data document into the raw CSV files
// (metres) and, through the stratigraphy column, the mapped CSV files
// (drawing cm), and writes the Markdown report of the run. A straight-well
// document is first completed and, when that changes it, written back after
// a backup copy.
//
// Only the stratigraphy is indispensable: any other extractor that fails is
// logged and skipped. Phase 2 maps only raw files that this run's phase 1
// wrote, so an earlier run's file is never taken for this document's.
#pragma once

#include <set>
#include <string>

#include "json_io.h"
#include "report.h"
#include "stage.h"

namespace well {

class StratigraphyExtractor;

class WellStructureDataPipeline {
 public:
  explicit WellStructureDataPipeline(const StageContext& context);

  // The whole stage. A failure ends the program (the result's ends_run),
  // after the report when one was due.
  StageResult run();

  const MarkdownReportGenerator& report_generator() const { return report_generator_; }
  const Json& well_data() const { return well_data_; }
  bool detailed_report() const { return detailed_report_; }

 private:
  void run_phases();
  void load_well_data();
  void normalize_straight_well_data();
  void save_normalized_data();
  void check_report_requirement();
  void phase1_extract(const StratigraphyExtractor& stratigraphy);
  void phase2_map(const StratigraphyExtractor& stratigraphy);
  void calculate_and_add_coordinates();
  void save_report();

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
  std::ostream& out_;
  MarkdownReportGenerator report_generator_;
  Json well_data_ = Json::object();
  Json loaded_document_;  // as read, before the normalisation
  bool should_generate_report_ = false;
  bool detailed_report_ = false;
  std::set<std::string> written_;  // files this run wrote
};

namespace data_process {

// Stage entry.
StageResult main(const StageContext& context);

}  // namespace data_process
}  // namespace well
