#include "casing_drawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design_check.h"
#include "error.h"
#include "numfmt.h"

namespace well::plot_well {
namespace {

using location_file::PathTable;
using location_file::Side;
constexpr double kSymbolSize = 0.2;

// Rows in which the layer's four wall cells (and, when asked, the direction) hold values.
std::vector<std::size_t> rows_with_walls(const PathTable& t, int layer, Side side, bool with_direction) {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    if (t.walls_given(r, layer, side) && (!with_direction || t.direction_given(r))) out.push_back(r);
  }
  return out;
}

// Stable sort of the given rows by measured depth (path order among equals).
void sort_by_depth(const PathTable& t, std::vector<std::size_t>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    const double da = t.depth_m(a), db = t.depth_m(b);
    if (std::isnan(da)) return false;
    if (std::isnan(db)) return true;
    return da < db;
  });
}

// The row's direction vector; a vertical stretch's (1, 0) when it is missing.
Point direction_of(const PathTable& t, std::size_t row) { return t.direction(row).value_or(Point{1, 0}); }

Point unit(double dx, double dy) {
  const double len = std::hypot(dx, dy);
  if (!(len > 0)) return {1, 0};
  return {dx / len, dy / len};
}

LineStyle outline_style(const Color& c) { return line_style(c, 1, 0.8); }

void draw_head_triangle(Figure& ax, double x, double y, Point direction, const Color& color) {
  const Point u = unit(direction.x, direction.y);
  const double s = kSymbolSize;
  const std::vector<Point> corners = {{x, y}, {x + s * u.x, y + s * u.y}, {x - s * u.y, y + s * u.x}};
  if (!finite_points(corners)) return;
  AreaStyle fill;
  fill.fill = black();
  fill.opacity = 0.8;
  ax.polygon(corners, fill);
  ax.polyline({corners[0], corners[1], corners[2], corners[0]}, outline_style(color));
}

void draw_hanger(Figure& ax, double x, double y, Point direction, const Color& color) {
  const Point u = unit(direction.x, direction.y);
  const Point p{u.y, -u.x};
  const double s = kSymbolSize;
  const Point c0{x, y}, c1{x + s * u.x, y + s * u.y};
  const Point c2{c1.x + s * p.x, c1.y + s * p.y}, c3{x + s * p.x, y + s * p.y};
  const LineStyle style = outline_style(color);
  draw_line(ax, {c0, c1, c2, c3, c0}, style);
  draw_line(ax, {c0, c2}, style);
  draw_line(ax, {c1, c3}, style);
}

// Four dots from a wall point into the annulus.
void fill_points_along(Figure& ax, double x, double y, Point direction, double thickness, const Color& color,
                       const std::string& label, Narrator& narrator) {
  std::vector<Point> dots;
  for (int k = 0; k < 4; ++k) {
    const double s = thickness * k / 3.0;
    dots.push_back({x + s * direction.x, y + s * direction.y});
  }
  if (!finite_points(dots)) {
    narrator.warning("填充套管散装点失败 (" + label + "): 坐标不是有效数值");
    return;
  }
  DotStyle style;
  style.area_pt2 = 1.0;
  style.color = color;
  style.edge_width_pt = 1.0;
  style.opacity = 0.6;
  ax.scatter(std::move(dots), style);
}

// The rows of the cement: at or below its top; the deepest row alone when the
// cement top lies below every sampled point (a cement top at the shoe).
std::vector<std::size_t> rows_below(const PathTable& t, const std::vector<std::size_t>& depth_sorted,
                                    double cement_top_m) {
  std::vector<std::size_t> rows;
  for (std::size_t r : depth_sorted)
    if (t.depth_m(r) >= cement_top_m) rows.push_back(r);
  if (rows.empty()) rows.push_back(depth_sorted.back());
  return rows;
}

// Where a note beside a row stands clear of the well: the rightmost of the
// row's walls (every hole and casing drilled there) and of its fill's outer
// ends, which run from the inner wall towards +u and from the outer one towards -u.
std::optional<Point> right_of_row(const PathTable& t, std::size_t row, Point u, double thickness) {
  std::vector<Point> candidates;
  for (Side side : {Side::Hole, Side::Casing}) {
    for (int layer : t.layers(side)) {
      if (!t.walls_given(row, layer, side)) continue;
      const Point in = t.inner(row, layer, side), out = t.outer(row, layer, side);
      candidates.insert(candidates.end(), {in,
                                           out,
                                           {in.x + thickness * u.x, in.y + thickness * u.y},
                                           {out.x - thickness * u.x, out.y - thickness * u.y}});
    }
  }
  std::optional<Point> best;
  for (const Point& p : candidates)
    if (finite_points({p}) && (!best || p.x > best->x)) best = p;
  return best;
}

}  // namespace

std::vector<CementNote> CasingDrawer::draw_hole_and_casing(
    Figure& ax, const PathTable& location_df, const std::vector<std::optional<double>>& cement_tops_m) const {
  const std::vector<int> holes = location_df.layers(Side::Hole), casings = location_df.layers(Side::Casing);
  std::vector<int> layers = holes;
  layers.insert(layers.end(), casings.begin(), casings.end());
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  const auto casing_colors = color_utils::get_casing_colors(static_cast<int>(casings.size()));
  std::vector<CementNote> notes;
  std::size_t k = 0;
  for (int n : layers) {
    const bool hole = std::binary_search(holes.begin(), holes.end(), n);
    if (hole) draw_layer_contour(ax, location_df, n, Side::Hole, std::nullopt, gray(), false, notes);
    if (std::binary_search(casings.begin(), casings.end(), n)) {
      const color_utils::CasingColor& c = casing_colors[k++];
      const Color edge = color(color_utils::darken_color(c));
      const auto i = static_cast<std::size_t>(n - 1);
      const Fill fill{c, i < cement_tops_m.size() ? cement_tops_m[i] : std::nullopt};
      draw_layer_contour(ax, location_df, n, Side::Casing, fill, edge, hole, notes);
    }
  }
  return notes;
}

void CasingDrawer::draw_layer_contour(Figure& ax, const PathTable& t, int layer_num, Side side,
                                      const std::optional<Fill>& fill, const Color& edge, bool in_hole,
                                      std::vector<CementNote>& notes) const {
  const std::string name = "第" + std::to_string(layer_num) + "层" + (side == Side::Hole ? "井筒" : "套管");
  std::vector<std::size_t> rows = rows_with_walls(t, layer_num, side, false);
  if (rows.empty()) {
    narrator_.warning(name + "没有有效的坐标数据");
    return;
  }
  std::vector<Point> inner(t.row_count()), outer(t.row_count());
  try {
    for (std::size_t r : rows) {
      inner[r] = t.inner(r, layer_num, side);
      outer[r] = t.outer(r, layer_num, side);
    }
  } catch (const Error& e) {
    narrator_.warning(name + "坐标转换失败: " + e.what());
    return;
  }
  sort_by_depth(t, rows);
  // Down the outer wall, back up the inner wall, closed across top and bottom.
  std::vector<Point> outline;
  for (std::size_t r : rows) outline.push_back(outer[r]);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) outline.push_back(inner[*it]);
  outline.push_back(outer[rows.front()]);
  draw_line(ax, outline, outline_style(edge));

  if (fill && in_hole) {
    if (fill->cement_top_m) {
      const auto top = fill_casing_with_scattered_points(ax, t, layer_num, fill->color, fill->cement_top_m);
      if (top)
        notes.push_back({*top, "水泥返至 " + design_check::shown_number(*fill->cement_top_m) + "m",
                         color_utils::to_color(fill->color), fill->cement_top_m});
    } else if (setup_.switch_on("fill")) {
      fill_casing_with_scattered_points(ax, t, layer_num, fill->color);
    }
    draw_casing_head_triangle(ax, t, rows, edge, layer_num);
    draw_casing_hanger(ax, t, rows, edge, layer_num);
  }
  narrator_.progress("绘制" + name + "轮廓，共 " + std::to_string(rows.size()) + " 个点");
}

void CasingDrawer::draw_casing_head_triangle(Figure& ax, const PathTable& t, const std::vector<std::size_t>& rows,
                                             const Color& edge, int layer_num) const {
  try {
    // The deepest point; among equals the one furthest right.
    std::size_t best = rows.front();
    double best_y = -std::numeric_limits<double>::infinity(), best_sum = best_y;
    for (std::size_t r : rows) {
      const Point in = t.inner(r, layer_num, Side::Casing), out = t.outer(r, layer_num, Side::Casing);
      const double y = in.y;
      const double sum = in.x + out.x;
      if (y > best_y || (y == best_y && sum > best_sum)) best = r, best_y = y, best_sum = sum;
    }
    const Point d = direction_of(t, best);
    const Point in = t.inner(best, layer_num, Side::Casing), out = t.outer(best, layer_num, Side::Casing);
    draw_head_triangle(ax, in.x, best_y, {d.y, -d.x}, edge);
    draw_head_triangle(ax, out.x, out.y, {-d.x, -d.y}, edge);
    narrator_.progress("绘制第" + std::to_string(layer_num) + "层套管头三角形");
  } catch (const Error& e) {
    narrator_.warning("绘制第" + std::to_string(layer_num) + "层套管头三角形失败: " + e.what());
  }
}

void CasingDrawer::draw_casing_hanger(Figure& ax, const PathTable& t, const std::vector<std::size_t>& rows,
                                      const Color& edge, int layer_num) const {
  try {
    // The shallowest point; among equals the one furthest left.
    std::size_t best = rows.front();
    double best_y = std::numeric_limits<double>::infinity(), best_sum = best_y;
    for (std::size_t r : rows) {
      const Point in = t.inner(r, layer_num, Side::Casing), out = t.outer(r, layer_num, Side::Casing);
      const double y = in.y;
      const double sum = in.x + out.x;
      if (y < best_y || (y == best_y && sum < best_sum)) best = r, best_y = y, best_sum = sum;
    }
    const Point in = t.inner(best, layer_num, Side::Casing), out = t.outer(best, layer_num, Side::Casing);
    const double outer_y = out.y;
    if (best_y == 0 || outer_y == 0) {
      // A casing hung from the surface has no hanger.
      narrator_.progress("第" + std::to_string(layer_num) + "层套管起始位置纵坐标为0，跳过悬挂器绘制");
      return;
    }
    const Point d = direction_of(t, best);
    draw_hanger(ax, in.x, best_y, d, edge);
    draw_hanger(ax, out.x, outer_y, {d.y, -d.x}, edge);
    narrator_.progress("绘制第" + std::to_string(layer_num) + "层悬挂器");
  } catch (const Error& e) {
    narrator_.warning("绘制第" + std::to_string(layer_num) + "层悬挂器失败: " + e.what());
  }
}

std::optional<Point> CasingDrawer::fill_casing_with_scattered_points(Figure& ax, const PathTable& t, int layer_num,
                                                                     const color_utils::CasingColor& casing_color,
                                                                     std::optional<double> cement_top_m) const {
  const std::string layer = "第" + std::to_string(layer_num) + "层";
  std::optional<Point> top_end;
  try {
    std::vector<std::size_t> rows = rows_with_walls(t, layer_num, Side::Casing, true);
    if (rows.empty()) {
      narrator_.warning(layer + "套管数据不完整，跳过散装点填充");
      return top_end;
    }
    sort_by_depth(t, rows);
    if (cement_top_m) rows = rows_below(t, rows, *cement_top_m);
    narrator_.progress(layer + "套管选中 " + std::to_string(rows.size()) + " 个点进行散装点填充");
    const Color fill = color(color_utils::lighten_color(casing_color, 0.4));
    for (std::size_t r : rows) {
      const double thickness = casing_fill_thickness(t, r, layer_num);
      const double nan = std::numeric_limits<double>::quiet_NaN();
      const Point d = t.direction(r).value_or(Point{nan, nan}), u = unit(d.x, d.y);
      const Point in = t.inner(r, layer_num, Side::Casing), out = t.outer(r, layer_num, Side::Casing);
      // Inner wall lies towards +u, outer towards -u: both sets run out into the annulus.
      fill_points_along(ax, in.x, in.y, u, thickness, fill, layer + "内侧套管点" + std::to_string(r), narrator_);
      fill_points_along(ax, out.x, out.y, {-u.x, -u.y}, thickness, fill, layer + "外侧套管点" + std::to_string(r),
                        narrator_);
      if (!top_end) top_end = right_of_row(t, r, u, thickness);
    }
    narrator_.progress(layer + "套管散装点填充完成");
  } catch (const Error& e) {
    narrator_.warning(layer + "套管散装点填充失败: " + e.what());
  }
  return top_end;
}

double CasingDrawer::casing_fill_thickness(const PathTable& t, std::size_t row, int layer_num) const {
  if (const std::optional<double> v = t.fill(row, layer_num)) return *v;
  // Two thirds of the casing head triangle's leg, where the file gives none.
  const double thickness = kSymbolSize * 2 / 3;
  narrator_.progress("使用默认套管填充厚度: " + f4(thickness) + "cm");
  return thickness;
}

}  // namespace well::plot_well
