// CSV files as the system writes and reads them.
//
// Writing: UTF-8 with a byte-order mark, CR LF after every row, a field quoted
// only when it holds a comma, a double quote, CR or LF (inner quotes doubled).
// Reading: RFC 4180, byte-order mark skipped, blank lines skipped; an
// unterminated quote, a row whose field count differs from the header, or
// invalid UTF-8 raise CsvError.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace well {

struct CsvError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A missing column looked up by name; its message is the quoted column name,
// as a key lookup failure reads.
struct MissingColumn : CsvError {
  explicit MissingColumn(const std::string& column);
};

std::string csv_field(const std::string& field);

class CsvWriter {
 public:
  // Opens (and so empties) the file; raises CsvError when it cannot.
  explicit CsvWriter(const std::filesystem::path& path);
  void write_row(const std::vector<std::string>& fields);
  // Flushes and closes; raises CsvError when the data could not be written.
  void close();

 private:
  std::ofstream out_;
  std::filesystem::path path_;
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
  CsvRecord(std::shared_ptr<const std::vector<std::string>> header, std::vector<std::string> fields)
      : header_(std::move(header)), fields_(std::move(fields)) {}
  // Raises MissingColumn when the file has no such column.
  const std::string& at(const std::string& column) const;
  std::optional<std::string> get(const std::string& column) const;
  // The cell converted to a number; MissingColumn or CsvError otherwise
  // ("could not convert string to float: 'abc'").
  double number(const std::string& column) const;

 private:
  std::shared_ptr<const std::vector<std::string>> header_;
  std::vector<std::string> fields_;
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
