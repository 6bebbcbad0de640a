#include "label_placer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace well::plot_well {
namespace {

constexpr double kStepCm = 0.05;

struct Offset {
  int i, j;  // steps across and down
  double dx, dy;
};

Offset step(int i, int j) { return {i, j, i * kStepCm, j * kStepCm}; }

Box shifted(const Box& b, const Offset& m) { return {b.x0 + m.dx, b.y0 + m.dy, b.x1 + m.dx, b.y1 + m.dy}; }

bool inside(const Box& b, const Box& home) {
  return b.x0 >= home.x0 && b.x1 <= home.x1 && b.y0 >= home.y0 && b.y1 <= home.y1;
}

// The steps lo..hi (clamped to the reach) of the moves whose boxes may reach
// from `from` over the span [near, far] of a thing; one step to spare each way.
std::pair<int, int> steps_over(double near, double far, double from_lo, double from_hi, double clearance, int reach) {
  const double lo = std::ceil((near - from_hi - clearance) / kStepCm) - 1;
  const double hi = std::floor((far - from_lo + clearance) / kStepCm) + 1;
  return {static_cast<int>(std::max(lo, -static_cast<double>(reach))),
          static_cast<int>(std::min(hi, static_cast<double>(reach)))};
}

}  // namespace

// Every move within reach on a 0.05 cm grid, nearest first; ties keep the
// order of generation (up before down, left before right).
struct MoveOrder {
  double max_dx, max_dy, dy_cost, left_cost, right_cost;  // the reach they are for
  int nx, ny;                                             // i in -nx..nx, j in -ny..ny
  std::vector<Offset> order;
  std::vector<std::size_t> cells;  // of each move in order: its place in a grid of the moves, row by row

  explicit MoveOrder(const LabelRequest& r)
      : max_dx(r.max_dx), max_dy(r.max_dy), dy_cost(r.dy_cost), left_cost(r.left_cost), right_cost(r.right_cost) {
    nx = static_cast<int>(std::floor(r.max_dx / kStepCm + 1e-9));
    ny = static_cast<int>(std::floor(r.max_dy / kStepCm + 1e-9));
    std::vector<std::pair<double, Offset>> costed;
    for (int j = -ny; j <= ny; ++j)
      for (int i = -nx; i <= nx; ++i)
        costed.push_back(
            {(i < 0 ? r.left_cost : r.right_cost) * std::abs(i * kStepCm) + r.dy_cost * std::abs(j * kStepCm),
             step(i, j)});
    std::stable_sort(costed.begin(), costed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& c : costed) {
      order.push_back(c.second);
      cells.push_back(cell(c.second.i, c.second.j));
    }
  }
  bool for_request(const LabelRequest& r) const {
    return max_dx == r.max_dx && max_dy == r.max_dy && dy_cost == r.dy_cost && left_cost == r.left_cost &&
           right_cost == r.right_cost;
  }
  std::size_t width() const { return static_cast<std::size_t>(2 * nx + 1); }
  std::size_t cell(int i, int j) const {
    return static_cast<std::size_t>(j + ny) * width() + static_cast<std::size_t>(i + nx);
  }
};

namespace {

// The steps of a reach at which a box's span [lo, hi] stays within [from, to]:
// a run, as the shifted span only grows with the step.
std::pair<int, int> steps_within(double lo, double hi, double from, double to, int reach) {
  int first = reach + 1, last = -reach - 1;
  for (int i = -reach; i <= reach; ++i) {
    if (lo + i * kStepCm >= from && hi + i * kStepCm <= to) first = std::min(first, i), last = std::max(last, i);
  }
  return {first, last};
}

// One label at one size: its box at home and the moves already known
// blocked. Moves that leave the home count as blocked from the start, and
// the search ends once no move is left open: where labels crowd, most
// moves within reach are out of the home or soon blocked, and a label with
// no clear place would otherwise go through them all at every size.
struct Search {
  const InkMap& map;
  const LabelRequest& r;
  const Box at_home;
  const MoveOrder& moves;
  std::vector<unsigned char> blocked = {};
  std::pair<int, int> across = {}, down = {};  // the steps that stay home
  std::size_t open = 0;                        // moves neither blocked nor tried
  std::vector<std::pair<int, int>> runs = {};  // blocked steps along a row, [from, to)

  void start() {
    blocked.assign(moves.order.size(), 1);
    across = steps_within(at_home.x0, at_home.x1, r.home.x0, r.home.x1, moves.nx);
    down = steps_within(at_home.y0, at_home.y1, r.home.y0, r.home.y1, moves.ny);
    if (across.first > across.second || down.first > down.second) return;
    const auto width = static_cast<std::size_t>(across.second - across.first + 1);
    for (int j = down.first; j <= down.second; ++j) std::memset(&blocked[moves.cell(across.first, j)], 0, width);
    open = width * static_cast<std::size_t>(down.second - down.first + 1);
  }

  void block(std::size_t cell) { block_run(cell, 1); }
  // Moves cell..cell + n - 1, along a row.
  void block_run(std::size_t cell, std::size_t n) {
    unsigned char* from = &blocked[cell];
    open -= static_cast<std::size_t>(std::count(from, from + n, 0));
    std::memset(from, 1, n);
  }

  bool blocks(const Obstacle& thing, int i, int j) const {
    return map.blocks(thing, shifted(at_home, step(i, j)), r.clearance);
  }

  // Marks every move whose box the thing blocks, so each is searched for
  // once rather than once per move: where labels crowd, a few texts and lines
  // block all the moves within reach. `met` is a move it blocks.
  void mark_blocked(const Obstacle& thing, const Offset& met) {
    const Box& b = thing.bounds;
    // Only the moves that stay home are worth marking.
    auto [i0, i1] = steps_over(b.x0, b.x1, at_home.x0, at_home.x1, r.clearance, moves.nx);
    auto [j0, j1] = steps_over(b.y0, b.y1, at_home.y0, at_home.y1, r.clearance, moves.ny);
    i0 = std::max(i0, across.first), i1 = std::min(i1, across.second);
    j0 = std::max(j0, down.first), j1 = std::min(j1, down.second);
    if (!map.separable(thing)) {
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
          if (const std::size_t cell = moves.cell(i, j); !blocked[cell] && blocks(thing, i, j)) block(cell);
      return;
    }
    // Blocked along the row of the move met and down its column is blocked
    // wherever both meet; along the row in runs.
    runs.clear();
    for (int i = i0; i <= i1; ++i) {
      if (!blocks(thing, i, met.j)) continue;
      if (!runs.empty() && runs.back().second == i)
        ++runs.back().second;
      else
        runs.push_back({i, i + 1});
    }
    for (int j = j0; j <= j1; ++j) {
      if (!blocks(thing, met.i, j)) continue;
      for (const auto& [from, to] : runs) block_run(moves.cell(from, j), static_cast<std::size_t>(to - from));
    }
  }
};

}  // namespace

LabelPlacer::LabelPlacer(const Figure& measure, InkMap& map) : measure_(measure), map_(map) {}
LabelPlacer::~LabelPlacer() = default;

const MoveOrder& LabelPlacer::moves_for(const LabelRequest& r) {
  for (const auto& m : moves_)
    if (m->for_request(r)) return *m;
  moves_.push_back(std::make_unique<MoveOrder>(r));
  return *moves_.back();
}

namespace {

// The nearest clear place for the text at this style, if any: the first move
// in order whose box stays home and meets nothing.
std::optional<Placement> first_clear(const Figure& measure, const InkMap& map, const LabelRequest& r,
                                     const TextStyle& style, const MoveOrder& moves) {
  Search s{map, r, measure.measure_text(r.at, r.text, style), moves};
  s.start();
  for (std::size_t k = 0; k < moves.order.size() && s.open > 0; ++k) {
    if (s.blocked[moves.cells[k]]) continue;
    const Offset& m = moves.order[k];
    const Box b = shifted(s.at_home, m);
    if (!inside(b, r.home)) continue;
    if (const std::optional<Obstacle> hit = map.first_hit(b, r.clearance)) {
      s.mark_blocked(*hit, m);
      s.block(moves.cells[k]);  // tried: whatever the marking found, it is not open any more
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

Placement LabelPlacer::place(const LabelRequest& r) {
  const MoveOrder& moves = moves_for(r);
  std::optional<Placement> found = first_clear(measure_, map_, r, r.style, moves);
  // A tenth smaller each time, the last try at the smallest size itself.
  for (double size = r.style.size_pt; !found && r.may_shrink && size > kMinLabelPt;) {
    size = std::max(size * 0.9, kMinLabelPt);
    TextStyle smaller = r.style;
    smaller.size_pt = size;
    found = first_clear(measure_, map_, r, smaller, moves);
    if (found) found->shrunk = true;
  }
  if (!found) {
    // Nowhere clear within reach: it keeps its place, readable over the lines.
    Placement p;
    p.at = r.at;
    p.style = r.style;
    p.style.halo = true;
    p.box = measure_.measure_text(r.at, r.text, r.style);
    p.haloed = true;
    found = p;
  }
  map_.add_text(found->box, r.text);
  return *found;
}

Placement place_label(const Figure& measure, InkMap& map, const LabelRequest& request) {
  return LabelPlacer(measure, map).place(request);
}

}  // namespace well::plot_well
