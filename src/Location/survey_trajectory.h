// The surveyed well path sampled for location.csv: the start at the first
// station, 320 insertion points evenly spaced in measured depth, a point at
// each hole and casing section end (so that shoes and section ends stand at
// their measured depth on the path) and at the last station, and the bottom
// where the path ends: the last station, or the well's bottom when the path
// is projected to it or cut there. Points below the last station are
// labelled as the projection's.
#pragma once

#include <vector>

#include "survey_drawing.h"
#include "trajectory_geometry.h"

namespace well {

std::vector<TrajectoryPoint> survey_trajectory_points(const SurveyDrawing& drawing,
                                                      const std::vector<double>& section_ends_m);

}  // namespace well
