/*
 * Holds the helpers the drawers share: reading cells as numbers, ordering rows, building styles
 * and adding shapes. Missing values travel as NaN from num through the arithmetic until
 * finite_points stops them at the drawing calls, so callers need not test each coordinate.
 */
#include "drawing_support.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "error.h"
#include "numfmt.h"

namespace well::plot_well {

double num(const Cell& cell) {
  if (auto v = cell.number()) return *v;
  // Asked before the text is parsed, so that a missing cell becomes NaN instead of ending in the
  // failure below.
  if (cell.missing()) return std::numeric_limits<double>::quiet_NaN();
  if (auto v = parse_number(cell.s)) return *v;
  fail("不是数字: '" + cell.s + "'");
}

std::vector<std::size_t> sorted_positions(const std::vector<double>& keys) {
  std::vector<std::pair<double, std::size_t>> keyed;
  for (std::size_t r = 0; r < keys.size(); ++r) keyed.push_back({keys[r], r});
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // NaN compares false with everything, which would break the strict ordering stable_sort
    // requires; these two tests rank it last. Keys {3, NaN, 1} give positions {2, 0, 1}.
    if (std::isnan(a.first)) return false;
    if (std::isnan(b.first)) return true;
    return a.first < b.first;
  });
  std::vector<std::size_t> out;
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

bool finite_points(const std::vector<Point>& pts) {
  return std::all_of(pts.begin(), pts.end(), [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

void draw_line(Figure& ax, std::vector<Point> pts, const LineStyle& s, ItemTag tag) {
  // One bad point drops the whole line. Returning here also skips tag_last, which would otherwise
  // tag whatever item was added before.
  if (!finite_points(pts)) return;
  ax.polyline(std::move(pts), s);
  ax.tag_last(tag);
}

void draw_text(Figure& ax, Point at, std::string text, const TextStyle& s, ItemTag tag) {
  if (!finite_points({at})) return;
  ax.text(at, std::move(text), s);
  ax.tag_last(tag);
}

void draw_marker(Figure& ax, Point at, const MarkerStyle& s) {
  if (finite_points({at})) ax.marker(at, s);
}

LineStyle line_style(const Color& c, double width, double opacity, Dash dash) {
  LineStyle s;
  s.color = c;
  s.width_pt = width;
  s.opacity = opacity;
  s.dash = dash;
  return s;
}

TextStyle text_style(double size, bool bold, const Color& c, HAlign h, VAlign v) {
  TextStyle s;
  s.size_pt = size;
  s.bold = bold;
  s.color = c;
  s.halign = h;
  s.valign = v;
  return s;
}

MarkerStyle marker_style(MarkerKind kind, double size, const Color& face, const Color& edge, double edge_width) {
  MarkerStyle m;
  m.kind = kind;
  m.size_pt = size;
  m.face = face;
  m.edge = edge;
  m.edge_width_pt = edge_width;
  return m;
}

AreaStyle framed_white() {
  AreaStyle background;
  background.fill = color("white");
  background.edge = black();
  background.edge_width_pt = 1;
  return background;
}

std::string f4(double v) { return fixed(v, 4); }

const Color& black() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const Color c = color("black");
  return c;
}

const Color& gray() {
  static const Color c = color("gray");
  return c;
}

const Color& red() {
  static const Color c = color("red");
  return c;
}

}  // namespace well::plot_well
