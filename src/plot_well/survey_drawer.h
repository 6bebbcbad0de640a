// The well as drilled in the plot: the surveyed path as a solid line along
// location.csv's points down to the last survey station, dashed below it
// where the path is projected to the well's bottom, and its legend (实钻轨迹,
// 投影段 when part of the path is projected, 设计轨迹 when a design is drawn
// beside it, and the horizontal scale, since the drawing's horizontal scale
// is the column's average and not the vertical one of each layer).
#pragma once

#include <vector>

#include "drawing_support.h"
#include "location_file.h"

namespace well::plot_well {

void draw_surveyed_path(Figure& ax, const location_file::PathTable& location, double last_station_md);

// The legend's lines upwards from `bottom_y`, at the trajectory area's left edge.
void draw_survey_legend(Figure& ax, const PlotSetup& setup, double bottom_y);

}  // namespace well::plot_well
