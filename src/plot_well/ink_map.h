// Where a figure puts ink, in data coordinates (drawing cm, y down): the line
// segments it strokes (rect and polygon edges, polylines) with their widths,
// the boxes of markers, dots and filled polygons, and the boxes of its texts.
// The report layout places each text where its box meets none of these, and
// the same map measures a finished figure: every text box that overlaps a
// line, a mark or another text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "canvas.h"

namespace well::plot_well {

struct Segment {
  Point a, b;
  double half_width = 0;  // half the stroke width, cm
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
  // What the box meets, without clearance (boxes that only touch are apart).
  std::vector<Overlap> hits(const Box& box, const std::string& text) const;

 private:
  struct Cell {
    std::vector<std::size_t> segments, marks, texts;
  };
  void insert(const Box& bounds, int kind, std::size_t index);
  template <typename Visit>
  void visit_cells(const Box& box, Visit&& visit) const;
  Cell& cell_at(long long cx, long long cy);

  std::vector<Segment> segments_;
  std::vector<Box> marks_;
  std::vector<std::pair<Box, std::string>> texts_;
  std::vector<std::pair<long long, Cell>> cells_;  // sorted by key
};

// Every text of the figure whose box overlaps a line, a mark or another text
// of it (each pair of texts once).
std::vector<Overlap> find_overlaps(const Figure& figure);

// Half the width of a stroke of `width_pt` points, in cm.
double half_width_cm(double width_pt);

}  // namespace well::plot_well
