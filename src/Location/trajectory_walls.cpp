#include "trajectory_walls.h"

#include <algorithm>

#include "csv.h"
#include "numfmt.h"
#include "schema.h"

namespace well {
namespace {

namespace loc = schema::location;

// Positions of the fixed columns of location.csv.
enum BaseColumn : std::size_t {
  kColIndex,
  kColType,
  kColLabel,
  kColX,
  kColY,
  kColDepth,
  kColAngle,
  kColCenterX,
  kColCenterY,
  kColDirX,
  kColDirY,
  kBaseColumnCount
};
static_assert(kBaseColumnCount == loc::kBaseColumns.size());

// The predicted bottom lies this many sampling steps beyond the last point.
constexpr double kPredictionSteps = 12.0;

std::string fixed_or_empty(std::optional<double> v, int decimals) { return v ? fixed(*v, decimals) : ""; }

std::optional<double> parse_cell(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return parse_number(text);
}

void place_layers(const std::vector<SectionRecord>& sections, double depth, double x, double y,
                  const DirectionVector& direction, std::vector<LayerCells>& cells) {
  cells.assign(sections.size(), LayerCells{});
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const SectionRecord& s = sections[i];
    if (!(s.top_depth_m <= depth && depth <= s.bottom_depth_m)) continue;
    const double d = s.mapped_diameter_cm;
    cells[i].diameter = fixed(d, 4);
    if (!direction.x || !direction.y) continue;
    const double dx = *direction.x, dy = *direction.y;
    cells[i].inner_x = fixed(x + dx * d / 2, 4);
    cells[i].inner_y = fixed(y + dy * d / 2, 4);
    cells[i].outer_x = fixed(x - dx * d / 2, 4);
    cells[i].outer_y = fixed(y - dy * d / 2, 4);
  }
}

}  // namespace

HoleCasingInfo WallLayout::get_hole_casing_info(double depth, double x, double y,
                                                const DirectionVector& direction) const {
  HoleCasingInfo info;
  place_layers(layers_.holes, depth, x, y, direction, info.holes);
  place_layers(layers_.casings, depth, x, y, direction, info.casings);
  return info;
}

std::string WallLayout::calculate_casing_fill_thickness(int casing_layer, const HoleCasingInfo& info) {
  if (casing_layer < 1 || static_cast<std::size_t>(casing_layer) > info.casings.size()) return "";
  const std::size_t i = static_cast<std::size_t>(casing_layer) - 1;
  if (info.casings[i].diameter.empty()) return "";
  const auto casing = parse_cell(info.casings[i].diameter);
  std::optional<double> outer;
  if (i < info.holes.size() && !info.holes[i].diameter.empty())
    outer = parse_cell(info.holes[i].diameter);
  else if (i > 0 && !info.casings[i - 1].diameter.empty())
    outer = parse_cell(info.casings[i - 1].diameter);
  if (!casing || !outer) return "";
  return fixed((*outer - *casing) / 2, 4);
}

std::vector<std::string> WallLayout::columns() const {
  std::vector<std::string> columns(loc::kBaseColumns.begin(), loc::kBaseColumns.end());
  const std::size_t layers = std::max(layers_.holes.size(), layers_.casings.size());
  for (std::size_t n = 1; n <= layers; ++n) {
    const std::string prefix = loc::layer_prefix(static_cast<int>(n));
    if (n <= layers_.holes.size())
      for (const char* suffix : loc::kHoleSuffixes) columns.push_back(prefix + suffix);
    if (n <= layers_.casings.size())
      for (const char* suffix : loc::kCasingSuffixes) columns.push_back(prefix + suffix);
  }
  return columns;
}

std::vector<std::string> WallLayout::layer_cells(const HoleCasingInfo& info) const {
  std::vector<std::string> cells;
  const std::size_t layers = std::max(info.holes.size(), info.casings.size());
  for (std::size_t n = 1; n <= layers; ++n) {
    if (n <= info.holes.size()) {
      const LayerCells& h = info.holes[n - 1];
      cells.insert(cells.end(), {h.diameter, h.outer_x, h.outer_y, h.inner_x, h.inner_y});
    }
    if (n <= info.casings.size()) {
      const LayerCells& c = info.casings[n - 1];
      cells.insert(cells.end(), {c.diameter, c.outer_x, c.outer_y, c.inner_x, c.inner_y,
                                 calculate_casing_fill_thickness(static_cast<int>(n), info)});
    }
  }
  return cells;
}

std::vector<std::string> WallLayout::row(std::size_t index, const TrajectoryPoint& point) const {
  const DirectionVector direction = calculate_direction_vector(point);
  const bool has_center = point.aux_center_x && point.aux_center_y;
  const bool has_direction = direction.x && direction.y;
  std::vector<std::string> row = {int_form(static_cast<std::int64_t>(index) + 1),
                                  point.point_type,
                                  point.detailed_type,
                                  fixed(point.x, 4),
                                  fixed(point.y, 4),
                                  fixed(point.actual_depth_m, 2),
                                  fixed_or_empty(point.deviation_angle, 2),
                                  has_center ? fixed(*point.aux_center_x, 4) : "",
                                  has_center ? fixed(*point.aux_center_y, 4) : "",
                                  has_direction ? fixed(*direction.x, 6) : "",
                                  has_direction ? fixed(*direction.y, 6) : ""};
  const auto layers = layer_cells(get_hole_casing_info(point.actual_depth_m, point.x, point.y, direction));
  row.insert(row.end(), layers.begin(), layers.end());
  return row;
}

// A point's numeric values by column: unrounded for its own fields, the
// written 4-decimal texts for the layer columns.
std::vector<std::optional<double>> WallLayout::numeric_values(const TrajectoryPoint& point) const {
  const DirectionVector direction = calculate_direction_vector(point);
  std::vector<std::optional<double>> values(kBaseColumnCount);
  values[kColX] = point.x;
  values[kColY] = point.y;
  values[kColDepth] = point.actual_depth_m;
  values[kColAngle] = point.deviation_angle;
  values[kColCenterX] = point.aux_center_x;
  values[kColCenterY] = point.aux_center_y;
  values[kColDirX] = direction.x;
  values[kColDirY] = direction.y;
  for (const auto& cell : layer_cells(get_hole_casing_info(point.actual_depth_m, point.x, point.y, direction)))
    values.push_back(parse_cell(cell));
  return values;
}

std::vector<std::string> WallLayout::predicted_bottom_row(const std::vector<TrajectoryPoint>& points) const {
  const auto last = numeric_values(points.back());
  const auto prev = numeric_values(points[points.size() - 2]);
  std::vector<std::string> row(columns().size());
  row[kColIndex] = int_form(static_cast<std::int64_t>(points.size()) + 1);
  row[kColType] = "预测井底";
  row[kColLabel] = "预测井底数据";
  for (std::size_t c = kColX; c < row.size() && c < last.size(); ++c) {
    if (!last[c] || !prev[c]) continue;
    const int decimals = (c == kColDepth || c == kColAngle) ? 2 : (c == kColDirX || c == kColDirY) ? 6 : 4;
    row[c] = fixed(*last[c] + kPredictionSteps * (*last[c] - *prev[c]), decimals);
  }
  return row;
}

void save_trajectory_points_to_csv(const std::filesystem::path& file, const std::vector<TrajectoryPoint>& points,
                                   const WallLayout& walls, std::ostream& out) {
  CsvWriter writer(file);
  writer.write_row(walls.columns());
  for (std::size_t i = 0; i < points.size(); ++i) writer.write_row(walls.row(i, points[i]));
  if (points.size() >= 2) {
    writer.write_row(walls.predicted_bottom_row(points));
    out << "✓ 已添加预测井底数据\n";
  } else {
    out << "⚠️ 轨迹点数据不足，无法进行预测\n";
  }
  writer.close();
  out << "✓ 轨迹点已保存到 " << os::to_utf8(file.filename()) << "，共 " << points.size() << " 个点\n";
}

}  // namespace well
