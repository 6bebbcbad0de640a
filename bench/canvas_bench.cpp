// Rendering and encoding a diagram of the plot's size (about 15 x 12 cm at
// 300 dpi): strata with names, outlines, dashed lines, dots, markers and
// labels. The whole save should stay well under half a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "canvas.h"

namespace {

using namespace well;

void draw_diagram(Figure& fig) {
  const double w = 15.0, h = 12.0;
  fig.set_limits(0, w, 0, h, true, true);
  fig.set_default_families({"SimHei", "Microsoft YaHei", "DejaVu Sans"});
  const Color black{0, 0, 0, 1}, red{1, 0, 0, 1};
  for (int i = 0; i < 20; ++i) {
    const double top = i * 0.55;
    fig.rect(0, top, 2.123, 0.55, {Color{0.4 + 0.02 * i, 0.7, 0.6, 1}, black, 1.0, 0.8});
    TextStyle name{6, true, black, 1.0, HAlign::Center, VAlign::Center, {}};
    fig.text({1.0615, top + 0.275}, "第" + std::to_string(i + 1) + "组地层", name);
    TextStyle depth{7, true, black, 1.0, HAlign::Right, VAlign::Center, {}};
    fig.text({-0.1, top + 0.55}, std::to_string(100 * (i + 1)) + "m", depth);
  }
  LineStyle design{red, 2.0, 1.0, Dash::Dashed, {}};
  fig.polyline({{8.6, 0}, {8.6, 5}, {9.5, 8}, {12, 11}}, design);
  for (int layer = 0; layer < 4; ++layer) {
    const double off = 0.3 + 0.25 * layer;
    LineStyle outline{Color{0.2 * layer, 0.5, 0.3, 1}, 1.0, 0.8, Dash::Solid, {}};
    fig.polyline({{8.6 - off, 0}, {8.6 - off, 3.0 + layer}, {8.6 + off, 3.0 + layer}, {8.6 + off, 0}}, outline);
    std::vector<Point> dots;
    for (int k = 0; k < 400; ++k) dots.push_back({8.6 - off + 0.05 * (k % 4), 0.1 + 0.0075 * k});
    fig.scatter(dots, {1.0, Color{0.6, 0.9, 0.6, 1}, 1.0, 0.6});
  }
  fig.marker({9.5, 8}, {MarkerKind::FilledCircle, 6, red, red, 1.0, 1.0});
  fig.marker({8.6, 5}, {MarkerKind::Cross, 6, black, black, 1.0, 1.0});
  TextStyle note{8, true, black, 1.0, HAlign::Left, VAlign::Center, {}};
  fig.text({9.6, 8}, "A", note);
  fig.text({9.0, 5}, "造斜点: 1800.0m", note);
  TextStyle title{12, true, black, 1.0, HAlign::Center, VAlign::Top, {}};
  fig.text({1.0615, -0.5}, "地层", title);
  fig.text({8.6, -0.5}, "井身结构", title);
}

void BM_SaveDiagramAt300Dpi(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "well_canvas_bench.png").string();
  for (auto _ : state) {
    Figure fig(15.0 / 2.54, 12.0 / 2.54);
    draw_diagram(fig);
    fig.save_png(path, 300, true, 0);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveDiagramAt300Dpi)->Unit(benchmark::kMillisecond);

}  // namespace
