// The designed well path, as a red dashed line: straight down the well axis
// to the mapped total depth for a straight well; for a deviated or horizontal
// well down to the kickoff point, around the build arc to A and along the
// hold line to B and a tenth beyond, with the A and B markers (on the
// surveyed path when there is one) and the real kickoff marker; and the
// virtual point in detail mode.
#pragma once

#include <optional>

#include "deviation_file.h"
#include "drawing_support.h"
#include "location_file.h"
#include "narrator.h"

namespace well::plot_well {

struct VirtualPoint {
  double x = 0, y = 0;
};

// Where the design line puts the points the notes refer to, drawing cm.
struct DesignResult {
  double a_y = 0;
  double kickoff_depth = 0;
};

// The virtual point from location.csv: the largest hole wall x and y.
std::optional<VirtualPoint> virtual_point_from_location(const location_file::PathTable& location, Narrator& narrator);

// Draws the design; none when the deviation table lacks what the
// construction needs (told as the failure 井眼轨迹数据不完整).
std::optional<DesignResult> draw_trajectory_design(Figure& ax, const PlotSetup& setup,
                                                   const deviation_file::Table& deviation_df, double total_height_cm,
                                                   std::optional<VirtualPoint> virtual_point, bool draw_virtual_point,
                                                   Narrator& narrator);

}  // namespace well::plot_well
