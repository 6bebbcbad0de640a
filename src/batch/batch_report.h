// The two files a batch ends with: batch_summary.csv (one row per document,
// in the system's CSV form) and index.html, a self-contained gallery page
// (thumbnails of both pictures linking to the full pictures and vector
// copies, the design check's findings linking to design_check.csv, the
// failed wells with their messages, sortable by name, type, depth and
// number of findings; no external scripts or fonts).
#pragma once

#include <filesystem>
#include <vector>

#include "batch.h"

namespace well::batch {

inline constexpr const char* kSummaryFile = "batch_summary.csv";
inline constexpr const char* kGalleryFile = "index.html";

void write_summary_csv(const std::filesystem::path& out_dir, const std::vector<WellOutcome>& wells);
void write_gallery(const std::filesystem::path& out_dir, const std::vector<WellOutcome>& wells,
                   const StageSettings& settings);

}  // namespace well::batch
