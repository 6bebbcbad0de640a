// Rendering and encoding: a diagram of the plot's usual size (about 2200 x
// 1300 pixels at 300 dpi, a few hundred items) as PNG, in memory, as PDF and
// SVG; a tall column rendered in strips; and the PNG encoder on its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_figures.h"
#include "png_io.h"

namespace {

using namespace well;

std::string scratch_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("well_canvas_bench_" + name)).string();
}

void BM_SaveDiagramPng(benchmark::State& state) {
  const std::string path = scratch_path("diagram.png");
  for (auto _ : state) {
    const auto fig = bench::make_diagram();
    fig->save_png(path, 300, true, 0);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveDiagramPng)->Unit(benchmark::kMillisecond);

// 2400 x 16000 pixels: many strips, each replaying only what crosses it.
void BM_SaveTallPng(benchmark::State& state) {
  const std::string path = scratch_path("tall.png");
  for (auto _ : state) {
    const auto fig = bench::make_tall(2400, 16000);
    fig->save_png(path, 300, false, 0);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveTallPng)->Unit(benchmark::kMillisecond);

// The information image's way: crop in memory, encode once.
void BM_RenderDiagramToMemory(benchmark::State& state) {
  for (auto _ : state) {
    const auto fig = bench::make_diagram();
    benchmark::DoNotOptimize(fig->render_rgba(300, true, 0).pixels.data());
  }
}
BENCHMARK(BM_RenderDiagramToMemory)->Unit(benchmark::kMillisecond);

void BM_SaveDiagramPdf(benchmark::State& state) {
  const std::string path = scratch_path("diagram.pdf");
  for (auto _ : state) bench::make_diagram()->save_pdf(path, true, 0);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveDiagramPdf)->Unit(benchmark::kMillisecond);

void BM_SaveDiagramSvg(benchmark::State& state) {
  const std::string path = scratch_path("diagram.svg");
  for (auto _ : state) bench::make_diagram()->save_svg(path, true, 0);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveDiagramSvg)->Unit(benchmark::kMillisecond);

// The encoder alone, on the diagram's pixels.
void BM_EncodeDiagramPng(benchmark::State& state) {
  const std::string path = scratch_path("encode.png");
  bench::make_diagram()->save_png(path, 300, true, 0);
  const RgbaImage image = read_png(path);
  for (auto _ : state) write_png(path, image, 300);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.SetItemsProcessed(state.iterations() * image.width * image.height);
  std::remove(path.c_str());
}
BENCHMARK(BM_EncodeDiagramPng)->Unit(benchmark::kMillisecond);

}  // namespace
