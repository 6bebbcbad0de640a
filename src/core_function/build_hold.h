// The build-and-hold construction in drawing cm, the one geometry of the
// designed well path: vertical from the kickoff point on the well axis, a
// build arc on an auxiliary circle to target point A at the deviation angle,
// then a straight hold for the A-B distance to B. The trajectory stage and the
// plot build it on the axis at x = 8.6; the detailed report with its own x.
#pragma once

#include <optional>

namespace well {

inline constexpr double kWellAxisX = 8.6;

// Degrees to radians as x * (pi / 180), the rounding every stage must share.
inline double deg_to_rad(double deg) { return deg * (3.141592653589793 / 180.0); }
// Divisor of the radius when A's vertical depth is unknown (deliberately not pi).
inline constexpr double kRadiusFallbackDivisor = 3.1415;

struct BuildHoldInput {
  double kickoff_depth = 0;  // drawing cm
  double angle_deg = 0;
  double target_a_depth = 0;  // read only by the fallback radius
  std::optional<double> target_a_vertical_depth;
  double ab_distance = 0;
  double axis_x = kWellAxisX;
};

struct BuildHoldGeometry {
  double theta_rad = 0;
  double radius = 0;
  bool radius_from_vertical_depth = false;  // false: the 3.1415 fallback was used
  double center_x = 0, center_y = 0;
  double a_x = 0, a_y = 0;
  double b_x = 0, b_y = 0;
  double arc_length() const { return radius * theta_rad; }
};

// R = (Av - K) / sin θ, or (A - K) / 3.1415 when Av is unknown or θ = 0.
BuildHoldGeometry build_and_hold(const BuildHoldInput& in);

// The build arc's relations A = K + R·θ and Av = K + R·sin θ complete the
// depth the document leaves out from the two it gives: K, then A, then Av,
// each rule on the values the earlier ones left (in any one unit).
struct BuildArcDepths {
  std::optional<double> kickoff, target_a, target_a_vertical;
};
struct BuildArcCompletion {
  BuildArcDepths depths;
  bool kickoff_derived = false;
  std::optional<double> radius_for_a;         // R = (Av - K) / sin θ, when A was derived
  std::optional<double> radius_for_vertical;  // R = (A - K) / θ, when Av was derived
};
BuildArcCompletion complete_build_arc(const BuildArcDepths& given, double angle_deg);

}  // namespace well
