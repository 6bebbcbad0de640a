#include "path_views_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "build_hold.h"
#include "error.h"

namespace well::plot_well {
namespace {

// Metres of path between samples of a survey arc: a curve at true scale
// without visible corners, a point at least at every station.
constexpr double kSampleStepM = 10.0;
constexpr int kArcSamples = 90;

PathPosition position_of(const SurveyPoint& p) { return {p.md_m, p.north_m, p.east_m, p.tvd_m}; }

// The grid step for a scale: the smallest 1, 2 or 5 × 10^k metres that is
// at least 1.5 cm on the sheet, so grid lines stay apart and labels fit.
double grid_step_m(int denominator) {
  const double at_least = 0.015 * denominator;
  for (double decade = 0.1;; decade *= 10)
    for (double f : {1.0, 2.0, 5.0})
      if (f * decade >= at_least - 1e-9) return f * decade;
}

// The round scales tried, smallest first: 1:100, 1:200, 1:500, 1:1000, ….
std::vector<int> round_scales() {
  std::vector<int> out;
  for (int decade = 100; decade <= 10000000; decade *= 10)
    for (int f : {1, 2, 5}) out.push_back(f * decade);
  return out;
}

// The grid lines round [lo, hi]: a point nearer an edge than a third of a
// step gets one more step, so that no mark sits on the frame.
std::pair<double, double> grid_span(double lo, double hi, double step, bool margin_low) {
  double a = std::floor(lo / step) * step;
  double b = std::ceil(hi / step) * step;
  if (margin_low && lo - a < step / 3) a -= step;
  if (b - hi < step / 3) b += step;
  return {a, b};
}

}  // namespace

PathPosition survey_position(const SurveyPath& path, double md_m) { return position_of(path.at(md_m)); }

PathLine survey_line(const SurveyPath& path) {
  // The stations above the bottom, then the bottom: a survey deeper than the
  // well ends there, one that stops short is projected down to it.
  std::vector<double> breaks;
  for (const SurveyPoint& p : path.points())
    if (p.md_m < path.bottom_md()) breaks.push_back(p.md_m);
  breaks.push_back(path.bottom_md());
  PathLine line;
  line.points.push_back(survey_position(path, breaks.front()));
  for (std::size_t i = 1; i < breaks.size(); ++i) {
    const double from = breaks[i - 1], to = breaks[i];
    const int n = static_cast<int>(std::clamp(std::ceil((to - from) / kSampleStepM), 1.0, 1000.0));
    for (int k = 1; k <= n; ++k) line.points.push_back(survey_position(path, k == n ? to : from + (to - from) * k / n));
  }
  const double last = path.last_station_md();
  line.measured = static_cast<std::size_t>(
      std::count_if(line.points.begin(), line.points.end(), [&](const PathPosition& p) { return p.md_m <= last; }));
  return line;
}

DesignPath::DesignPath(const DesignDepths& depths, std::optional<double> azimuth_deg, double bottom_m)
    : d_(depths), azimuth_(azimuth_deg), bottom_m_(bottom_m) {
  const BuildArcCompletion arc =
      complete_build_arc({d_.kickoff_m, d_.target_a_m, d_.target_a_vertical_m}, d_.angle_deg);
  d_.kickoff_m = arc.depths.kickoff;
  d_.target_a_m = arc.depths.target_a;
  d_.target_a_vertical_m = arc.depths.target_a_vertical;
  if (!d_.kickoff_m || !d_.target_a_m || d_.angle_deg <= 0) return;
  const double ab = d_.ab_distance_m.value_or(d_.target_b_m ? std::abs(*d_.target_b_m - *d_.target_a_m) : 0.0);
  const BuildHoldGeometry g =
      build_and_hold({*d_.kickoff_m, d_.angle_deg, *d_.target_a_m, d_.target_a_vertical_m, ab, 0.0});
  if (!std::isfinite(g.radius) || g.radius <= 0) return;
  built_ = true;
  radius_ = g.radius;
  theta_ = g.theta_rad;
  hold_m_ = ab;
  a_md_ = *d_.target_a_m;
  b_md_ = d_.target_b_m.value_or(a_md_ + ab);
}

PathPosition DesignPath::place(double displacement_m, double tvd_m, double md_m) const {
  const double az = deg_to_rad(azimuth_.value_or(0.0));
  return {md_m, displacement_m * std::cos(az), displacement_m * std::sin(az), tvd_m};
}

PathPosition DesignPath::at(double md_m) const {
  const double k = d_.kickoff_m.value_or(0.0);
  if (!built_ || md_m <= k) return place(0, md_m, md_m);
  const double pi = std::numbers::pi;
  if (md_m <= a_md_ && a_md_ > k) {
    const double phi = pi - (md_m - k) / (a_md_ - k) * theta_;
    return place(radius_ + radius_ * std::cos(phi), k + radius_ * std::sin(phi), md_m);
  }
  // Along the hold, A to B spread over its length, beyond B metre for metre.
  const double along = md_m <= b_md_ && b_md_ > a_md_ ? (md_m - a_md_) / (b_md_ - a_md_) * hold_m_
                                                      : hold_m_ + (md_m - std::max(a_md_, b_md_));
  const double ax = radius_ + radius_ * std::cos(pi - theta_), ay = k + radius_ * std::sin(pi - theta_);
  return place(ax + along * std::sin(theta_), ay + along * std::cos(theta_), md_m);
}

PathLine DesignPath::line() const {
  PathLine line;
  const double end = built_ ? std::max(b_md_, a_md_) : bottom_m_;
  line.points.push_back(at(0));
  if (built_) {
    const double k = *d_.kickoff_m;
    line.points.push_back(at(k));
    for (int i = 1; i <= kArcSamples; ++i) line.points.push_back(at(k + (a_md_ - k) * i / kArcSamples));
  }
  if (end > line.points.back().md_m) line.points.push_back(at(end));
  line.measured = line.points.size();
  return line;
}

double vertical_section(const PathPosition& p, double azimuth_deg) {
  const double az = deg_to_rad(azimuth_deg);
  return p.north_m * std::cos(az) + p.east_m * std::sin(az);
}

Closure closure_of(const PathPosition& p) {
  Closure c;
  c.distance_m = std::hypot(p.north_m, p.east_m);
  if (c.distance_m > 0) {
    c.azimuth_deg = std::atan2(p.east_m, p.north_m) * 180.0 / std::numbers::pi;
    if (c.azimuth_deg < 0) c.azimuth_deg += 360.0;
  }
  return c;
}

Point ViewLayout::world_of(ViewKind kind, const PathPosition& p, double section_azimuth_deg) {
  if (kind == ViewKind::Plan) return {p.east_m, p.north_m};
  return {vertical_section(p, section_azimuth_deg), p.tvd_m};
}

ViewLayout ViewLayout::fit(ViewKind kind, const std::vector<Point>& world) {
  // The wellhead is always in view; a plan at least kMinPlanHalfSpanM round it.
  const double r = kind == ViewKind::Plan ? kMinPlanHalfSpanM : 0.0;
  double x_lo = -r, x_hi = r, y_lo = -r, y_hi = r;
  for (const Point& p : world) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    x_lo = std::min(x_lo, p.x), x_hi = std::max(x_hi, p.x);
    y_lo = std::min(y_lo, p.y), y_hi = std::max(y_hi, p.y);
  }
  const bool plan = kind == ViewKind::Plan;
  for (int denominator : round_scales()) {
    ViewLayout v;
    v.kind_ = kind;
    v.denominator_ = denominator;
    v.grid_m_ = grid_step_m(denominator);
    std::tie(v.x0_, v.x1_) = grid_span(x_lo, x_hi, v.grid_m_, true);
    // The section starts at the surface; the plan has room all round.
    std::tie(v.y0_, v.y1_) = grid_span(y_lo, y_hi, v.grid_m_, plan || y_lo < 0);
    const double per_m = 100.0 / denominator;
    const double slack = 1e-9;  // a grid exactly the sheet's size fits
    if ((v.x1_ - v.x0_) * per_m <= kMaxPlotWidthCm + slack && (v.y1_ - v.y0_) * per_m <= kMaxPlotHeightCm + slack)
      return v;
  }
  fail("井眼轨迹水平范围过大，无法按比例绘制");
}

Point ViewLayout::to_picture(Point world) const {
  const double per_m = 100.0 / denominator_;
  const double y = kind_ == ViewKind::Plan ? (y1_ - world.y) : (world.y - y0_);
  return {kLeftCm + (world.x - x0_) * per_m, kTopCm + y * per_m};
}

Box ViewLayout::plot_area() const {
  const Point a = to_picture({x0_, kind_ == ViewKind::Plan ? y1_ : y0_});
  const Point b = to_picture({x1_, kind_ == ViewKind::Plan ? y0_ : y1_});
  return {a.x, a.y, b.x, b.y};
}

double ViewLayout::picture_width_cm() const { return std::max(plot_area().x1 + kRightCm, kMinWidthCm); }
double ViewLayout::picture_height_cm() const { return plot_area().y1 + kBottomCm; }

}  // namespace well::plot_well
