// What the modules of the exchanged files share: how a file of rows is
// written (atomically, a failure saying whether a raw or a mapped file could
// not be written) and how a raw file of the data stage is read back.
// Used by the file modules only; stages go through those.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "table.h"

namespace well::exchange {

// Raw and mapped files of the data stage; a result file (the design check's)
// is neither.
enum class Kind { Raw, Mapped, Result };

using Row = std::vector<std::string>;

// Writes header and rows; a failure reads "导出原始CSV文件失败: {reason}"
// (映射 for a mapped file, "导出结果CSV文件失败" for a result file).
void write_rows(const std::filesystem::path& path, Kind kind, const Row& header, const std::vector<Row>& rows,
                Durability durability = Durability::EachFile);

// A raw file of phase 1: "原始数据文件 {name} 不存在" or
// "读取原始CSV文件失败: {e}"; messages carry no file name before the row.
Table read_raw(const std::filesystem::path& path, const std::string& shown_name);

// A cell that must hold a number: an empty or "null" cell is no number
// either ("第2行 顶部深度_m 不是数字: ''"; CsvError).
double required_number(const Table& table, std::size_t row, const std::string& column);

// A cell that must hold a number, read in the framing of read_raw: an empty
// or "null" cell is no number either ("读取原始CSV文件失败: 第2行 顶部深度_m 不是数字: ''").
double raw_number(const Table& table, std::size_t row, const std::string& column);

// A cell's text as written; empty for an empty cell.
std::string raw_text(const Table& table, std::size_t row, const std::string& column);

}  // namespace well::exchange
