#include "legend_block.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ink_map.h"
#include "plot_stage.h"

namespace well::plot_well {
namespace {

constexpr double kStepCm = 0.05;       // the grid the block moves on
constexpr double kClearanceCm = 0.03;  // kept free round its pieces, as the report's labels keep
constexpr double kLineGapCm = 0.3;     // between the block's lines

Box bounds_of(const std::vector<Point>& points, double pad) {
  Box b{points.front().x, points.front().y, points.front().x, points.front().y};
  for (const Point& p : points)
    b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

// The boxes of the block's pieces: texts as laid out, samples with their stroke.
std::vector<Box> piece_boxes(const Figure& fig) {
  std::vector<Box> boxes;
  for (const Item& it : fig.items()) {
    if (it.points.empty() || !finite_points(it.points)) continue;
    if (it.kind == Item::Kind::Text)
      boxes.push_back(fig.text_extent(it));
    else
      boxes.push_back(bounds_of(it.points, it.kind == Item::Kind::Polyline ? half_width_cm(it.line.width_pt) : 0));
  }
  return boxes;
}

Box united(const std::vector<Box>& boxes) {
  Box u = boxes.front();
  for (const Box& b : boxes)
    u = {std::min(u.x0, b.x0), std::min(u.y0, b.y0), std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
  return u;
}

Box moved(const Box& b, Point d) { return {b.x0 + d.x, b.y0 + d.y, b.x1 + d.x, b.y1 + d.y}; }

// The diagram's ink: its lines and marks, and its texts.
InkMap ink_of(const Figure& ax) {
  InkMap map(ax);
  for (const Item& it : ax.items())
    if (it.kind == Item::Kind::Text && !it.text.empty() && finite_points(it.points))
      map.add_text(ax.text_extent(it), it.text);
  return map;
}

}  // namespace

void copy_item(const Item& it, Figure& to, Point d) {
  std::vector<Point> points = it.points;
  for (Point& p : points) p = {p.x + d.x, p.y + d.y};
  switch (it.kind) {
    case Item::Kind::Rect:
      to.rect(points[0].x, points[0].y, points[1].x - points[0].x, points[1].y - points[0].y, it.area);
      return;
    case Item::Kind::Polyline:
      to.polyline(std::move(points), it.line);
      return;
    case Item::Kind::Polygon:
      to.polygon(std::move(points), it.area);
      return;
    case Item::Kind::Scatter:
      to.scatter(std::move(points), it.dots);
      return;
    case Item::Kind::Marker:
      to.marker(points[0], it.marker);
      return;
    case Item::Kind::Text:
      to.text(points[0], it.text, it.text_style);
      return;
  }
}

LegendBlock::LegendBlock(const Figure& ax, double x_max, double y_max)
    : scratch_(std::make_unique<Figure>(ax.width_in(), ax.height_in())) {
  scratch_->set_axes_rect(0, 0, 1, 1);
  scratch_->set_default_families(plot_font_families());
  scratch_->set_limits(0, x_max, 0, y_max, true, true);
}

void LegendBlock::add_line_on_top(Point first, const std::string& text, const TextStyle& style) {
  double y = first.y;
  bool any = false;
  for (const Item& it : scratch_->items())
    if (!it.points.empty() && finite_points(it.points))
      y = std::min(any ? y : it.points.front().y, it.points.front().y), any = true;
  draw_text(*scratch_, {first.x, any ? y - kLineGapCm : first.y}, text, style);
}

Point LegendBlock::place(Figure& ax, const Box& area) const {
  const std::vector<Box> pieces = piece_boxes(*scratch_);
  if (pieces.empty()) return {};
  const Box block = united(pieces);
  const InkMap map = ink_of(ax);
  const auto clear_at = [&](Point d) {
    return std::all_of(pieces.begin(), pieces.end(),
                       [&](const Box& b) { return map.clear(moved(b, d), kClearanceCm); });
  };
  // Moves on the grid that keep the block inside the area, nearest first
  // (up before across on a tie); the block's own place is always tried.
  struct Move {
    long across, up;  // grid steps; up is negative
  };
  std::vector<Move> moves;
  const long left = std::lround(std::ceil((area.x0 + kClearanceCm - block.x0) / kStepCm));
  const long right = std::lround(std::floor((area.x1 - kClearanceCm - block.x1) / kStepCm));
  const long top = std::lround(std::ceil((area.y0 + kClearanceCm - block.y0) / kStepCm));
  const long bottom = std::lround(std::floor((area.y1 - kClearanceCm - block.y1) / kStepCm));
  for (long i = std::min(left, 0L); i <= std::max(right, 0L); ++i)
    for (long j = std::min(top, 0L); j <= std::max(bottom, 0L); ++j) moves.push_back({i, j});
  std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) {
    const long ca = std::labs(a.across) + std::labs(a.up), cb = std::labs(b.across) + std::labs(b.up);
    return ca != cb ? ca < cb : std::labs(a.up) > std::labs(b.up);
  });
  Point chosen{};
  for (const Move& m : moves)
    if (const Point d{m.across * kStepCm, m.up * kStepCm}; clear_at(d)) {
      chosen = d;
      break;
    }
  for (const Item& it : scratch_->items()) copy_item(it, ax, chosen);
  return chosen;
}

}  // namespace well::plot_well
