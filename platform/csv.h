// CSV files as the system writes and reads them.
//
// Writing: UTF-8 with a byte-order mark, CR LF after every row, a field quoted
// only when it holds a comma, a double quote, CR or LF (inner quotes doubled).
// Writing goes through an AtomicFile: the final name is replaced only when
// close() succeeds.
// Reading: RFC 4180, byte-order mark skipped, blank lines skipped; an
// unterminated quote, a row whose field count differs from the header, or
// invalid UTF-8 raise CsvError. Rows are numbered as a spreadsheet shows the
// file: the header is row 1.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "error.h"
#include "files.h"

namespace well {

struct CsvError : Error {
  using Error::Error;
};

// A column looked up by name that the file does not have ("缺少列 X").
struct MissingColumn : CsvError {
  explicit MissingColumn(const std::string& column);
};

std::string csv_field(const std::string& field);

class CsvWriter {
 public:
  // Starts the new file beside the target; raises Error when it cannot.
  explicit CsvWriter(const std::filesystem::path& path, Durability durability = Durability::EachFile);
  void write_row(const std::vector<std::string>& fields);
  // Puts the complete file in place; raises Error when it could not be
  // written. A writer destroyed without close() leaves the target as it was.
  void close();

 private:
  void flush_buffer();
  AtomicFile file_;
  std::string buffer_;
};

struct CsvData {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

CsvData read_csv(const std::filesystem::path& path);
CsvData parse_csv(const std::string& text);

// One row of a record reader, looked up by column name.
class CsvRecord {
 public:
  CsvRecord(std::shared_ptr<const std::vector<std::string>> header, std::vector<std::string> fields,
            std::size_t row_number)
      : header_(std::move(header)), fields_(std::move(fields)), row_number_(row_number) {}
  // Raises MissingColumn when the file has no such column.
  const std::string& at(const std::string& column) const;
  std::optional<std::string> get(const std::string& column) const;
  // The cell converted to a number; MissingColumn, or CsvError naming the
  // row and column ("第2行 顶部深度_m 不是数字: 'abc'").
  double number(const std::string& column) const;
  // The row as a spreadsheet numbers it (the first data row is 2).
  std::size_t row_number() const { return row_number_; }

 private:
  std::shared_ptr<const std::vector<std::string>> header_;
  std::vector<std::string> fields_;
  std::size_t row_number_;
};

class CsvRecords {
 public:
  explicit CsvRecords(CsvData data);
  const std::vector<std::string>& header() const { return *header_; }
  const std::vector<CsvRecord>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }

 private:
  std::shared_ptr<const std::vector<std::string>> header_;
  std::vector<CsvRecord> rows_;
};

// Reads a whole file as records; raises CsvError (or a filesystem error
// message) when the file cannot be read.
CsvRecords read_csv_records(const std::filesystem::path& path);

}  // namespace well
