#include "survey_import.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "error.h"
#include "files.h"
#include "numfmt.h"
#include "os.h"
#include "text_encoding.h"

namespace well {
namespace {

constexpr double kMetresPerFoot = 0.3048;  // exact by definition

// The names a header gives each column, compared without case; the first is
// the one failures use.
struct ColumnNames {
  StationValue value;
  std::array<std::string_view, 6> names;  // unused ones empty
};
constexpr std::array<ColumnNames, 3> kColumns{{
    {StationValue::Md, {"测深", "井深", "斜深", "MD", "Depth", "Measured Depth"}},
    {StationValue::Inc, {"井斜", "井斜角", "Inc", "Incl", "Inclination"}},
    {StationValue::Azi, {"方位", "方位角", "网格方位", "Azi", "Azimuth"}},
}};

std::size_t slot(StationValue value) { return static_cast<std::size_t>(value); }

constexpr std::string_view kWideSpace = "\xE3\x80\x80";  // U+3000, the blank of Chinese text

std::string_view trim(std::string_view s) {
  for (;;) {
    if (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
      s.remove_prefix(1);
    else if (s.starts_with(kWideSpace))
      s.remove_prefix(kWideSpace.size());
    else if (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
      s.remove_suffix(1);
    else if (s.ends_with(kWideSpace))
      s.remove_suffix(kWideSpace.size());
    else
      return s;
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

enum class Unit { Metre, Foot, Degree };

std::optional<Unit> unit_named(std::string_view text) {
  const std::string u = lower(trim(text));
  for (std::string_view m : {"m", "米", "meter", "meters", "metre", "metres"})
    if (u == m) return Unit::Metre;
  for (std::string_view f : {"ft", "feet", "foot", "英尺"})
    if (u == f) return Unit::Foot;
  for (std::string_view d : {"°", "deg", "degree", "degrees", "度"})
    if (u == d) return Unit::Degree;
  return std::nullopt;
}

// The text inside brackets that close the cell ("(m)", "（m）", "[ft]", "【m】"),
// and where they open; none when the cell does not end in brackets.
struct Bracketed {
  std::size_t open;
  std::string_view inside;
};
std::optional<Bracketed> closing_brackets(std::string_view cell) {
  for (std::string_view close : {")", "）", "]", "】"}) {
    if (!cell.ends_with(close)) continue;
    std::size_t open = std::string_view::npos;
    for (std::string_view o : {"(", "（", "[", "【"}) {
      const std::size_t at = cell.rfind(o);
      if (at != std::string_view::npos && (open == std::string_view::npos || at > open)) open = at;
    }
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t from = open + (cell[open] == '(' || cell[open] == '[' ? 1 : 3);
    if (from > cell.size() - close.size()) return std::nullopt;
    return Bracketed{open, cell.substr(from, cell.size() - close.size() - from)};
  }
  return std::nullopt;
}

// A word that only gives a unit: "(m)", "[ft]", "ft", "米".
bool is_unit_word(std::string_view word) {
  const auto b = closing_brackets(word);
  return b ? b->open == 0 : unit_named(word).has_value();
}

// A header cell: as written (for failures), its name in lower case with
// single blanks, and its unit as written (empty when none).
struct HeaderCell {
  std::string text, name, unit;
};

std::string single_blanks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') c = ' ';
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  }
  return out;
}

HeaderCell header_cell(std::string_view cell) {
  cell = trim(cell);
  std::string_view name = cell, unit;
  if (const auto b = closing_brackets(cell)) {
    name = trim(cell.substr(0, b->open));
    unit = trim(b->inside);
  } else if (const std::size_t blank = cell.find_last_of(" \t"); blank != std::string_view::npos) {
    if (unit_named(cell.substr(blank + 1))) {
      name = trim(cell.substr(0, blank));
      unit = cell.substr(blank + 1);
    }
  }
  return {std::string(cell), lower(single_blanks(name)), std::string(unit)};
}

std::optional<StationValue> column_named(const std::string& name) {
  for (const ColumnNames& c : kColumns)
    for (std::string_view n : c.names)
      if (!n.empty() && name == lower(n)) return c.value;
  return std::nullopt;
}

// Values set apart by a tab, a comma, a semicolon or blanks. A header set
// apart by blanks is read two ways: by its wide gaps, or by every blank.
enum class Delimiter { Tab, Comma, Semicolon, WideBlanks, Blanks };
// The order a header is tried in: a tab or a comma is seldom inside a column name.
constexpr std::array kDelimiters{Delimiter::Tab, Delimiter::Comma, Delimiter::Semicolon, Delimiter::WideBlanks,
                                 Delimiter::Blanks};

bool by_blanks(Delimiter delimiter) { return delimiter == Delimiter::WideBlanks || delimiter == Delimiter::Blanks; }

// Fields between single-character delimiters; a field may be in double quotes
// (a doubled quote inside stands for one), as spreadsheets write them.
std::vector<std::string> split_quoted(std::string_view line, char delimiter) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& f : fields) f = std::string(trim(f));
  return fields;
}

// Words between runs of blanks, each marked when a tab or two blanks stood
// before it (the gap of columns lined up for the eye).
struct Word {
  std::string_view text;
  bool after_wide_gap = false;
};
std::vector<Word> words_of(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::string_view gap = line.substr(start, i - start);
    if (i == line.size()) break;
    const std::size_t end = std::min(line.find_first_of(" \t", i), line.size());
    words.push_back({line.substr(i, end - i), gap.size() >= 2 || gap.find('\t') != std::string_view::npos});
    i = end;
  }
  return words;
}

// A header whose columns are set apart by blanks, grouped by the wide gaps
// ("Measured Depth   Inc", none when it has no wide gap), or by every blank
// with a unit word going with the name before it ("MD (m) Inc Azi").
std::vector<std::string> header_cells_on_blanks(std::string_view line, bool by_wide_gaps) {
  const std::vector<Word> words = words_of(line);
  if (by_wide_gaps && std::none_of(words.begin() + (words.empty() ? 0 : 1), words.end(),
                                   [](const Word& w) { return w.after_wide_gap; }))
    return {};
  std::vector<std::string> cells;
  for (const Word& w : words) {
    const bool joins = !cells.empty() && (by_wide_gaps ? !w.after_wide_gap : is_unit_word(w.text));
    if (joins)
      cells.back() += " " + std::string(w.text);
    else
      cells.emplace_back(w.text);
  }
  return cells;
}

std::vector<std::string> data_fields(std::string_view line, Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Tab:
      return split_quoted(line, '\t');
    case Delimiter::Comma:
      return split_quoted(line, ',');
    case Delimiter::Semicolon:
      return split_quoted(line, ';');
    case Delimiter::WideBlanks:
    case Delimiter::Blanks:
      break;
  }
  std::vector<std::string> fields;
  for (const Word& w : words_of(line)) fields.emplace_back(w.text);
  return fields;
}

std::vector<std::string> header_fields(std::string_view line, Delimiter delimiter) {
  if (!by_blanks(delimiter)) return data_fields(line, delimiter);
  return header_cells_on_blanks(line, delimiter == Delimiter::WideBlanks);
}

struct Line {
  std::size_t number;  // from 1
  std::string_view text;
};

// The lines that carry something: blank lines, lines of delimiters only (a
// spreadsheet's empty rows) and comment lines starting with '#' are dropped.
// CR LF, LF and a lone CR all end a line.
std::vector<Line> content_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t number = 1, start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    const std::string_view content = trim(line);
    if (content.find_first_not_of(",;\t ") != std::string_view::npos && !content.starts_with('#'))
      lines.push_back({number, line});
    if (end == text.size()) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++number;
  }
  return lines;
}

// A row read as a header with one delimiter: its cells, and which of them
// name each column.
struct HeaderMatch {
  Delimiter delimiter = Delimiter::Comma;
  std::vector<HeaderCell> cells;
  std::array<std::vector<std::size_t>, 3> named;  // by StationValue

  std::size_t found() const {
    return static_cast<std::size_t>(
        std::count_if(named.begin(), named.end(), [](const auto& n) { return !n.empty(); }));
  }
};

HeaderMatch match_header(std::string_view line, Delimiter delimiter) {
  HeaderMatch m;
  m.delimiter = delimiter;
  for (const std::string& field : header_fields(line, delimiter)) {
    m.cells.push_back(header_cell(field));
    if (const auto value = column_named(m.cells.back().name)) m.named[slot(*value)].push_back(m.cells.size() - 1);
  }
  return m;
}

// The header the rows below it are read with, by StationValue.
struct Header {
  Delimiter delimiter = Delimiter::Comma;
  std::size_t columns = 0;
  std::array<std::size_t, 3> index{};
  std::array<std::string, 3> text;  // the cells as written
  std::array<std::string, 3> unit;
  std::array<std::size_t, 3> unit_line{};  // where each unit was written
};

std::string accepted_names() {
  std::string out;
  for (const ColumnNames& c : kColumns) {
    if (!out.empty()) out += ", ";
    for (std::size_t i = 0; i < c.names.size() && !c.names[i].empty(); ++i)
      out += (i ? "/" : "") + std::string(c.names[i]);
  }
  return out;
}

Header header_from(const HeaderMatch& m, std::size_t line, const std::string& list) {
  Header h;
  h.delimiter = m.delimiter;
  h.columns = m.cells.size();
  for (const ColumnNames& c : kColumns) {
    const std::size_t s = slot(c.value);
    const std::vector<std::size_t>& at = m.named[s];
    if (at.size() > 1)
      fail(list + " 第" + std::to_string(line) + "行的表头有两列都是 '" + std::string(c.names[0]) + "' 列: '" +
           m.cells[at[0]].text + "' 和 '" + m.cells[at[1]].text + "'");
    h.index[s] = at[0];
    h.text[s] = m.cells[at[0]].text;
    h.unit[s] = m.cells[at[0]].unit;
    h.unit_line[s] = line;
  }
  return h;
}

// The first row that names all three columns, and the index of the row after
// it. With none, the failure names the first column missing from the row
// that came closest.
std::pair<Header, std::size_t> find_header(const std::vector<Line>& lines, const std::string& list) {
  HeaderMatch best;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const Delimiter d : kDelimiters) {
      HeaderMatch m = match_header(lines[i].text, d);
      if (m.found() == kColumns.size()) return {header_from(m, lines[i].number, list), i + 1};
      if (m.found() > best.found()) best = std::move(m);
    }
  }
  const auto missing = std::find_if(kColumns.begin(), kColumns.end(),
                                    [&](const ColumnNames& c) { return best.named[slot(c.value)].empty(); });
  fail(list + " 缺少 '" + std::string(missing->names[0]) + "' 列（可用表头: " + accepted_names() + "）");
}

// A row right below the header that gives only units ("m  deg  deg",
// "(ft),(°),(°)") completes the units the header leaves out.
bool take_units_row(Header& h, const Line& line) {
  const std::vector<std::string> fields = data_fields(line.text, h.delimiter);
  std::array<std::string, 3> units;
  for (std::size_t s = 0; s < units.size(); ++s) {
    if (h.index[s] >= fields.size()) continue;
    std::string_view field = fields[h.index[s]];
    if (const auto b = closing_brackets(field); b && b->open == 0) field = trim(b->inside);
    if (!field.empty() && !unit_named(field)) return false;
    units[s] = field;
  }
  if (std::all_of(units.begin(), units.end(), [](const std::string& u) { return u.empty(); })) return false;
  for (std::size_t s = 0; s < units.size(); ++s) {
    if (!h.unit[s].empty() || units[s].empty()) continue;
    h.unit[s] = units[s];
    h.unit_line[s] = line.number;
  }
  return true;
}

// Metres in a unit of the depth column (metres when it has none); the angle
// columns must be in degrees.
double metres_per_depth_unit(const Header& h, const std::string& list) {
  const auto unit_of = [&](StationValue v) {
    const std::size_t s = slot(v);
    return list + " 第" + std::to_string(h.unit_line[s]) + "行 '" + h.text[s] + "' 列的单位 '" + h.unit[s] + "'";
  };
  for (const StationValue v : {StationValue::Inc, StationValue::Azi}) {
    const std::string& unit = h.unit[slot(v)];
    if (!unit.empty() && unit_named(unit) != Unit::Degree) fail(unit_of(v) + " 不是角度单位（可用: °, deg, 度）");
  }
  const std::string& unit = h.unit[slot(StationValue::Md)];
  if (unit.empty() || unit_named(unit) == Unit::Metre) return 1.0;
  if (unit_named(unit) == Unit::Foot) return kMetresPerFoot;
  fail(unit_of(StationValue::Md) + " 不是深度单位（可用: m, 米, ft, 英尺）");
}

double cell_number(const std::vector<std::string>& fields, std::size_t index, const std::string& where) {
  if (index >= fields.size() || fields[index].empty()) fail(where + "没有值");
  const std::optional<double> value = parse_number(fields[index]);
  if (!value) fail(where + "的值 '" + fields[index] + "' 不是数字");
  return *value;
}

SurveyInput read_stations(const std::vector<Line>& lines, std::size_t row, const Header& h, double metres_per_unit,
                          const std::string& list) {
  SurveyInput survey;
  for (; row < lines.size(); ++row) {
    const std::string at_line = list + " 第" + std::to_string(lines[row].number) + "行";
    const std::vector<std::string> fields = data_fields(lines[row].text, h.delimiter);
    // Blanks leave no empty cell to hold a column's place.
    if (by_blanks(h.delimiter) && fields.size() != h.columns)
      fail(at_line + "有 " + std::to_string(fields.size()) + " 个值，表头有 " + std::to_string(h.columns) +
           " 列（以空白分隔的文件，每行的值须与表头的列一一对应）");
    const auto where = [&](StationValue v) { return at_line + " '" + h.text[slot(v)] + "' 列"; };
    const auto number = [&](StationValue v) { return cell_number(fields, h.index[slot(v)], where(v)); };
    const SurveyStation station{number(StationValue::Md) * metres_per_unit, number(StationValue::Inc),
                                number(StationValue::Azi)};
    append_station(survey, station, where);
  }
  if (survey.given == 0) fail(list + " 只有表头，没有测点数据");
  check_station_count(list, survey.given);
  return survey;
}

}  // namespace

SurveyInput parse_survey_file(std::string_view bytes, const std::string& file) {
  const std::string list = "测斜文件 '" + file + "'";
  const std::optional<std::string> text = decode_text(bytes);
  if (!text) fail(list + " 不是 UTF-8 或 GBK 文本");
  const std::vector<Line> lines = content_lines(*text);
  if (lines.empty()) fail(list + " 是空的，没有表头和测点");
  auto [header, row] = find_header(lines, list);
  if (row < lines.size() && take_units_row(header, lines[row])) ++row;
  return read_stations(lines, row, header, metres_per_depth_unit(header, list), list);
}

SurveyInput read_survey_file(const std::filesystem::path& path) {
  const std::string file = os::to_utf8(path);
  if (const auto size = file_size_of(path); size && *size > kMaxSurveyFileBytes)
    fail("测斜文件 '" + file + "' 有 " + std::to_string(*size) + " 字节，超过 " +
         std::to_string(kMaxSurveyFileBytes / (1024 * 1024)) + " MB，不是测斜数据");
  std::string bytes;
  try {
    bytes = read_file_bytes(path);
  } catch (const Error& e) {
    fail("测斜文件 '" + file + "' 无法读取: " + e.what());
  }
  return parse_survey_file(bytes, file);
}

}  // namespace well
