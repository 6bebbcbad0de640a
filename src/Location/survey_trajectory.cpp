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
  const auto& stations = drawing.path().points();
  const double top = stations.front().md_m, bottom = stations.back().md_m;
  std::vector<double> depths;
  depths.reserve(kInsertionPoints + section_ends_m.size());
  for (int k = 1; k <= kInsertionPoints; ++k) depths.push_back(top + (bottom - top) * k / (kInsertionPoints + 1));
  for (double d : section_ends_m)
    if (d > top && d < bottom) depths.push_back(d);
  std::sort(depths.begin(), depths.end());
  depths.erase(std::unique(depths.begin(), depths.end()), depths.end());

  std::vector<TrajectoryPoint> points;
  points.reserve(depths.size() + 2);
  points.push_back(point_at(drawing, top, "起始点", "起始点"));
  for (double d : depths) points.push_back(point_at(drawing, d, "插入点", "实钻轨迹插入点"));
  points.push_back(point_at(drawing, bottom, "井底", "实钻井底"));
  return points;
}

}  // namespace well
