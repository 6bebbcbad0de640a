// Whole stages on realistic and on oversized inputs: the example horizontal
// well through every stage, and the trajectory points file for a programme of
// 200 hole and 200 casing layers (the file must be written in one pass, so the
// time grows with the number of cells, not faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Location.h"
#include "csv.h"
#include "data_process.h"
#include "plot_well.h"
#include "print_inf.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

// Runs the benchmark in a scratch folder with the console muted.
class Scratch {
 public:
  Scratch() : old_(fs::current_path()), dir_(fs::temp_directory_path() / "well_pipeline_bench") {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    saved_ = std::cout.rdbuf(sink_.rdbuf());
  }
  ~Scratch() {
    std::cout.rdbuf(saved_);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

 private:
  fs::path old_, dir_;
  std::ostringstream sink_;
  std::streambuf* saved_;
};

void run_stage(void (*entry)(), bool with_document) {
  well::process_args() = with_document ? std::vector<std::string>{"main", "well_data.json"}
                                       : std::vector<std::string>{"main"};
  entry();
}

void BM_WholePipelineHorizontalWell(benchmark::State& state) {
  Scratch scratch;
  fs::copy_file(fs::path(WELL_SOURCE_DIR) / "examples/horizontal_well.json", "well_data.json");
  for (auto _ : state) {
    run_stage(well::data_process::main, true);
    run_stage(well::print_inf::main, false);
    run_stage(well::location::main, true);
    run_stage(well::plot_well::main, true);
  }
  if (!fs::exists("well_structure_plot.png")) state.SkipWithError("no plot written");
}
BENCHMARK(BM_WholePipelineHorizontalWell)->Unit(benchmark::kMillisecond);

void write_sections(const std::string& file, const std::string& size_column, int layers) {
  well::CsvWriter w(file);
  w.write_row({"序号", "顶部深度_m", "底部深度_m", "长度_m", "直径_cm", "备注_in", "映射顶部_cm", "映射底部_cm",
               size_column, "备注"});
  for (int i = 0; i < layers; ++i) {
    const std::string top = std::to_string(i * 15) + ".0", bottom = std::to_string(i * 15 + 30) + ".0";
    w.write_row({std::to_string(i + 1), top, bottom, "30.0", "20.0", "8\"", "0.0", "1.0", "1.0", ""});
  }
  w.close();
}

void BM_LocationManyLayers(benchmark::State& state) {
  Scratch scratch;
  const int layers = static_cast<int>(state.range(0));
  std::ofstream("well_data.json") << R"({"wellType": "horizontal well", "totalDepth_m": 3000,
    "deviationData": {"kickoffPoint_m": 1000, "deviationAngle_deg": 90, "targetPointA_m": 2000, "targetPointB_m": 3000}})";
  well::CsvWriter dev("deviationData.csv");
  dev.write_row({"参数名称", "数值_m", "直接映射_cm", "映射值_cm", "单位", "备注"});
  for (auto row : std::vector<std::vector<std::string>>{{"造斜点深度", "1000.0", "3.0"}, {"井斜角度", "90.0", "90.0"},
                                                        {"目标点A深度", "2000.0", "6.0"}, {"目标点B深度", "3000.0", "9.0"},
                                                        {"A点垂深", "1500.0", "4.5"}, {"AB点距离", "1000.0", "3.0"}})
    dev.write_row({row[0], row[1], row[2], row[2], "m", ""});
  dev.close();
  write_sections("hole_sections.csv", "映射直径_cm", layers);
  write_sections("casing_sections.csv", "映射外径_cm", layers);
  for (auto _ : state) run_stage(well::location::main, true);
  std::ifstream out("location.csv");
  std::string header;
  std::getline(out, header);
  if (std::count(header.begin(), header.end(), ',') != 10 + 11 * layers) state.SkipWithError("location.csv not written");
  state.SetItemsProcessed(state.iterations() * 324 * layers * 2);
}
BENCHMARK(BM_LocationManyLayers)->Arg(4)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
