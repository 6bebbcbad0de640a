#include "casing_drawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "error.h"
#include "numfmt.h"
#include "schema.h"

namespace well::plot_well {
namespace {

const char* const kDepth = "实际深度_m";
const char* const kDirX = "方向向量横坐标";
const char* const kDirY = "方向向量纵坐标";
constexpr double kSymbolSize = 0.2;

// Rows in which every named cell holds a value.
std::vector<std::size_t> rows_with_values(const Table& t, const std::vector<std::string>& columns) {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    bool all = true;
    for (const auto& c : columns) all = all && !t.cell(r, c).missing();
    if (all) out.push_back(r);
  }
  return out;
}

// Stable sort of the given rows by measured depth (path order among equals).
void sort_by_depth(const Table& t, std::vector<std::size_t>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    const double da = num(t, a, kDepth), db = num(t, b, kDepth);
    if (std::isnan(da)) return false;
    if (std::isnan(db)) return true;
    return da < db;
  });
}

// The row's direction vector; a vertical stretch's (1, 0) when it is missing.
Point direction_of(const Table& t, std::size_t row) {
  if (!t.has_column(kDirX) || !t.has_column(kDirY)) return {1, 0};
  const double dx = num(t, row, kDirX), dy = num(t, row, kDirY);
  if (std::isnan(dx) || std::isnan(dy)) return {1, 0};
  return {dx, dy};
}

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
                       const std::string& label, std::ostream& out) {
  std::vector<Point> dots;
  for (int k = 0; k < 4; ++k) {
    const double s = thickness * k / 3.0;
    dots.push_back({x + s * direction.x, y + s * direction.y});
  }
  if (!finite_points(dots)) {
    out << "⚠️ 填充套管散装点失败 (" << label << "): 坐标不是有效数值\n";
    return;
  }
  DotStyle style;
  style.area_pt2 = 1.0;
  style.color = color;
  style.edge_width_pt = 1.0;
  style.opacity = 0.6;
  ax.scatter(std::move(dots), style);
}

}  // namespace

// Layer number -> hole and casing wall columns, from the column names alone
// ("第{n}层井筒内侧横坐标" and the like; diameter and fill columns have no side).
std::map<int, CasingDrawer::Layer> CasingDrawer::layer_columns(const std::vector<std::string>& columns) {
  static const std::string kDi = "第", kCeng = "层";
  std::map<int, Layer> layers;
  for (const auto& c : columns) {
    const bool hole = c.find("井筒") != std::string::npos;
    if (!hole && c.find("套管") == std::string::npos) continue;
    const auto di = c.find(kDi);
    if (di == std::string::npos) continue;
    const auto ceng = c.find(kCeng, di + kDi.size());
    if (ceng == std::string::npos) continue;
    const std::string number = c.substr(di + kDi.size(), ceng - di - kDi.size());
    if (number.empty() || number.size() > 6 || !is_integer_text(number)) continue;
    const bool inner = c.find("内侧") != std::string::npos, outer = c.find("外侧") != std::string::npos;
    const bool is_x = c.find("横坐标") != std::string::npos, is_y = c.find("纵坐标") != std::string::npos;
    if ((!inner && !outer) || (!is_x && !is_y)) continue;
    Walls& walls = hole ? layers[std::stoi(number)].hole : layers[std::stoi(number)].casing;
    (inner ? (is_x ? walls.inner_x : walls.inner_y) : (is_x ? walls.outer_x : walls.outer_y)) = c;
  }
  return layers;
}

void CasingDrawer::draw_hole_and_casing(Figure& ax, const Table& location_df) const {
  const auto layers = layer_columns(location_df.columns());
  int casing_count = 0;
  for (const auto& [n, layer] : layers) casing_count += layer.casing.complete() ? 1 : 0;
  const auto casing_colors = color_utils::get_casing_colors(casing_count);
  std::size_t k = 0;
  for (const auto& [n, layer] : layers) {
    if (layer.hole.complete()) draw_layer_contour(ax, location_df, layer.hole, n, "井筒", std::nullopt, gray(), false);
    if (layer.casing.complete()) {
      const color_utils::CasingColor& c = casing_colors[k++];
      const Color edge = color(color_utils::darken_color(c));
      draw_layer_contour(ax, location_df, layer.casing, n, "套管", c, edge, layer.hole.complete());
    }
  }
}

void CasingDrawer::draw_layer_contour(Figure& ax, const Table& t, const Walls& walls, int layer_num,
                                      const std::string& kind,
                                      const std::optional<color_utils::CasingColor>& fill_color, const Color& edge,
                                      bool in_hole) const {
  const std::string name = "第" + std::to_string(layer_num) + "层" + kind;
  std::vector<std::size_t> rows = rows_with_values(t, {walls.inner_x, walls.inner_y, walls.outer_x, walls.outer_y});
  if (rows.empty()) {
    out_ << "⚠️ " << name << "没有有效的坐标数据\n";
    return;
  }
  std::vector<Point> inner(t.row_count()), outer(t.row_count());
  try {
    for (std::size_t r : rows) {
      inner[r] = {num(t, r, walls.inner_x), num(t, r, walls.inner_y)};
      outer[r] = {num(t, r, walls.outer_x), num(t, r, walls.outer_y)};
    }
  } catch (const Error& e) {
    out_ << "⚠️ " << name << "坐标转换失败: " << e.what() << "\n";
    return;
  }
  sort_by_depth(t, rows);
  // Down the outer wall, back up the inner wall, closed across top and bottom.
  std::vector<Point> outline;
  for (std::size_t r : rows) outline.push_back(outer[r]);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) outline.push_back(inner[*it]);
  outline.push_back(outer[rows.front()]);
  draw_line(ax, outline, outline_style(edge));

  if (fill_color && in_hole) {
    if (setup_.switch_on("fill")) fill_casing_with_scattered_points(ax, t, walls, layer_num, *fill_color);
    draw_casing_head_triangle(ax, t, rows, walls, edge, layer_num);
    draw_casing_hanger(ax, t, rows, walls, edge, layer_num);
  }
  out_ << "✓ 绘制" << name << "轮廓，共 " << rows.size() << " 个点\n";
}

void CasingDrawer::draw_casing_head_triangle(Figure& ax, const Table& t, const std::vector<std::size_t>& rows,
                                             const Walls& w, const Color& edge, int layer_num) const {
  try {
    // The deepest point; among equals the one furthest right.
    std::size_t best = rows.front();
    double best_y = -std::numeric_limits<double>::infinity(), best_sum = best_y;
    for (std::size_t r : rows) {
      const double y = num(t, r, w.inner_y);
      const double sum = num(t, r, w.inner_x) + num(t, r, w.outer_x);
      if (y > best_y || (y == best_y && sum > best_sum)) best = r, best_y = y, best_sum = sum;
    }
    const Point d = direction_of(t, best);
    draw_head_triangle(ax, num(t, best, w.inner_x), best_y, {d.y, -d.x}, edge);
    draw_head_triangle(ax, num(t, best, w.outer_x), num(t, best, w.outer_y), {-d.x, -d.y}, edge);
    out_ << "✓ 绘制第" << layer_num << "层套管头三角形\n";
  } catch (const Error& e) {
    out_ << "⚠️ 绘制第" << layer_num << "层套管头三角形失败: " << e.what() << "\n";
  }
}

void CasingDrawer::draw_casing_hanger(Figure& ax, const Table& t, const std::vector<std::size_t>& rows, const Walls& w,
                                      const Color& edge, int layer_num) const {
  try {
    // The shallowest point; among equals the one furthest left.
    std::size_t best = rows.front();
    double best_y = std::numeric_limits<double>::infinity(), best_sum = best_y;
    for (std::size_t r : rows) {
      const double y = num(t, r, w.inner_y);
      const double sum = num(t, r, w.inner_x) + num(t, r, w.outer_x);
      if (y < best_y || (y == best_y && sum < best_sum)) best = r, best_y = y, best_sum = sum;
    }
    const double outer_y = num(t, best, w.outer_y);
    if (best_y == 0 || outer_y == 0) {
      // A casing hung from the surface has no hanger.
      out_ << "✓ 第" << layer_num << "层套管起始位置纵坐标为0，跳过悬挂器绘制\n";
      return;
    }
    const Point d = direction_of(t, best);
    draw_hanger(ax, num(t, best, w.inner_x), best_y, d, edge);
    draw_hanger(ax, num(t, best, w.outer_x), outer_y, {d.y, -d.x}, edge);
    out_ << "✓ 绘制第" << layer_num << "层悬挂器\n";
  } catch (const Error& e) {
    out_ << "⚠️ 绘制第" << layer_num << "层悬挂器失败: " << e.what() << "\n";
  }
}

void CasingDrawer::fill_casing_with_scattered_points(Figure& ax, const Table& t, const Walls& w, int layer_num,
                                                     const color_utils::CasingColor& casing_color) const {
  const std::string layer = "第" + std::to_string(layer_num) + "层";
  try {
    std::vector<std::size_t> rows = rows_with_values(t, {w.inner_x, w.inner_y, w.outer_x, w.outer_y, kDirX, kDirY});
    if (rows.empty()) {
      out_ << "⚠️ " << layer << "套管数据不完整，跳过散装点填充\n";
      return;
    }
    sort_by_depth(t, rows);
    out_ << "✓ " << layer << "套管选中 " << rows.size() << " 个点进行散装点填充\n";
    const Color fill = color(color_utils::lighten_color(casing_color, 0.4));
    for (std::size_t r : rows) {
      const double thickness = casing_fill_thickness(t, r, layer_num);
      const Point u = unit(num(t, r, kDirX), num(t, r, kDirY));
      // Inner wall lies towards +u, outer towards -u: both sets run out into the annulus.
      fill_points_along(ax, num(t, r, w.inner_x), num(t, r, w.inner_y), u, thickness, fill,
                        layer + "内侧套管点" + std::to_string(r), out_);
      fill_points_along(ax, num(t, r, w.outer_x), num(t, r, w.outer_y), {-u.x, -u.y}, thickness, fill,
                        layer + "外侧套管点" + std::to_string(r), out_);
    }
    out_ << "✓ " << layer << "套管散装点填充完成\n";
  } catch (const Error& e) {
    out_ << "⚠️ " << layer << "套管散装点填充失败: " << e.what() << "\n";
  }
}

double CasingDrawer::casing_fill_thickness(const Table& t, std::size_t row, int layer_num) const {
  const std::string column = "第" + std::to_string(layer_num) + "层套管填充厚度";
  // Two thirds of the casing head triangle's leg, where the file gives none.
  const auto fallback = [&] {
    const double thickness = kSymbolSize * 2 / 3;
    out_ << "✓ 使用默认套管填充厚度: " << f4(thickness) << "cm\n";
    return thickness;
  };
  if (!t.has_column(column)) return fallback();
  const Cell& cell = t.cell(row, column);
  std::optional<double> v = cell.number();
  if (!v && cell.kind == Cell::Kind::Text) v = parse_number(cell.s);
  if (!v || !(*v > 0.001)) return fallback();
  return *v;
}

}  // namespace well::plot_well
