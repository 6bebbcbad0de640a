// Set-up of the trajectory stage: from the document, the well type and total
// depth; from deviationData.csv, the key depths in metres; from the mapped
// section tables, the hole and casing layers (layer n = the n-th row with a
// top depth; hole n and casing n form a pair).
#pragma once

#include <filesystem>
#include <vector>

#include "table.h"
#include "trajectory_narrator.h"
#include "well_programme.h"
#include "well_type.h"

namespace well {

struct SectionRecord {
  double top_depth_m = 0;
  double bottom_depth_m = 0;
  double mapped_diameter_cm = 0;
  std::string note;
};

// Measured depths in metres of the key points.
struct KeyDepths {
  double start = 0, kickoff = 0, target_a = 0, target_b = 0;
};

// The key depths of the folder's deviationData.csv ("数值_m"); a non-straight well
// without a kickoff row takes REAL_kickoffPoint_m of the document, else 2/3
// of A. Any failure is told (key_depths_failed) and gives zeros.
KeyDepths load_key_depths(const std::filesystem::path& folder, const WellProgramme& document, WellType type,
                          TrajectoryNarrator& narrator);

struct SectionLayers {
  std::vector<SectionRecord> holes, casings;
};

// Both mapped section tables of the folder, or no layers at all (told: sections_failed).
SectionLayers load_hole_and_casing_data(const std::filesystem::path& folder, TrajectoryNarrator& narrator);

}  // namespace well
