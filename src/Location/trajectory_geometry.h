// The designed well path in drawing cm, sampled into points: the start point
// on the well axis (8.6, 0), insertion points down the vertical section to
// the kickoff point, around the build arc to A and along the hold line to B
// (320 insertion points shared out by section length), each with its
// measured depth and the angle of the path there.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deviation_file.h"
#include "trajectory_narrator.h"
#include "trajectory_setup.h"
#include "well_type.h"

namespace well {

struct TrajectoryPoint {
  std::string point_type;     // 起始点, 插入点, 造斜点, A点, B点
  std::string detailed_type;  // the key point's own text or the section label
  double x = 0, y = 0;
  double actual_depth_m = 0;
  std::optional<double> deviation_angle;  // from the downward vertical; none on the build arc
  std::optional<double> aux_center_x, aux_center_y;
};

// Construction parameters in drawing cm (the angle in degrees). B's depth is
// never read by the construction, and A's only by the fallback radius; where
// their rows hold no value they stay 0.
struct DeviationParameters {
  double kickoff_depth = 0;
  double deviation_angle = 0;
  double target_a_depth = 0;
  double target_b_depth = 0;
  double ab_distance = 0;
  std::optional<double> target_a_vertical_depth;
};

// A straight well needs only its kickoff depth: the table's row, else the
// mapped total depth (map_total_depth may fail), else 0.8 of the drawing
// height.
DeviationParameters straight_well_parameters(const deviation_file::Table& deviation,
                                             const std::function<double()>& map_total_depth,
                                             const std::string& total_depth_text, double total_height_cm,
                                             TrajectoryNarrator& narrator);
// The five rows the construction names must all be there; a value is
// demanded only where the construction reads it.
DeviationParameters deviated_well_parameters(const deviation_file::Table& deviation, bool horizontal);

// Insertion points per section (vertical, build, hold), 320 in all.
struct SegmentPlan {
  std::array<double, 3> lengths{};
  std::array<int, 3> points{};
};
SegmentPlan calculate_segment_lengths(const DeviationParameters& parameters, WellType type,
                                      TrajectoryNarrator& narrator);

struct TrajectoryPath {
  std::vector<TrajectoryPoint> points;
  SegmentPlan plan;
  std::optional<double> ab_deviation_angle;
};

// Builds and samples the path; tells the construction as it goes.
TrajectoryPath generate_trajectory_points(const DeviationParameters& parameters, WellType type,
                                          const KeyDepths& key_depths, TrajectoryNarrator& narrator);

// Unit normal to the inner side of the bend at a point: towards the centre
// on the arc, (cos α, −sin α) where the path runs at angle α; none else.
struct DirectionVector {
  std::optional<double> x, y;
};
DirectionVector calculate_direction_vector(const TrajectoryPoint& point);

}  // namespace well
