/*
 * Writes and parses comma-separated text. Rows to write gather in a buffer that goes to the atomic
 * file in large pieces, and close must come last, since it alone flushes the rest and commits.
 * Reading takes the whole text in memory, splits it in one pass, checks the width of the data rows
 * against the header, and wraps them as records that share one header and find cells by column
 * name.
 */
#include "csv.h"

#include "files.h"
#include "numfmt.h"
#include "text.h"

namespace well {

MissingColumn::MissingColumn(const std::string& column) : CsvError("缺少列 " + column) {}

std::string csv_field(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"')
      out += "\"\"";
    else
      out += c;
  }
  return out + "\"";
}

CsvWriter::CsvWriter(const std::filesystem::path& path, Durability durability)
    : file_(path, durability), buffer_("\xEF\xBB\xBF") {}

void CsvWriter::write_row(const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) buffer_ += ',';
    buffer_ += csv_field(fields[i]);
  }
  buffer_ += "\r\n";
  // Flushes from 65536 bytes on, checked after whole rows, so a long row can take the buffer past
  // that.
  if (buffer_.size() >= (1u << 16)) flush_buffer();
}

void CsvWriter::flush_buffer() {
  file_.write(buffer_);
  buffer_.clear();
}

void CsvWriter::close() {
  flush_buffer();
  file_.commit();
}

CsvData parse_csv(const std::string& input) {
  std::string_view text(input);
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (!is_valid_utf8(input)) throw CsvError("'utf-8' codec can't decode the file: invalid UTF-8");
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> row;
  std::string field;
  bool in_quotes = false, field_started = false;
  std::size_t line_no = 1;
  // Ends a record at a line break or at the end of the text. An empty line has neither a started
  // field nor earlier fields, so it adds nothing; "a," has one earlier field and so gives two, the
  // last empty.
  auto end_row = [&] {
    if (field_started || !row.empty()) {
      row.push_back(field);
      records.push_back(std::move(row));
    }
    row.clear();
    field.clear();
    field_started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          in_quotes = false;
        }
      } else {
        if (c == '\n') ++line_no;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only at the field's start; later in an unquoted field it is
    // kept as an ordinary character. The flag makes a lone "" count as a field.
    if (c == '"' && field.empty() && !field_started) {
      in_quotes = true;
      field_started = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      field_started = false;  // the row is non-empty, so a further field follows anyway
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_row();
      ++line_no;
    } else {
      field += c;
      field_started = true;
    }
  }
  if (in_quotes)
    throw CsvError("unexpected end of data: unterminated quoted field (line " + std::to_string(line_no) + ")");
  // Adds a last row that has no line break after it; after a line break this does nothing.
  end_row();
  CsvData data;
  if (records.empty()) throw CsvError("No columns to parse from file");
  data.header = std::move(records.front());
  for (std::size_t r = 1; r < records.size(); ++r) {
    // Equal widths let a record index its fields by the header's position.
    if (records[r].size() != data.header.size()) {
      throw CsvError("Expected " + std::to_string(data.header.size()) + " fields in data row " + std::to_string(r) +
                     ", saw " + std::to_string(records[r].size()));
    }
    data.rows.push_back(std::move(records[r]));
  }
  return data;
}

CsvData read_csv(const std::filesystem::path& path) { return parse_csv(read_file_bytes(path)); }

// With duplicate column names the first one wins.
const std::string& CsvRecord::at(const std::string& column) const {
  for (std::size_t i = 0; i < header_->size(); ++i)
    if ((*header_)[i] == column) return fields_[i];
  throw MissingColumn(column);
}

std::optional<std::string> CsvRecord::get(const std::string& column) const {
  for (std::size_t i = 0; i < header_->size(); ++i)
    if ((*header_)[i] == column) return fields_[i];
  return std::nullopt;
}

double CsvRecord::number(const std::string& column) const {
  const std::string& text = at(column);
  auto v = parse_number(text);
  if (!v) throw CsvError("第" + std::to_string(row_number_) + "行 " + column + " 不是数字: '" + text + "'");
  return *v;
}

CsvRecords::CsvRecords(CsvData data)
    : header_(std::make_shared<const std::vector<std::string>>(std::move(data.header))) {
  rows_.reserve(data.rows.size());
  // The first record gets 2, as rows_ is still empty when its number is computed.
  for (auto& r : data.rows) rows_.emplace_back(header_, std::move(r), rows_.size() + 2);
}

CsvRecords read_csv_records(const std::filesystem::path& path) { return CsvRecords(read_csv(path)); }

}  // namespace well
