// What a batch tells the user, as named events: the output folder refused,
// the documents found, each well decided before the runs, the progress, the
// totals and the files written. Every text of the batch's console lines is
// here; names reach it already escaped for the console.
#pragma once

#include <cstddef>
#include <string>

#include "narrator.h"

namespace well::batch {

class BatchNarrator {
 public:
  explicit BatchNarrator(Narrator& narrator) : narrator_(narrator) {}

  // Before any well: the heading, an output folder that may not be written.
  void started();
  void input_inside_output(const std::string& input, const std::string& out_dir);
  void output_not_made(const std::string& out_dir, const std::string& why);
  void output_locked(const std::string& out_dir, const char* lock_file);
  void foreign_report(const std::string& out_dir, const std::string& file);

  // The documents and their folders.
  void folder_without_documents(const std::string& input);
  void input_not_found(const std::string& input);
  void same_name(const std::string& document, const std::string& first, const std::string& folder);
  void unusable_name(const std::string& document, const std::string& folder);
  void no_documents();
  void queued(std::size_t documents, std::size_t to_run, std::size_t at_once);

  // A well decided before the runs.
  void run_again(const std::string& document, const std::string& reason);
  void skipped(const std::string& document, const std::string& message);
  void failed_before_run(const std::string& document, const std::string& message);
  void kept(const std::string& document, const std::string& status, const std::string& folder);
  void output_not_written(const std::string& out_dir, const std::string& why);

  // The runs: one line per well, or a bar drawn in place with a line for each failure.
  // `failure`: "step: message" of a failed well, else empty.
  void well_finished(std::size_t done, std::size_t total, const char* status, const std::string& well,
                     const std::string& failure, double seconds, const std::string& folder);
  void well_failed_above_bar(const std::string& well, const std::string& step, const std::string& message);
  // `remaining`: empty before the first well and after the last.
  void bar(const std::string& filled, std::size_t done, std::size_t total, std::size_t failed,
           const std::string& elapsed, const std::string& remaining);
  void bar_done(bool live);
  void interrupted();

  // The end.
  void totals(std::size_t wells, int succeeded, int failed, int skipped, int not_run);
  void report_written(const char* what, const std::string& path);
  void report_not_written(const char* what, const char* file, const std::string& why);

 private:
  Narrator& narrator_;
};

}  // namespace well::batch
