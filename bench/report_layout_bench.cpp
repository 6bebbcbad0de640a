// The whole program in the report layout on straight wells with many drawn
// items of one kind: drilling-fluid intervals (a pressure figure each, all in
// the ~10 cm column), strata (a name and a depth each, down a tall column) or
// casings (a note each, all hung from the top). Every label is placed clear
// of what is drawn near it, so the time should grow with the item count, not
// faster; compare the counts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "main/pipeline.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

using Scratch = well::bench::ScratchFolder;

enum class Many { Fluid, Strata, Casings };

std::string num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string interval(double top, double bottom) {
  return "\"topDepth_m\": " + num(top) + ", \"bottomDepth_m\": " + num(bottom);
}

std::string strata(int n, double depth) {
  static const char* names[] = {"第四系", "明化镇组", "馆陶组", "东营组", "沙一段", "沙二段", "沙三段"};
  std::string s;
  for (int i = 0; i < n; ++i)
    s += std::string(i ? ",\n  " : "") + "{\"name\": \"" + names[i % 7] + std::to_string(i + 1) + "\", " +
         interval(depth * i / n, depth * (i + 1) / n) + "}";
  return s;
}

// Pressures that wander, so neighbouring figures differ and their lines zigzag.
std::string fluid(int n, double depth) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const double pore = 1.0 + 0.01 * ((i * 37) % 60), low = pore + 0.03 + 0.01 * (i % 5), high = low + 0.1;
    s += std::string(i ? ",\n  " : "") + "{" + interval(depth * i / n, depth * (i + 1) / n) +
         ", \"porePressure_gcm3\": " + num(pore) + ", \"pressureWindow_gcm3\": {\"min\": " + num(low) +
         ", \"max\": " + num(high) + "}}";
  }
  return s;
}

// Casings hung from the top, each a little narrower and deeper than the last.
std::string casings(int n, double depth) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const double od = 508 - 380.0 * i / n;
    s += std::string(i ? ",\n  " : "") + "{" + interval(0, depth * (i + 1) / n) + ", \"od_mm\": " + num(od) +
         ", \"note_in\": \"" + num(od / 25.4) + "\\\"\"}";
  }
  return s;
}

std::string document(Many many, int n) {
  const double depth = 3000;
  const int strata_count = many == Many::Strata ? n : 7;
  const int fluid_count = many == Many::Fluid ? n : 3;
  const std::string casing_list = many == Many::Casings
                                      ? casings(n, depth)
                                      : "{\"topDepth_m\": 0, \"bottomDepth_m\": 300, \"od_mm\": 508, \"note_in\": "
                                        "\"20\\\"\"},\n  {\"topDepth_m\": 0, \"bottomDepth_m\": 3000, \"od_mm\": "
                                        "244.5, \"note_in\": \"9 5/8\\\"\"}";
  return "{\"wellName\": \"基准井\", \"wellType\": \"straight well\", \"totalDepth_m\": " + num(depth) +
         ",\n\"stratigraphy\": [" + strata(strata_count, depth) + "],\n\"drillingFluidAndPressure\": [" +
         fluid(fluid_count, depth) +
         "],\n\"wellboreStructure\": {\"holeSections\": [{\"topDepth_m\": 0, \"bottomDepth_m\": 300, "
         "\"diameter_mm\": 660, \"note_in\": \"26\\\"\"}, {\"topDepth_m\": 300, \"bottomDepth_m\": 3000, "
         "\"diameter_mm\": 311.1, \"note_in\": \"12 1/4\\\"\"}],\n\"casingSections\": [" +
         casing_list + "]},\n\"legendConfig\": {\"fill\": false}}\n";
}

void run_report(benchmark::State& state, Many many) {
  const int n = static_cast<int>(state.range(0));
  Scratch scratch("well_report_layout_bench");
  const fs::path doc = scratch.dir() / "well_data.json";
  std::ofstream(doc, std::ios::binary) << document(many, n);
  well::StageSettings settings;
  settings.layout = well::Layout::Report;
  settings.date = "2026-12-17";
  std::ostringstream out, err;
  well::ConsoleNarrator console(out, err);
  const well::StageContext context{scratch.dir(), doc.string(), settings, console, well::Interrupt()};
  for (auto _ : state) {
    out.str("");
    if (well::driver::main(context, "well_structure") != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_ReportLayoutFluidIntervals(benchmark::State& state) { run_report(state, Many::Fluid); }
void BM_ReportLayoutStrata(benchmark::State& state) { run_report(state, Many::Strata); }
void BM_ReportLayoutCasings(benchmark::State& state) { run_report(state, Many::Casings); }

// One run each: the largest took minutes while placement grew faster than the
// count. CPU time is the whole process's, the fair figure on a busy machine.
void once(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(BM_ReportLayoutFluidIntervals)->Arg(300)->Arg(1000)->Arg(3000)->Apply(once);
BENCHMARK(BM_ReportLayoutStrata)->Arg(300)->Arg(1000)->Arg(3000)->Apply(once);
// 3,000 casings make an information image taller than a picture may be.
BENCHMARK(BM_ReportLayoutCasings)->Arg(300)->Arg(500)->Arg(1000)->Apply(once);

}  // namespace
