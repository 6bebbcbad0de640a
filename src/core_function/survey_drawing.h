// Where the surveyed path stands in the drawing: a point of true vertical
// depth z and vertical section v is drawn at y = the mapped depth of z
// (through the stratigraphy column, as every depth) and x = the well axis +
// v × the column's average scale. The angle is the drawn path's, from the
// downward vertical, which sets the walls perpendicular to the drawn path.
#pragma once

#include <optional>

#include "depth_mapping.h"
#include "survey.h"

namespace well {

struct DrawnSurveyPoint {
  SurveyPoint point;
  double x = 0, y = 0;
  std::optional<double> angle_deg;  // none where the drawn path stands still
};

class SurveyDrawing {
 public:
  // Error when the column has no scale (see DepthMapping::average_scale).
  SurveyDrawing(const SurveyPath& path, const DepthMapping& mapping);

  DrawnSurveyPoint at(double md_m) const;
  double scale_cm_per_m() const { return scale_; }
  const SurveyPath& path() const { return path_; }

 private:
  const SurveyPath& path_;
  const DepthMapping& mapping_;
  double scale_;
};

}  // namespace well
