// What each text of the diagram (and each legend sample) is, as its drawer
// says it: the tag goes with the item wherever it is copied, so the report
// layout places items by what they are, never by their wording or by where
// they happen to stand. The number tells which one of its kind: the row of
// its stratum, interval or section, a finding's number, a legend entry.
#pragma once

#include "canvas.h"

namespace well::plot_well {

enum class Drawn {
  Untagged = 0,
  ScaleFigure,      // a figure of the pressure column's scale, over the column
  DepthLabel,       // a stratum's bottom depth, left of the column
  FormationName,    // in its layer
  PressureFigure,   // an interval's pore pressure or density window
  ColumnHeader,     // a column's title over the standard drawing
  TrajectoryLabel,  // beside a point of the trajectory: A, B, the virtual point
  KeyDepth,         // a line of the key depths' legend (A, B, kickoff)
  LegendLine,       // a line of the trajectory area's legend with no sample
  LegendWords,      // the words of a legend entry with a line sample
  LegendSample,     // that sample: the same number as its words
  FindingMarker,    // a design finding's number at its depth
  HoleNote,
  CementNote,
  CasingNote,
};

inline ItemTag drawn_tag(Drawn what, int number = 0) { return {static_cast<int>(what), number}; }

inline Drawn drawn_as(const Item& item) { return static_cast<Drawn>(item.tag.kind); }

}  // namespace well::plot_well
