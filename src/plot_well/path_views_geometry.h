// The well path at true scale for the plan view (水平投影图) and the vertical
// section (垂直剖面图): the surveyed and the designed path in metres (north,
// east, true vertical depth from the wellhead), their key points and casing
// shoes, and the round scale and grid that put a view on a sheet with one
// scale across and down. Positions come from the one geometry of each path:
// minimum curvature for the survey (survey.h), the build-and-hold
// construction for the design (build_hold.h), with the design's key depths
// spread along it as the diagram spreads them. Nothing here draws.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "survey.h"

namespace well::plot_well {

struct PathPosition {
  double md_m = 0, north_m = 0, east_m = 0, tvd_m = 0;
};

// A sampled path, in order of depth; the points after `measured` (a survey's
// projection below its last station) are drawn dashed.
struct PathLine {
  std::vector<PathPosition> points;
  std::size_t measured = 0;
};

// The surveyed path down to the well's bottom: every station, the arcs
// between them sampled, and the projection.
PathLine survey_line(const SurveyPath& path);
PathPosition survey_position(const SurveyPath& path, double md_m);

// The design in metres: vertical to the kickoff point, the build arc to A,
// the hold to B, drilled towards `azimuth_deg` (north when none is known).
struct DesignDepths {
  std::optional<double> kickoff_m;
  double angle_deg = 0;
  std::optional<double> target_a_m, target_b_m, target_a_vertical_m, ab_distance_m;
};
class DesignPath {
 public:
  // The depths the document leaves out are completed by the build arc's
  // relations; a design without a build (angle 0, no kickoff or no A) is
  // vertical down to `bottom_m`.
  DesignPath(const DesignDepths& depths, std::optional<double> azimuth_deg, double bottom_m);
  PathLine line() const;
  // The place of a measured depth: depths between the key points spread
  // evenly along the piece between them; beyond B the hold runs on.
  PathPosition at(double md_m) const;
  bool has_azimuth() const { return azimuth_.has_value(); }
  bool builds() const { return built_; }
  // The depths, completed.
  const DesignDepths& depths() const { return d_; }

 private:
  PathPosition place(double displacement_m, double tvd_m, double md_m) const;
  DesignDepths d_;
  std::optional<double> azimuth_;
  double bottom_m_;
  bool built_ = false;
  double radius_ = 0, theta_ = 0, a_md_ = 0, b_md_ = 0, hold_m_ = 0;
};

// A key point ("A 2400.0m") or a shoe ("2300.0m", its depth) where it stands.
struct MarkedPoint {
  std::string label;
  PathPosition at;
};

// What both views show.
struct PathViews {
  std::optional<PathLine> actual;  // the survey
  std::optional<PathLine> design;
  bool design_has_azimuth = false;
  double section_azimuth_deg = 0;
  std::vector<MarkedPoint> key_points;  // on the surveyed path when there is one
  std::vector<MarkedPoint> shoes;
  PathPosition bottom;  // where the drawn path ends
  // The plan view needs a direction: a survey, or a design azimuth.
  bool plan_possible() const { return actual.has_value() || design_has_azimuth; }
};

// The vertical section of a position along an azimuth: N·cos(az) + E·sin(az).
double vertical_section(const PathPosition& p, double azimuth_deg);

// Closure: horizontal distance and azimuth (0–360°, clockwise from north) from the wellhead.
struct Closure {
  double distance_m = 0, azimuth_deg = 0;
};
Closure closure_of(const PathPosition& p);

enum class ViewKind { Plan, Section };

// A view on the sheet: world metres (across: east or VS; down: north
// upwards on the plan, TVD downwards in the section) to picture cm from the
// top left corner, at 1:denominator, on a grid of `grid_m`.
class ViewLayout {
 public:
  // The smallest round scale (1:100, 1:200, 1:500, 1:1000, …) at which the
  // grid round every point fits kMaxPlotWidthCm × kMaxPlotHeightCm; a plan
  // shows at least kMinPlanHalfSpanM round the wellhead, so that a nearly
  // vertical well is not drawn at a scale no other plan has.
  static ViewLayout fit(ViewKind kind, const std::vector<Point>& world);
  // The world point (across, down) of a position in this view.
  static Point world_of(ViewKind kind, const PathPosition& p, double section_azimuth_deg);

  Point to_picture(Point world) const;
  int denominator() const { return denominator_; }
  double grid_m() const { return grid_m_; }
  // The grid's extent in world metres (x across, y down the view's own way).
  double x0() const { return x0_; }
  double x1() const { return x1_; }
  double y0() const { return y0_; }
  double y1() const { return y1_; }
  ViewKind kind() const { return kind_; }
  // The plot area on the picture, cm.
  Box plot_area() const;
  double picture_width_cm() const;
  double picture_height_cm() const;

  static constexpr double kMaxPlotWidthCm = 18.0;
  static constexpr double kMaxPlotHeightCm = 24.0;
  static constexpr double kMinPlanHalfSpanM = 50.0;
  static constexpr double kLeftCm = 2.2, kRightCm = 2.5, kTopCm = 3.0, kBottomCm = 2.2;
  // Room for the title and the key beside a narrow view (a straight well's section).
  static constexpr double kMinWidthCm = 12.0;

 private:
  ViewKind kind_ = ViewKind::Plan;
  int denominator_ = 100;
  double grid_m_ = 1;
  double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;
};

}  // namespace well::plot_well
