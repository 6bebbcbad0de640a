// location.csv for a programme of many hole and casing layers: writing the
// sampled points with their walls, and the whole trajectory stage on the same
// data. The file is written in one pass, so the time should grow with the
// number of cells (points × layers), not faster; compare the layer counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Location/location_stage.h"
#include "Location/trajectory_geometry.h"
#include "Location/trajectory_setup.h"
#include "Location/trajectory_walls.h"
#include "csv.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Scratch = well::bench::ScratchFolder;

// Layer i: hole from 10 i to 10 i + 15 m, casing from the surface to 10 i + 5 m,
// so every point lies in many layers at once.
well::SectionLayers many_layers(int layers) {
  well::SectionLayers s;
  for (int i = 0; i < layers; ++i) {
    s.holes.push_back({i * 10.0, i * 10.0 + 15, 0.8, "8\""});
    s.casings.push_back({0.0, i * 10.0 + 5, 0.5, "7\""});
  }
  return s;
}

void write_sections(const fs::path& file, const char* size_column, const std::vector<well::SectionRecord>& rows) {
  well::CsvWriter w(file);
  w.write_row({"序号", "顶部深度_m", "底部深度_m", "长度_m", "直径_cm", "备注_in", "映射顶部_cm", "映射底部_cm",
               size_column, "备注"});
  int n = 0;
  for (const auto& r : rows) {
    w.write_row({std::to_string(++n), std::to_string(r.top_depth_m), std::to_string(r.bottom_depth_m), "", "", r.note,
                 "", "", std::to_string(r.mapped_diameter_cm), ""});
  }
  w.close();
}

// A deviated well at 30°: kickoff 5 cm (1500 m), A at 6 cm vertical depth, 2 cm hold.
void write_deviation(const fs::path& file) {
  well::CsvWriter w(file);
  w.write_row({"参数名称", "数值_m", "直接映射_cm", "映射值_cm", "单位", "备注"});
  const std::vector<std::vector<std::string>> rows = {
      {"造斜点深度", "1500.0", "5.0"},  {"井斜角度", "30.0", "30.0"}, {"目标点A深度", "2000.0", "6.1"},
      {"目标点B深度", "2600.0", "9.0"}, {"AB点距离", "600.0", "2.0"}, {"A点垂深", "1900.0", "6.0"}};
  for (const auto& r : rows) w.write_row({r[0], r[1], r[2], r[2], "m", ""});
  w.close();
}

// The file must hold every point and the predicted bottom, with 11 columns per layer pair.
bool well_formed(const fs::path& location_csv, int layers) {
  std::ifstream in(location_csv);
  std::string line, header;
  std::getline(in, header);
  int rows = 0;
  while (std::getline(in, line)) ++rows;
  const auto commas = std::count(header.begin(), header.end(), ',');
  return rows == 325 && commas == 10 + 11 * layers;
}

void BM_SaveTrajectoryPointsToCsv(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  Scratch scratch("well_location_bench_save");
  write_deviation(scratch.dir() / "deviationData.csv");
  well::QuietNarrator silent;
  well::ConsoleTrajectoryNarrator quiet(silent);
  const auto parameters = well::deviated_well_parameters(well::deviation_file::read(scratch.dir()), false);
  const auto path =
      well::generate_trajectory_points(parameters, well::WellType::Deviated, {0, 1500, 2000, 2600}, quiet);
  const well::WallLayout walls(many_layers(layers));
  const fs::path file = scratch.dir() / "location.csv";
  for (auto _ : state) well::save_trajectory_points_to_csv(scratch.dir(), path.points, walls, quiet);
  if (!well_formed(file, layers)) state.SkipWithError("location.csv not as expected");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(path.points.size()) * layers * 2);
}
BENCHMARK(BM_SaveTrajectoryPointsToCsv)->Arg(4)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LocationStage(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  Scratch scratch("well_location_bench_stage");
  const fs::path document = scratch.dir() / "well_data.json";
  std::ofstream(document) << R"({"wellType": "deviated well", "totalDepth_m": 2600, "deviationData":
    {"kickoffPoint_m": 1500, "deviationAngle_deg": 30, "targetPointA_m": 2000, "targetPointB_m": 2600}})";
  write_deviation(scratch.dir() / "deviationData.csv");
  const well::SectionLayers sections = many_layers(layers);
  write_sections(scratch.dir() / "hole_sections.csv", "映射直径_cm", sections.holes);
  write_sections(scratch.dir() / "casing_sections.csv", "映射外径_cm", sections.casings);
  well::QuietNarrator quiet;
  const well::StageContext context{scratch.dir(), document.string(), {}, quiet, well::Interrupt()};
  for (auto _ : state) {
    if (!well::location::main(context).ok) {
      state.SkipWithError("the stage failed");
      break;
    }
  }
  if (!well_formed(scratch.dir() / "location.csv", layers)) state.SkipWithError("location.csv not as expected");
  state.SetItemsProcessed(state.iterations() * 324 * layers * 2);
}
BENCHMARK(BM_LocationStage)->Arg(4)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
