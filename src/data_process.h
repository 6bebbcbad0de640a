// The data stage: turns the well data document into the raw CSV files (metres)
// and, through the stratigraphy column, the mapped CSV files (drawing cm), and
// writes the Markdown report of the run. A straight-well document is first
// completed and written back after a backup copy.
//
//  - StratigraphyExtractor: the layers and the vertical scale of the drawing;
//  - DrillingFluidExtractor: pore pressure and mud density window intervals;
//  - CasingSectionsExtractor: the casing strings (twin of the hole sections);
//  - MarkdownReportGenerator: collects step results and renders the report;
//  - WellStructureDataPipeline and main: the stage itself.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core_function.h"
#include "json_io.h"

namespace well {

class StratigraphyExtractor {
 public:
  explicit StratigraphyExtractor(std::string json_file_path);

  Json extract_stratigraphy(const Json& data);
  void export_raw_data(const Json& stratigraphy, const std::string& output_file = "stratigraphy_raw.csv");
  void map_raw_data(const std::string& raw_csv_file = "stratigraphy_raw.csv",
                    const std::string& output_file = "stratigraphy.csv", double total_mapped_thickness = 10.0);
  void process_step1_extract(const std::string& output_file = "stratigraphy_raw.csv");
  void process_step1_extract_with_data(const Json& data, const std::string& output_file = "stratigraphy_raw.csv");
  void process_step2_map(const std::string& raw_csv_file = "stratigraphy_raw.csv",
                         const std::string& output_file = "stratigraphy.csv");

  const std::string& json_file_path() const { return json_file_path_; }

 private:
  std::string json_file_path_;
};

class DrillingFluidExtractor : public DepthMappingMixin {
 public:
  explicit DrillingFluidExtractor(std::string json_file_path, std::string stratigraphy_csv_path = "stratigraphy.csv");

  Json load_json_data();
  Json extract_drilling_fluid_data(const Json& data);
  void export_raw_data(const Json& drilling_fluid_data,
                       const std::string& output_file = "drilling_fluid_pressure_raw.csv");
  void map_raw_data(const std::string& raw_csv_file = "drilling_fluid_pressure_raw.csv",
                    const std::string& stratigraphy_csv_path = "stratigraphy.csv",
                    const std::string& output_file = "drilling_fluid_pressure.csv");
  void process_step1_extract(const std::string& output_file = "drilling_fluid_pressure_raw.csv");
  void process_step1_extract_with_data(const Json& data,
                                       const std::string& output_file = "drilling_fluid_pressure_raw.csv");
  void process_step2_map(const std::string& raw_csv_file = "drilling_fluid_pressure_raw.csv",
                         const std::string& output_file = "drilling_fluid_pressure.csv");

  const std::string& json_file_path() const { return json_file_path_; }
  const std::string& stratigraphy_csv_path() const { return stratigraphy_csv_path_; }

 private:
  std::string json_file_path_;
  std::string stratigraphy_csv_path_;
};

class CasingSectionsExtractor : public SectionsExtractor {
 public:
  explicit CasingSectionsExtractor(std::string json_file_path, std::string stratigraphy_csv_path = "stratigraphy.csv");
  Json extract_casing_sections_data(const Json& data);
};

// Builder of well_structure_report.md. The recorded lists survive rendering;
// generate_report starts the content afresh each time.
class MarkdownReportGenerator {
 public:
  MarkdownReportGenerator();

  void add_header(const std::string& title, int level = 1);
  void add_section(const std::string& title, const std::string& content = "");
  void add_subsection(const std::string& title, const std::string& content = "");
  void add_text(const std::string& text);
  void add_list_item(const std::string& item, int level = 0);
  void add_code_block(const std::string& code, const std::string& language = "");
  void add_table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);
  void add_success(const std::string& message);
  void add_warning(const std::string& message);
  void add_error(const std::string& message);
  void add_info(const std::string& message);
  void add_separator();
  void add_coordinate_calculation(const std::string& calculation);
  void add_coordinate_calculations_section();
  void capture_terminal_output(const std::string& output_line);
  void add_file_list(const std::vector<std::string>& files);
  void add_well_data_summary(const Json& well_data);
  void add_execution_summary(const Json& well_name, const Json& total_depth, const Json& well_type);
  void add_processing_steps();
  std::string generate_report(const Json& well_data, bool detailed = true);

  std::vector<std::string> report_content;
  std::chrono::system_clock::time_point start_time;
  std::vector<std::string> success_steps;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  std::vector<std::string> coordinate_calculations;
  std::vector<std::string> terminal_output;
  bool captured_output = false;

 private:
  void add_line(const std::string& line);
};

class WellStructureDataPipeline {
 public:
  explicit WellStructureDataPipeline(std::string well_data_json = "well_data.json");

  // The whole stage; on failure throws ProcessExit{1} after the report.
  void run();

  void _load_well_data();
  void _normalize_straight_well_data();
  void _save_normalized_data();
  void _check_report_requirement();
  void _calculate_and_add_coordinates();
  void _save_report();
  void _log_step(const std::string& step_name, bool success = true, const std::string& message = "");
  void _log_warning(const std::string& message);
  void _log_info(const std::string& message);
  void _capture_output(const std::string& message);

  std::string well_data_json;
  MarkdownReportGenerator report_generator;
  Json well_data = Json::object();
  bool should_generate_report = false;
  bool detailed_report = false;

 private:
  void _run_phases();
  void _phase1_extract(StratigraphyExtractor& stratigraphy);
  void _phase2_map(StratigraphyExtractor& stratigraphy);
  void _print_banner(const std::string& title, bool first = false);
  void _print_step_header(const std::string& title);
  void _print_line(const std::string& line);
};

namespace data_process {

// Stage entry: reads the document path from process_args().
void main();

}  // namespace data_process
}  // namespace well
