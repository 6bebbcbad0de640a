// A CSV file of the system read as a table whose columns are named by an
// enum of its module, so that a column's text is spelled in that module
// alone. Cells keep the reading rules of Table (platform/table.h): empty and
// "null" cells are missing, numeric columns are typed, failures name the
// file and the row.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "table.h"

namespace well::exchange {

template <typename Col, std::size_t N>
class TypedTable {
 public:
  using Names = std::array<const char*, N>;

  TypedTable() = default;
  TypedTable(Table table, const Names& names) : table_(std::move(table)), names_(&names) {}

  std::size_t row_count() const { return table_.row_count(); }
  bool empty() const { return table_.empty(); }
  // The file name, for messages.
  const std::string& source() const { return table_.source(); }
  bool has(Col c) const { return names_ != nullptr && table_.has_column(name(c)); }
  const char* name(Col c) const { return (*names_)[static_cast<std::size_t>(c)]; }

  // Fails with "{file} 缺少列 {name}" when the file has no such column.
  void require(std::initializer_list<Col> columns) const {
    for (Col c : columns) (void)table_.column_index(name(c));
  }
  const Cell& cell(std::size_t row, Col c) const { return table_.cell(row, name(c)); }
  // A number, a text that reads as one, or none when missing; other text fails.
  std::optional<double> numeric(std::size_t row, Col c) const { return table_.numeric(row, name(c)); }
  // As numeric, NaN when missing: for arithmetic that lets a gap flow through.
  double number_or_nan(std::size_t row, Col c) const {
    return numeric(row, c).value_or(std::numeric_limits<double>::quiet_NaN());
  }
  // The cell as the table shows it; "" when missing.
  std::string text(std::size_t row, Col c) const { return table_.text(row, table_.column_index(name(c))); }
  // The whole table, for rules over all its columns (none looks one up by name).
  const Table& table() const { return table_; }

 private:
  Table table_;
  const Names* names_ = nullptr;
};

}  // namespace well::exchange
