// Pipe-body ratings of casing by API TR 5C3 (ISO/TR 10400): collapse in its
// four regimes of D/t, burst (internal yield) and pipe-body yield, in psi and
// lbf. Every rating comes twice: `exact`, the formulas at full precision, and
// `table`, the value the standard's performance tables print: D/t and the
// regime limits rounded to 2 decimals, collapse and burst to 10 psi, body
// yield to 1,000 lbf (halves up). The tables are reproduced with the collapse
// factors at full precision; the factor table's rounded factors (tabulated())
// move some values by 10 psi (7" 29 lb/ft N80: 7,030 instead of 7,020 psi).
// Pure computation: reads no document, prints nothing.
#pragma once

#include <string_view>

#include "api_casing_table.h"

namespace well {

inline constexpr double kMpaPerPsi = 0.00689476;
inline constexpr double kKnPerLbf = 0.00444822;

enum class CollapseRegime { yield, plastic, transition, elastic };
// "屈服", "塑性", "过渡", "弹性".
std::string_view regime_name(CollapseRegime regime);

// The empirical factors of plastic (A, B, C) and transition (F, G) collapse
// for a minimum yield strength in psi.
struct CollapseFactors {
  double a = 0, b = 0, c = 0, f = 0, g = 0;
};
CollapseFactors collapse_factors(double yield_psi);
// To the digits of the standard's factor table: A and F 3 decimals, B and G
// 4 decimals, C whole psi.
CollapseFactors tabulated(const CollapseFactors& factors);

// The D/t where each regime ends: yield up to yield_plastic, plastic up to
// plastic_transition, transition up to transition_elastic, elastic beyond
// (a D/t on a limit belongs to the thicker regime).
struct RegimeLimits {
  double yield_plastic = 0, plastic_transition = 0, transition_elastic = 0;
};
RegimeLimits regime_limits(double yield_psi);
// Each limit to 2 decimals, as the standard tabulates them.
RegimeLimits tabulated(const RegimeLimits& limits);

struct Collapse {
  CollapseRegime regime = CollapseRegime::yield;
  double psi = 0;
};
// The collapse formula of the regime that the limits give D/t (> 1), with the
// given factors: the building block of both routes, unrounded.
Collapse collapse_at(double d_over_t, double yield_psi, const CollapseFactors& factors, const RegimeLimits& limits);

struct Rating {
  double exact = 0;  // the formula at full precision
  double table = 0;  // as the performance tables print it
};

struct CollapseRating {
  double d_over_t = 0, d_over_t_table = 0;
  CollapseRegime regime = CollapseRegime::yield;        // of the exact D/t and limits
  CollapseRegime regime_table = CollapseRegime::yield;  // of the tabulated D/t and limits
  Rating psi;
};
CollapseRating collapse_rating(double d_over_t, double yield_psi);

// Burst: 0.875 · 2·Yp·t / D (the 12.5 % wall tolerance of API 5CT).
Rating burst_rating_psi(double od_in, double wall_in, double yield_psi);
// Pipe-body yield: 0.7854 · (D² − d²) · Yp, d = D − 2t.
Rating body_yield_lbf(double od_in, double wall_in, double yield_psi);

struct PipeRatings {
  CollapseRating collapse;
  Rating burst_psi, body_yield_lbf;
};
// A pipe made by standard_pipe() or pipe_from_wall() (a wall between 0 and
// OD/2), in its grade's minimum yield strength.
PipeRatings rate_pipe(const CasingPipe& pipe, CasingGrade grade);

}  // namespace well
