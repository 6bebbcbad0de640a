/*
 * Draws the outlines of the holes and casings along the well path, with the symbols at the casing
 * ends and the dots of the cement, and hands back a note for each cement top it could place. The
 * layers are taken by ascending number, and where a number has both, the hole comes before the
 * casing. Each layer is first rebuilt as a list of wall pairs running from top to bottom; outline,
 * hanger, shoe triangle and dots all read that list, so its order matters. A layer whose walls
 * cannot be built is reported through the narrator and skipped, and the rest are still drawn.
 */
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
// Shared by the shoe triangle and the hanger, and also the base of the default fill thickness, so
// changing it moves all three.
constexpr double kSymbolSize = 0.2;

Point unit(double dx, double dy) {
  const double len = std::hypot(dx, dy);
  // Written as a negation so that a NaN length also takes the fallback, along with zero; dividing
  // by either would spoil every corner.
  if (!(len > 0)) return {1, 0};
  return {dx / len, dy / len};
}

LineStyle outline_style(const Color& c) { return line_style(c, 1, 0.8); }

// A right-angled triangle with its corner at (x, y): one leg runs along the direction, the other a
// quarter turn counterclockwise from it. Direction (0, -1) gives legs to (x, y - 0.2) and (x +
// 0.2, y).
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

// A square with both diagonals, built from (x, y) along the direction and along its clockwise
// normal. Direction (1, 0) covers x to x + 0.2 and y down to y - 0.2.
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
    // The first dot sits on the wall and the last at full thickness: 0.3 gives offsets 0, 0.1, 0.2
    // and 0.3. The direction is not normalised here, so it has to come in with unit length.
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

// The wall pairs of the cement: at or below its top; the deepest alone when
// the cement top lies below every one (a cement top at the shoe).
std::vector<CasingDrawer::WallPair> walls_below(const std::vector<CasingDrawer::WallPair>& walls, double cement_top_m) {
  std::vector<CasingDrawer::WallPair> below;
  for (const auto& w : walls)
    if (w.depth_m >= cement_top_m) below.push_back(w);
  // Needs at least one wall pair; draw_layer_contour returns before this when there are none. With
  // pairs at 100, 500 and 800, a top of 500 keeps the last two and a top of 900 keeps only 800.
  if (below.empty()) below.push_back(walls.back());
  return below;
}

// The layer's rows on the path that hold its walls: path index and depth.
std::vector<std::pair<std::size_t, double>> rows_of_layer(const PathTable& t, const DrawnPath& path, int layer,
                                                          Side side) {
  // The first member is a position in path.rows(), not a row of the table; it must go through
  // path.rows() before it is used to look up walls.
  std::vector<std::pair<std::size_t, double>> rows;
  for (std::size_t i = 0; i < path.rows().size(); ++i)
    if (t.walls_given(path.rows()[i], layer, side)) rows.emplace_back(i, path.depth(i));
  return rows;
}

// The row of those nearest a depth.
std::size_t nearest_row(const std::vector<std::pair<std::size_t, double>>& rows, const DrawnPath& path, double depth) {
  // The list must not be empty. The comparison below is strict, so of two rows equally near the
  // earlier one wins.
  std::size_t best = rows.front().first;
  for (const auto& [i, d] : rows)
    if (std::abs(d - depth) < std::abs(path.depth(best) - depth)) best = i;
  return path.rows()[best];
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

// Layer numbers start at 1 and index the spans and cement tops at n - 1. A number past the end of
// those lists counts as not given rather than as an error.
std::vector<CementNote> CasingDrawer::draw_hole_and_casing(Figure& ax, const PathTable& location_df,
                                                           const std::vector<std::optional<double>>& cement_tops_m,
                                                           const StringDepths& strings) const {
  const std::vector<int> holes = location_df.layers(Side::Hole), casings = location_df.layers(Side::Casing);
  std::vector<int> layers = holes;
  layers.insert(layers.end(), casings.begin(), casings.end());
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  const auto casing_colors = color_utils::get_casing_colors(static_cast<int>(casings.size()));
  const DrawnPath path(location_df, strings.column);
  const auto span_of = [](const std::vector<std::optional<SectionSpan>>& spans, int n) {
    const auto i = static_cast<std::size_t>(n - 1);
    return i < spans.size() ? spans[i] : std::nullopt;
  };
  std::vector<CementNote> notes;
  std::size_t k = 0;
  for (int n : layers) {
    // The binary searches rely on layers() giving its numbers in ascending order.
    const bool hole = std::binary_search(holes.begin(), holes.end(), n);
    if (hole)
      draw_layer_contour(ax, location_df, path, n, Side::Hole, span_of(strings.holes, n), std::nullopt, gray(), false,
                         notes);
    if (std::binary_search(casings.begin(), casings.end(), n)) {
      // Colours go by the casing's rank, not its layer number: with casings 2 and 3 only, layer 2
      // takes the first colour.
      const color_utils::CasingColor& c = casing_colors[k++];
      const Color edge = color(color_utils::darken_color(c));
      const auto i = static_cast<std::size_t>(n - 1);
      const Fill fill{c, i < cement_tops_m.size() ? cement_tops_m[i] : std::nullopt};
      // The hole flag decides whether this casing gets cement, shoe and hanger; without a hole of
      // the same number only its outline is drawn.
      draw_layer_contour(ax, location_df, path, n, Side::Casing, span_of(strings.casings, n), fill, edge, hole, notes);
    }
  }
  return notes;
}

// Lays the walls out afresh along the path between the span's ends instead of joining the table's
// own wall points. Depths rise strictly through the result, and also_at, when it falls inside the
// span, gets a pair of its own so that the cement can start exactly there.
std::vector<CasingDrawer::WallPair> CasingDrawer::string_walls(const PathTable& t, const DrawnPath& path, int layer,
                                                               Side side, std::optional<SectionSpan> span,
                                                               std::optional<double> also_at) {
  const auto rows = rows_of_layer(t, path, layer, side);
  if (rows.empty()) return {};
  const std::size_t first = path.rows()[rows.front().first];
  const Point in = t.inner(first, layer, side), out = t.outer(first, layer, side);
  // One half width, measured at the layer's first row, serves the whole string. Walls at (3, 0)
  // and (5, 0) give 1.
  const double half = std::hypot(in.x - out.x, in.y - out.y) / 2;
  // A layer the tables do not give runs as far as the file has its walls.
  double top = span ? span->top_m : rows.front().second, bottom = span ? span->bottom_m : rows.back().second;
  if (top > bottom) std::swap(top, bottom);
  const auto pair_at = [&](double depth, const PathPlace& p) {
    const Point a = p.across;
    return WallPair{depth,
                    {p.at.x + a.x * half, p.at.y + a.y * half},
                    {p.at.x - a.x * half, p.at.y - a.y * half},
                    a,
                    nearest_row(rows, path, depth)};
  };
  std::vector<WallPair> walls{pair_at(top, path.at(top))};
  const bool split = also_at && *also_at > top && *also_at < bottom;
  for (std::size_t i = 0; i < path.rows().size(); ++i) {
    const double d = path.depth(i);
    // Slots the extra depth in before the first deeper row; the check on the last pair stops a
    // second insertion. For a span of 0 to 1000, rows at 0, 400, 800 and 1000 and an extra depth
    // of 500, the pairs come out at 0, 400, 500, 800 and 1000.
    if (split && walls.back().depth_m < *also_at && d > *also_at) walls.push_back(pair_at(*also_at, path.at(*also_at)));
    // The ends are left out because they are added separately, and a row exactly at the extra
    // depth is left out because that pair is added on its own; otherwise they would appear twice.
    if (d > top && d < bottom && d != also_at) walls.push_back(pair_at(d, path.place(i)));
  }
  // Catches an extra depth that no path row lies below, which the loop cannot insert.
  if (split && walls.back().depth_m < *also_at) walls.push_back(pair_at(*also_at, path.at(*also_at)));
  // A span of no length keeps its single top pair.
  if (bottom > top) walls.push_back(pair_at(bottom, path.at(bottom)));
  return walls;
}

void CasingDrawer::draw_layer_contour(Figure& ax, const PathTable& t, const DrawnPath& path, int layer_num, Side side,
                                      std::optional<SectionSpan> span, const std::optional<Fill>& fill,
                                      const Color& edge, bool in_hole, std::vector<CementNote>& notes) const {
  const std::string name = "第" + std::to_string(layer_num) + "层" + (side == Side::Hole ? "井筒" : "套管");
  std::vector<WallPair> walls;
  try {
    // Holes carry no fill, so they are never split at a cement top.
    walls = string_walls(t, path, layer_num, side, span, fill ? fill->cement_top_m : std::nullopt);
  } catch (const Error& e) {
    narrator_.warning(name + "坐标转换失败: " + e.what());
    return;
  }
  if (walls.empty()) {
    narrator_.warning(name + "没有有效的坐标数据");
    return;
  }
  // Down the outer wall, back up the inner wall, closed across top and bottom.
  std::vector<Point> outline;
  for (const WallPair& w : walls) outline.push_back(w.outer);
  for (auto it = walls.rbegin(); it != walls.rend(); ++it) outline.push_back(it->inner);
  outline.push_back(walls.front().outer);
  draw_line(ax, outline, outline_style(edge));

  if (fill && in_hole) {
    // A given cement top is dotted and noted whatever the legend setting; without one, the whole
    // string is dotted only if the legend shows fill, and no note is made.
    if (fill->cement_top_m) {
      const auto top = fill_casing_with_scattered_points(ax, t, walls, layer_num, fill->color, fill->cement_top_m);
      if (top)
        notes.push_back({*top, "水泥返至 " + design_check::shown_number(*fill->cement_top_m) + "m",
                         color_utils::to_color(fill->color), fill->cement_top_m});
    } else if (setup_.legend.fill) {
      fill_casing_with_scattered_points(ax, t, walls, layer_num, fill->color);
    }
    draw_casing_head_triangle(ax, walls.back(), edge, layer_num);
    draw_casing_hanger(ax, walls.front(), edge, layer_num);
  }
  narrator_.progress("绘制" + name + "轮廓，共 " + std::to_string(walls.size()) + " 个点");
}

void CasingDrawer::draw_casing_head_triangle(Figure& ax, const WallPair& shoe, const Color& edge, int layer_num) const {
  // At the shoe, pointing away from the path on both sides.
  const Point d = shoe.across;
  // The two directions differ because the triangle's second leg always turns the same way. With
  // across (1, 0) the inner triangle reaches right and down and the outer one left and down,
  // mirror images of each other.
  draw_head_triangle(ax, shoe.inner.x, shoe.inner.y, {d.y, -d.x}, edge);
  draw_head_triangle(ax, shoe.outer.x, shoe.outer.y, {-d.x, -d.y}, edge);
  narrator_.progress("绘制第" + std::to_string(layer_num) + "层套管头三角形");
}

void CasingDrawer::draw_casing_hanger(Figure& ax, const WallPair& top, const Color& edge, int layer_num) const {
  // One wall at exactly 0 is enough to skip both hangers.
  if (top.inner.y == 0 || top.outer.y == 0) {
    // A casing hung from the surface has no hanger.
    narrator_.progress("第" + std::to_string(layer_num) + "层套管起始位置纵坐标为0，跳过悬挂器绘制");
    return;
  }
  const Point d = top.across;
  // As with the shoe, the directions are chosen to mirror: for across (1, 0) the inner square
  // extends right and down, the outer one left and down.
  draw_hanger(ax, top.inner.x, top.inner.y, d, edge);
  draw_hanger(ax, top.outer.x, top.outer.y, {d.y, -d.x}, edge);
  narrator_.progress("绘制第" + std::to_string(layer_num) + "层悬挂器");
}

// Returns the anchor for the cement note, taken at the shallowest filled pair that yields one, or
// nothing if none does.
std::optional<Point> CasingDrawer::fill_casing_with_scattered_points(Figure& ax, const PathTable& t,
                                                                     const std::vector<WallPair>& walls, int layer_num,
                                                                     const color_utils::CasingColor& casing_color,
                                                                     std::optional<double> cement_top_m) const {
  const std::string layer = "第" + std::to_string(layer_num) + "层";
  // Kept outside the try so that an anchor already found survives an error further down the
  // string.
  std::optional<Point> top_end;
  try {
    const std::vector<WallPair> filled = cement_top_m ? walls_below(walls, *cement_top_m) : walls;
    narrator_.progress(layer + "套管选中 " + std::to_string(filled.size()) + " 个点进行散装点填充");
    const Color fill = color(color_utils::lighten_color(casing_color, 0.4));
    for (const WallPair& w : filled) {
      const double thickness = casing_fill_thickness(t, w.source_row, layer_num);
      const Point u = w.across;
      const std::string row = std::to_string(w.source_row);
      // Inner wall lies towards +u, outer towards -u: both sets run out into the annulus.
      fill_points_along(ax, w.inner.x, w.inner.y, u, thickness, fill, layer + "内侧套管点" + row, narrator_);
      fill_points_along(ax, w.outer.x, w.outer.y, {-u.x, -u.y}, thickness, fill, layer + "外侧套管点" + row, narrator_);
      if (!top_end) top_end = right_of_row(t, w.source_row, u, thickness);
    }
    narrator_.progress(layer + "套管散装点填充完成");
  } catch (const Error& e) {
    narrator_.warning(layer + "套管散装点填充失败: " + e.what());
  }
  return top_end;
}

double CasingDrawer::casing_fill_thickness(const PathTable& t, std::size_t row, int layer_num) const {
  // A thickness from the table is used as it stands; the default works out at 0.2 * 2 / 3, about
  // 0.133.
  if (const std::optional<double> v = t.fill(row, layer_num)) return *v;
  // Two thirds of the casing head triangle's leg, where the file gives none.
  const double thickness = kSymbolSize * 2 / 3;
  narrator_.progress("使用默认套管填充厚度: " + f4(thickness) + "cm");
  return thickness;
}

}  // namespace well::plot_well
