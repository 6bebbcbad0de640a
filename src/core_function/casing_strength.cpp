/*
 * Rates a pipe from its diameter, wall and yield strength. For collapse, the yield strength fixes
 * the factors, the factors fix the D/t limits, and the limits choose one of four formulas; this
 * runs once unrounded and once on rounded D/t and limits. Burst and body yield need one formula
 * each and round only the result. No state is kept between calls.
 */
#include "casing_strength.h"

#include <cmath>

namespace well {
namespace {

// The elastic collapse constant 2E/(1 − ν²) of API TR 5C3, psi.
constexpr double kElastic = 46.95e6;

// The nearest multiple of step, halves up. An exact half (9,955 psi of a 7"
// 26 lb/ft P110 burst) may come out of the arithmetic a hair below, so a
// millionth of a step decides for it, as the published tables round it.
double round_to_step(double v, double step) { return std::floor(v / step + 0.5 + 1e-6) * step; }

}  // namespace

std::string_view regime_name(CollapseRegime regime) {
  switch (regime) {
    case CollapseRegime::yield:
      return "屈服";
    case CollapseRegime::plastic:
      return "塑性";
    case CollapseRegime::transition:
      return "过渡";
    case CollapseRegime::elastic:
      return "弹性";
  }
  return "";
}

CollapseFactors collapse_factors(double yp) {
  CollapseFactors k;
  k.a = 2.8762 + 0.10679e-5 * yp + 0.21301e-10 * yp * yp - 0.53132e-16 * yp * yp * yp;
  k.b = 0.026233 + 0.50609e-6 * yp;
  k.c = -465.93 + 0.030867 * yp - 0.10483e-7 * yp * yp + 0.36989e-13 * yp * yp * yp;
  // F and G make the transition line meet the elastic curve tangentially.
  const double ba = k.b / k.a, q = 3 * ba / (2 + ba);
  // q is the reciprocal of the D/t where transition meets elastic, so F comes from setting the two
  // formulas equal there. regime_limits computes the same D/t as transition_elastic; change the
  // two together.
  k.f = kElastic * q * q * q / (yp * (q - ba) * (1 - q) * (1 - q));
  k.g = k.f * ba;
  return k;
}

CollapseFactors tabulated(const CollapseFactors& k) {
  return {round_to_step(k.a, 1e-3), round_to_step(k.b, 1e-4), round_to_step(k.c, 1), round_to_step(k.f, 1e-3),
          round_to_step(k.g, 1e-4)};
}

RegimeLimits regime_limits(double yp) {
  const CollapseFactors k = collapse_factors(yp);
  const double bc = k.b + k.c / yp;
  RegimeLimits l;
  // The positive root of bc·x² − (A − 2)·x − 2 = 0, which is the yield formula set equal to the
  // plastic one at D/t = x.
  l.yield_plastic = (std::sqrt((k.a - 2) * (k.a - 2) + 8 * bc) + (k.a - 2)) / (2 * bc);
  // Here the plastic and transition formulas give the same pressure, so collapse strength does not
  // jump at the limit.
  l.plastic_transition = yp * (k.a - k.f) / (k.c + yp * (k.b - k.g));
  l.transition_elastic = (2 + k.b / k.a) / (3 * k.b / k.a);
  return l;
}

RegimeLimits tabulated(const RegimeLimits& l) {
  return {round_to_step(l.yield_plastic, 0.01), round_to_step(l.plastic_transition, 0.01),
          round_to_step(l.transition_elastic, 0.01)};
}

Collapse collapse_at(double dt, double yp, const CollapseFactors& k, const RegimeLimits& l) {
  // The tests rely on the limits rising in this order, since each one assumes that the thicker
  // regimes are already ruled out.
  if (dt <= l.yield_plastic) return {CollapseRegime::yield, 2 * yp * (dt - 1) / (dt * dt)};
  if (dt <= l.plastic_transition) return {CollapseRegime::plastic, yp * (k.a / dt - k.b) - k.c};
  if (dt <= l.transition_elastic) return {CollapseRegime::transition, yp * (k.f / dt - k.g)};
  return {CollapseRegime::elastic, kElastic / (dt * (dt - 1) * (dt - 1))};
}

CollapseRating collapse_rating(double d_over_t, double yp) {
  const CollapseFactors k = collapse_factors(yp);
  const RegimeLimits limits = regime_limits(yp);
  CollapseRating r;
  r.d_over_t = d_over_t;
  r.d_over_t_table = round_to_step(d_over_t, 0.01);
  const Collapse exact = collapse_at(d_over_t, yp, k, limits);
  // The factors stay unrounded here; only D/t, the limits and the final pressure are rounded.
  // Close to a limit this route can land in another regime than the exact one, which is why both
  // regimes are kept.
  const Collapse table = collapse_at(r.d_over_t_table, yp, k, tabulated(limits));
  r.regime = exact.regime;
  r.regime_table = table.regime;
  r.psi = {exact.psi, round_to_step(table.psi, 10)};
  return r;
}

Rating burst_rating_psi(double od_in, double wall_in, double yp) {
  // A 7" P110 pipe with a 0.362" wall gives 0.875 · 2 · 110,000 · 0.362 / 7 = 9,955 psi, tabulated
  // as 9,960.
  const double p = 0.875 * 2 * yp * wall_in / od_in;
  return {p, round_to_step(p, 10)};
}

Rating body_yield_lbf(double od_in, double wall_in, double yp) {
  const double id_in = od_in - 2 * wall_in;
  // The same 7" pipe has an inside diameter of 6.276" and yields at about 830,404 lbf, tabulated
  // as 830,000.
  const double f = 0.7854 * (od_in * od_in - id_in * id_in) * yp;
  return {f, round_to_step(f, 1000)};
}

PipeRatings rate_pipe(const CasingPipe& pipe, CasingGrade grade) {
  // The ratings are in psi and lbf, so the pipe's inch fields are used and its mm fields are
  // ignored.
  const double yp = min_yield_psi(grade);
  return {collapse_rating(pipe.od_in / pipe.wall_in, yp), burst_rating_psi(pipe.od_in, pipe.wall_in, yp),
          body_yield_lbf(pipe.od_in, pipe.wall_in, yp)};
}

}  // namespace well
