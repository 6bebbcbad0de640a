#include "survey_file.h"

#include "exchange_support.h"
#include "numfmt.h"

namespace well::survey_file {
namespace {

const Table::Names kNames = {"测深_m",   "井斜角_deg", "方位角_deg", "垂深_m",
                             "北坐标_m", "东坐标_m",   "视平移_m",   "狗腿度_deg/30m"};

}  // namespace

void write(const std::filesystem::path& folder, const std::vector<Row>& rows, Durability durability) {
  std::vector<exchange::Row> cells;
  cells.reserve(rows.size());
  for (const Row& r : rows) {
    cells.push_back({real_form(r.md_m), real_form(r.inc_deg), real_form(r.azi_deg), rounded(r.tvd_m, 6),
                     rounded(r.north_m, 6), rounded(r.east_m, 6), rounded(r.section_m, 6),
                     rounded(r.dogleg_severity, 4)});
  }
  exchange::write_rows(folder / kFile, exchange::Kind::Mapped, exchange::Row(kNames.begin(), kNames.end()), cells,
                       durability);
}

Table read(const std::filesystem::path& folder) { return Table(well::Table::read(folder / kFile), kNames); }

}  // namespace well::survey_file
