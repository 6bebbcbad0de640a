/*
 * Turns a well's construction parameters into an ordered list of path points. One of the two
 * parameter readers runs first; generate_trajectory_points then solves the build-and-hold
 * geometry, lets calculate_segment_lengths share out the insertion points, and appends key and
 * insertion points through one sink. Two scales run side by side: positions come from the
 * parameters in drawing cm, depths from the key depths in metres. Angles are filled in last, and
 * calculate_direction_vector later works from a single finished point.
 */
#include "trajectory_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "build_hold.h"
#include "error.h"
#include "fallbacks.h"
#include "numfmt.h"
#include "trajectory_narrator.h"

namespace well {
namespace {

constexpr int kInsertionPointBudget = 320;
// The values index kSectionLabels and both arrays of SegmentPlan, so the three orders must change
// together.
enum Section { kVertical = 0, kBuild = 1, kHold = 2 };
const char* const kSectionLabels[] = {"直井段插入点", "造斜段插入点", "稳斜段插入点"};

double rad_to_deg(double rad) { return rad * (180.0 / std::numbers::pi); }

// Points are appended in path order; each knows its own depth.
class PointSink {
 public:
  explicit PointSink(std::vector<TrajectoryPoint>& points) : points_(points) {}
  void key(const char* type, double x, double y, double depth) {
    points_.push_back({type, type, x, y, depth, {}, {}, {}});
  }
  // The k-th of n insertion points of a section between two key depths.
  void insertion(Section s, int k, int n, double x, double y, double from, double to,
                 std::optional<double> cx = std::nullopt, std::optional<double> cy = std::nullopt) {
    // The depth steps by 1/n and starts at the key depth before the section: n = 4 from 100 to 200
    // gives 100, 125, 150, 175. The cast keeps the division out of integers.
    const double depth = from + (static_cast<double>(k - 1) / n) * (to - from);
    points_.push_back({"插入点", kSectionLabels[s], x, y, depth, {}, cx, cy});
  }

 private:
  std::vector<TrajectoryPoint>& points_;
};

// Labels are matched by content, so a changed label text must change here as well. Insertion
// points on the arc match nothing and get no angle; their direction comes from the stored centre
// instead.
std::optional<double> angle_for(const TrajectoryPoint& p, const std::optional<double>& ab_angle) {
  if (p.point_type == "起始点" || p.point_type == "造斜点") return 0.0;
  if (p.point_type == "A点" || p.point_type == "B点") return ab_angle;
  if (p.detailed_type == kSectionLabels[kVertical]) return 0.0;
  if (p.detailed_type == kSectionLabels[kHold]) return ab_angle;
  return std::nullopt;
}

BuildHoldGeometry geometry_of(const DeviationParameters& p) {
  return build_and_hold(
      {p.kickoff_depth, p.deviation_angle, p.target_a_depth, p.target_a_vertical_depth, p.ab_distance, kWellAxisX});
}

// Build arc and hold line, from the kickoff point to B.
void sample_build_and_hold(const BuildHoldGeometry& g, const SegmentPlan& plan, const KeyDepths& d, PointSink& sink) {
  const int n_arc = plan.points[kBuild];
  for (int j = 1; j <= n_arc; ++j) {
    // phi = π is the point straight left of the centre, and it falls by theta along the arc.
    // Dividing by n_arc + 1 leaves both ends to the key points: two points on a 90° arc sit at
    // 150° and 120°.
    const double phi = std::numbers::pi - (static_cast<double>(j) / (n_arc + 1)) * g.theta_rad;
    sink.insertion(kBuild, j, n_arc, g.center_x + g.radius * std::cos(phi), g.center_y + g.radius * std::sin(phi),
                   d.kickoff, d.target_a, g.center_x, g.center_y);
  }
  sink.key("A点", g.a_x, g.a_y, d.target_a);
  const int n_hold = plan.points[kHold];
  for (int k = 1; k <= n_hold; ++k) {
    const double t = static_cast<double>(k) / (n_hold + 1);
    sink.insertion(kHold, k, n_hold, g.a_x + t * (g.b_x - g.a_x), g.a_y + t * (g.b_y - g.a_y), d.target_a, d.target_b);
  }
  sink.key("B点", g.b_x, g.b_y, d.target_b);
}

}  // namespace

DeviationParameters straight_well_parameters(const deviation_file::Table& df,
                                             const std::function<double()>& map_total_depth,
                                             const std::string& total_depth_text, double total_height_cm,
                                             TrajectoryNarrator& narrator) {
  using namespace deviation_file;
  DeviationParameters p;
  df.require({Col::Name});
  if (const auto row = first_row(df, kKickoff)) {
    const auto value = df.numeric(*row, Col::Mapped_cm);
    // A kickoff row without a value is an error; the total depth and the default stand in only for
    // a missing row.
    if (!value) fail(std::string("井斜参数 ") + name(kKickoff) + " 没有映射值");
    p.kickoff_depth = *value;
    narrator.straight_kickoff_from_table(p.kickoff_depth);
  } else {
    // An Error from the mapping is not passed on but leads to the share of the drawing height.
    try {
      p.kickoff_depth = map_total_depth();
      narrator.straight_kickoff_at_total_depth(total_depth_text, p.kickoff_depth);
    } catch (const Error&) {
      p.kickoff_depth = fallback_rule(Fallback::StraightKickoffDefault).value * total_height_cm;
      narrator.straight_kickoff_default(p.kickoff_depth);
    }
  }
  // A and B collapse onto the kickoff; the angle and the A to B distance keep their zeros.
  p.target_a_depth = p.target_b_depth = p.kickoff_depth;
  return p;
}

DeviationParameters deviated_well_parameters(const deviation_file::Table& df, bool horizontal) {
  using namespace deviation_file;
  df.require({Col::Name, Col::Mapped_cm});
  // The rows the construction names, the five it cannot do without first.
  static const Parameter kUsed[] = {kKickoff, kAngle, kPointA, kPointB, kDistanceAB, kVerticalA};
  std::map<Parameter, std::optional<double>> found;
  for (std::size_t r = 0; r < df.row_count(); ++r) {
    const std::optional<Parameter> p = parameter_of(df, r);
    if (!p || std::find(std::begin(kUsed), std::end(kUsed), *p) == std::end(kUsed)) continue;
    try {
      // With duplicate rows the last one wins, even if it reads as no value.
      found[*p] = df.numeric(r, Col::Mapped_cm);
    } catch (const Error& e) {
      fail(std::string("井斜参数 ") + name(*p) + " 的映射值无效: " + e.what());
    }
  }
  // Stops short of kVerticalA, so the order of kUsed decides which rows are mandatory. This checks
  // that a row exists; needed() checks that it holds a value.
  for (std::size_t i = 0; i < 5; ++i)
    if (!found.count(kUsed[i])) fail(std::string("井斜数据缺少参数: ") + name(kUsed[i]));
  auto needed = [&](Parameter p) {
    const std::optional<double>& v = found.at(p);
    if (!v) fail(std::string("井斜参数 ") + name(p) + " 没有映射值");
    return *v;
  };
  DeviationParameters p;
  p.kickoff_depth = needed(kKickoff);
  // A horizontal well is built at 90° whatever the angle row says.
  p.deviation_angle = horizontal ? 90.0 : needed(kAngle);
  if (auto it = found.find(kVerticalA); it != found.end()) p.target_a_vertical_depth = it->second;
  // A's measured depth is demanded when the vertical depth is absent or the sine of the angle is
  // 0, since the radius from vertical depth divides by that sine.
  const bool radius_from_a_depth = !p.target_a_vertical_depth || std::sin(deg_to_rad(p.deviation_angle)) == 0;
  // Unread placeholders (0.0) where the row has no value and nothing needs it.
  p.target_a_depth = radius_from_a_depth ? needed(kPointA) : found.at(kPointA).value_or(0.0);
  p.target_b_depth = found.at(kPointB).value_or(0.0);
  p.ab_distance = needed(kDistanceAB);
  return p;
}

namespace {

// A section's share of the points; a share no int holds (lengths beyond any
// real well, or not numbers at all) is refused rather than cast.
int point_count(double share_of_budget) {
  const double n = round_half_even(share_of_budget);
  // Written as a negated comparison so that NaN, which compares false, is refused too; casting
  // such a value to int would be undefined.
  if (!(std::abs(n) < 1e9)) fail("轨迹段长度超出可计算的范围（井深或距离过大）");
  return static_cast<int>(n);
}

}  // namespace

SegmentPlan calculate_segment_lengths(const DeviationParameters& d, WellType type, TrajectoryNarrator& narrator) {
  SegmentPlan plan;
  plan.lengths[kVertical] = std::abs(d.kickoff_depth);
  if (type != WellType::Straight) {
    plan.lengths[kBuild] = geometry_of(d).arc_length();
    plan.lengths[kHold] = d.ab_distance;
  }
  const double total = plan.lengths[kVertical] + plan.lengths[kBuild] + plan.lengths[kHold];
  int assigned = 0;
  for (int s = 0; s < 3; ++s) {
    int n = 0;
    // With no length at all the whole budget goes to the vertical section, which also avoids
    // dividing by zero.
    if (total <= 0)
      n = s == kVertical ? kInsertionPointBudget : 0;
    else if (plan.lengths[s] > 0)
      n = std::max(1, point_count(plan.lengths[s] / total * kInsertionPointBudget));
    plan.points[s] = n;
    assigned += n;
  }
  // The vertical section absorbs the rounding difference. Three equal lengths get 107 points each
  // (106.67 rounded), 321 in all, so the vertical section drops to 106.
  plan.points[kVertical] += kInsertionPointBudget - assigned;
  // Rounding and the one-point minimum can overshoot the budget by a point or
  // two; when the vertical section cannot give them back (a kickoff at the
  // surface), the section with the most points does.
  if (plan.points[kVertical] < 0) {
    const int excess = -plan.points[kVertical];
    plan.points[kVertical] = 0;
    // Lengths 0, 1000 and 1 give 0, 320 and 1 points; the excess of 1 comes off the build section,
    // leaving 319. A tie also takes from the build section.
    plan.points[plan.points[kBuild] >= plan.points[kHold] ? kBuild : kHold] -= excess;
  }
  narrator.segments_planned(plan, total);
  return plan;
}

TrajectoryPath generate_trajectory_points(const DeviationParameters& p, WellType type, const KeyDepths& d,
                                          TrajectoryNarrator& narrator) {
  TrajectoryPath path;
  const bool straight = type == WellType::Straight;
  std::optional<BuildHoldGeometry> g;
  if (!straight) {
    g = geometry_of(p);
    narrator.build_radius(p, *g);
  }
  path.plan = calculate_segment_lengths(p, type, narrator);
  PointSink sink(path.points);
  sink.key("起始点", kWellAxisX, 0.0, d.start);
  const int n_vertical = path.plan.points[kVertical];
  for (int i = 1; i <= n_vertical; ++i) {
    const double t = static_cast<double>(i) / (n_vertical + 1);
    sink.insertion(kVertical, i, n_vertical, kWellAxisX, t * p.kickoff_depth, d.start, d.kickoff);
  }
  // A straight well's path ends with this point; no A or B is appended for it.
  sink.key("造斜点", kWellAxisX, p.kickoff_depth, d.kickoff);
  if (straight) {
    path.ab_deviation_angle = 0.0;
    narrator.straight_hold();
  } else {
    path.ab_deviation_angle = g->b_x == g->a_x ? 0.0 : rad_to_deg(std::atan2(g->b_x - g->a_x, g->b_y - g->a_y));
    narrator.design_points(*g, *path.ab_deviation_angle);
    sample_build_and_hold(*g, path.plan, d, sink);
  }
  // Has to follow the sampling and the hold angle, which A, B and the hold points all take. That
  // angle is measured from the coordinates of A and B, not copied from the parameters.
  for (auto& point : path.points) point.deviation_angle = angle_for(point, path.ab_deviation_angle);
  return path;
}

// A stored centre takes precedence over the angle. A point lying on its centre has no direction,
// so both parts stay empty.
DirectionVector calculate_direction_vector(const TrajectoryPoint& point) {
  if (point.aux_center_x && point.aux_center_y) {
    const double dx = point.x - *point.aux_center_x;
    const double dy = point.y - *point.aux_center_y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) return {-dx / length, -dy / length};
    return {};
  }
  if (point.deviation_angle) {
    const double alpha = deg_to_rad(*point.deviation_angle);
    // y grows downwards, so a vertical path (0°) gives (1, 0), to the right, and a horizontal one
    // (90°) gives (0, -1), upwards.
    return {std::cos(alpha), -std::sin(alpha)};
  }
  return {};
}

}  // namespace well
