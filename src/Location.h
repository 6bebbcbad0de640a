// Trajectory point stage: lays the well path out in drawing centimetres
// (vertical section, build arc on the auxiliary circle, hold line), samples it
// into 320 insertion points between the key points, places the walls of every
// hole and casing layer around each point and writes location.csv, which the
// plot stage draws the hole and casing outlines from.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json_io.h"
#include "table.h"

namespace well {

class CsvWriter;

struct TrajectoryPoint {
  std::string point_type;     // 起始点, 插入点, 造斜点, A点, B点
  std::string detailed_type;  // the key point's own text or the section label
  double x = 0, y = 0;
  double actual_depth_m = 0;
  std::optional<double> deviation_angle;
  std::optional<double> aux_center_x, aux_center_y;
};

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

// Trajectory parameters in drawing cm (the angle in degrees). B's depth is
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

// Lengths (cm) and insertion point counts by segment name.
struct SegmentPlan {
  std::map<std::string, double> lengths;
  std::map<std::string, int> points;
};

struct DirectionVector {
  std::optional<double> x, y;
};

// The five cells of one layer at one point: 4-decimal texts or empty.
struct LayerCells {
  std::string diameter, outer_x, outer_y, inner_x, inner_y;
};

// Layer information of one point, indexed by layer number − 1.
struct HoleCasingInfo {
  std::vector<LayerCells> holes, casings;
};

class WellTrajectoryGenerator {
 public:
  explicit WellTrajectoryGenerator(std::string deviation_csv = "deviationData.csv",
                                   std::string hole_sections_csv = "hole_sections.csv",
                                   std::string casing_sections_csv = "casing_sections.csv",
                                   std::string well_data_json = "well_data.json");

  // Set-up and key depths.
  Json load_well_data();
  std::string detect_well_type(const Json& well_data);
  void adjust_trajectory_width();
  double calculate_trajectory_start_x() const;
  void load_key_depths();
  void load_hole_and_casing_data();
  Table load_deviation_data();
  Table load_hole_sections_data();
  Table load_casing_sections_data();

  // Geometry and points.
  void generate_trajectory_points(const Table& deviation_df, double total_height_cm = 20.0);
  SegmentPlan calculate_segment_lengths(const DeviationParameters& deviation_data, double origin_x,
                                        double origin_y) const;
  void add_trajectory_point(const std::string& point_type, double x, double y,
                            std::optional<double> actual_depth_m = std::nullopt,
                            std::optional<std::string> detailed_type = std::nullopt,
                            std::optional<double> aux_center_x = std::nullopt,
                            std::optional<double> aux_center_y = std::nullopt);
  double calculate_actual_depth(const std::string& point_type) const;
  double calculate_insertion_point_depth() const;
  std::string get_detailed_type(const std::string& point_type) const;
  double calculate_ab_deviation_angle(double a_x, double a_y, double b_x, double b_y) const;
  std::optional<double> get_deviation_angle_for_point(const std::string& point_type,
                                                      const std::string& detailed_type) const;
  void update_deviation_angles();
  DirectionVector calculate_direction_vector(const TrajectoryPoint& point) const;

  // Walls, fill and the file.
  HoleCasingInfo get_hole_casing_info(double actual_depth_m, double point_x, double point_y,
                                      const DirectionVector& direction) const;
  std::string calculate_casing_fill_thickness(int casing_layer, const HoleCasingInfo& hole_casing_info) const;
  void save_trajectory_points_to_csv(const std::string& filename = "location.csv");
  void process();

  std::string deviation_csv;
  std::string hole_sections_csv;
  std::string casing_sections_csv;
  std::string well_data_json;
  std::string well_type = "straight well";
  bool is_horizontal_well = false;
  Json well_data = Json::object();
  Json total_depth_m = 0;  // as read, so messages show it unchanged
  std::vector<TrajectoryPoint> trajectory_points;
  KeyDepths key_depths;
  std::vector<SectionRecord> hole_sections;
  std::vector<SectionRecord> casing_sections;
  std::map<std::string, int> segment_points;
  std::optional<double> ab_deviation_angle;
  double layer_width_cm = 2.123;
  double drilling_fluid_width_cm = 3.0;
  double trajectory_width_cm = 6.0;

 private:
  DeviationParameters _straight_well_parameters(const Table& deviation_df, double total_height_cm) const;
  DeviationParameters _deviated_well_parameters(const Table& deviation_df) const;
  std::vector<std::optional<double>> _get_numeric_values(const TrajectoryPoint& point) const;
  std::vector<std::string> _build_columns() const;
  std::vector<std::string> _layer_cells(const HoleCasingInfo& info) const;
  std::vector<std::string> _build_row(std::size_t index, const TrajectoryPoint& point) const;
  void _add_predicted_bottom_data(CsvWriter& writer, const std::vector<std::string>& columns);
};

}  // namespace well

namespace well::location {

// Stage entry: reads the document path from process_args().
void main();

}  // namespace well::location
