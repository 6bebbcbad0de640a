// The two left columns of the diagram: the stratigraphy column (one coloured
// box per layer with its name and bottom depth) and the drilling fluid
// density column (pore pressure in red, the mud density window as a blue
// band, on a density scale: 1.0-2.2 g/cm³ in the standard layout, widened to
// hold every value in the report layout). A value beyond the scale stops at
// the column's edge, its whole stroke inside the column, and its label stays
// inside the column too; the label shows the value itself.
#pragma once

#include <string>
#include <vector>

#include "density_scale.h"
#include "drawing_support.h"
#include "fluid_file.h"
#include "strata_file.h"

namespace well::plot_well {

// Fill colours of n layers: a fixed list of 20, beyond that Set3 stretched.
std::vector<Color> get_layer_colors(int num_layers);

void draw_stratigraphy_column(Figure& ax, const strata_file::Table& strat_df);
// A value the scale could not show, as the table gives it.
struct OffScaleValue {
  int interval = 0;   // the interval's place in depth order, from 1
  std::string what;   // "孔隙压力", "密度窗口下限", "密度窗口上限"
  std::string value;  // as read
};

// The standard scale widened to hold every value of the table.
DensityScale density_scale_of(const fluid_file::Table& fluid_df);

// Returns the values drawn at the column's edge. With `ends_inside`, a line
// at an end of the scale keeps its whole stroke inside the column as well
// (the report layout; the standard one draws it centred on the frame).
std::vector<OffScaleValue> draw_drilling_fluid_design(Figure& ax, const fluid_file::Table& fluid_df,
                                                      double total_height_cm,
                                                      const DensityScale& scale = kStandardDensityScale,
                                                      bool ends_inside = false);

}  // namespace well::plot_well
