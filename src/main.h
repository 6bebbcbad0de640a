// The pipeline driver: runs the four stages in order in this process, checks
// each stage's input files before and output files after it, logs every step
// with its time and status, prints a summary and gives the exit status.
//
// A stage is judged only by an error escaping its entry and by the existence
// of its output files. A stage that asks to end the process (ProcessExit) or a
// user interrupt passes through the driver unchanged.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "clock.h"

namespace well {

struct StepConfig {
  std::vector<std::string> input;
  std::vector<std::string> output;
  std::string description;
  bool needs_json_arg = true;
};

struct LogEntry {
  std::string timestamp;
  std::string step;
  std::string status;
  std::string message;
  double duration = 0;
};

class WellStructurePipeline {
 public:
  using StageEntry = std::function<void()>;

  explicit WellStructurePipeline(std::string well_data_json = "well_data.json");

  void log_step(const std::string& step_name, const std::string& status, const std::string& message = "",
                double duration = 0);
  bool check_files_exist(const std::vector<std::string>& files, const std::string& file_type = "文件");
  bool run_stage_module(const std::string& module_name, bool pass_json_arg = true);
  bool execute_step(const std::string& step_name);
  bool run_pipeline();
  void generate_summary_report(bool success);

  const std::vector<std::string>& generated_files() const { return generated_files_; }
  const std::vector<LogEntry>& steps_log() const { return steps_log_; }
  // Replaces a stage entry (tests use this to stand in for a stage).
  void set_stage_entry(const std::string& module_name, StageEntry entry);

  static const std::vector<std::string>& step_order();

 private:
  std::string well_data_json_;
  WallClock::time_point start_time_;
  std::vector<LogEntry> steps_log_;
  std::vector<std::string> generated_files_;
  std::map<std::string, StepConfig> steps_config_;
  std::map<std::string, StageEntry> stage_entries_;
};

namespace driver {

// Program entry; reads the document path from process_args() and returns the
// exit status.
int main();

}  // namespace driver
}  // namespace well
