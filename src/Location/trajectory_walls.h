// The hole and casing walls at every point of the path, and location.csv.
// At a point of measured depth d, every layer whose section holds d (top <=
// d <= bottom) gets its diameter and, where the path has a direction, its
// inner and outer wall half a diameter either side along the direction
// vector; casing n also gets the fill thickness of its annulus. The file ends
// with a predicted bottom row, 12 sampling steps beyond the last point.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "location_file.h"
#include "trajectory_geometry.h"
#include "trajectory_setup.h"

namespace well {

// Layer walls of one point, indexed by layer number − 1; values as written
// (to 4 places), none where a layer is not drilled at the point.
struct HoleCasingInfo {
  std::vector<location_file::LayerWalls> holes, casings;
};

class WallLayout {
 public:
  explicit WallLayout(SectionLayers layers) : layers_(std::move(layers)) {}

  HoleCasingInfo get_hole_casing_info(double actual_depth_m, double point_x, double point_y,
                                      const DirectionVector& direction) const;
  // Annulus around casing n (from 1): to hole n where that is drilled here,
  // else to the casing it hangs in; none where there is none.
  static std::optional<double> calculate_casing_fill_thickness(int casing_layer, const HoleCasingInfo& info);

  std::size_t hole_layers() const { return layers_.holes.size(); }
  std::size_t casing_layers() const { return layers_.casings.size(); }
  // The row of a point.
  location_file::PathRow row(const TrajectoryPoint& point) const;
  // The predicted bottom row from the rows of the last two points.
  static location_file::PathRow predicted_bottom_row(const location_file::PathRow& last,
                                                     const location_file::PathRow& previous);

 private:
  SectionLayers layers_;
};

// Writes location.csv into the folder (points, then the predicted bottom when
// there are two or more points); prints what it wrote.
void save_trajectory_points_to_csv(const std::filesystem::path& folder, const std::vector<TrajectoryPoint>& points,
                                   const WallLayout& walls, TrajectoryNarrator& narrator,
                                   Durability durability = Durability::EachFile);

}  // namespace well
