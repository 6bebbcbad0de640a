// The Markdown report of the data stage, well_structure_report.md: what the
// stage recorded during its run (successful steps, warnings, errors, the
// coordinate lines of detail mode) rendered with a summary of the document,
// an execution summary, the findings of the design check ("设计校核", when it
// ran) and the list of generated files with their sizes. Rendering does not
// clear what was recorded. A value the document does not give reads
// "未给出"; the well type reads "deviated well（定向井）"; every "---" rule
// has a blank line above it, so no line above it turns into a heading.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "design_check_file.h"
#include "well_programme.h"

namespace well {

class MarkdownReportGenerator {
 public:
  // Files are looked up in `folder`.
  explicit MarkdownReportGenerator(std::filesystem::path folder = {});

  // Builders: each appends lines to the report being rendered.
  void add_header(const std::string& title, int level = 1);
  void add_section(const std::string& title, const std::string& content = "");
  void add_subsection(const std::string& title, const std::string& content = "");
  void add_text(const std::string& text);
  void add_list_item(const std::string& item, int level = 0);
  void add_code_block(const std::string& code, const std::string& language = "");
  void add_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);
  void add_separator();
  void add_file_list(const std::vector<std::string>& files);
  void add_well_data_summary(const WellProgramme& programme);
  void add_execution_summary(const WellProgramme& programme);
  void add_processing_steps();
  void add_coordinate_calculations_section();
  // "设计校核: 未发现问题", the section with the findings' table, or the line
  // saying the check was withheld.
  void add_design_check_section();

  // Records of the run.
  void add_success(const std::string& message);
  void add_warning(const std::string& message);
  void add_error(const std::string& message);
  void add_info(const std::string& message);
  void add_coordinate_calculation(const std::string& calculation);
  // The design check's findings, numbered as design_check.csv numbers them.
  void set_design_check(std::vector<design_check_file::Row> findings);
  // The data stage failed: the check did not judge its partial programme.
  void withhold_design_check() { design_check_withheld_ = true; }
  void capture_terminal_output(const std::string& output_line);
  // A file of the list that this run wrote; one that exists without being
  // marked is shown as left by an earlier run.
  void mark_written(const std::string& file);
  // The survey section's lines; a report without them has no survey section.
  void set_survey_summary(std::vector<std::string> items) { survey_summary_ = std::move(items); }

  // The whole report; a document that is empty (not loaded) gets no summaries.
  std::string generate_report(const WellProgramme& programme, bool detailed = true);

  const std::vector<std::string>& success_steps() const { return success_steps_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& coordinate_calculations() const { return coordinate_calculations_; }
  const std::vector<std::string>& terminal_output() const { return terminal_output_; }

 private:
  void add_line(const std::string& line);

  std::filesystem::path folder_;
  std::vector<std::string> report_content_;
  std::chrono::system_clock::time_point start_time_;
  std::vector<std::string> success_steps_, warnings_, errors_, coordinate_calculations_, terminal_output_;
  std::set<std::string> written_;
  std::vector<std::string> survey_summary_;
  std::optional<std::vector<design_check_file::Row>> design_check_;  // none: the check did not run
  bool design_check_withheld_ = false;
};

}  // namespace well
