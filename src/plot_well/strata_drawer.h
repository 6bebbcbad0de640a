// The two left columns of the diagram: the stratigraphy column (one coloured
// box per layer with its name and bottom depth) and the drilling fluid
// density column (pore pressure in red, the mud density window as a blue
// band, on a 1.0-2.2 g/cm³ scale).
#pragma once

#include "drawing_support.h"
#include "fluid_file.h"
#include "strata_file.h"

namespace well::plot_well {

// Fill colours of n layers: a fixed list of 20, beyond that Set3 stretched.
std::vector<Color> get_layer_colors(int num_layers);

void draw_stratigraphy_column(Figure& ax, const strata_file::Table& strat_df);
void draw_drilling_fluid_design(Figure& ax, const fluid_file::Table& fluid_df, double total_height_cm);

}  // namespace well::plot_well
