#include "legend_block.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "drawn_tag.h"
#include "ink_map.h"
#include "plot_stage.h"

namespace well::plot_well {
namespace {

constexpr double kStepCm = 0.05;       // the grid the block moves on
constexpr double kClearanceCm = 0.03;  // kept free round its pieces, as the report's labels keep
constexpr double kLineGapCm = 0.3;     // between the block's lines
constexpr double kLeadingCm = 0.05;    // of a line's box above and below its glyphs, and the clearance

Box bounds_of(const std::vector<Point>& points, double pad) {
  Box b{points.front().x, points.front().y, points.front().x, points.front().y};
  for (const Point& p : points)
    b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

// A piece's box: a text as laid out, a sample with its stroke.
Box piece_box(const Figure& fig, const Item& it) {
  if (it.kind == Item::Kind::Text) return fig.text_extent(it);
  return bounds_of(it.points, it.kind == Item::Kind::Polyline ? half_width_cm(it.line.width_pt) : 0);
}

Box moved(const Box& b, Point d) { return {b.x0 + d.x, b.y0 + d.y, b.x1 + d.x, b.y1 + d.y}; }

// The nearest move on the grid (up before across on a tie) that keeps the
// pieces inside the area and clear of the map; none when no move does.
std::optional<Point> clear_move(const Figure& fig, const std::vector<const Item*>& pieces, const InkMap& map,
                                const Box& area) {
  std::vector<Box> boxes;
  for (const Item* it : pieces) boxes.push_back(piece_box(fig, *it));
  Box block = boxes.front();
  for (const Box& b : boxes)
    block = {std::min(block.x0, b.x0), std::min(block.y0, b.y0), std::max(block.x1, b.x1), std::max(block.y1, b.y1)};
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
  for (const Move& m : moves) {
    const Point d{m.across * kStepCm, m.up * kStepCm};
    if (std::all_of(boxes.begin(), boxes.end(), [&](const Box& b) { return map.clear(moved(b, d), kClearanceCm); }))
      return d;
  }
  return std::nullopt;
}

// Where a line with no clear place inside the area goes: under the area's
// frame, at its left, below whatever is there already. A legend line is
// never left over the drawing.
Point under_frame(const Figure& fig, const std::vector<const Item*>& pieces, const InkMap& map, const Box& area) {
  Box line = piece_box(fig, *pieces.front());
  for (const Item* it : pieces) {
    const Box b = piece_box(fig, *it);
    line = {std::min(line.x0, b.x0), std::min(line.y0, b.y0), std::max(line.x1, b.x1), std::max(line.y1, b.y1)};
  }
  Point d{area.x0 + 2 * kClearanceCm - line.x0, area.y1 + 2 * kClearanceCm - line.y0};
  for (int i = 0; i < 1000 && !map.clear(moved(line, d), kClearanceCm); ++i) d.y += kStepCm;
  return d;
}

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
      break;
    case Item::Kind::Polyline:
      to.polyline(std::move(points), it.line);
      break;
    case Item::Kind::Polygon:
      to.polygon(std::move(points), it.area);
      break;
    case Item::Kind::Scatter:
      to.scatter(std::move(points), it.dots);
      break;
    case Item::Kind::Marker:
      to.marker(points[0], it.marker);
      break;
    case Item::Kind::Text:
      to.text(points[0], it.text, it.text_style);
      break;
  }
  to.tag_last(it.tag);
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
  draw_text(*scratch_, {first.x, any ? y - kLineGapCm : first.y}, text, style, drawn_tag(Drawn::LegendLine));
}

Point LegendBlock::place(Figure& ax, const Box& area) const {
  std::vector<const Item*> all;
  for (const Item& it : scratch_->items())
    if (!it.points.empty() && finite_points(it.points)) all.push_back(&it);
  if (all.empty()) return {};
  InkMap map = ink_of(ax);
  if (const auto whole = clear_move(*scratch_, all, map, area)) {
    for (const Item* it : all) copy_item(*it, ax, *whole);
    return *whole;
  }
  // No room for the block: each line (its words with their sample) goes to
  // its own nearest clear place, the lines placed before it kept clear of.
  std::vector<double> levels;
  for (const Item* it : all) levels.push_back(it->points.front().y);
  std::sort(levels.begin(), levels.end(), std::greater<>());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  for (const double level : levels) {
    std::vector<const Item*> line;
    for (const Item* it : all)
      if (it->points.front().y == level) line.push_back(it);
    const Point d = clear_move(*scratch_, line, map, area).value_or(under_frame(*scratch_, line, map, area));
    for (const Item* it : line) {
      copy_item(*it, ax, d);
      // Lines of the block stand as close as it drew them: their boxes' leading may meet.
      Box b = moved(piece_box(*scratch_, *it), d);
      b.y0 += kLeadingCm, b.y1 -= kLeadingCm;
      if (it->kind == Item::Kind::Text)
        map.add_text(b, it->text);
      else
        map.add_mark(b);
    }
  }
  return {};
}

}  // namespace well::plot_well
