#include "string_path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "build_hold.h"

namespace well::plot_well {
namespace {

using location_file::PathTable;

Point unit_or(Point d, Point fallback) {
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0) || !std::isfinite(len)) return fallback;
  return {d.x / len, d.y / len};
}

// On the well axis, running straight down: a designed well's vertical part.
bool on_axis(Point at, const std::optional<Point>& direction) {
  return at.x == kWellAxisX && direction && direction->x == 1 && direction->y == 0;
}

Point lerp(Point a, Point b, double f) { return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}; }

}  // namespace

DrawnPath::DrawnPath(const PathTable& table, const DepthMapping* column) : column_(column) {
  Point last_across{1, 0};
  std::vector<std::size_t> keys;  // the design's kickoff point, A and B, by index
  for (std::size_t r : table.path_rows()) {
    const Point at = table.point(r);
    double depth = table.depth_m(r);
    const std::optional<Point> direction = table.direction(r);
    bool axis = false;
    if (column != nullptr && on_axis(at, direction)) {
      const double drawn = column->depth_at(at.y);
      if (std::isfinite(drawn)) depth = drawn, axis = true;
    }
    if (!std::isfinite(depth)) continue;
    // Depths never go back along the path: the column's depth of the kickoff
    // point may differ from the file's in the last place.
    if (!depth_.empty()) depth = std::max(depth, depth_.back());
    // A point without a direction takes the one before it (a vertical one at the top).
    last_across = unit_or(direction.value_or(last_across), last_across);
    rows_.push_back(r);
    depth_.push_back(depth);
    at_.push_back(at);
    across_.push_back(last_across);
    on_axis_.push_back(axis);
    const std::string type = table.point_type(r);
    if (type == "造斜点" || type == "A点" || type == "B点") keys.push_back(rows_.size() - 1);
  }
  spread_between_key_points(keys);
}

void DrawnPath::spread_between_key_points(const std::vector<std::size_t>& keys) {
  const auto length = [&](std::size_t i) { return std::hypot(at_[i].x - at_[i - 1].x, at_[i].y - at_[i - 1].y); };
  for (std::size_t k = 1; k < keys.size(); ++k) {
    const std::size_t a = keys[k - 1], b = keys[k];
    double total = 0;
    for (std::size_t i = a + 1; i <= b; ++i) total += length(i);
    if (!(total > 0) || !std::isfinite(total)) continue;
    double along = 0;
    for (std::size_t i = a + 1; i < b; ++i) {
      along += length(i);
      depth_[i] = depth_[a] + along / total * (depth_[b] - depth_[a]);
    }
  }
  // Key depths out of order (a document the design check faults) never send depths back up the path.
  for (std::size_t i = 1; i < depth_.size(); ++i) depth_[i] = std::max(depth_[i], depth_[i - 1]);
}

PathPlace DrawnPath::at(double d) const {
  const std::size_t n = rows_.size();
  // The first point at or below the depth: a depth shared by two points is the shallower's.
  const auto below = std::lower_bound(depth_.begin(), depth_.end(), d);
  const auto k = static_cast<std::size_t>(below - depth_.begin());
  if (k < n && depth_[k] == d) return place(k);
  if (k == 0) return place(0);
  std::size_t i = k - 1, j = k;
  if (k == n) {
    // Beyond the last point: the last piece of the path carried on.
    if (n < 2) return place(n - 1);
    j = n - 1, i = n - 2;
    while (i > 0 && depth_[i] == depth_[j]) --i;
    if (depth_[i] == depth_[j]) return place(j);
  }
  if (column_ != nullptr && on_axis_[i] && on_axis_[j])
    return {{kWellAxisX, column_->calculate_mapped_depth(d)}, across_[i]};
  const double f = (d - depth_[i]) / (depth_[j] - depth_[i]);
  return {lerp(at_[i], at_[j], f), unit_or(lerp(across_[i], across_[j], std::clamp(f, 0.0, 1.0)), across_[i])};
}

std::vector<std::optional<SectionSpan>> section_spans(const sections_file::Table& sections) {
  using sections_file::Col;
  std::vector<std::optional<SectionSpan>> spans;
  if (!sections.has(Col::Top_m) || !sections.has(Col::Bottom_m)) return spans;
  for (std::size_t r = 0; r < sections.row_count(); ++r) {
    const auto top = sections.numeric(r, Col::Top_m);
    if (!top) continue;
    const auto bottom = sections.numeric(r, Col::Bottom_m);
    spans.push_back(bottom ? std::optional<SectionSpan>(SectionSpan{*top, *bottom}) : std::nullopt);
  }
  return spans;
}

}  // namespace well::plot_well
