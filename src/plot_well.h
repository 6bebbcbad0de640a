// Stage module plot_well: draws the well structure diagram
// well_structure_plot.png from the tables the earlier stages wrote - the
// stratigraphy column, the drilling fluid density column, the designed well
// path and the hole and casing outlines with their notes and depth legend.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "color.h"
#include "core_function.h"
#include "json_io.h"
#include "table.h"

namespace well::plot_well {

struct VirtualPoint {
  double x = 0, y = 0;
};

// Key geometry of the drawn design line, drawing cm.
struct TrajectoryDesignResult {
  double a_y = 0;
  double kickoff_depth = 0;
  std::optional<VirtualPoint> virtual_point;
  double origin_x = kWellAxisX, origin_y = 0;
  double aux_x = 0, aux_y = 0;
  double radius = 0;
  double deviation_angle_rad = 0;
  double a_x = 0, b_x = 0, b_y = 0;
  double extend_x = 0, extend_y = 0;
};

// The pilot hole guide line after its gaps were filled and its depths mapped.
// A depth or diameter of the guide line, with its text as read for messages.
struct GuideValue {
  double value = 0;
  std::string text;
};

struct PilotHoleGuideLine {
  std::string top_depth_m;       // as read, for messages
  std::string bottom_depth_m;    // as read
  std::string diameter_mm;       // as read
  double mapped_top_cm = 0;
  double mapped_bottom_cm = 0;
  double mapped_diameter_cm = 0;
  bool highlight = false;
};

// Column names of one hole or casing layer in location.csv.
struct LayerColumns {
  std::string inner_x, inner_y, outer_x, outer_y;
  bool complete() const { return !inner_x.empty() && !inner_y.empty() && !outer_x.empty() && !outer_y.empty(); }
};

class StratigraphyPlotter {
 public:
  explicit StratigraphyPlotter(std::string stratigraphy_csv = "stratigraphy.csv",
                               std::string drilling_fluid_csv = "drilling_fluid_pressure.csv",
                               std::string deviation_csv = "deviationData.csv",
                               std::string hole_sections_csv = "hole_sections.csv",
                               std::string casing_sections_csv = "casing_sections.csv",
                               std::string well_data_json = "well_data.json",
                               std::string location_csv = "location.csv");

  // Inputs and state.
  std::string stratigraphy_csv, drilling_fluid_csv, deviation_csv, hole_sections_csv, casing_sections_csv,
      well_data_json, location_csv;
  double layer_width_cm = 2.123;
  double drilling_fluid_width_cm = 3.0;
  double trajectory_width_cm = 6.0;
  Json legend_config;
  std::string well_type = "straight well";
  bool is_horizontal_well = false;
  bool is_side_tracking = false;
  Json well_data = Json::object();
  double total_depth_m = 0;
  Json total_depth_value = 0;  // totalDepth_m as read, for messages
  std::vector<std::string> font_families{"SimHei", "Microsoft YaHei", "DejaVu Sans"};

  // Set-up and inputs.
  Json load_well_data();
  Json load_legend_config();
  void detect_side_tracking_status();
  std::string detect_well_type(const Json& well_data);
  void adjust_trajectory_width();
  Table load_stratigraphy_data();
  Table load_drilling_fluid_data();
  Table load_deviation_data();
  Table load_location_data();
  Table load_hole_sections_data();
  Table load_casing_sections_data();
  static std::vector<Color> get_layer_colors(int num_layers);
  bool switch_on(const std::string& key) const;
  bool decide_detail_mode() const;

  // Combined figure. build_combined_figure draws everything and returns the
  // figure unsaved; create_combined_plot also saves it.
  std::unique_ptr<Figure> build_combined_figure(const Table& strat_df, const Table& fluid_df,
                                                const Table& deviation_df, const Table& hole_sections_df,
                                                const Table& casing_sections_df,
                                                std::optional<VirtualPoint> virtual_point = std::nullopt,
                                                bool draw_virtual_point = false);
  void create_combined_plot(const Table& strat_df, const Table& fluid_df, const Table& deviation_df,
                            const Table& hole_sections_df, const Table& casing_sections_df,
                            const std::string& output_file = "well_structure_plot.png",
                            std::optional<VirtualPoint> virtual_point = std::nullopt, bool draw_virtual_point = false);
  void draw_stratigraphy_column(Figure& ax, const Table& strat_df);
  void draw_drilling_fluid_design(Figure& ax, const Table& fluid_df, double total_height_cm);

  // Design line and virtual point.
  std::optional<VirtualPoint> _calculate_virtual_point_from_location();
  std::optional<TrajectoryDesignResult> draw_trajectory_design(Figure& ax, const Table& deviation_df,
                                                               double total_height_cm,
                                                               std::optional<VirtualPoint> virtual_point,
                                                               const Table* location_df,
                                                               bool draw_virtual_point = false);

  // Hole and casing outlines, symbols and fill.
  void draw_hole_and_casing(Figure& ax, const Table& location_df);
  void _draw_layer_contour(Figure& ax, const Table& location_df, const LayerColumns& layer_data, int layer_num,
                           const std::string& layer_type, const std::optional<CasingColor>& fill_color,
                           const Color& edge_color, const LayerColumns* hole_data);
  void _draw_casing_head_triangle(Figure& ax, const Table& location_df, const std::vector<std::size_t>& rows,
                                  const LayerColumns& cols, const Color& edge_color, int layer_num);
  void _draw_casing_hanger(Figure& ax, const Table& location_df, const std::vector<std::size_t>& rows,
                           const LayerColumns& cols, const Color& edge_color, int layer_num);
  void _draw_single_casing_head_triangle_with_direction(Figure& ax, double x, double y, double direction_x,
                                                        double direction_y, double size, const Color& color);
  void _draw_single_casing_hanger_with_direction(Figure& ax, double x, double y, double direction_x,
                                                 double direction_y, double size, const Color& color);
  void _fill_casing_with_scattered_points(Figure& ax, const Table& location_df, const LayerColumns& casing_data,
                                          int layer_num, const CasingColor& casing_color);
  void _fill_casing_points_along_direction(Figure& ax, double x, double y, double direction_x, double direction_y,
                                           double thickness, const Color& color, const std::string& label);
  double _get_casing_fill_thickness_for_point(const Table& location_df, std::size_t row, int layer_num);
  double _get_default_casing_fill_thickness();

  // Notes and depth legend.
  void draw_hole_and_casing_notes(Figure& ax, const Table& hole_sections_df, const Table& casing_sections_df,
                                  double total_height_cm, std::optional<double> a_y,
                                  std::optional<double> kickoff_depth);
  void draw_depth_legend(Figure& ax, const Table& deviation_df, double total_height_cm);

  // Pilot hole guide line.
  std::optional<PilotHoleGuideLine> load_and_map_pilot_hole_guide_line();
  void draw_pilot_hole_guide_line(Figure& ax, double origin_x);

  // Runs the stage; never lets a failure escape.
  void process();

 private:
  double trajectory_start_cm() const { return layer_width_cm + drilling_fluid_width_cm; }
  double figure_height_cm_ = 0;  // H of the last figure built
  std::optional<GuideValue> _pilot_top_from_kickoff(std::optional<double>& mapped_kickoff);
  std::optional<GuideValue> _pilot_bottom_by_default();
  std::optional<GuideValue> _pilot_diameter_from_sections(const GuideValue& top);
};

// Stage entry: reads the document path from process_args().
void main();

}  // namespace well::plot_well
