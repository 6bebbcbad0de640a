// design_check.csv: the findings of the design check of the data stage, one
// row each, numbered from 1 in the order the report and the plot's markers
// number them. A finding has a severity (错误 / 警告 / 提示), the check that
// found it, the document entries involved, a sentence for the engineer and,
// where it has one, a depth in metres and on the drawing (cm). A document
// without findings gets the header alone, so the file is always this run's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "typed_table.h"

namespace well::design_check_file {

inline constexpr const char* kFile = "design_check.csv";

enum class Severity { Error, Warning, Hint };
// "错误", "警告", "提示"
const char* severity_text(Severity severity);
std::optional<Severity> severity_of(std::string_view text);

struct Row {
  Severity severity = Severity::Hint;
  std::string check;     // the check's name ("套管与井眼间隙")
  std::string entries;   // the document entries involved, as paths
  std::string sentence;  // what is wrong, in words
  std::optional<double> depth_m, mapped_depth_cm;
};
// Rows are numbered from 1 in the order given.
void write(const std::filesystem::path& folder, const std::vector<Row>& rows,
           Durability durability = Durability::EachFile);
// The row's cells as the file will hold them; fails, as writing would, for a
// depth no cell can hold (infinite or not a number).
std::vector<std::string> cells_of(int number, const Row& row);

// The file as the plot, the driver and a batch read it.
enum class Col { Number, Severity, Check, Entries, Sentence, Depth_m, MappedDepth_cm };
using Table = exchange::TypedTable<Col, 7>;
Table read(const std::filesystem::path& folder);
// The file's table read otherwise (from text, in tests).
Table table_of(well::Table table);

// Findings by severity; a severity no one knows counts as an error.
struct Counts {
  int errors = 0, warnings = 0, hints = 0;
  int total() const { return errors + warnings + hints; }
};
Counts count(const Table& table);

}  // namespace well::design_check_file
