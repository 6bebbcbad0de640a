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

#include "trajectory_geometry.h"
#include "trajectory_setup.h"

namespace well {

// The five cells of one layer at one point: 4-decimal texts or empty.
struct LayerCells {
  std::string diameter, outer_x, outer_y, inner_x, inner_y;
};

// Layer cells of one point, indexed by layer number − 1.
struct HoleCasingInfo {
  std::vector<LayerCells> holes, casings;
};

class WallLayout {
 public:
  explicit WallLayout(SectionLayers layers) : layers_(std::move(layers)) {}

  HoleCasingInfo get_hole_casing_info(double actual_depth_m, double point_x, double point_y,
                                      const DirectionVector& direction) const;
  // Annulus around casing n (from 1): to hole n where that is drilled here,
  // else to the casing it hangs in; "" where there is none.
  static std::string calculate_casing_fill_thickness(int casing_layer, const HoleCasingInfo& info);

  // The header of location.csv.
  std::vector<std::string> columns() const;
  // The row of the point at a 0-based position.
  std::vector<std::string> row(std::size_t index, const TrajectoryPoint& point) const;
  // The predicted bottom row from the last two points.
  std::vector<std::string> predicted_bottom_row(const std::vector<TrajectoryPoint>& points) const;

 private:
  std::vector<std::string> layer_cells(const HoleCasingInfo& info) const;
  std::vector<std::optional<double>> numeric_values(const TrajectoryPoint& point) const;

  SectionLayers layers_;
};

// Writes location.csv (points, then the predicted bottom when there are two
// or more points); prints what it wrote.
void save_trajectory_points_to_csv(const std::filesystem::path& file, const std::vector<TrajectoryPoint>& points,
                                   const WallLayout& walls, std::ostream& out);

}  // namespace well
