/*
 * Places the hole and casing walls around each path point and writes the result as rows of the
 * location file. A point's direction and measured depth go into get_hole_casing_info, which sets
 * diameters and wall points per layer and then the fill of each casing.
 * save_trajectory_points_to_csv gathers these rows in path order and extends the last two into a
 * predicted bottom row. Values are rounded before they are reused, so the order of placing,
 * filling and predicting matters.
 */
#include "trajectory_walls.h"

#include <algorithm>
#include <cmath>

#include "numfmt.h"

namespace well {
namespace {

using location_file::LayerWalls;
using location_file::PathRow;

// The predicted bottom lies this many sampling steps beyond the last point.
constexpr double kPredictionSteps = 12.0;

// A layer value as the file writes it: to 4 places. The fill and the
// prediction work on these, so they agree with what a reader of the file sees.
// A value that is not finite is written as it is ("inf") but reads back as none.
double as_written(double v) { return std::isfinite(v) ? *parse_number(fixed(v, 4)) : v; }
// An infinite diameter therefore gives no fill and no prediction, where plain arithmetic would
// spread the infinity.
std::optional<double> read_back(const std::optional<double>& v) { return v && std::isfinite(*v) ? v : std::nullopt; }

void place_layers(const std::vector<SectionRecord>& sections, double depth, double x, double y,
                  const DirectionVector& direction, std::vector<LayerWalls>& walls) {
  // One entry per section, blank where the section does not reach this depth, keeps the index
  // equal to the layer number in every row.
  walls.assign(sections.size(), LayerWalls{});
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const SectionRecord& s = sections[i];
    // Both ends count as inside, so two sections meeting at a depth are both present there. The
    // negated form also skips a depth that is NaN.
    if (!(s.top_depth_m <= depth && depth <= s.bottom_depth_m)) continue;
    const double d = s.mapped_diameter_cm;
    walls[i].diameter = as_written(d);
    // Without a direction the diameter is still kept, so the fill can be computed even though the
    // walls have no position.
    if (!direction.x || !direction.y) continue;
    const double dx = *direction.x, dy = *direction.y;
    // Each wall lies half a diameter from the path, the inner one along the direction: x = 8.6, dx
    // = 1 and d = 2 give an inner x of 9.6 and an outer x of 7.6.
    walls[i].inner_x = as_written(x + dx * d / 2);
    walls[i].inner_y = as_written(y + dy * d / 2);
    walls[i].outer_x = as_written(x - dx * d / 2);
    walls[i].outer_y = as_written(y - dy * d / 2);
  }
}

std::optional<double> predicted(const std::optional<double>& last, const std::optional<double>& prev) {
  if (!last || !prev) return std::nullopt;
  // Values 9.5 then 10 step by 0.5, so the prediction is 10 + 12 * 0.5 = 16. A gap in either row
  // leaves the prediction empty.
  return *last + kPredictionSteps * (*last - *prev);
}

// Layer values as a reader of the file finds them.
LayerWalls predicted(const LayerWalls& last, const LayerWalls& prev) {
  const auto p = [](const std::optional<double>& l, const std::optional<double>& q) {
    return predicted(read_back(l), read_back(q));
  };
  return {p(last.diameter, prev.diameter), p(last.outer_x, prev.outer_x), p(last.outer_y, prev.outer_y),
          p(last.inner_x, prev.inner_x),   p(last.inner_y, prev.inner_y), p(last.fill, prev.fill)};
}

}  // namespace

HoleCasingInfo WallLayout::get_hole_casing_info(double depth, double x, double y,
                                                const DirectionVector& direction) const {
  HoleCasingInfo info;
  place_layers(layers_.holes, depth, x, y, direction, info.holes);
  place_layers(layers_.casings, depth, x, y, direction, info.casings);
  // Runs after both placements, since a fill needs the hole of its layer or the next outer casing.
  // Layer numbers start at 1.
  for (std::size_t n = 1; n <= info.casings.size(); ++n)
    info.casings[n - 1].fill = calculate_casing_fill_thickness(static_cast<int>(n), info);
  return info;
}

// The fill is half the difference between the casing and what surrounds it: the hole of the same
// layer, or the previous casing where that hole is absent at this depth. A hole of 2.0 around a
// casing of 1.4 gives 0.3.
std::optional<double> WallLayout::calculate_casing_fill_thickness(int casing_layer, const HoleCasingInfo& info) {
  if (casing_layer < 1 || static_cast<std::size_t>(casing_layer) > info.casings.size()) return std::nullopt;
  const std::size_t i = static_cast<std::size_t>(casing_layer) - 1;
  const std::optional<double> casing = read_back(info.casings[i].diameter);
  std::optional<double> outer;
  // Tests for presence, not for a finite value: an infinite hole diameter gives no fill and does
  // not fall back to the previous casing.
  if (i < info.holes.size() && info.holes[i].diameter)
    outer = read_back(info.holes[i].diameter);
  else if (i > 0)
    outer = read_back(info.casings[i - 1].diameter);
  if (!casing || !outer) return std::nullopt;
  return as_written((*outer - *casing) / 2);
}

PathRow WallLayout::row(const TrajectoryPoint& point) const {
  const DirectionVector direction = calculate_direction_vector(point);
  const bool has_center = point.aux_center_x && point.aux_center_y;
  const bool has_direction = direction.x && direction.y;
  PathRow row;
  row.point_type = point.point_type;
  row.label = point.detailed_type;
  row.x = point.x;
  row.y = point.y;
  row.depth_m = point.actual_depth_m;
  row.angle_deg = point.deviation_angle;
  // Centre and direction are written as whole pairs or left empty; half a pair would be of no use
  // to a reader.
  if (has_center) row.center_x = point.aux_center_x, row.center_y = point.aux_center_y;
  if (has_direction) row.direction_x = direction.x, row.direction_y = direction.y;
  HoleCasingInfo info = get_hole_casing_info(point.actual_depth_m, point.x, point.y, direction);
  row.holes = std::move(info.holes);
  row.casings = std::move(info.casings);
  return row;
}

// Extends every numeric column in a straight line, so a constant angle stays as it is. Both rows
// must have the same number of layers, because prev is indexed by the size of last; rows from one
// WallLayout do.
PathRow WallLayout::predicted_bottom_row(const PathRow& last, const PathRow& prev) {
  PathRow row;
  row.point_type = location_file::kPredictedBottom;
  row.label = "预测井底数据";
  row.x = predicted(last.x, prev.x);
  row.y = predicted(last.y, prev.y);
  row.depth_m = predicted(last.depth_m, prev.depth_m);
  row.angle_deg = predicted(last.angle_deg, prev.angle_deg);
  row.center_x = predicted(last.center_x, prev.center_x);
  row.center_y = predicted(last.center_y, prev.center_y);
  row.direction_x = predicted(last.direction_x, prev.direction_x);
  row.direction_y = predicted(last.direction_y, prev.direction_y);
  for (std::size_t i = 0; i < last.holes.size(); ++i) row.holes.push_back(predicted(last.holes[i], prev.holes[i]));
  for (std::size_t i = 0; i < last.casings.size(); ++i)
    row.casings.push_back(predicted(last.casings[i], prev.casings[i]));
  return row;
}

void save_trajectory_points_to_csv(const std::filesystem::path& folder, const std::vector<TrajectoryPoint>& points,
                                   const WallLayout& walls, TrajectoryNarrator& narrator, Durability durability) {
  std::vector<PathRow> rows;
  rows.reserve(points.size() + 1);
  for (const auto& point : points) rows.push_back(walls.row(point));
  if (points.size() >= 2) {
    // The two rows are read and the new one is complete before push_back adds it, so back() is
    // still the last real point.
    rows.push_back(WallLayout::predicted_bottom_row(rows.back(), rows[rows.size() - 2]));
  }
  location_file::write(folder, walls.hole_layers(), walls.casing_layers(), rows, durability);
  // Told after the write, so an exception from it leaves no message claiming that the file was
  // saved.
  narrator.bottom_predicted(points.size() >= 2);
  narrator.points_saved(location_file::kFile, points.size());
}

}  // namespace well
