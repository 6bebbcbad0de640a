/*
 * Writes the design findings as a table, reads them back and counts them by severity. cells_of
 * forms a row's text for write, and severity_text supplies the words that severity_of matches on
 * the way back, so both directions share one vocabulary.
 */
#include "design_check_file.h"

#include "exchange_support.h"
#include "numfmt.h"

namespace well::design_check_file {
namespace {

// The order must follow Col, since names and columns are paired by position.
const Table::Names kNames = {"序号", "级别", "校核项", "涉及条目", "说明", "深度_m", "映射深度_cm"};

// Negative `decimals` selects the shortest form instead of rounding; an absent depth gives an
// empty cell.
std::string depth_cell(const std::optional<double>& v, int decimals) {
  if (!v) return "";
  return decimals < 0 ? real_form(*v) : rounded(*v, decimals);
}

}  // namespace

const char* severity_text(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "错误";
    case Severity::Warning:
      return "警告";
    default:
      return "提示";
  }
}

std::optional<Severity> severity_of(std::string_view text) {
  for (Severity s : {Severity::Error, Severity::Warning, Severity::Hint})
    if (text == severity_text(s)) return s;
  return std::nullopt;
}

std::vector<std::string> cells_of(int number, const Row& row) {
  // An infinite depth fails here, as rounded() refuses it: no file carries one.
  if (row.depth_m) (void)rounded(*row.depth_m, 4);
  return {std::to_string(number),      severity_text(row.severity),       row.check, row.entries, row.sentence,
          depth_cell(row.depth_m, -1), depth_cell(row.mapped_depth_cm, 4)};
}

void write(const std::filesystem::path& folder, const std::vector<Row>& rows, Durability durability) {
  std::vector<exchange::Row> cells;
  // All rows are formed before the file is touched, so a refused depth stops the write beforehand.
  for (std::size_t i = 0; i < rows.size(); ++i) cells.push_back(cells_of(static_cast<int>(i + 1), rows[i]));
  const exchange::Row header(kNames.begin(), kNames.end());
  exchange::write_rows(folder / kFile, exchange::Kind::Result, header, cells, durability);
}

Table read(const std::filesystem::path& folder) { return Table(well::Table::read(folder / kFile), kNames); }

Table table_of(well::Table table) { return Table(std::move(table), kNames); }

Counts count(const Table& table) {
  Counts counts;
  // The column is required only when there are rows; an empty table counts as zero findings.
  if (!table.empty()) table.require({Col::Severity});
  for (std::size_t r = 0; r < table.row_count(); ++r) {
    // An unknown word yields no value, which equals neither case below and so falls to the errors:
    // cells 警告, 提示 and "x" count one of each.
    const std::optional<Severity> s = severity_of(table.cell(r, Col::Severity).s);
    if (s == Severity::Warning)
      ++counts.warnings;
    else if (s == Severity::Hint)
      ++counts.hints;
    else
      ++counts.errors;
  }
  return counts;
}

}  // namespace well::design_check_file
