/*
 * Writes the sampled well path as one wide CSV and answers geometric questions about it after
 * reading it back. Column names for a layer are built from its number and side by the same small
 * helpers in both directions, so the writer and PathTable cannot drift apart. Writing pairs header
 * with cells, which must walk layers and sides in the same order. Reading finds the layers from
 * the column names themselves, and most lookups turn a missing number into NaN, while direction
 * and fill return nullopt instead.
 */
#include "location_file.h"

#include <cmath>

#include "csv.h"
#include "exchange_support.h"
#include "numfmt.h"

namespace well::location_file {
namespace {

// Order matters twice: cells fills these eleven columns by position, and PathTable refers to
// indexes 1 (point type), 3 and 4 (coordinates).
const std::vector<std::string> kBaseColumns = {"序号",       "是否为关键点",   "详细说明",      "横坐标",
                                               "纵坐标",     "实际深度_m",     "偏移角",        "圆心横坐标",
                                               "圆心纵坐标", "方向向量横坐标", "方向向量纵坐标"};
constexpr const char* kDepth = "实际深度_m";
constexpr const char* kDirX = "方向向量横坐标";
constexpr const char* kDirY = "方向向量纵坐标";

// The common start of a layer's column names and, on its own, the name of its diameter column:
// prefix(2, Side::Hole) is 第2层井筒.
std::string prefix(int layer, Side side) {
  return "第" + std::to_string(layer) + "层" + (side == Side::Hole ? "井筒" : "套管");
}
std::string outer_x(int n, Side s) { return prefix(n, s) + "外侧横坐标"; }
std::string outer_y(int n, Side s) { return prefix(n, s) + "外侧纵坐标"; }
std::string inner_x(int n, Side s) { return prefix(n, s) + "内侧横坐标"; }
std::string inner_y(int n, Side s) { return prefix(n, s) + "内侧纵坐标"; }
std::string fill_column(int n) { return prefix(n, Side::Casing) + "填充厚度"; }

// Goes up to the larger of the two counts and skips the side that has run out. With 1 hole and 2
// casings, layer 1 adds 5 + 6 columns and layer 2 only the casing's 6, so the header has 11 + 17 =
// 28 columns.
std::vector<std::string> header(std::size_t holes, std::size_t casings) {
  std::vector<std::string> columns = kBaseColumns;
  for (std::size_t i = 1; i <= std::max(holes, casings); ++i) {
    const int n = static_cast<int>(i);
    for (Side s : {Side::Hole, Side::Casing}) {
      if (i > (s == Side::Hole ? holes : casings)) continue;
      columns.insert(columns.end(), {prefix(n, s), outer_x(n, s), outer_y(n, s), inner_x(n, s), inner_y(n, s)});
      if (s == Side::Casing) columns.push_back(fill_column(n));
    }
  }
  return columns;
}

std::string cell(const std::optional<double>& v, int decimals) { return v ? fixed(*v, decimals) : ""; }

// Builds a row in header order. The layer cells follow the sizes of r.holes and r.casings, not the
// counts given to write, so those sizes must equal the counts for values to stand under their
// names. A layer without values still needs its entry, which yields empty cells.
std::vector<std::string> cells(std::size_t index, const PathRow& r) {
  std::vector<std::string> row = {int_form(static_cast<std::int64_t>(index) + 1),
                                  r.point_type,
                                  r.label,
                                  cell(r.x, 4),
                                  cell(r.y, 4),
                                  cell(r.depth_m, 2),
                                  cell(r.angle_deg, 2),
                                  cell(r.center_x, 4),
                                  cell(r.center_y, 4),
                                  cell(r.direction_x, 6),
                                  cell(r.direction_y, 6)};
  for (std::size_t i = 0; i < std::max(r.holes.size(), r.casings.size()); ++i) {
    for (const auto* side : {&r.holes, &r.casings}) {
      if (i >= side->size()) continue;
      const LayerWalls& w = (*side)[i];
      for (const auto& v : {w.diameter, w.outer_x, w.outer_y, w.inner_x, w.inner_y}) row.push_back(cell(v, 4));
      // Compares addresses to tell the casing pass from the hole pass, as only casings have the
      // fill column.
      if (side == &r.casings) row.push_back(cell(w.fill, 4));
    }
  }
  return row;
}

}  // namespace

void write(const std::filesystem::path& folder, std::size_t hole_layers, std::size_t casing_layers,
           const std::vector<PathRow>& rows, Durability durability) {
  // Uses CsvWriter directly, so an error reaches the caller without the prefix that
  // exchange::write_rows would add.
  CsvWriter writer(folder / kFile, durability);
  writer.write_row(header(hole_layers, casing_layers));
  for (std::size_t i = 0; i < rows.size(); ++i) writer.write_row(cells(i, rows[i]));
  writer.close();
}

PathTable PathTable::read(const std::filesystem::path& folder) { return PathTable(Table::read(folder / kFile)); }

// Cuts the layer number out of each matching column name: 第12层井筒外侧横坐标 leaves "12" between head and
// tail. Sizes are counted in bytes, which works because head and tail are matched whole. Columns
// may stand in any order; the sort at the end makes the result ascending.
std::vector<int> PathTable::layers(Side side) const {
  std::vector<int> found;
  for (const auto& c : table_.columns()) {
    // A layer is named by its first wall column; all four must be there.
    const std::string head = "第", tail = side == Side::Hole ? "层井筒外侧横坐标" : "层套管外侧横坐标";
    if (c.rfind(head, 0) != 0 || c.size() <= head.size() + tail.size()) continue;
    if (c.compare(c.size() - tail.size(), tail.size(), tail) != 0) continue;
    const std::string number = c.substr(head.size(), c.size() - head.size() - tail.size());
    // At most six characters, so std::stoi cannot overflow; signed numbers are refused as well.
    if (number.size() > 6 || !is_integer_text(number) || number[0] == '+' || number[0] == '-') continue;
    const int n = std::stoi(number);
    if (prefix(n, side) + "外侧横坐标" != c) continue;  // leading zeros name no layer
    if (table_.has_column(outer_y(n, side)) && table_.has_column(inner_x(n, side)) &&
        table_.has_column(inner_y(n, side)))
      found.push_back(n);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool PathTable::walls_given(std::size_t row, int n, Side s) const {
  for (const auto& c : {inner_x(n, s), inner_y(n, s), outer_x(n, s), outer_y(n, s)})
    if (table_.cell(row, c).missing()) return false;
  return true;
}

// Looks the cells up without asking whether the columns exist; direction() makes that check and
// returns nullopt.
bool PathTable::direction_given(std::size_t row) const {
  return !table_.cell(row, kDirX).missing() && !table_.cell(row, kDirY).missing();
}

namespace {
double nan_or(const std::optional<double>& v) { return v.value_or(std::numeric_limits<double>::quiet_NaN()); }
}  // namespace

Point PathTable::inner(std::size_t row, int n, Side s) const {
  return {nan_or(table_.numeric(row, inner_x(n, s))), nan_or(table_.numeric(row, inner_y(n, s)))};
}

Point PathTable::outer(std::size_t row, int n, Side s) const {
  return {nan_or(table_.numeric(row, outer_x(n, s))), nan_or(table_.numeric(row, outer_y(n, s)))};
}

double PathTable::depth_m(std::size_t row) const { return nan_or(table_.numeric(row, kDepth)); }

// Returns table row indexes, which can have gaps: if row 2 of six lacks a coordinate and row 5 is
// the predicted bottom, the result is 0, 1, 3, 4. Entry k belongs to entry k of path_points.
std::vector<std::size_t> PathTable::path_rows() const {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < table_.row_count(); ++r) {
    if (table_.cell(r, kBaseColumns[1]).str() == kPredictedBottom) continue;
    // Tests whether the values are present, not their size, so a coordinate of 0 counts.
    if (table_.numeric(r, kBaseColumns[3]) && table_.numeric(r, kBaseColumns[4])) rows.push_back(r);
  }
  return rows;
}

Point PathTable::point(std::size_t row) const {
  return {nan_or(table_.numeric(row, kBaseColumns[3])), nan_or(table_.numeric(row, kBaseColumns[4]))};
}

std::string PathTable::point_type(std::size_t row) const { return table_.cell(row, kBaseColumns[1]).str(); }

std::vector<Point> PathTable::path_points() const {
  std::vector<Point> points;
  for (std::size_t r : path_rows()) points.push_back(point(r));
  return points;
}

std::optional<Point> PathTable::direction(std::size_t row) const {
  if (!table_.has_column(kDirX) || !table_.has_column(kDirY)) return std::nullopt;
  const double dx = nan_or(table_.numeric(row, kDirX)), dy = nan_or(table_.numeric(row, kDirY));
  if (std::isnan(dx) || std::isnan(dy)) return std::nullopt;
  return Point{dx, dy};
}

std::optional<double> PathTable::fill(std::size_t row, int n) const {
  const std::string column = fill_column(n);
  if (!table_.has_column(column)) return std::nullopt;
  const Cell& c = table_.cell(row, column);
  std::optional<double> v = c.number();
  // A number held as text is still accepted here, unlike in the wall lookups, which go through
  // numeric alone.
  if (!v && c.kind == Cell::Kind::Text) v = parse_number(c.s);
  // Written as a negated comparison so that NaN is refused too; exactly 0.001 also gives none.
  if (!v || !(*v > 0.001)) return std::nullopt;
  return v;
}

// Collects values column by column in table order, from layers that have all four wall columns.
// Missing cells are skipped, so xs and ys may differ in length and entry k of one need not belong
// to entry k of the other. The predicted bottom row is not filtered out here.
std::pair<std::vector<double>, std::vector<double>> PathTable::hole_wall_values(
    const std::function<void(const std::string&, const std::string&)>& on_error) const {
  std::vector<double> xs, ys;
  const std::vector<int> holes = layers(Side::Hole);
  for (const auto& c : table_.columns()) {
    bool is_x = false, wall = false;
    for (int n : holes) {
      for (const auto& [name, x] : {std::pair{outer_x(n, Side::Hole), true},
                                    {outer_y(n, Side::Hole), false},
                                    {inner_x(n, Side::Hole), true},
                                    {inner_y(n, Side::Hole), false}}) {
        if (name == c) wall = true, is_x = x;
      }
    }
    if (!wall) continue;
    try {
      // Gathered apart and appended only once the whole column has been read, so a column failing
      // halfway leaves nothing behind in xs or ys.
      std::vector<double> values;
      for (std::size_t r = 0; r < table_.row_count(); ++r)
        if (auto v = table_.numeric(r, c)) values.push_back(*v);
      (is_x ? xs : ys).insert((is_x ? xs : ys).end(), values.begin(), values.end());
    } catch (const Error& e) {
      on_error(c, e.what());
    }
  }
  return {xs, ys};
}

}  // namespace well::location_file
