#include "density_scale.h"

#include <algorithm>
#include <cmath>

namespace well {
namespace {

// 2.4 read from a document is 2.4000000000000004 times ten: a millionth of a
// tenth is reading, not density.
constexpr double kReadingTenths = 1e-6;
// A value no density has (a typing error) still gets an end a count can hold.
constexpr double kFarthestTenths = 1e6;

int tenths_end(double tenths) { return static_cast<int>(std::clamp(tenths, -kFarthestTenths, kFarthestTenths)); }

}  // namespace

bool DensityScale::holds(double density) const {
  const double tenths = density * 10;
  return tenths >= low_tenths - kReadingTenths && tenths <= high_tenths + kReadingTenths;
}

std::vector<int> DensityScale::label_tenths() const {
  const int span = high_tenths - low_tenths;
  const int step = std::max(1, (span + 3) / 4);
  std::vector<int> labels;
  for (int t = low_tenths; t < high_tenths; t += step)
    if (t == low_tenths || 2 * (high_tenths - t) >= step) labels.push_back(t);
  labels.push_back(high_tenths);
  return labels;
}

DensityScale density_scale_covering(double lowest, double highest) {
  DensityScale scale = kStandardDensityScale;
  if (std::isfinite(lowest))
    scale.low_tenths = std::min(scale.low_tenths, tenths_end(std::floor(lowest * 10 + kReadingTenths)));
  if (std::isfinite(highest))
    scale.high_tenths = std::max(scale.high_tenths, tenths_end(std::ceil(highest * 10 - kReadingTenths)));
  return scale;
}

}  // namespace well
