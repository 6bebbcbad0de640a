/*
 * Turns a figure's items into stroked segments and boxes, and files each in the grid cells its
 * bounds cover, so that a box is tested only against what lies near it. The cells hold indexes
 * into three vectors that only grow, so an index stays valid once filed. A query walks the cells
 * under its box and then runs the exact test on the entries there. Storing and querying must work
 * out cells the same way, or a thing would be missed. Texts go in separately from the constructor,
 * which lets a caller test a text before its own box is in the map.
 */
#include "ink_map.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace well::plot_well {
namespace {

constexpr double kCellCm = 0.5;  // grid cell of the lookup
constexpr double kCmPerPt = 2.54 / 72;
enum Kind { kSegment, kMark, kText };

Box grown(const Box& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// Strict comparisons: boxes over x 0..1 and 1..2 share only a border and do not meet.
bool boxes_meet(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Whether the segment runs through the open box (Liang–Barsky): touching its
// border is not meeting it.
bool segment_meets(const Point& a, const Point& b, const Box& box) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  double t0 = 0, t1 = 1;
  for (int k = 0; k < 4; ++k) {
    // Parallel to this pair of sides, so there is no crossing to compute; a line on the border
    // itself (q of 0) counts as outside.
    if (p[k] == 0) {
      if (q[k] <= 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  // A line that only grazes a corner leaves t0 equal to t1: from (0, 2) to (2, 0) against the box
  // 0..1 by 0..1, both end at 0.5, so it does not meet.
  return t0 < t1 || (t0 == t1 && dx == 0 && dy == 0);
}

Box segment_bounds(const Segment& s) {
  return grown({std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)},
               s.half_width);
}

Box point_box(Point c, double half) { return {c.x - half, c.y - half, c.x + half, c.y + half}; }

void add_path(InkMap& map, const std::vector<Point>& points, double half_width, bool closed) {
  for (std::size_t i = 1; i < points.size(); ++i) map.add_segment({points[i - 1], points[i], half_width});
  // With two points the closing segment would only retrace the first one.
  if (closed && points.size() > 2) map.add_segment({points.back(), points.front(), half_width});
}

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void add_item(InkMap& map, const Item& it) {
  // One non-finite point drops the whole item. An empty list passes this test, so the cases that
  // read points by index rely on their kind having them.
  if (!std::all_of(it.points.begin(), it.points.end(), finite)) return;
  switch (it.kind) {
    case Item::Kind::Rect: {
      if (!it.area.edge) return;  // a fill alone is a background, not a line
      const Point p = it.points[0], q = it.points[1];
      add_path(map, {p, {q.x, p.y}, q, {p.x, q.y}}, half_width_cm(it.area.edge_width_pt), true);
      return;
    }
    case Item::Kind::Polyline:
      add_path(map, it.points, half_width_cm(it.line.width_pt), false);
      return;
    case Item::Kind::Polygon: {
      if (it.area.edge) add_path(map, it.points, half_width_cm(it.area.edge_width_pt), true);
      if (!it.area.fill || it.points.empty()) return;
      // The fill is taken as its bounding box, so a label is also kept out of the corners the
      // polygon leaves empty.
      Box b{it.points[0].x, it.points[0].y, it.points[0].x, it.points[0].y};
      for (const Point& p : it.points)
        b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
      map.add_mark(b);
      return;
    }
    case Item::Kind::Scatter: {
      const double half = (std::sqrt(std::max(0.0, it.dots.area_pt2)) / 2 + it.dots.edge_width_pt) / 2 * kCmPerPt;
      for (const Point& p : it.points) map.add_mark(point_box(p, half));
      return;
    }
    case Item::Kind::Marker:
      // Half the edge lies outside the marker's size on each side: size 6 with edge 1 gives 7 / 2
      // pt, about 0.12 cm.
      map.add_mark(point_box(it.points[0], (it.marker.size_pt + it.marker.edge_width_pt) / 2 * kCmPerPt));
      return;
    case Item::Kind::Text:
      return;
  }
}

}  // namespace

double half_width_cm(double width_pt) { return width_pt / 2 * kCmPerPt; }

InkMap::InkMap(const Figure& figure) {
  for (const Item& it : figure.items()) add_item(*this, it);
}

namespace {

// Floor, not truncation, keeps cells even across zero: -0.2 falls in cell -1 and 0.2 in cell 0.
// Both ends are inclusive, so bounds that merely touch still share a cell.
CellSpan cells_of(const Box& b) {
  return {static_cast<long long>(std::floor(b.x0 / kCellCm)), static_cast<long long>(std::floor(b.y0 / kCellCm)),
          static_cast<long long>(std::floor(b.x1 / kCellCm)), static_cast<long long>(std::floor(b.y1 / kCellCm))};
}

// The cells a thing of these bounds is filed in; none for bounds that are not
// finite or of absurd extent (a path far off the picture), not worth a grid.
std::optional<CellSpan> filed_cells(const Box& b) {
  // This comes before any cast to an integer, which is undefined for NaN or infinity.
  if (!(std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1))) return std::nullopt;
  if ((b.x1 - b.x0) / kCellCm * (b.y1 - b.y0) / kCellCm > 1e6) return std::nullopt;
  return cells_of(b);
}

// Column in the upper half, row in the lower; the mask keeps a negative row's sign bits out of the
// column. Keys are distinct while both indexes fit in 32 bits.
long long cell_key(long long cx, long long cy) { return (cx << 32) ^ (cy & 0xffffffffLL); }

}  // namespace

// Visits existing cells column by column until the visitor returns false, which ends the whole
// walk. A thing spanning several cells is offered once per cell. Unlike insertion, nothing here
// limits the box, so callers must pass finite bounds of modest size.
template <typename Visit>
void InkMap::visit_cells(const Box& box, Visit&& visit) const {
  const CellSpan span = cells_of(box);
  for (long long cx = span.x0; cx <= span.x1; ++cx) {
    for (long long cy = span.y0; cy <= span.y1; ++cy) {
      const auto it = cells_.find(cell_key(cx, cy));
      if (it != cells_.end() && !visit(it->second)) return;
    }
  }
}

void InkMap::insert(const Box& b, InkRef ink) {
  const std::optional<CellSpan> span = filed_cells(b);
  if (!span) return;
  for (long long cx = span->x0; cx <= span->x1; ++cx) {
    for (long long cy = span->y0; cy <= span->y1; ++cy) {
      Cell& c = cells_[cell_key(cx, cy)];
      (ink.kind == InkRef::Kind::Segment ? c.segments
       : ink.kind == InkRef::Kind::Mark  ? c.marks
                                         : c.texts)
          .push_back(ink.index);
    }
  }
}

// Stored before filing, since the index filed is the last position. A segment that gets no cells
// stays in the vector, but no grid search reaches it.
void InkMap::add_segment(const Segment& s) {
  segments_.push_back(s);
  insert(segment_bounds(s), {InkRef::Kind::Segment, segments_.size() - 1});
}

void InkMap::add_mark(const Box& box) {
  marks_.push_back(box);
  insert(box, {InkRef::Kind::Mark, marks_.size() - 1});
}

void InkMap::add_text(const Box& box, const std::string& text) {
  texts_.push_back({box, text});
  insert(box, {InkRef::Kind::Text, texts_.size() - 1});
}

// The exact test behind the grid lookup. The box is widened by the stroke's half width instead of
// thickening the line; marks and texts already carry their full extent.
bool InkMap::meets(const InkRef& ink, const Box& wide) const {
  switch (ink.kind) {
    case InkRef::Kind::Segment: {
      const Segment& s = segments_[ink.index];
      return segment_meets(s.a, s.b, grown(wide, s.half_width));
    }
    case InkRef::Kind::Mark:
      return boxes_meet(wide, marks_[ink.index]);
    case InkRef::Kind::Text:
      return boxes_meet(wide, texts_[ink.index].first);
  }
  return false;
}

Obstacle InkMap::obstacle(const InkRef& ink) const {
  Box b{};
  switch (ink.kind) {
    case InkRef::Kind::Segment:
      b = segment_bounds(segments_[ink.index]);
      break;
    case InkRef::Kind::Mark:
      b = marks_[ink.index];
      break;
    case InkRef::Kind::Text:
      b = texts_[ink.index].first;
      break;
  }
  // Derived from the same bounds as at insertion, so these are the cells the thing was really
  // filed in.
  return {ink, b, filed_cells(b)};
}

std::optional<Obstacle> InkMap::first_hit(const Box& box, double clearance) const {
  std::optional<InkRef> hit;
  const Box wide = grown(box, clearance);
  // The latest first: labels are placed down the drawing, so the things put
  // down last are the nearest.
  auto met = [&](InkRef::Kind kind, const std::vector<std::size_t>& list) {
    for (auto i = list.rbegin(); i != list.rend(); ++i) {
      if (!meets({kind, *i}, wide)) continue;
      hit = InkRef{kind, *i};
      return true;
    }
    return false;
  };
  // Texts first: where labels crowd, a text is what a box meets most often.
  visit_cells(wide, [&](const Cell& c) {
    // False stops the walk at the first hit. The result is therefore the first in cell order, not
    // necessarily the nearest thing.
    return !(met(InkRef::Kind::Text, c.texts) || met(InkRef::Kind::Mark, c.marks) ||
             met(InkRef::Kind::Segment, c.segments));
  });
  if (!hit) return std::nullopt;
  return obstacle(*hit);
}

bool InkMap::clear(const Box& box, double clearance) const { return !first_hit(box, clearance); }

bool InkMap::blocks(const Obstacle& thing, const Box& box, double clearance) const {
  // The grid search cannot find an unfiled thing, so it must not block here either; the two
  // answers have to agree.
  if (!thing.cells) return false;
  const Box wide = grown(box, clearance);
  if (!meets(thing.ink, wide)) return false;
  // Bounds that overlap or touch share a cell; only apart by a rounding do
  // the cells of the search decide.
  const Box& b = thing.bounds;
  if (wide.x0 <= b.x1 && b.x0 <= wide.x1 && wide.y0 <= b.y1 && b.y0 <= wide.y1) return true;
  const CellSpan seen = cells_of(wide), filed = *thing.cells;
  return filed.x0 <= seen.x1 && seen.x0 <= filed.x1 && filed.y0 <= seen.y1 && seen.y0 <= filed.y1;
}

bool InkMap::separable(const Obstacle& thing) const {
  if (thing.ink.kind != InkRef::Kind::Segment) return true;
  const Segment& s = segments_[thing.ink.index];
  // An oblique line fails the rule: the diagonal from (0, 0) to (10, 10) meets small boxes round
  // (1, 1) and (5, 5), but not one round (1, 5).
  return s.a.x == s.b.x || s.a.y == s.b.y;
}

std::vector<Overlap> InkMap::hits(const Box& box, const std::string& text) const {
  std::vector<std::size_t> segments, marks, texts;
  visit_cells(box, [&](const Cell& c) {
    for (std::size_t i : c.segments)
      if (segment_meets(segments_[i].a, segments_[i].b, grown(box, segments_[i].half_width))) segments.push_back(i);
    for (std::size_t i : c.marks)
      if (boxes_meet(box, marks_[i])) marks.push_back(i);
    for (std::size_t i : c.texts)
      if (boxes_meet(box, texts_[i].first)) texts.push_back(i);
    // Goes on through every cell, as all the things met are wanted, not just one.
    return true;
  });
  // One report per thing met, whichever cells it spans.
  for (auto* v : {&segments, &marks, &texts}) {
    // Sorting brings the repeats from neighbouring cells together, which unique needs, and leaves
    // texts in the order they were added.
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  std::vector<Overlap> out;
  // Lines are reported once however many are met, and marks likewise, but texts one by one: three
  // lines and two texts give three reports.
  if (!segments.empty()) out.push_back({text, "line"});
  if (!marks.empty()) out.push_back({text, "mark"});
  for (std::size_t i : texts) out.push_back({text, texts_[i].second});
  return out;
}

std::vector<Overlap> find_overlaps(const Figure& figure) {
  InkMap map(figure);
  std::vector<Overlap> out;
  for (const Item& it : figure.items()) {
    if (it.kind != Item::Kind::Text || it.text.empty() || !finite(it.points[0])) continue;
    const Box box = figure.text_extent(it);
    for (Overlap& o : map.hits(box, it.text)) out.push_back(std::move(o));
    // Added only after its own test, so a text never meets itself and each overlapping pair is
    // reported once, under the later text.
    map.add_text(box, it.text);
  }
  return out;
}

}  // namespace well::plot_well
