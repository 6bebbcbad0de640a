// The two files a batch ends with: batch_summary.csv (one row per document,
// in the system's CSV form) and index.html, a self-contained gallery page
// (thumbnails of both pictures linking to the full pictures and vector
// copies, the design check's findings linking to design_check.csv, the
// failed wells with their messages, sortable by name, type, depth and
// number of findings; no external scripts or fonts).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"

namespace well::batch {

inline constexpr const char* kSummaryFile = "batch_summary.csv";
inline constexpr const char* kGalleryFile = "index.html";

// The first of the two files standing in the folder that no batch wrote (a
// user's file, a link); none when each is absent, a batch's, or a folder
// (which the writing will name). A batch replaces such a file only with --force.
std::optional<std::string> foreign_report_file(const std::filesystem::path& out_dir);

void write_summary_csv(const std::filesystem::path& out_dir, const std::vector<WellOutcome>& wells);
void write_gallery(const std::filesystem::path& out_dir, const std::vector<WellOutcome>& wells,
                   const StageSettings& settings);

}  // namespace well::batch
