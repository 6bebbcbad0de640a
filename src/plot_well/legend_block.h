// The legend of the trajectory area (key depths, the survey's lines and
// scale, the key of the finding markers) set as one block where it stands
// clear of the drawing. Its drawers draw it on a scratch figure of the same
// size and scale; the block then goes to the nearest place, from the bottom
// left of the trajectory area where it is drawn, at which none of its texts
// and line samples meets a line, a mark or a text of the diagram. Where no
// place in the area holds the whole block, each of its lines goes to its own
// nearest clear place; a line with none goes under the area's frame.
#pragma once

#include <memory>
#include <string>

#include "drawing_support.h"

namespace well::plot_well {

// The key line of the finding markers.
inline constexpr const char* kFindingMarkerKey = "①② 设计校核问题，见 design_check.csv";

class LegendBlock {
 public:
  // `ax` sized and limited already: the scratch figure copies its size and
  // scale (`x_max`, `y_max`: its data limits).
  LegendBlock(const Figure& ax, double x_max, double y_max);

  Figure& scratch() { return *scratch_; }
  // A line of text over the block's top line at `first.x`; at `first` when
  // the block is empty.
  void add_line_on_top(Point first, const std::string& text, const TextStyle& style);
  // Copies the block to `ax` at the nearest clear place inside `area`;
  // returns how far it moved (nothing when its lines moved apart).
  Point place(Figure& ax, const Box& area) const;

 private:
  std::unique_ptr<Figure> scratch_;
};

// Copies a drawn item to another figure, moved by `offset`.
void copy_item(const Item& item, Figure& to, Point offset = {});

}  // namespace well::plot_well
