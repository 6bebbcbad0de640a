/*
 * Turns parsed CSV text into typed cells and answers lookups by row and column. from_csv makes two
 * passes over each column: the first settles one type from all its values, the second converts the
 * cells to it, keeping the original text beside the value. Lookups by name go through
 * column_index, which raises for an unknown column; row and column numbers are used unchecked.
 */
#include "table.h"

#include <charconv>

#include "numfmt.h"
#include "os.h"

namespace well {

// Text gives no value even when it looks like a number; numeric() is the one that parses it.
std::optional<double> Cell::number() const {
  if (kind == Kind::Int) return static_cast<double>(i);
  if (kind == Kind::Double) return d;
  return std::nullopt;
}

std::string Cell::str() const {
  switch (kind) {
    case Kind::Int:
      return int_form(i);
    case Kind::Double:
      return real_form(d);
    case Kind::Text:
      return s;
    default:
      return "nan";
  }
}

Table Table::read(const std::filesystem::path& path) { return from_csv(read_csv(path), os::to_utf8(path.filename())); }

Table Table::from_csv(CsvData data, std::string source) {
  Table t;
  t.source_ = std::move(source);
  t.columns_ = data.header;
  for (std::size_t c = 0; c < t.columns_.size(); ++c) t.index_.emplace(t.columns_[c], c);
  const std::size_t ncol = data.header.size();
  t.rows_.assign(data.rows.size(), std::vector<Cell>(ncol));
  t.types_.assign(ncol, ColumnType::Text);
  for (std::size_t c = 0; c < ncol; ++c) {
    bool all_int = true, all_number = true;
    std::vector<std::optional<double>> numbers(data.rows.size());
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
      const std::string& text = data.rows[r][c];
      // A gap does not make the column text, but it rules out Int: 1, empty, 3 becomes Double, and
      // so does a column of gaps only.
      if (text.empty() || text == "null") {
        all_int = false;
        continue;
      }
      numbers[r] = parse_number(text);
      if (!numbers[r]) all_number = false;
      std::int64_t iv = 0;
      // from_chars does not accept a leading plus, so it is skipped. An integer beyond 64 bits
      // fails here, which keeps the column from becoming Int.
      auto res = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), iv);
      if (!is_integer_text(text) || res.ec != std::errc()) all_int = false;
    }
    ColumnType type =
        all_number ? (all_int && !data.rows.empty() ? ColumnType::Int : ColumnType::Double) : ColumnType::Text;
    t.types_[c] = type;
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
      std::string& text = data.rows[r][c];
      Cell& cell = t.rows_[r][c];
      if (text.empty() || text == "null") {
        cell.s = std::move(text);
        continue;
      }
      if (type == ColumnType::Int) {
        cell.kind = Cell::Kind::Int;
        std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), cell.i);
      } else if (type == ColumnType::Double) {
        cell.kind = Cell::Kind::Double;
        // Present for certain: the column is Double only if every value that is not a gap was
        // parsed.
        cell.d = *numbers[r];
      } else {
        cell.kind = Cell::Kind::Text;
      }
      // Moved last, because the conversion above still reads the text.
      cell.s = std::move(text);
    }
  }
  return t;
}

bool Table::has_column(const std::string& name) const { return index_.count(name) != 0; }

std::size_t Table::column_index(const std::string& name) const {
  if (const auto found = index_.find(name); found != index_.end()) return found->second;
  if (source_.empty()) throw MissingColumn(name);
  throw CsvError(source_ + " 缺少列 " + name);
}

ColumnType Table::column_type(const std::string& name) const { return types_[column_index(name)]; }

const Cell& Table::cell(std::size_t row, const std::string& column) const { return rows_[row][column_index(column)]; }

std::optional<double> Table::number(std::size_t row, const std::string& column) const {
  return cell(row, column).number();
}

std::optional<double> Table::numeric(std::size_t row, std::size_t column) const {
  const Cell& c = rows_[row][column];
  if (c.missing()) return std::nullopt;
  if (auto v = c.number()) return v;
  // A single word makes a whole column Text, so its other cells may still hold numbers and are
  // parsed on request.
  if (auto v = parse_number(c.s)) return v;
  const std::string where = source_.empty() ? "" : source_ + " ";
  throw CsvError(where + "第" + std::to_string(row + 2) + "行 " + columns_[column] + " 不是数字: '" + c.s + "'");
}

std::string Table::text(std::size_t row, std::size_t column) const {
  const Cell& c = rows_[row][column];
  return c.missing() ? std::string() : c.str();
}

}  // namespace well
