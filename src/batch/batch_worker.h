// The worker side of a batch: one process runs wells one after another, so
// the font set-up is paid once per worker. Each job is a line naming a well's
// folder and whether detail mode is granted (the copy there has no access
// code to compare); the worker runs the whole program there (console into run.log),
// with thumbnails of the pictures made as they are written, and answers with
// one result line.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "stage.h"

namespace well::batch {

// A worker's answer: the run's exit status, and why it failed.
struct JobResult {
  int status = 0;
  std::string step, message;
  double seconds = 0;
};

std::string encode_job(const std::filesystem::path& folder, bool detail);
std::string encode_result(const JobResult& result);
std::optional<JobResult> decode_result(const std::string& line);

inline constexpr const char* kRunLog = "run.log";

// Reads jobs until the input ends; returns the exit status of the worker.
int run_worker(std::istream& jobs, std::ostream& results, const StageSettings& settings);

}  // namespace well::batch
