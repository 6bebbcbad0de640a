/*
 * Wraps CSV writing and reading so that a failure leaves with a Chinese prefix naming the
 * operation: the wrappers catch Error and call fail with the prefix and the caught text. A raw
 * file is first loaded whole into a Table; its cells are then fetched one by one through
 * raw_number and raw_text, which use the same prefix as read_raw.
 */
#include "exchange_support.h"

#include "csv.h"
#include "files.h"
#include "numfmt.h"

namespace well::exchange {

void write_rows(const std::filesystem::path& path, Kind kind, const Row& header, const std::vector<Row>& rows,
                Durability durability) {
  try {
    CsvWriter writer(path, durability);
    writer.write_row(header);
    for (const auto& row : rows) writer.write_row(row);
    // Inside the try, so a failure on closing is framed like one on a row.
    writer.close();
  } catch (const Error& e) {
    const char* what = kind == Kind::Raw      ? "导出原始CSV文件失败"
                       : kind == Kind::Mapped ? "导出映射CSV文件失败"
                                              : "导出结果CSV文件失败";
    fail(std::string(what) + ": " + e.what());
  }
}

Table read_raw(const std::filesystem::path& path, const std::string& shown_name) {
  // Checked before the try, which keeps this message free of the read-failure prefix.
  if (!path_exists(path)) fail("原始数据文件 " + shown_name + " 不存在");
  try {
    return Table::from_csv(read_csv(path));
  } catch (const Error& e) {
    fail(std::string("读取原始CSV文件失败: ") + e.what());
  }
}

double required_number(const Table& table, std::size_t row, const std::string& column) {
  const Cell& cell = table.cell(row, column);
  if (auto v = parse_number(cell.s)) return *v;
  // Data row 0 lies below the header line, so it is reported as 第2行: index + 2.
  throw CsvError("第" + std::to_string(row + 2) + "行 " + column + " 不是数字: '" + cell.s + "'");
}

double raw_number(const Table& table, std::size_t row, const std::string& column) {
  try {
    return required_number(table, row, column);
  } catch (const Error& e) {
    fail(std::string("读取原始CSV文件失败: ") + e.what());
  }
}

std::string raw_text(const Table& table, std::size_t row, const std::string& column) {
  try {
    return table.cell(row, column).s;
  } catch (const Error& e) {
    fail(std::string("读取原始CSV文件失败: ") + e.what());
  }
}

}  // namespace well::exchange
