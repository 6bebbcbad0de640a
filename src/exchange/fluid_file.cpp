/*
 * Moves drilling fluid intervals through two CSV files. The raw file takes the document's strings
 * unchanged and gives them back as numbers with the mapped depths still at 0; once a caller has
 * set those, write_mapped stores the intervals with thickness and a note, and read opens the
 * result as a typed table. Column names are shared constants, so writer and readers agree on them.
 */
#include "fluid_file.h"

#include "exchange_support.h"
#include "numfmt.h"

namespace well::fluid_file {
namespace {

constexpr const char* kNumber = "序号";
constexpr const char* kTop = "顶部深度_m";
constexpr const char* kBottom = "底部深度_m";
constexpr const char* kThickness = "厚度_m";
constexpr const char* kPore = "孔隙压力_gcm3";
constexpr const char* kMin = "泥浆密度窗口最小值_gcm3";
constexpr const char* kMax = "泥浆密度窗口最大值_gcm3";
constexpr const char* kMappedTop = "映射顶部_cm";
constexpr const char* kMappedBottom = "映射底部_cm";
constexpr const char* kNote = "备注";

// Matched to Col by position: the names must stay in the order of the enumerators, pore pressure
// first and bottom depth last, which is not the column order of the file.
const Table::Names kNames = {kPore, kMin, kMax, kMappedTop, kMappedBottom, kTop, kBottom};

}  // namespace

void write_raw(const std::filesystem::path& folder, const std::vector<RawInterval>& intervals, Durability durability) {
  std::vector<exchange::Row> rows;
  for (const auto& i : intervals) {
    rows.push_back({std::to_string(i.number), i.top_m, i.bottom_m, i.pore_pressure, i.window_min, i.window_max});
  }
  exchange::write_rows(folder / kRawFile, exchange::Kind::Raw, {kNumber, kTop, kBottom, kPore, kMin, kMax}, rows,
                       durability);
}

std::vector<Interval> read_raw(const std::filesystem::path& folder) {
  const well::Table t = exchange::read_raw(folder / kRawFile, kRawFile);
  std::vector<Interval> intervals;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    using exchange::raw_number;
    // Filled by position in the member order of Interval; the two closing zeros are the mapped
    // depths, which the raw file does not hold.
    intervals.push_back({raw_number(t, r, kTop), raw_number(t, r, kBottom), raw_number(t, r, kPore),
                         raw_number(t, r, kMin), raw_number(t, r, kMax), 0, 0});
  }
  return intervals;
}

void write_mapped(const std::filesystem::path& folder, const std::vector<Interval>& intervals, Durability durability) {
  std::vector<exchange::Row> rows;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const auto& iv = intervals[i];
    // Rows are renumbered from 1 by their place in the vector, since Interval carries no number.
    // Thickness is derived here: 1200 to 1350.5 m gives 150.5. The cells must keep the order of
    // the header passed below.
    rows.push_back({std::to_string(i + 1), real_form(iv.top_m), real_form(iv.bottom_m),
                    rounded(iv.bottom_m - iv.top_m, 2), real_form(iv.pore_pressure), real_form(iv.window_min),
                    real_form(iv.window_max), rounded(iv.mapped_top_cm, 4), rounded(iv.mapped_bottom_cm, 4),
                    "由地层" + real_form(iv.top_m) + "m-" + real_form(iv.bottom_m) + "m映射"});
  }
  exchange::write_rows(folder / kFile, exchange::Kind::Mapped,
                       {kNumber, kTop, kBottom, kThickness, kPore, kMin, kMax, kMappedTop, kMappedBottom, kNote}, rows,
                       durability);
}

Table read(const std::filesystem::path& folder) { return Table(well::Table::read(folder / kFile), kNames); }

Table table_of(well::Table table) { return Table(std::move(table), kNames); }

}  // namespace well::fluid_file
