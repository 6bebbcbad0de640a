/*
 * Solves two separate problems of one build arc: placing its centre and the points A and B in the
 * plane, and filling in a missing depth. Neither calls the other; they share only the degree
 * conversion and the arc's sine relation.
 */
#include "build_hold.h"

#include <cmath>
#include <numbers>

namespace well {

BuildHoldGeometry build_and_hold(const BuildHoldInput& in) {
  const double pi = std::numbers::pi;
  BuildHoldGeometry g;
  g.theta_rad = deg_to_rad(in.angle_deg);
  // A zero sine would divide by zero, so a vertical well takes the fallback radius even when A's
  // vertical depth is known.
  g.radius_from_vertical_depth = in.target_a_vertical_depth.has_value() && std::sin(g.theta_rad) != 0;
  g.radius = g.radius_from_vertical_depth ? (*in.target_a_vertical_depth - in.kickoff_depth) / std::sin(g.theta_rad)
                                          : (in.target_a_depth - in.kickoff_depth) / kRadiusFallbackDivisor;
  g.center_x = in.axis_x + g.radius;
  g.center_y = in.kickoff_depth;
  // Angle pi is the kickoff point, the circle's leftmost; at 90° the arc ends at center_x, one
  // radius below kickoff.
  g.a_x = g.center_x + g.radius * std::cos(pi - g.theta_rad);
  g.a_y = g.center_y + g.radius * std::sin(pi - g.theta_rad);
  g.b_x = g.a_x + in.ab_distance * std::sin(g.theta_rad);
  g.b_y = g.a_y + in.ab_distance * std::cos(g.theta_rad);
  return g;
}

BuildArcCompletion complete_build_arc(const BuildArcDepths& given, double angle_deg) {
  const double theta = deg_to_rad(angle_deg);
  const double sin_t = std::sin(theta);
  BuildArcCompletion c;
  c.depths = given;
  // These references alias the result, so a depth derived by one rule feeds the next.
  auto& k = c.depths.kickoff;
  auto& a = c.depths.target_a;
  auto& av = c.depths.target_a_vertical;
  if (!k && a && av && sin_t != theta && sin_t != 0) {
    // Eliminating R from both relations leaves K alone; θ = 0 would make the divisor zero.
    k = (*a * sin_t - *av * theta) / (sin_t - theta);
    c.kickoff_derived = true;
  }
  if (!a && k && av && sin_t != 0) {
    const double r = (*av - *k) / sin_t;
    a = r * theta + *k;
    c.radius_for_a = r;
  }
  if (!av && k && a && theta != 0) {
    const double r = (*a - *k) / theta;
    av = r * sin_t + *k;
    c.radius_for_vertical = r;
  }
  return c;
}

}  // namespace well
