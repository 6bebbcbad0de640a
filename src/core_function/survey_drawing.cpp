#include "survey_drawing.h"

#include <cmath>
#include <numbers>

#include "build_hold.h"

namespace well {

SurveyDrawing::SurveyDrawing(const SurveyPath& path, const DepthMapping& mapping)
    : path_(path), mapping_(mapping), scale_(mapping.average_scale()) {}

DrawnSurveyPoint SurveyDrawing::at(double md) const {
  DrawnSurveyPoint d;
  d.point = path_.at(md);
  d.y = mapping_.calculate_mapped_depth(d.point.tvd_m);
  d.x = kWellAxisX + path_.vertical_section(d.point) * scale_;
  // The drawn tangent: the survey direction with each axis at its scale
  // (the vertical one of the layer round the point).
  const double pi = std::numbers::pi;
  const double inc = d.point.inc_deg * pi / 180, azi = d.point.azi_deg * pi / 180;
  const double vs_azi = path_.section_azimuth_deg() * pi / 180;
  const double h = 0.01;
  const double vertical_scale = (mapping_.calculate_mapped_depth(d.point.tvd_m + h) - d.y) / h;
  const double dy = std::cos(inc) * vertical_scale;
  const double dx = std::sin(inc) * std::cos(azi - vs_azi) * scale_;
  if (std::hypot(dx, dy) > 1e-12) d.angle_deg = std::atan2(dx, dy) * 180 / pi;
  return d;
}

}  // namespace well
