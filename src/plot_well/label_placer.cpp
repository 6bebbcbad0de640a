#include "label_placer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace well::plot_well {
namespace {

constexpr double kStepCm = 0.05;

struct Offset {
  double dx, dy, cost;
};

// Every move within reach on a 0.05 cm grid, nearest first; ties keep the
// order of generation (up before down, left before right).
std::vector<Offset> offsets(const LabelRequest& r) {
  const int nx = static_cast<int>(std::floor(r.max_dx / kStepCm + 1e-9));
  const int ny = static_cast<int>(std::floor(r.max_dy / kStepCm + 1e-9));
  std::vector<Offset> out;
  for (int j = -ny; j <= ny; ++j)
    for (int i = -nx; i <= nx; ++i)
      out.push_back({i * kStepCm, j * kStepCm,
                     (i < 0 ? r.left_cost : r.right_cost) * std::abs(i * kStepCm) + r.dy_cost * std::abs(j * kStepCm)});
  std::stable_sort(out.begin(), out.end(), [](const Offset& a, const Offset& b) { return a.cost < b.cost; });
  return out;
}

bool inside(const Box& b, const Box& home) {
  return b.x0 >= home.x0 && b.x1 <= home.x1 && b.y0 >= home.y0 && b.y1 <= home.y1;
}

// The nearest clear place for the text at this style, if any.
std::optional<Placement> first_clear(const Figure& measure, const InkMap& map, const LabelRequest& r,
                                     const TextStyle& style, const std::vector<Offset>& moves) {
  const Box at_home = measure.measure_text(r.at, r.text, style);
  for (const Offset& m : moves) {
    const Box b{at_home.x0 + m.dx, at_home.y0 + m.dy, at_home.x1 + m.dx, at_home.y1 + m.dy};
    if (!inside(b, r.home) || !map.clear(b, r.clearance)) continue;
    Placement p;
    p.at = {r.at.x + m.dx, r.at.y + m.dy};
    p.style = style;
    p.box = b;
    p.moved = m.dx != 0 || m.dy != 0;
    return p;
  }
  return std::nullopt;
}

}  // namespace

Placement place_label(const Figure& measure, InkMap& map, const LabelRequest& r) {
  const std::vector<Offset> moves = offsets(r);
  std::optional<Placement> found = first_clear(measure, map, r, r.style, moves);
  // A tenth smaller each time, the last try at the smallest size itself.
  for (double size = r.style.size_pt; !found && r.may_shrink && size > kMinLabelPt;) {
    size = std::max(size * 0.9, kMinLabelPt);
    TextStyle smaller = r.style;
    smaller.size_pt = size;
    found = first_clear(measure, map, r, smaller, moves);
    if (found) found->shrunk = true;
  }
  if (!found) {
    // Nowhere clear within reach: it keeps its place, readable over the lines.
    Placement p;
    p.at = r.at;
    p.style = r.style;
    p.style.halo = true;
    p.box = measure.measure_text(r.at, r.text, r.style);
    p.haloed = true;
    found = p;
  }
  map.add_text(found->box, r.text);
  return *found;
}

}  // namespace well::plot_well
