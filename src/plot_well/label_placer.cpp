#include "label_placer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace well::plot_well {
namespace {

constexpr double kStepCm = 0.05;

struct Offset {
  int i, j;  // steps across and down
  double dx, dy, cost;
};

// Every move within reach on a 0.05 cm grid, nearest first; ties keep the
// order of generation (up before down, left before right).
struct Moves {
  int nx, ny;  // reach in steps: i in -nx..nx, j in -ny..ny
  std::vector<Offset> order;
  std::size_t cell(int i, int j) const {
    return static_cast<std::size_t>(j + ny) * static_cast<std::size_t>(2 * nx + 1) + static_cast<std::size_t>(i + nx);
  }
};

Moves moves_for(const LabelRequest& r) {
  Moves m;
  m.nx = static_cast<int>(std::floor(r.max_dx / kStepCm + 1e-9));
  m.ny = static_cast<int>(std::floor(r.max_dy / kStepCm + 1e-9));
  for (int j = -m.ny; j <= m.ny; ++j)
    for (int i = -m.nx; i <= m.nx; ++i)
      m.order.push_back({i, j, i * kStepCm, j * kStepCm,
                         (i < 0 ? r.left_cost : r.right_cost) * std::abs(i * kStepCm) +
                             r.dy_cost * std::abs(j * kStepCm)});
  std::stable_sort(m.order.begin(), m.order.end(), [](const Offset& a, const Offset& b) { return a.cost < b.cost; });
  return m;
}

Offset step(int i, int j) { return {i, j, i * kStepCm, j * kStepCm, 0}; }

Box shifted(const Box& b, const Offset& m) { return {b.x0 + m.dx, b.y0 + m.dy, b.x1 + m.dx, b.y1 + m.dy}; }

bool inside(const Box& b, const Box& home) {
  return b.x0 >= home.x0 && b.x1 <= home.x1 && b.y0 >= home.y0 && b.y1 <= home.y1;
}

// The steps lo..hi (clamped to the reach) of the moves whose boxes may reach
// from `from` over the span [near, far] of the ink; one step to spare each way.
std::pair<int, int> steps_over(double near, double far, double from_lo, double from_hi, double clearance, int reach) {
  const double lo = std::ceil((near - from_hi - clearance) / kStepCm) - 1;
  const double hi = std::floor((far - from_lo + clearance) / kStepCm) + 1;
  return {static_cast<int>(std::max(lo, -static_cast<double>(reach))),
          static_cast<int>(std::min(hi, static_cast<double>(reach)))};
}

// Marks every move whose box the ink blocks, so each is searched for once
// rather than once per move: where labels crowd, a few texts and lines block
// all the moves within reach. `met` is a move the ink blocks.
void mark_blocked(const InkMap& map, const InkRef& ink, const Offset& met, const Box& at_home, const LabelRequest& r,
                  const Moves& moves, std::vector<unsigned char>& blocked) {
  const Box b = map.bounds(ink);
  const auto [i0, i1] = steps_over(b.x0, b.x1, at_home.x0, at_home.x1, r.clearance, moves.nx);
  const auto [j0, j1] = steps_over(b.y0, b.y1, at_home.y0, at_home.y1, r.clearance, moves.ny);
  auto blocks = [&](int i, int j) { return map.blocks(ink, shifted(at_home, step(i, j)), r.clearance); };
  if (!map.separable(ink)) {
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (unsigned char& cell = blocked[moves.cell(i, j)]; !cell) cell = blocks(i, j) ? 1 : 0;
    return;
  }
  // Blocked across the row of the move met and down its column is blocked
  // wherever both meet.
  std::vector<int> across;
  for (int i = i0; i <= i1; ++i)
    if (blocks(i, met.j)) across.push_back(i);
  for (int j = j0; j <= j1; ++j) {
    if (!blocks(met.i, j)) continue;
    for (int i : across) blocked[moves.cell(i, j)] = 1;
  }
}

// The nearest clear place for the text at this style, if any: the first move
// in order whose box stays home and meets nothing.
std::optional<Placement> first_clear(const Figure& measure, const InkMap& map, const LabelRequest& r,
                                     const TextStyle& style, const Moves& moves) {
  const Box at_home = measure.measure_text(r.at, r.text, style);
  std::vector<unsigned char> blocked(moves.order.size(), 0);
  for (const Offset& m : moves.order) {
    if (blocked[moves.cell(m.i, m.j)]) continue;
    const Box b = shifted(at_home, m);
    if (!inside(b, r.home)) continue;
    const std::optional<InkRef> hit = map.first_hit(b, r.clearance);
    if (hit) {
      mark_blocked(map, *hit, m, at_home, r, moves, blocked);
      continue;
    }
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
  const Moves moves = moves_for(r);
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
