// hole_sections(_raw).csv and casing_sections(_raw).csv: the hole and casing
// programme, as the document gives it (depths in metres, sizes in mm) and
// placed on the drawing (depths through the stratigraphy column, sizes at
// 1:20). Holes and casings share the layout; their size columns differ
// (直径 for a hole's diameter, 外径 for a casing's outer diameter). Casing
// files gain the cement top (水泥返高, metres and drawn) as their last
// columns only when some casing has one, so a programme without cement tops
// keeps its files as they were.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "typed_table.h"

namespace well::sections_file {

enum class Kind { Hole, Casing };

const char* raw_file(Kind kind);     // hole_sections_raw.csv / casing_sections_raw.csv
const char* mapped_file(Kind kind);  // hole_sections.csv / casing_sections.csv

// A row of a raw file: the document's values as it writes them.
struct RawSection {
  int number = 0;  // the section's place in the sorted list, counted from 1
  std::string top_m, bottom_m, size_mm, note_in;
  std::string cement_top_m;  // casings: "" when none
};
void write_raw(const std::filesystem::path& folder, Kind kind, const std::vector<RawSection>& sections,
               Durability durability = Durability::EachFile);

// A raw file read back: depths and size must be numbers; the note may be
// absent, and so may the cement top (a cement top given must be a number).
struct RawSectionValues {
  double top_m = 0, bottom_m = 0, size_mm = 0;
  std::string note_in;
  std::optional<double> cement_top_m;
};
std::vector<RawSectionValues> read_raw_values(const std::filesystem::path& folder, Kind kind);

// A raw file as the information image and the guide line read it.
enum class RawCol { Top_m, Bottom_m, Size_mm, Note_in };
using RawTable = exchange::TypedTable<RawCol, 4>;
RawTable read_raw(const std::filesystem::path& folder, Kind kind);
// A raw file's table read otherwise (from text, in tests).
RawTable raw_table(well::Table table, Kind kind);

// A row of a mapped file.
struct MappedSection {
  double top_m = 0, bottom_m = 0, size_mm = 0;
  std::string note_in;
  double mapped_top_cm = 0, mapped_bottom_cm = 0;
  std::optional<double> cement_top_m, mapped_cement_top_cm;  // casings with a cement top
};
void write_mapped(const std::filesystem::path& folder, Kind kind, const std::vector<MappedSection>& sections,
                  Durability durability = Durability::EachFile);
// The row's cells as the file will hold them (number: its row number from 1;
// with the cement columns or without); fails, as writing would, for a value
// no cell can hold.
std::vector<std::string> cells_of(Kind kind, int number, const MappedSection& section, bool cement_columns = false);

// A mapped file as the trajectory and the drawing read it.
// The cement columns are there only when some casing has a cement top (has()).
enum class Col {
  Top_m,
  Bottom_m,
  Note_in,
  MappedTop_cm,
  MappedBottom_cm,
  MappedSize_cm,
  CementTop_m,
  MappedCementTop_cm,
  Size_mm  // 直径_mm of a hole, 外径_mm of a casing
};
using Table = exchange::TypedTable<Col, 9>;
Table read(const std::filesystem::path& folder, Kind kind);
// A mapped file's table read otherwise (from text, in tests).
Table table_of(well::Table table, Kind kind);

}  // namespace well::sections_file
