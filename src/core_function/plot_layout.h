// The column layout of the diagram in drawing cm, which the trajectory stage
// keeps as well: the stratigraphy column from x = 0, the drilling fluid
// column after it, then the trajectory area, whose width depends on the well
// type. The well axis stands at a fixed x (build_hold.h).
#pragma once

#include "well_type.h"

namespace well {

inline constexpr double kLayerWidthCm = 2.123;
inline constexpr double kDrillingFluidWidthCm = 3.0;
inline constexpr double kTrajectoryStartCm = kLayerWidthCm + kDrillingFluidWidthCm;

// 12 cm for a horizontal well, 9 for a deviated one, 6 for a straight one.
inline double trajectory_width_cm(WellType type) {
  switch (type) {
    case WellType::Horizontal:
      return 12.0;
    case WellType::Deviated:
      return 9.0;
    default:
      return 6.0;
  }
}

}  // namespace well
