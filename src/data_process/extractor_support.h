// What the extractors of the data stage share: where they work, how a step
// reports its failure, how document lists are sorted, and how the raw and
// mapped CSV files are written and read back.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "csv.h"
#include "document.h"
#include "json_io.h"

namespace well {

// The folder of the fixed-name files and the console of a data stage run.
struct ExtractorPlace {
  std::filesystem::path folder;
  std::ostream& out;
  std::filesystem::path file(const std::string& name) const { return folder / name; }
};

// Runs one extractor step. On failure prints "❌ {step_word}失败: {e}" and
// passes the error on.
void run_extractor_step(std::ostream& out, const char* step_word, const std::function<void()>& body);

// Reads and parses the document for an extractor step: "文件 X 不存在" or
// "JSON文件格式错误: ..." on failure.
Json load_document_for_step(const std::filesystem::path& path);

// Positions of the entries of a document list in ascending order of their value under
// `key`, equal values in list order. Every entry must be an object holding the
// key; the values must all be numbers or all be texts (texts order by code
// point). A single entry is never compared. Failures name the entry:
// "stratigraphy[2].topDepth_m 应为数字，实际为空值 null".
std::vector<std::size_t> sorted_entries(const Json& list, const DocPath& path, const std::string& key);

// A document value as a raw CSV cell: as read, null as empty.
std::string raw_cell(const Json& value);

// Writes a whole CSV file; a failure reads "{context}: {reason}".
void write_csv_file(const std::filesystem::path& path, const std::vector<std::vector<std::string>>& rows,
                    const std::string& context);

// Reads a raw CSV of phase 1 by records: "原始数据文件 X 不存在" or
// "读取原始CSV文件失败: {e}".
CsvRecords read_raw_records(const std::filesystem::path& path, const std::string& shown_name);

// The same framing for converting the records that were read.
template <typename Convert>
auto convert_raw_records(Convert&& convert) {
  try {
    return convert();
  } catch (const Error& e) {
    throw Error(std::string("读取原始CSV文件失败: ") + e.what());
  }
}

// Compensated (Neumaier) sum, so a column total does not drift with the
// number of layers; a sum that overflows stays infinite.
double compensated_sum(const std::vector<double>& values);

}  // namespace well
