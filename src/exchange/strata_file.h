// stratigraphy_raw.csv and stratigraphy.csv: the stratigraphy column, as the
// document gives it (metres) and as drawn (cm). The mapped file is the
// vertical scale of every drawing: depth_scale() is how other stages read it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "typed_table.h"

namespace well::strata_file {

inline constexpr const char* kRawFile = "stratigraphy_raw.csv";
inline constexpr const char* kFile = "stratigraphy.csv";

// A row of the raw file: the document's values as it writes them.
struct RawLayer {
  int number = 0;  // the layer's place in depth order, counted from 1
  std::string name, top_m, bottom_m;
};
void write_raw(const std::filesystem::path& folder, const std::vector<RawLayer>& layers,
               Durability durability = Durability::EachFile);

// The raw file read back; every depth must be a number.
struct RawLayerValues {
  std::string name;
  double top_m = 0, bottom_m = 0;
};
std::vector<RawLayerValues> read_raw(const std::filesystem::path& folder);

// A row of the mapped file.
struct MappedLayer {
  std::string name;
  double top_m = 0, bottom_m = 0, thickness_m = 0;
  double mapped_thickness_cm = 0, mapped_top_cm = 0, mapped_bottom_cm = 0;
  std::string note;
};
void write_mapped(const std::filesystem::path& folder, const std::vector<MappedLayer>& layers,
                  Durability durability = Durability::EachFile);

// The mapped file as a drawing reads it.
// Thickness_m: the engineering report shows it beside the depths.
enum class Col { Name, Top_m, Bottom_m, MappedThickness_cm, MappedTop_cm, MappedBottom_cm, Thickness_m };
using Table = exchange::TypedTable<Col, 7>;
Table read(const std::filesystem::path& folder);
// The mapped file's table read otherwise (from text, in tests).
Table table_of(well::Table table);

// The depth scale: each layer's depths in metres and its drawn top and
// bottom, all four required ("第2行 顶部深度_m 不是数字: ''").
struct ScaleLayer {
  double top_m = 0, bottom_m = 0, mapped_top_cm = 0, mapped_bottom_cm = 0;
};
std::vector<ScaleLayer> read_depth_scale(const std::filesystem::path& file);

}  // namespace well::strata_file
