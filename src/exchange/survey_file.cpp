#include "survey_file.h"

#include "exchange_support.h"
#include "numfmt.h"

namespace well::survey_file {
namespace {

const Table::Names kNames = {"测深_m",   "井斜角_deg", "方位角_deg", "垂深_m",
                             "北坐标_m", "东坐标_m",   "视平移_m",   "狗腿度_deg/30m"};

// A position rounded to its cell: a value that rounds to zero is written 0.0,
// never "-0.0" (a vertical well's section is a few 1e-15 m either side of 0).
std::string position(double v) {
  const std::string cell = rounded(v, 6);
  return cell == "-0.0" ? "0.0" : cell;
}

}  // namespace

void write(const std::filesystem::path& folder, const std::vector<Row>& rows, Durability durability) {
  std::vector<exchange::Row> cells;
  cells.reserve(rows.size());
  for (const Row& r : rows) {
    cells.push_back({real_form(r.md_m), real_form(r.inc_deg), real_form(r.azi_deg), position(r.tvd_m),
                     position(r.north_m), position(r.east_m), position(r.section_m), rounded(r.dogleg_severity, 4)});
  }
  exchange::write_rows(folder / kFile, exchange::Kind::Mapped, exchange::Row(kNames.begin(), kNames.end()), cells,
                       durability);
}

Table read(const std::filesystem::path& folder) { return Table(well::Table::read(folder / kFile), kNames); }

}  // namespace well::survey_file
