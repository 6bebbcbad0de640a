// A whole CSV file read as a typed table (the reader of the trajectory, plot
// and information image stages).
//
// Empty cells and the text "null" are missing. A column whose cells are all
// filled with whole numbers written without a point is typed Int; a column
// whose filled cells are all numbers (missing cells allowed, and a column with
// no value at all) is typed Double; any other column is Text. Rows are looked
// up by column name. Failures name the file, and the row as a spreadsheet
// numbers it (the header is row 1).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "csv.h"

namespace well {

enum class ColumnType { Int, Double, Text };

struct Cell {
  enum class Kind { Missing, Int, Double, Text };
  Kind kind = Kind::Missing;
  std::int64_t i = 0;
  double d = 0.0;
  std::string s;  // the text as written, whatever the kind ("" or "null" when missing)

  bool missing() const { return kind == Kind::Missing; }
  bool is_number() const { return kind == Kind::Int || kind == Kind::Double; }
  // Numeric value of an Int or Double cell.
  std::optional<double> number() const;
  // The cell as the table reader gives it in a text: 660, 311.1, the text,
  // or "nan" for a missing cell.
  std::string str() const;
};

class Table {
 public:
  Table() = default;
  static Table read(const std::filesystem::path& path);
  // `source` names the table in messages (its file name).
  static Table from_csv(CsvData data, std::string source = "");

  std::size_t row_count() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const std::vector<std::string>& columns() const { return columns_; }
  bool has_column(const std::string& name) const;
  // Index of a column; raises MissingColumn ("{file} 缺少列 {name}") when absent.
  std::size_t column_index(const std::string& name) const;
  ColumnType column_type(const std::string& name) const;

  const Cell& cell(std::size_t row, const std::string& column) const;
  const Cell& cell(std::size_t row, std::size_t column) const { return rows_[row][column]; }
  std::optional<double> number(std::size_t row, const std::string& column) const;
  // The cell as a number: none when missing; a text that reads as a number
  // counts as one; any other text fails ("{file} 第3行 直径_mm 不是数字: 'abc'").
  std::optional<double> numeric(std::size_t row, std::size_t column) const;
  std::optional<double> numeric(std::size_t row, const std::string& column) const {
    return numeric(row, column_index(column));
  }
  // The cell as text ("" when missing).
  std::string text(std::size_t row, std::size_t column) const;
  const std::string& source() const { return source_; }

 private:
  std::string source_;
  std::vector<std::string> columns_;
  std::unordered_map<std::string, std::size_t> index_;  // a name written twice means its first column
  std::vector<ColumnType> types_;
  std::vector<std::vector<Cell>> rows_;
};

}  // namespace well
