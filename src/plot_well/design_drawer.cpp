/*
 * Turns the mapped rows of the deviation table into the designed path and draws it in drawing
 * centimetres, with depth as y from 0 downward. draw_trajectory_design adds the white frame, then
 * takes one of three branches: no design, a straight well, or build and hold. The last reads the
 * rows into DesignParameters, and design_complete must pass before draw_build_and_hold, which
 * dereferences optionals without checking them again. virtual_point_from_location is separate: it
 * computes a point, and draw_trajectory_design takes such a point as an argument.
 */
#include "design_drawer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "build_hold.h"
#include "depth_mapping.h"
#include "drawn_tag.h"
#include "fallbacks.h"
#include "location_file.h"
#include "numfmt.h"
#include "strata_file.h"

namespace well::plot_well {
namespace {

using namespace deviation_file;

// Everything except a_m and b_m is read from the mapped column: lengths in drawing cm, the angle
// in degrees. An optional stays empty when its row is absent or its cell holds no number, so check
// before dereferencing.
struct DesignParameters {
  std::optional<double> kickoff, angle, a_depth, b_depth, ab_distance, a_vertical, real_kickoff;
  std::optional<double> a_m, b_m;  // A and B along the hole, m
  std::string angle_text;
  int required_rows = 0;  // how many of the five required rows the table has
};

// The mapped values by parameter name; a later row replaces an earlier one.
DesignParameters read_design_parameters(const deviation_file::Table& t) {
  static const std::set<Parameter> required = {kKickoff, kAngle, kPointA, kPointB, kDistanceAB};
  DesignParameters p;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::optional<Parameter> parameter = parameter_of(t, r);
    const Cell& cell = t.cell(r, Col::Mapped_cm);
    const std::optional<double> v = t.numeric(r, Col::Mapped_cm);
    if (!parameter) continue;
    // Counts the row even when its value is empty; design_complete looks at the values separately.
    if (required.count(*parameter)) ++p.required_rows;
    // v is assigned even when it is empty, so a later row without a number clears the value an
    // earlier row gave.
    switch (*parameter) {
      case kKickoff:
        p.kickoff = v;
        break;
      case kAngle:
        // The text is kept beside the number so that the radius message can quote the angle as the
        // table writes it.
        p.angle = v, p.angle_text = cell.str();
        break;
      case kPointA:
        p.a_depth = v, p.a_m = parse_number(t.cell(r, Col::Value_m).str());
        break;
      case kPointB:
        p.b_depth = v, p.b_m = parse_number(t.cell(r, Col::Value_m).str());
        break;
      case kDistanceAB:
        p.ab_distance = v;
        break;
      case kVerticalA:
        p.a_vertical = v;
        break;
      case kRealKickoff:
        p.real_kickoff = v;
        break;
    }
  }
  return p;
}

// Every required row must be there; a row without a value only matters where
// the construction reads it (B follows from A and the A–B distance, A's depth
// only feeds the fallback radius), so nothing is drawn from a missing value.
bool design_complete(const DesignParameters& p, bool horizontal) {
  if (p.required_rows < 5 || !p.kickoff || !p.ab_distance) return false;
  if (!horizontal && !p.angle) return false;
  const double theta = deg_to_rad(horizontal ? 90.0 : *p.angle);
  // The radius is (a_vertical − kickoff) / sin(theta), so it needs A's vertical depth and an angle
  // whose sine is not zero. At 90° the sine is 1 and only a missing a_vertical calls for the
  // fallback; at 0° the fallback applies even with a_vertical given.
  const bool fallback_radius = !p.a_vertical || std::sin(theta) == 0;
  return !fallback_radius || p.a_depth.has_value();
}

// Beside a surveyed path the design is the thin line to compare it with.
LineStyle design_style(const PlotSetup& setup) { return line_style(red(), setup.survey ? 1 : 2, 1.0, Dash::Dashed); }

void draw_real_kickoff(Figure& ax, double y, bool side_tracking) {
  const Point at{kWellAxisX, y};
  if (side_tracking) {
    draw_marker(ax, at, marker_style(MarkerKind::FilledCircle, 4, color("orange"), color("orange")));
    draw_marker(ax, at, marker_style(MarkerKind::Cross, 6, black(), black(), 1));
  } else {
    draw_marker(ax, at, marker_style(MarkerKind::FilledCircle, 4, color("blue"), color("blue")));
  }
}

// Arc, hold line, extension and the A, B and real kickoff markers; the
// vertical part is drawn by the caller.
DesignResult draw_build_and_hold(Figure& ax, const DesignParameters& p, const PlotSetup& setup, Narrator& narrator) {
  const LineStyle design = design_style(setup);
  const bool horizontal = setup.is_horizontal();
  const double angle_deg = horizontal ? 90.0 : *p.angle;
  const std::string angle_text = horizontal ? "90.0" : p.angle_text;
  // The 0.0 for a missing a_depth gets here only when design_complete found that the fallback
  // radius is not needed.
  const BuildHoldGeometry g =
      build_and_hold({*p.kickoff, angle_deg, p.a_depth.value_or(0.0), p.a_vertical, *p.ab_distance, kWellAxisX});
  if (g.radius_from_vertical_depth) {
    narrator.progress("辅助圆半径 R = (" + f4(*p.a_vertical) + " - " + f4(*p.kickoff) + ") / sin(" + angle_text +
                      "°) = " + f4(g.radius) + "cm");
  } else {
    narrator.warning(" 未找到A点垂深，使用降级方法计算半径: " + f4(g.radius) + "cm");
  }
  narrator.progress("辅助圆圆心坐标 = (" + f4(g.center_x) + ", " + f4(g.center_y) + ")cm");
  narrator.progress("A点坐标 = (" + f4(g.a_x) + ", " + f4(g.a_y) + ")cm");

  std::vector<Point> arc;
  const double pi = std::numbers::pi;
  for (int i = 0; i < 20; ++i) {
    // Sweeps from pi, the point level with the centre and one radius to its left, to pi − theta,
    // which is A. Dividing by 19 makes the 20 points include both ends. For theta = 90° the last
    // phi is pi/2, which puts A straight below the centre, at center_y + radius.
    const double phi = pi + (static_cast<double>(i) / 19.0) * ((pi - g.theta_rad) - pi);
    arc.push_back({g.center_x + g.radius * std::cos(phi), g.center_y + g.radius * std::sin(phi)});
  }
  draw_line(ax, arc, design);
  draw_line(ax, {{g.a_x, g.a_y}, {g.b_x, g.b_y}}, design);
  // The extension keeps the hold line's direction, (sin, cos) because theta is measured from the
  // vertical. With A and B 5 cm apart it is 0.5 cm long, and at 90° it runs purely sideways.
  const double ext = *p.ab_distance / 10.0;
  draw_line(ax, {{g.b_x, g.b_y}, {g.b_x + ext * std::sin(g.theta_rad), g.b_y + ext * std::cos(g.theta_rad)}}, design);

  // A and B where the well is: on the surveyed path, which the legend's
  // vertical depths are read from, when there is one.
  const auto target_at = [&](double x, double y, const std::optional<double>& md) {
    // Without a survey, or without a depth along the hole for this point, the marker stays on the
    // constructed design line.
    if (!setup.survey || !md) return Point{x, y};
    const DrawnSurveyPoint d = setup.survey->drawing().at(*md);
    return Point{d.x, d.y};
  };
  const MarkerStyle target = marker_style(MarkerKind::FilledCircle, 6, red(), red());
  const TextStyle label = text_style(8, true, black(), HAlign::Left, VAlign::Center);
  const Point a = target_at(g.a_x, g.a_y, p.a_m), b = target_at(g.b_x, g.b_y, p.b_m);
  draw_marker(ax, a, target);
  draw_text(ax, {a.x + 0.1, a.y}, "A", label, drawn_tag(Drawn::TrajectoryLabel));
  draw_marker(ax, b, target);
  draw_text(ax, {b.x + 0.1, b.y}, "B", label, drawn_tag(Drawn::TrajectoryLabel));
  if (p.real_kickoff) draw_real_kickoff(ax, *p.real_kickoff, setup.is_side_tracking);
  // a_y is A on the constructed line, even when the marker was moved to the surveyed path.
  return {g.a_y, *p.kickoff};
}

// With draw false the coordinates are still told, but nothing is added to the figure.
void draw_virtual_point_marker(Figure& ax, const VirtualPoint& vp, bool draw, Narrator& narrator) {
  if (!draw) {
    narrator.progress("虚拟点坐标: (" + f4(vp.x) + ", " + f4(vp.y) + ")cm，但Key验证失败，不绘制虚拟点");
    return;
  }
  const Color purple = color("purple");
  draw_marker(ax, {vp.x, vp.y}, marker_style(MarkerKind::HollowCircle, 4, purple, purple, 1));
  draw_text(ax, {vp.x + 0.1, vp.y}, "虚拟点", text_style(8, true, purple, HAlign::Left, VAlign::Center),
            drawn_tag(Drawn::TrajectoryLabel));
  narrator.progress("绘制虚拟点: (" + f4(vp.x) + ", " + f4(vp.y) + ")cm");
}

}  // namespace

std::optional<VirtualPoint> virtual_point_from_location(const location_file::PathTable& location, Narrator& narrator) {
  try {
    if (location.layers(location_file::Side::Hole).empty()) {
      narrator.warning("未找到井筒坐标列");
      return std::nullopt;
    }
    const auto [xs, ys] = location.hole_wall_values([&](const std::string& column, const std::string& why) {
      narrator.warning("处理列 " + column + " 时出错: " + why);
    });
    // max_element on an empty list returns end(), which must not be dereferenced below.
    if (xs.empty() || ys.empty()) {
      narrator.warning("未找到有效的井筒坐标数据");
      return std::nullopt;
    }
    // The two maxima are taken independently, so the point need not lie on a wall: walls through
    // (3, 10) and (5, 8) give (5, 10).
    VirtualPoint vp{*std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())};
    narrator.progress("从location.csv计算虚拟点坐标: (" + f4(vp.x) + ", " + f4(vp.y) + ")cm");
    return vp;
  } catch (const Error& e) {
    narrator.warning(std::string("计算虚拟点坐标失败: ") + e.what());
    return std::nullopt;
  }
}

std::optional<DesignResult> draw_trajectory_design(Figure& ax, const PlotSetup& setup,
                                                   const deviation_file::Table& deviation_df, double total_height_cm,
                                                   std::optional<VirtualPoint> virtual_point, bool draw_virtual_point,
                                                   Narrator& narrator) {
  ax.rect(kTrajectoryStartCm, 0, setup.trajectory_width_cm, total_height_cm, framed_white());
  const LineStyle design = design_style(setup);
  DesignResult result;
  if (!setup.has_design) {
    // A surveyed well without a design: only the path as drilled is drawn.
    const double bottom = setup.survey->drawing().at(setup.survey->path().bottom_md()).y;
    result = {bottom, bottom};
  } else if (setup.well_type == WellType::Straight) {
    const auto mapping = DepthMapping::load_stratigraphy_mapping(setup.folder / strata_file::kFile, narrator);
    const double kickoff = mapping.calculate_mapped_depth(setup.total_depth_m);
    tell_fallback(narrator, Fallback::StraightKickoffAtTotalDepth, {setup.total_depth_text, f4(kickoff)});
    draw_line(ax, {{kWellAxisX, 0}, {kWellAxisX, kickoff}}, design);
    result = {kickoff, kickoff};
  } else {
    const DesignParameters p = read_design_parameters(deviation_df);
    // This test guards the dereferences of kickoff, angle and ab_distance below. On failure the
    // frame is already in the figure, but no line or virtual point follows.
    if (!design_complete(p, setup.is_horizontal())) {
      narrator.failure("井眼轨迹数据不完整");
      return std::nullopt;
    }
    draw_line(ax, {{kWellAxisX, 0}, {kWellAxisX, *p.kickoff}}, design);
    result = draw_build_and_hold(ax, p, setup, narrator);
  }
  if (virtual_point) draw_virtual_point_marker(ax, *virtual_point, draw_virtual_point, narrator);
  return result;
}

}  // namespace well::plot_well
