// A batch of generated wells through the real program: the three examples
// varied in depth, number of strata, sections and well type, run by
// `well_structure --batch` with one worker per core. Reports the time per
// well and the peak memory of the largest worker; run with 100 and 1,000
// wells, the cost should grow linearly.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "json_io.h"

namespace {

namespace fs = std::filesystem;

well::Json example(const char* name) {
  std::ifstream in(fs::path(WELL_SOURCE_DIR) / "examples" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return well::parse_json_text(s.str());
}

// Multiplies every depth of a document; splits each stratum into `split` layers.
well::Json varied(well::Json doc, double scale, int split, int number) {
  // Values that are not numbers pass through unchanged.
  const auto scaled = [&](well::Json& v) {
    if (v.is_number()) v = v.get<double>() * scale;
  };
  well::Json strata = well::Json::array();
  for (auto& layer : doc["stratigraphy"]) {
    // A stratum from 100 to 400 m with scale 1 and split 3 becomes 100-200, 200-300 and 300-400 m,
    // its name suffixed 1 to 3. Each bottom uses the same formula as the next top, so the layers
    // meet without gaps.
    const double top = layer["topDepth_m"].get<double>() * scale, bottom = layer["bottomDepth_m"].get<double>() * scale;
    for (int k = 0; k < split; ++k) {
      strata.push_back({{"name", layer["name"].get<std::string>() + std::to_string(k + 1)},
                        {"topDepth_m", top + (bottom - top) * k / split},
                        {"bottomDepth_m", top + (bottom - top) * (k + 1) / split}});
    }
  }
  doc["stratigraphy"] = strata;
  scaled(doc["totalDepth_m"]);
  for (auto& iv : doc["drillingFluidAndPressure"]) scaled(iv["topDepth_m"]), scaled(iv["bottomDepth_m"]);
  // Looked up first because indexing a missing key would add it. The angle is left alone: scaling
  // applies to lengths, not degrees.
  if (doc.contains("deviationData"))
    for (auto& [key, value] : doc["deviationData"].items())
      if (key != "deviationAngle_deg") scaled(value);
  for (const char* list : {"holeSections", "casingSections"})
    for (auto& s : doc["wellboreStructure"][list]) scaled(s["topDepth_m"]), scaled(s["bottomDepth_m"]);
  doc["wellName"] = "生成井-" + std::to_string(number);
  return doc;
}

void write_wells(const fs::path& folder, int count) {
  const char* names[] = {"straight_well.json", "deviated_well.json", "horizontal_well.json"};
  // The fixed seed makes repeated runs measure the same wells.
  std::mt19937 random(7);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    // The scale runs from 0.60 to 1.59 and each stratum is split into one to three layers, while i
    // % 3 cycles through the example documents.
    const well::Json doc = varied(example(names[i % 3]), 0.6 + (random() % 100) / 100.0, 1 + int(random() % 3), i);
    std::ofstream(folder / ("well_" + std::to_string(i) + ".json"), std::ios::binary) << well::dump_json_pretty(doc);
  }
}

void BM_BatchOfGeneratedWells(benchmark::State& state) {
  const int wells = static_cast<int>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / "well_batch_bench";
  // Clears what a failed run left behind, since the error return below skips the final cleanup to
  // keep the summary readable.
  fs::remove_all(dir);
  write_wells(dir / "wells", wells);
  const std::string exe = std::string(WELL_BINARY_DIR) + "/well_structure";
  for (auto _ : state) {
    fs::remove_all(dir / "out");
    const pid_t pid = fork();
    if (pid == 0) {
      // Keeps the batch's output out of the benchmark report; standard error stays connected.
      std::freopen("/dev/null", "w", stdout);
      execl(exe.c_str(), exe.c_str(), "--batch", (dir / "wells").c_str(), "--out", (dir / "out").c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit avoids running the parent's exit handlers in the child,
      // and 127 makes the status check below fail.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(("the batch did not succeed: see " + (dir / "out" / "batch_summary.csv").string()).c_str());
      return;
    }
  }
  // Covers descendants that have been waited for. ru_maxrss is the largest single process, not a
  // sum, and is in kilobytes on Linux. It accumulates over this process's life, so the second size
  // also reflects the first.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  state.counters["wells"] = wells;
  // The inverted rate is seconds per well: 100 wells in 20 s gives 0.2.
  state.counters["s_per_well"] =
      benchmark::Counter(wells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_worker_MB"] = children.ru_maxrss / 1024.0;
  fs::remove_all(dir);
}
// Real time is needed because this process only waits; the work is done in its children.
BENCHMARK(BM_BatchOfGeneratedWells)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
