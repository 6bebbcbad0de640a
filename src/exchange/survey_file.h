// survey.csv: the well as drilled, one row per survey station (the tie-in at
// the wellhead included): the station as given and its position by minimum
// curvature. Given values are written as read; positions and the vertical
// section to 6 decimals (micrometres), the dogleg severity to 4.
#pragma once

#include <filesystem>
#include <vector>

#include "files.h"
#include "typed_table.h"

namespace well::survey_file {

inline constexpr const char* kFile = "survey.csv";

struct Row {
  double md_m = 0, inc_deg = 0, azi_deg = 0;
  double tvd_m = 0, north_m = 0, east_m = 0, section_m = 0;
  double dogleg_severity = 0;  // °/30 m over the interval ending here
};
void write(const std::filesystem::path& folder, const std::vector<Row>& rows,
           Durability durability = Durability::EachFile);

enum class Col { Md_m, Inc_deg, Azi_deg, Tvd_m, North_m, East_m, Section_m, Dogleg };
using Table = exchange::TypedTable<Col, 8>;
Table read(const std::filesystem::path& folder);

}  // namespace well::survey_file
