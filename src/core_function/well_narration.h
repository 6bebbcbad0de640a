// The lines the trajectory and plot stages say alike about the well they
// read: its total depth, its type as drawn, the width its path area takes,
// the deviation table loaded. One home for these texts, so the two stages'
// consoles cannot drift apart.
#pragma once

#include <string>

#include "narrator.h"
#include "well_type.h"

namespace well {

// `total_depth`: totalDepth_m as written.
void tell_total_depth(Narrator& narrator, const std::string& total_depth);
void tell_well_type(Narrator& narrator, WellType type);
void tell_area_width(Narrator& narrator, WellType type, double width_cm);
void tell_deviation_loaded(Narrator& narrator);

}  // namespace well
