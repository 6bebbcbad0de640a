// What the drawers of the plot share: the plot's set-up (document, switches,
// well type as drawn, layout), table cells as numbers, and drawing calls
// that leave out shapes with a missing coordinate rather than hand them to
// the renderer.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "canvas.h"
#include "depth_mapping.h"
#include "plot_layout.h"
#include "survey_drawing.h"
#include "table.h"
#include "typed_table.h"
#include "well_programme.h"
#include "well_type.h"

namespace well::plot_well {

// The surveyed path, when the document has one, with the column that scales it.
class SurveyView {
 public:
  SurveyView(SurveyPath path, DepthMapping mapping) : path_(std::move(path)), mapping_(std::move(mapping)) {}
  SurveyDrawing drawing() const { return SurveyDrawing(path_, mapping_); }
  const SurveyPath& path() const { return path_; }

 private:
  SurveyPath path_;
  DepthMapping mapping_;
};

struct PlotSetup {
  std::filesystem::path folder;
  PilotGuide pilot_guide;                    // as the document gives it
  LegendSwitches legend;                     // the switches with their defaults filled in
  WellType well_type = WellType::Straight;   // as the trajectory is built
  WellType drawn_type = WellType::Straight;  // a deviated well of 89° or more is drawn horizontal
  bool is_side_tracking = false;
  double total_depth_m = 0;
  std::string total_depth_text = "0";  // totalDepth_m as read, for messages
  double trajectory_width_cm = 6.0;
  std::optional<SurveyView> survey;  // the well as drilled
  bool has_design = true;            // the document gives a design to draw beside the survey

  bool is_horizontal() const { return drawn_type == WellType::Horizontal; }
  bool is_straight() const { return drawn_type == WellType::Straight; }
};

// A cell as a number for arithmetic: missing gives NaN (it then flows through
// like a missing value), a text that is no number is a failure.
double num(const Cell& cell);

// Positions sorted by their keys, ascending; equal keys keep their order and
// NaN keys go last.
std::vector<std::size_t> sorted_positions(const std::vector<double>& keys);

// Rows sorted by a numeric column in that way (missing cells last).
template <typename Col, std::size_t N>
std::vector<std::size_t> sorted_rows(const exchange::TypedTable<Col, N>& t, Col column) {
  std::vector<double> keys;
  for (std::size_t r = 0; r < t.row_count(); ++r) keys.push_back(t.number_or_nan(r, column));
  return sorted_positions(keys);
}

bool finite_points(const std::vector<Point>& points);
// The tag says what the item is (drawn_tag.h); the report layout goes by it.
void draw_line(Figure& ax, std::vector<Point> points, const LineStyle& style, ItemTag tag = {});
void draw_text(Figure& ax, Point at, std::string text, const TextStyle& style, ItemTag tag = {});
void draw_marker(Figure& ax, Point at, const MarkerStyle& style);

LineStyle line_style(const Color& c, double width, double opacity = 1.0, Dash dash = Dash::Solid);
TextStyle text_style(double size, bool bold, const Color& c, HAlign h, VAlign v);
MarkerStyle marker_style(MarkerKind kind, double size, const Color& face, const Color& edge, double edge_width = 1.0);
AreaStyle framed_white();

std::string f4(double v);

const Color& black();
const Color& gray();
const Color& red();

}  // namespace well::plot_well
