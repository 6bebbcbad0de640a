/*
 * Samples a drawn survey into points ordered by measured depth, merging evenly spaced depths with
 * section ends and the last station.
 */
#include "survey_trajectory.h"

#include <algorithm>

namespace well {
namespace {

constexpr int kInsertionPoints = 320;

TrajectoryPoint point_at(const SurveyDrawing& drawing, double md, const char* type, const char* label) {
  const DrawnSurveyPoint d = drawing.at(md);
  TrajectoryPoint p;
  p.point_type = type;
  p.detailed_type = label;
  p.x = d.x;
  p.y = d.y;
  p.actual_depth_m = md;
  p.deviation_angle = d.angle_deg;
  return p;
}

}  // namespace

std::vector<TrajectoryPoint> survey_trajectory_points(const SurveyDrawing& drawing,
                                                      const std::vector<double>& section_ends_m) {
  const SurveyPath& path = drawing.path();
  const double top = path.points().front().md_m, bottom = path.bottom_md();
  const double last_station = path.last_station_md();
  std::vector<double> depths;
  depths.reserve(kInsertionPoints + section_ends_m.size() + 1);
  // Dividing by 321 keeps both ends out: from 0 to 3210 m the step is 10 m, giving 10 to 3200.
  for (int k = 1; k <= kInsertionPoints; ++k) depths.push_back(top + (bottom - top) * k / (kInsertionPoints + 1));
  // The last station too, where the projection begins.
  for (double d : section_ends_m) depths.push_back(d);
  depths.push_back(last_station);
  // Strict bounds, because top and bottom are added separately below; the negated test also drops
  // NaN, which would break the sort.
  std::erase_if(depths, [&](double d) { return !(d > top && d < bottom); });
  std::sort(depths.begin(), depths.end());
  // Needs the sorted order and removes exact repeats only, such as a section end at 500 m meeting
  // sample 50 above.
  depths.erase(std::unique(depths.begin(), depths.end()), depths.end());

  std::vector<TrajectoryPoint> points;
  points.reserve(depths.size() + 2);
  points.push_back(point_at(drawing, top, "起始点", "起始点"));
  // The last station itself still counts as drilled.
  for (double d : depths)
    points.push_back(point_at(drawing, d, "插入点", d > last_station ? "投影段插入点" : "实钻轨迹插入点"));
  points.push_back(point_at(drawing, bottom, "井底", bottom > last_station ? "投影井底" : "实钻井底"));
  return points;
}

}  // namespace well
