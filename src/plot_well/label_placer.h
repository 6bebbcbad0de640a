// Puts a text where its box meets no line, mark or earlier text of an ink
// map: at its own place if that is clear, else at the nearest clear place
// within its reach that stays inside its home panel, else smaller (where
// allowed), else at its own place on a white halo. Deterministic: the
// candidates are tried in a fixed order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "ink_map.h"

namespace well::plot_well {

struct LabelRequest {
  Point at;
  std::string text;
  TextStyle style;
  Box home;                              // the box must stay inside
  double max_dx = 0;                     // how far it may move across, cm
  double max_dy = 0;                     // and up or down
  double dy_cost = 1;                    // a move up or down counts this many times its length
  double left_cost = 1, right_cost = 1;  // and a move across, by its side
  double clearance = 0.03;               // cm kept free round the box
  bool may_shrink = false;               // down to kMinLabelPt when no place fits the size
};

struct Placement {
  Point at;
  TextStyle style;
  Box box;
  bool moved = false;
  bool shrunk = false;
  bool haloed = false;
};

inline constexpr double kMinLabelPt = 5.0;

// Places the text (measured on `measure`, a figure at true scale) and adds
// its box to the map.
Placement place_label(const Figure& measure, InkMap& map, const LabelRequest& request);

struct MoveOrder;

// Places labels one after another on one map as place_label does, working
// out the order of the moves once for each reach of the requests.
class LabelPlacer {
 public:
  LabelPlacer(const Figure& measure, InkMap& map);
  ~LabelPlacer();
  Placement place(const LabelRequest& request);

 private:
  const MoveOrder& moves_for(const LabelRequest& request);

  const Figure& measure_;
  InkMap& map_;
  std::vector<std::unique_ptr<MoveOrder>> moves_;  // one per reach met so far
};

}  // namespace well::plot_well
