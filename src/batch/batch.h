// A whole folder of wells in one command. Every document gets an output
// folder of its own, named after its file, into which it is copied first (so
// a straight-well rewrite never touches the user's original), and is run
// there by a worker process: a well that fails, or even crashes its worker,
// never stops or damages the others. At the end batch_summary.csv and
// index.html (a gallery of every well, with the design check's findings) are
// written into the output folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "design_check_file.h"
#include "process.h"
#include "stage.h"

namespace well::batch {

struct BatchOptions {
  std::vector<std::string> inputs;  // folders (their *.json documents) or documents
  std::filesystem::path out_dir;
  int jobs = 1;                  // wells run at once
  bool force = false;            // replace results already in the output folder
  StageSettings settings;        // the pictures wanted; never a window
  std::filesystem::path worker;  // the program that runs wells: `worker --batch-worker`
  bool live_progress = false;    // a progress bar (on a terminal) or one line per well
};

// What became of one document.
struct WellOutcome {
  std::string document;  // as found
  std::string folder;    // its output folder's name
  std::string well_name, well_type, total_depth;
  enum class Status { Succeeded, Failed, Skipped, Interrupted } status = Status::Interrupted;
  std::string failed_step, message;
  // Failed for a reason outside its document (a full disk, a worker that
  // crashed or was killed): the next batch runs it again.
  bool retry = false;
  double seconds = 0;
  // The design check's findings of the run; none when it wrote no result.
  std::optional<design_check_file::Counts> findings;
};

const char* status_text(WellOutcome::Status status);

// Runs the batch and returns the exit status: 0 only when every well succeeded.
int run_batch(const BatchOptions& options, Narrator& narrator, const Interrupt& interrupt);

}  // namespace well::batch
