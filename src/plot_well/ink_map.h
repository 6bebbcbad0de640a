// Where a figure puts ink, in data coordinates (drawing cm, y down): the line
// segments it strokes (rect and polygon edges, polylines) with their widths,
// the boxes of markers, dots and filled polygons, and the boxes of its texts.
// The report layout places each text where its box meets none of these, and
// the same map measures a finished figure: every text box that overlaps a
// line, a mark or another text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas.h"

namespace well::plot_well {

struct Segment {
  Point a, b;
  double half_width = 0;  // half the stroke width, cm
};

// One thing drawn in an ink map: a line segment, a mark or a text.
struct InkRef {
  enum class Kind { Segment, Mark, Text } kind;
  std::size_t index;
};

// Cells x0..x1, y0..y1 (inclusive) of an ink map's lookup grid.
struct CellSpan {
  long long x0, y0, x1, y1;
};

// A thing met, with what testing many boxes against it needs: the box it is
// filed under (nothing outside it meets it) and the cells it is filed in.
struct Obstacle {
  InkRef ink;
  Box bounds;
  std::optional<CellSpan> cells;  // none: not filed, so never met
};

// What a text box runs into.
struct Overlap {
  std::string text;   // the text whose box it is
  std::string other;  // the other text, or "line" / "mark"
};

class InkMap {
 public:
  // Lines and marks of every non-text item; texts are added one by one.
  explicit InkMap(const Figure& figure);

  void add_segment(const Segment& s);
  void add_mark(const Box& box);
  void add_text(const Box& box, const std::string& text);

  // Whether the box, grown by `clearance` cm, stays off every line, mark and
  // text added so far.
  bool clear(const Box& box, double clearance) const;
  // The first thing found that the grown box meets; none when it is clear.
  std::optional<Obstacle> first_hit(const Box& box, double clearance) const;
  Obstacle obstacle(const InkRef& ink) const;
  // Whether `clear` of this grown box would find that thing in its way: a
  // placer that met it once tests the boxes nearby against it alone.
  bool blocks(const Obstacle& thing, const Box& box, double clearance) const;
  // Whether `blocks` is a test of the box's left and right sides and one of
  // its top and bottom, both to be met: then if it blocks boxes A and B, it
  // blocks the box with A's sides and B's top and bottom. True of marks,
  // texts and lines along an axis.
  bool separable(const Obstacle& thing) const;
  // What the box meets, without clearance (boxes that only touch are apart).
  std::vector<Overlap> hits(const Box& box, const std::string& text) const;

 private:
  struct Cell {
    std::vector<std::size_t> segments, marks, texts;
  };
  void insert(const Box& bounds, InkRef ink);
  template <typename Visit>
  void visit_cells(const Box& box, Visit&& visit) const;
  bool meets(const InkRef& ink, const Box& wide) const;

  std::vector<Segment> segments_;
  std::vector<Box> marks_;
  std::vector<std::pair<Box, std::string>> texts_;
  std::unordered_map<long long, Cell> cells_;  // by cell key
};

// Every text of the figure whose box overlaps a line, a mark or another text
// of it (each pair of texts once).
std::vector<Overlap> find_overlaps(const Figure& figure);

// Half the width of a stroke of `width_pt` points, in cm.
double half_width_cm(double width_pt);

}  // namespace well::plot_well
