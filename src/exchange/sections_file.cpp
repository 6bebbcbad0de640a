/*
 * Stores the hole and casing programme in a raw and a mapped CSV, with one set of functions for
 * both kinds. Each call picks its file and column names from kHole or kCasing through names(), so
 * the kinds differ in data rather than in code. Raw values pass through as strings and come back
 * as numbers or as a typed table; mapped rows are built by cells_of, which derives length, sizes
 * and note. Writers decide once per file whether the cement columns exist and apply that to the
 * header and every row.
 */
#include "sections_file.h"

#include <algorithm>

#include "exchange_support.h"
#include "numfmt.h"

namespace well::sections_file {
namespace {

constexpr const char* kNumber = "序号";
constexpr const char* kTop = "顶部深度_m";
constexpr const char* kBottom = "底部深度_m";
constexpr const char* kLength = "长度_m";
constexpr const char* kNoteIn = "备注_in";
constexpr const char* kMappedTop = "映射顶部_cm";
constexpr const char* kMappedBottom = "映射底部_cm";
constexpr const char* kNote = "备注";
// Casings only, and only when some casing has one.
constexpr const char* kCementTop = "水泥返高_m";
constexpr const char* kMappedCementTop = "映射水泥返高_cm";

// The names that differ between holes and casings.
struct KindNames {
  const char* raw_file;
  const char* mapped_file;
  const char* size_mm;
  const char* size_cm;
  const char* mapped_size;
  const char* size_word;  // in the mapped file's note
  // Both lists are matched to their enums by position: raw follows RawCol and mapped follows Col,
  // so a change to either enum needs the same change in kHole and kCasing.
  RawTable::Names raw;
  Table::Names mapped;
};

const KindNames kHole{"hole_sections_raw.csv",
                      "hole_sections.csv",
                      "直径_mm",
                      "直径_cm",
                      "映射直径_cm",
                      "直径",
                      {kTop, kBottom, "直径_mm", kNoteIn},
                      {kTop, kBottom, kNoteIn, kMappedTop, kMappedBottom, "映射直径_cm", kCementTop, kMappedCementTop, "直径_mm"}};
const KindNames kCasing{
    "casing_sections_raw.csv",
    "casing_sections.csv",
    "外径_mm",
    "外径_cm",
    "映射外径_cm",
    "外径",
    {kTop, kBottom, "外径_mm", kNoteIn},
    {kTop, kBottom, kNoteIn, kMappedTop, kMappedBottom, "映射外径_cm", kCementTop, kMappedCementTop, "外径_mm"}};

const KindNames& names(Kind kind) { return kind == Kind::Hole ? kHole : kCasing; }

// Decides on the sections' values alone; the kind is not consulted. One section with a cement top
// is enough to give the whole file the extra column.
bool any_cement_top(const std::vector<RawSection>& sections) {
  return std::any_of(sections.begin(), sections.end(), [](const RawSection& s) { return !s.cement_top_m.empty(); });
}

bool any_cement_top(const std::vector<MappedSection>& sections) {
  return std::any_of(sections.begin(), sections.end(),
                     [](const MappedSection& s) { return s.cement_top_m.has_value(); });
}

// An absent value becomes an empty cell. Negative decimals select real_form instead of rounding to
// a fixed number of places.
std::string optional_cell(const std::optional<double>& v, int decimals) {
  if (!v) return "";
  return decimals < 0 ? real_form(*v) : rounded(*v, decimals);
}

}  // namespace

const char* raw_file(Kind kind) { return names(kind).raw_file; }
const char* mapped_file(Kind kind) { return names(kind).mapped_file; }

void write_raw(const std::filesystem::path& folder, Kind kind, const std::vector<RawSection>& sections,
               Durability durability) {
  const KindNames& n = names(kind);
  const bool cement = any_cement_top(sections);
  exchange::Row header{kNumber, kTop, kBottom, n.size_mm, kNoteIn};
  if (cement) header.push_back(kCementTop);
  std::vector<exchange::Row> rows;
  for (const auto& s : sections) {
    rows.push_back({std::to_string(s.number), s.top_m, s.bottom_m, s.size_mm, s.note_in});
    // Sections without a cement top add an empty string, so the row stays as wide as the header.
    if (cement) rows.back().push_back(s.cement_top_m);
  }
  exchange::write_rows(folder / n.raw_file, exchange::Kind::Raw, header, rows, durability);
}

// Reads through exchange::read_raw and raw_number, so failures carry the raw-file prefix. Both
// optional columns are looked up once, before the loop: without a note column each note is empty,
// and without a cement column each cement top is nullopt.
std::vector<RawSectionValues> read_raw_values(const std::filesystem::path& folder, Kind kind) {
  const KindNames& n = names(kind);
  const well::Table t = exchange::read_raw(folder / n.raw_file, n.raw_file);
  const bool has_note = t.has_column(kNoteIn), has_cement = t.has_column(kCementTop);
  std::vector<RawSectionValues> sections;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    using exchange::raw_number;
    sections.push_back({raw_number(t, r, kTop), raw_number(t, r, kBottom), raw_number(t, r, n.size_mm),
                        has_note ? exchange::raw_text(t, r, kNoteIn) : std::string(), std::nullopt});
    // The column test comes first, so the cell is fetched only where it exists. A blank cell
    // leaves nullopt, while text that is no number fails in raw_number.
    if (has_cement && !t.cell(r, kCementTop).missing()) sections.back().cement_top_m = raw_number(t, r, kCementTop);
  }
  return sections;
}

// Opens the same file as read_raw_values but through well::Table::read, so no raw-file prefix is
// put on errors here and cells are not checked for numbers at this point.
RawTable read_raw(const std::filesystem::path& folder, Kind kind) {
  const KindNames& n = names(kind);
  return RawTable(well::Table::read(folder / n.raw_file), n.raw);
}

RawTable raw_table(well::Table table, Kind kind) { return RawTable(std::move(table), names(kind).raw); }

// Cell order must match the header in write_mapped, with the two cement cells last. The caller
// chooses cement_columns for the file as a whole, so a section without a cement top may still need
// them.
std::vector<std::string> cells_of(Kind kind, int number, const MappedSection& s, bool cement_columns) {
  // Kept unrounded for the scaling below: 244.5 mm is 24.45 cm, and 24.45 / 20 gives a drawn size
  // of 1.2225 cm.
  const double size_cm = s.size_mm / 10.0;
  // Sizes are drawn at 1:20 while depths follow the stratigraphy column.
  std::vector<std::string> cells{std::to_string(number),
                                 real_form(s.top_m),
                                 real_form(s.bottom_m),
                                 rounded(s.bottom_m - s.top_m, 2),
                                 rounded(size_cm, 2),
                                 s.note_in,
                                 rounded(s.mapped_top_cm, 4),
                                 rounded(s.mapped_bottom_cm, 4),
                                 rounded(size_cm / 20.0, 4),
                                 "由地层" + real_form(s.top_m) + "m-" + real_form(s.bottom_m) + "m映射，" +
                                     names(kind).size_word + "缩放比例1:20"};
  if (cement_columns) {
    // The depth in metres is written with real_form (-1), like the top and bottom depths; the
    // drawn position gets 4 places, like the other mapped depths.
    cells.push_back(optional_cell(s.cement_top_m, -1));
    cells.push_back(optional_cell(s.mapped_cement_top_cm, 4));
  }
  return cells;
}

void write_mapped(const std::filesystem::path& folder, Kind kind, const std::vector<MappedSection>& sections,
                  Durability durability) {
  const KindNames& n = names(kind);
  // Taken over all sections before any row is built, because the same answer must shape each row
  // and the header.
  const bool cement = any_cement_top(sections);
  std::vector<exchange::Row> rows;
  for (std::size_t i = 0; i < sections.size(); ++i)
    rows.push_back(cells_of(kind, static_cast<int>(i + 1), sections[i], cement));
  exchange::Row header{kNumber, kTop,       kBottom,       kLength,       n.size_cm,
                       kNoteIn, kMappedTop, kMappedBottom, n.mapped_size, kNote};
  if (cement) header.insert(header.end(), {kCementTop, kMappedCementTop});
  exchange::write_rows(folder / n.mapped_file, exchange::Kind::Mapped, header, rows, durability);
}

Table table_of(well::Table table, Kind kind) { return Table(std::move(table), names(kind).mapped); }

// Col also names the cement columns, which a file without cement tops lacks, so callers need to
// test for them before use.
Table read(const std::filesystem::path& folder, Kind kind) {
  return Table(well::Table::read(folder / names(kind).mapped_file), names(kind).mapped);
}

}  // namespace well::sections_file
