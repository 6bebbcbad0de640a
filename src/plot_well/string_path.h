// Where a string stands on the drawn path: each hole section and casing
// string runs from its top to its own bottom depth along the path of
// location.csv, not from sample to sample. The path's points are placed by
// their measured depth: the file's depth for a point of a surveyed path; on
// a designed well's vertical part (the well axis, where measured depth is
// vertical depth) the depth the column draws there; along its build arc and
// hold line, the depths of the kickoff point, A and B spread evenly along
// the drawn length between them, as the design lays them out (the file's
// insertion points carry the depth of the key point before them). A depth
// between two points lies on the straight piece between them
// (on the vertical part: where the column draws it); one beyond the path's
// last point, on the last piece carried on. The
// predicted bottom row is no point of the path.
#pragma once

#include <optional>
#include <vector>

#include "canvas.h"
#include "depth_mapping.h"
#include "location_file.h"
#include "sections_file.h"

namespace well::plot_well {

// A point of the path at a depth, and the unit direction across the path
// (the inner wall lies on its side).
struct PathPlace {
  Point at;
  Point across;
};

class DrawnPath {
 public:
  // `column`: the stratigraphy column, for a designed well's vertical part;
  // none for a surveyed path, or when the column cannot be read.
  DrawnPath(const location_file::PathTable& table, const DepthMapping* column);

  bool empty() const { return rows_.empty(); }
  // The path's rows in path order, and the depth each stands at.
  const std::vector<std::size_t>& rows() const { return rows_; }
  double depth(std::size_t i) const { return depth_[i]; }
  PathPlace place(std::size_t i) const { return {at_[i], across_[i]}; }
  // The place at a depth (see above); the first point above the path.
  PathPlace at(double depth_m) const;

 private:
  std::vector<std::size_t> rows_;
  std::vector<double> depth_;
  std::vector<Point> at_, across_;
  std::vector<bool> on_axis_;
  const DepthMapping* column_;

  void spread_between_key_points(const std::vector<std::size_t>& keys);
};

// A section's top and bottom along the hole, m.
struct SectionSpan {
  double top_m = 0, bottom_m = 0;
};
// By layer number − 1 as location.csv numbers the layers: the rows of a
// section table that give a top depth, in the table's order.
std::vector<std::optional<SectionSpan>> section_spans(const sections_file::Table& sections);

}  // namespace well::plot_well
