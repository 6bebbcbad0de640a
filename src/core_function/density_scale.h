// The density scale of the pressure column (pore pressure and mud density
// window, g/cm³) across its fixed width. The standard layout keeps the
// scale of 1.0–2.2 and stops a value beyond it at the column's edge; the
// report layout widens the scale by tenths until it holds every value. The
// design check names the values the standard scale cannot show.
#pragma once

#include <vector>

namespace well {

struct DensityScale {
  // Ends in tenths of g/cm³, so that widening by tenths stays exact.
  int low_tenths = 10, high_tenths = 22;

  double low() const { return low_tenths / 10.0; }
  double high() const { return high_tenths / 10.0; }
  // high() − low() without the rounding of the subtraction.
  double span() const { return (high_tenths - low_tenths) / 10.0; }
  // Whether a value lies on the scale (a hair beyond an end, from reading a
  // decimal, counts as on it).
  bool holds(double density) const;
  // The labelled values in tenths, ends included: the standard scale's
  // 1.0, 1.3, 1.6, 1.9, 2.2, and on a wider one a step of as many tenths as
  // keeps four intervals, the last label before the top dropped when it
  // would crowd it.
  std::vector<int> label_tenths() const;
};

inline constexpr DensityScale kStandardDensityScale{10, 22};

// The standard scale widened by tenths to hold every value from `lowest` to
// `highest` (values that are no numbers are left out by the caller).
DensityScale density_scale_covering(double lowest, double highest);

}  // namespace well
