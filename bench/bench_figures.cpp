/*
 * Builds two synthetic figures from the same drawing helpers, with fixed formulas instead of well
 * data, so equal arguments give equal drawings. Each builder sets the font families and limits,
 * then passes positions to the helpers. The helpers know no unit: make_diagram calls them in
 * centimetres and make_tall in inches, so their constant offsets differ in physical size between
 * the two. Depths run from a smaller top to a larger bottom, and the printed depth labels are
 * invented, not derived from the geometry.
 */
#include "bench_figures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace well::bench {

namespace {

const Color kBlack{0, 0, 0, 1}, kRed{1, 0, 0, 1};
const std::vector<std::string> kFamilies{"SimHei", "Microsoft YaHei", "DejaVu Sans"};

TextStyle text_style(double size, bool bold, HAlign h, VAlign v) {
  TextStyle s;
  s.size_pt = size;
  s.bold = bold;
  s.color = kBlack;
  s.halign = h;
  s.valign = v;
  return s;
}

// The remainders keep the channels in range: red runs from 0.4 to 0.985 and blue from 0.6 down to
// 0.41. Colours repeat after 40 strata.
Color stratum_colour(int i) { return {0.4 + 0.015 * (i % 40), 0.7, 0.6 - 0.01 * (i % 20), 1}; }

// Named strata down a column, with the depth of each bottom on its left.
void draw_strata(Figure& fig, double x, double width, double top, double bottom, int count) {
  // With a count of zero the loop is skipped and nothing is drawn.
  const double h = (bottom - top) / count;
  for (int i = 0; i < count; ++i) {
    const double y = top + i * h;
    fig.rect(x, y, width, h, {stratum_colour(i), kBlack, 1.0, 0.8});
    fig.text({x + width / 2, y + h / 2}, "第" + std::to_string(i + 1) + "组地层",
             text_style(6, true, HAlign::Center, VAlign::Center));
    fig.text({x - 0.05, y + h}, std::to_string(100 * (i + 1)) + "m",
             text_style(7, true, HAlign::Right, VAlign::Center));
  }
}

// Casing outlines either side of a centre line, each with a band of cement
// dots inside it.
void draw_casings(Figure& fig, double centre, double top, double bottom, int layers, double dot_step) {
  for (int layer = 0; layer < layers; ++layer) {
    // Each further layer is wider and deeper. With 4 layers the first has half-width 0.3 and ends
    // a quarter of the way down; the last has 1.05 and reaches bottom.
    const double off = 0.3 + 0.25 * layer, depth = top + (bottom - top) * (layer + 1) / layers;
    LineStyle outline{Color{0.2 * (layer % 5), 0.5, 0.3, 1}, 1.0, 0.8, Dash::Solid, {}};
    fig.polyline({{centre - off, top}, {centre - off, depth}, {centre + off, depth}, {centre + off, top}}, outline);
    std::vector<Point> dots;
    // dot_step must be positive or this loop never ends. Each row puts three dots just inside the
    // left wall, staggered downwards by 0.3 of a step, and the whole layer goes out as one scatter
    // item.
    for (double y = top + dot_step; y < depth; y += dot_step) {
      for (int k = 0; k < 3; ++k) dots.push_back({centre - off + 0.04 * (k + 1), y + 0.3 * dot_step * k});
    }
    fig.scatter(std::move(dots), {1.0, Color{0.6, 0.9, 0.6, 1}, 1.0, 0.6});
    fig.polygon({{centre - off, top}, {centre - off - 0.15, top + 0.1}, {centre - off, top + 0.2}},
                {Color{0.3, 0.3, 0.3, 1}, kBlack, 0.5, 1.0});
  }
}

// A vertical section, a build curve and a dashed horizontal leg.
void draw_trajectory(Figure& fig, double x, double top, double kickoff, double radius, double length) {
  std::vector<Point> path{{x, top}, {x, kickoff}};
  // Starts at 1 degree because 0 would repeat the kickoff point. At 90 degrees the curve reaches
  // (x + radius, kickoff + radius), where the horizontal leg begins.
  for (int i = 1; i <= 90; ++i) {
    const double a = i * std::numbers::pi / 180;
    path.push_back({x + radius * (1 - std::cos(a)), kickoff + radius * std::sin(a)});
  }
  path.push_back({x + radius + length, kickoff + radius});
  fig.polyline(path, {kRed, 2.0, 1.0, Dash::Dashed, {}});
  fig.marker({x, kickoff}, {MarkerKind::Cross, 6, kBlack, kBlack, 1.0, 1.0});
  fig.marker({x + radius, kickoff + radius}, {MarkerKind::FilledCircle, 6, kRed, kRed, 1.0, 1.0});
  fig.marker({x + radius + length, kickoff + radius}, {MarkerKind::HollowCircle, 6, kRed, kRed, 1.0, 1.0});
  const TextStyle note = text_style(8, true, HAlign::Left, VAlign::Center);
  fig.text({x + 0.15, kickoff}, "造斜点: 1800.0m", note);
  fig.text({x + radius + 0.1, kickoff + radius - 0.2}, "A", note);
  fig.text({x + radius + length - 0.1, kickoff + radius - 0.2}, "B", note);
}

// Depth ticks with their labels down the right-hand side.
void draw_depth_scale(Figure& fig, double x, double top, double bottom, double step) {
  int n = 0;
  // step must be positive. Labels rise by 250 m per tick whatever the step: in make_diagram 25
  // ticks run from 0.0m to 6000.0m.
  for (double y = top; y <= bottom; y += step, ++n) {
    fig.polyline({{x, y}, {x + 0.15, y}}, {kBlack, 0.8, 1.0, Dash::Solid, {}});
    fig.text({x + 0.2, y}, std::to_string(250 * n) + ".0m", text_style(7, false, HAlign::Left, VAlign::Center));
  }
}

}  // namespace

std::unique_ptr<Figure> make_diagram() {
  // Figure takes inches, hence the division below, while limits equal to w and h make one drawing
  // unit one centimetre.
  const double w = 22.0 / 3 * 2.54, h = 13.0 / 3 * 2.54;  // centimetres
  auto fig = std::make_unique<Figure>(w / 2.54, h / 2.54);
  fig->set_default_families(kFamilies);
  fig->set_limits(0, w, 0, h, true, true);
  draw_strata(*fig, 1.2, 2.1, 0.8, h - 0.3, 40);
  draw_strata(*fig, 4.6, 1.4, 0.8, h - 0.3, 8);
  draw_casings(*fig, 8.6, 0.8, h - 1.5, 4, 0.02);
  // Shares the casings' centre line at 8.6; the curve ends at (11.6, 7.5) and the leg at 15.1,
  // left of the depth scale.
  draw_trajectory(*fig, 8.6, 0.8, 4.5, 3.0, 3.5);
  draw_depth_scale(*fig, w - 1.6, 0.8, h - 0.3, 0.4);
  const std::vector<std::string> notes{"第1层套管：Φ339.7mm (13 3/8″) × (0-500m)",
                                       "第2层井筒：Φ311.1mm (12 1/4″) × (500-2500m)",
                                       "第3层套管：Φ244.5mm (9 5/8″) × (0-2500m)", "钻井液密度(g/cm³)"};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    fig->text({10.2, 1.2 + 0.5 * i}, notes[i], text_style(7, false, HAlign::Left, VAlign::Center));
  }
  const TextStyle title = text_style(12, true, HAlign::Center, VAlign::Top);
  fig->text({2.25, 0.1}, "地层", title);
  fig->text({8.6, 0.1}, "井身结构", title);
  return fig;
}

std::unique_ptr<Figure> make_tall(int width_px, int height_px) {
  const double w = width_px / 300.0, h = height_px / 300.0;  // inches
  auto fig = std::make_unique<Figure>(w, h);
  fig->set_default_families(kFamilies);
  fig->set_limits(0, w, 0, h, true, true);
  fig->rect(0.2, 0.2, w - 0.4, h - 0.4, {Color{0.97, 0.97, 1.0, 1}, kBlack, 1.5, 1.0});
  // About four strata per inch: a height of 16000 pixels is 53.3 inches and gives 209. A figure of
  // one inch or less gets none.
  draw_strata(*fig, 1.0, 1.2, 0.5, h - 0.5, static_cast<int>((h - 1) / 0.25));
  // A width of 2400 pixels is 8 inches and gives 3 casings; narrow figures still get one, and the
  // cap of 8 below limits wide ones.
  const int casings = std::max(1, static_cast<int>((w - 6) / 0.6));
  draw_casings(*fig, w / 2, 0.5, h - 0.5, std::min(casings, 8), 0.02);
  // The smaller third as radius keeps the curve within both dimensions. The leg then stops one
  // inch from the right edge, at 7 for a tall figure 8 inches wide, or has zero length where no
  // room is left.
  draw_trajectory(*fig, w / 2, 0.5, h / 3, std::min(w / 3, h / 3), std::max(0.0, w / 2 - std::min(w / 3, h / 3) - 1));
  draw_depth_scale(*fig, w - 1.8, 0.5, h - 0.5, 1.0);
  return fig;
}

}  // namespace well::bench
