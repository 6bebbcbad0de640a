// The surveyed path at scale: reading, computing and sampling 10^5 stations
// (a 100 km hole surveyed every metre, far beyond any real survey). The work
// must grow linearly: compare the 10^4 and 10^5 figures.
#include <benchmark/benchmark.h>

#include <cmath>

#include "depth_mapping.h"
#include "survey.h"
#include "survey_drawing.h"

namespace well {
namespace {

Json long_survey(int stations) {
  Json list = Json::array();
  for (int i = 0; i < stations; ++i) {
    const double md = i;  // from the wellhead: no tie-in
    list.push_back(
        {{"md_m", md}, {"inc_deg", 30 + 20 * std::sin(md / 500)}, {"azi_deg", 180 + 90 * std::sin(md / 3000)}});
  }
  return Json{{"surveyStations", list}};
}

void BM_SurveyPath(benchmark::State& state) {
  const Json doc = long_survey(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const SurveyInput input = *read_survey(doc);
    const SurveyPath path(input.stations, input.section_azimuth_deg);
    benchmark::DoNotOptimize(path.max_dogleg_severity());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SurveyPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Sampling the drawn path: 320 points by measured depth on a long survey.
void BM_SurveySampling(benchmark::State& state) {
  const SurveyInput input = *read_survey(long_survey(static_cast<int>(state.range(0))));
  const SurveyPath path(input.stations, input.section_azimuth_deg);
  const DepthMapping mapping({{0, 1e6, 0, 100}});
  const SurveyDrawing drawing(path, mapping);
  const double bottom = path.points().back().md_m;
  for (auto _ : state)
    for (int k = 0; k <= 320; ++k) benchmark::DoNotOptimize(drawing.at(bottom * k / 320).x);
}
BENCHMARK(BM_SurveySampling)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace well
