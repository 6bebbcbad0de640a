// The surveyed well path sampled for location.csv: the start at the first
// station, 320 insertion points evenly spaced in measured depth, a point at
// each hole and casing section end (so that shoes and section ends stand at
// their measured depth on the path) and the bottom at the last station.
#pragma once

#include <vector>

#include "survey_drawing.h"
#include "trajectory_geometry.h"

namespace well {

std::vector<TrajectoryPoint> survey_trajectory_points(const SurveyDrawing& drawing,
                                                      const std::vector<double>& section_ends_m);

}  // namespace well
