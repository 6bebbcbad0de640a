// drilling_fluid_pressure_raw.csv and drilling_fluid_pressure.csv: the
// drilling fluid intervals with pore pressure and mud density window
// (g/cm³), as the document gives them and placed on the drawing (cm).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "typed_table.h"

namespace well::fluid_file {

inline constexpr const char* kRawFile = "drilling_fluid_pressure_raw.csv";
inline constexpr const char* kFile = "drilling_fluid_pressure.csv";

// A row of the raw file: the document's values as it writes them.
struct RawInterval {
  int number = 0;  // the interval's place in depth order, counted from 1
  std::string top_m, bottom_m, pore_pressure, window_min, window_max;
};
void write_raw(const std::filesystem::path& folder, const std::vector<RawInterval>& intervals,
               Durability durability = Durability::EachFile);

// An interval in numbers: the raw file read back, and a row of the mapped file.
struct Interval {
  double top_m = 0, bottom_m = 0, pore_pressure = 0, window_min = 0, window_max = 0;
  double mapped_top_cm = 0, mapped_bottom_cm = 0;
};
// Every value of the raw file must be a number.
std::vector<Interval> read_raw(const std::filesystem::path& folder);
void write_mapped(const std::filesystem::path& folder, const std::vector<Interval>& intervals,
                  Durability durability = Durability::EachFile);

// The mapped file as a drawing reads it.
enum class Col { PorePressure, WindowMin, WindowMax, MappedTop_cm, MappedBottom_cm, Top_m, Bottom_m };
using Table = exchange::TypedTable<Col, 7>;
Table read(const std::filesystem::path& folder);
// The mapped file's table read otherwise (from text, in tests).
Table table_of(well::Table table);

}  // namespace well::fluid_file
