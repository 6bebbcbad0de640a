// The pipeline driver: runs the four stages in order (the engineering report
// at the end of the last), checks each stage's
// input files before it and, after it, that every output exists and was
// renewed by this run; logs every step with its time and status, prints a
// summary (naming any file an earlier run left behind) and gives the exit
// status.
//
// A step fails when its stage returns a failed result, or when an output is
// missing or was not renewed. A data stage failure ends the program at once,
// without the summary. With strict settings, a run whose every step passed
// still fails when design_check.csv holds an error (错误) finding.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "files.h"
#include "stage.h"
#include "well_programme.h"

namespace well {

struct StepConfig {
  std::vector<std::string> input;
  std::vector<std::string> output;
  std::string description;
  bool needs_json_arg = true;
  // Made only for some documents (survey.csv): listed when this run renewed them.
  std::vector<std::string> optional_output = {};
};

struct LogEntry {
  std::string timestamp;
  std::string step;
  std::string status;
  std::string message;
  double duration = 0;
};

// Why a run failed: the step and, in the stage's words, the cause.
struct RunFailure {
  std::string step;
  std::string message;
};

class WellStructurePipeline {
 public:
  using StageEntry = std::function<StageResult(const StageContext&)>;

  // The document is the context's; every file lives in its folder.
  explicit WellStructurePipeline(const StageContext& context);
  WellStructurePipeline(const WellStructurePipeline&) = delete;
  WellStructurePipeline& operator=(const WellStructurePipeline&) = delete;

  // True when all four steps passed. After a data stage failure the run has
  // ended (run_ended()) and nothing more is printed.
  bool run_pipeline();
  bool run_ended() const { return run_ended_; }
  // The first failure of the run, if any.
  const std::optional<RunFailure>& failure() const { return failure_; }

  const std::vector<std::string>& generated_files() const { return generated_files_; }
  const std::vector<LogEntry>& steps_log() const { return steps_log_; }
  // Replaces a stage entry (tests stand in for a stage with it); "report" is
  // the engineering report, made at the end of the plot step.
  void set_stage_entry(const std::string& step_name, StageEntry entry);

  static const std::vector<std::string>& step_order();
  // Every name a run can write in its folder, whatever it is asked for
  // (vector copies, survey.csv, the straight-well backup of well_data.json).
  static std::vector<std::string> names_a_run_writes();

 private:
  static std::map<std::string, StepConfig> step_table(const std::string& document, const StageSettings& settings);
  static std::vector<std::string> files_made_by(const std::map<std::string, StepConfig>& steps);
  enum class StepOutcome { Passed, Failed, EndsRun };
  StepOutcome execute_step(const std::string& step_name);
  StageResult run_stage_module(const std::string& step_name, bool pass_json_arg);
  bool check_files_exist(const std::vector<std::string>& files, const std::string& file_type);
  bool check_files_renewed(const std::vector<std::string>& files, const std::map<std::string, FileStamp>& before);
  // The strict rule after the steps: false (logged, the failure noted) on an error finding.
  bool passes_strict_design_check();
  void log_step(const std::string& step_name, const std::string& status, const std::string& message = "",
                double duration = 0);
  void generate_summary_report(bool success);
  std::map<std::string, FileStamp> stamps(const std::vector<std::string>& files) const;
  std::vector<std::string> watched_files() const;
  // Names the files an earlier run left that this run did not renew.
  void print_stale_files();
  std::string shown_path(const std::string& file) const;

  const StageContext& context_;
  Narrator& narrator_;
  WallClock::time_point start_time_;
  std::vector<LogEntry> steps_log_;
  std::vector<std::string> generated_files_;
  std::map<std::string, StepConfig> steps_config_;
  std::map<std::string, StageEntry> stage_entries_;
  // The document as the data stage read it (and as its file now holds it),
  // handed to the later stages so the run reads it once.
  std::optional<WellProgramme> programme_;
  const WellProgramme* handed_programme() const { return programme_ ? &*programme_ : nullptr; }
  // The programme when the folder's well_data.json, which the information
  // image reads its switch from, is the run's document.
  const WellProgramme* info_config() const;
  std::map<std::string, FileStamp> initial_stamps_;
  bool run_ended_ = false;
  std::optional<RunFailure> failure_;
};

namespace driver {

struct RunOutcome {
  int status = 0;  // the exit status
  std::optional<RunFailure> failure;
};

// Program entry for a document in a folder chosen by the caller (a batch's
// well folder): the banner, the document check (with the usage lines naming
// `command`), the run in the context's folder and its closing lines. A
// failed run's last line is its cause.
RunOutcome run(const StageContext& context, const std::string& command);
inline int main(const StageContext& context, const std::string& command) { return run(context, command).status; }

// Program entry for a document as a user names it: its outputs go where
// output_folder.h says, which is made ready first (or the run is refused,
// naming why, before anything is written). The folder is named before the
// run, and last (before the cause of a failure) when it is not the working
// directory.
RunOutcome run_document(const StageContext& context, const std::string& command);

}  // namespace driver
}  // namespace well
