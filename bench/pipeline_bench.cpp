// The whole program on the horizontal example: the driver with its four
// stages in one process, the console muted, in a scratch folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "main/pipeline.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() : old_(fs::current_path()), dir_(fs::temp_directory_path() / "well_pipeline_bench") {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~Scratch() {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

 private:
  fs::path old_, dir_;
};

void BM_WholePipelineHorizontalWell(benchmark::State& state) {
  Scratch scratch;
  fs::copy_file(fs::path(WELL_SOURCE_DIR) / "examples/horizontal_well.json", "well_data.json");
  std::ostringstream out, err;
  well::ConsoleNarrator console(out, err);
  const well::StageContext context{{}, "well_data.json", {}, console, well::Interrupt()};
  for (auto _ : state) {
    out.str("");
    if (well::driver::main(context, "well_structure") != 0) state.SkipWithError("the run failed");
  }
}
BENCHMARK(BM_WholePipelineHorizontalWell)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
