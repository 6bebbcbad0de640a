// The data stage's survey step: the surveyed path checked against the
// stratigraphy column (every true vertical depth of the path must lie in it,
// since the column is the drawing's vertical scale), survey.csv, and the
// lines of the report's survey section.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "depth_mapping.h"
#include "files.h"
#include "survey.h"

namespace well {

// Fails, naming the station (or the projected bottom), when the drawn path
// leaves the column: its stations down to the well's bottom and that bottom.
void check_survey_in_column(const SurveyPath& path, const DepthMapping& column);

// Writes survey.csv; returns the report's lines. `given`: the stations of the document.
std::vector<std::string> write_survey(const std::filesystem::path& folder, const SurveyPath& path, std::size_t given,
                                      Durability durability = Durability::EachFile);

}  // namespace well
