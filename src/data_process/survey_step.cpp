/*
 * Tests a surveyed path against the depth range of the stratigraphy column, and separately writes
 * the path's stations to a table and words its key figures for the report. The two public
 * functions do not call each other: the check writes nothing, and the writer does not repeat the
 * check. Both treat the well's bottom as possibly different from the last station, either deeper
 * or shallower.
 */
#include "survey_step.h"

#include <algorithm>
#include <cmath>

#include "error.h"
#include "numfmt.h"
#include "survey_file.h"

namespace well {
namespace {

// A length of the path as a sentence shows it: to 2 places, without a minus
// sign on a zero, and in exponent form where the places would run to
// hundreds of digits (a measured depth of 1e300 typed by mistake).
std::string shown_length(double v) {
  // The negated comparison also catches a value that is not a number, which a plain >= test would
  // let through to fixed().
  if (!(std::abs(v) < 1e15)) return real_form(v);
  std::string text = fixed(v, 2);
  if (text == "-0.00") text = "0.00";
  return text;
}

}  // namespace

void check_survey_in_column(const SurveyPath& path, const DepthMapping& column) {
  const auto& layers = column.layers();
  if (layers.empty()) fail("地层映射数据为空，无法绘制实钻轨迹");
  // The extremes are taken over all layers, so their order does not matter; gaps between layers
  // are not looked at.
  double top = layers.front().topDepth_m, bottom = layers.front().bottomDepth_m;
  for (const auto& l : layers) top = std::min(top, l.topDepth_m), bottom = std::max(bottom, l.bottomDepth_m);
  // A micrometre of rounding is no departure from the column.
  constexpr double kTolerance = 1e-6;
  // Stations below the well's bottom are not drawn; the projection to it is.
  std::vector<SurveyPoint> drawn;
  for (const SurveyPoint& p : path.points())
    if (p.md_m <= path.bottom_md()) drawn.push_back(p);
  // Adds the bottom whenever it is not the last station: a projection when deeper, a point on the
  // surveyed path when shallower.
  if (path.bottom_md() != path.last_station_md()) drawn.push_back(path.at(path.bottom_md()));
  for (const SurveyPoint& p : drawn) {
    // Only a point deeper than the last station is worded as a projection; a shallower bottom
    // reads like any station.
    const std::string where = (p.md_m > path.last_station_md() ? "实钻轨迹投影至井底，" : "实钻轨迹") +
                              std::string("测深 ") + real_form(p.md_m) + "m 处的垂深 " + shown_length(p.tvd_m) + "m";
    // With a column ending at 2000 m, a depth of 2000.0000005 m passes and 2000.01 m fails.
    if (p.tvd_m > bottom + kTolerance)
      fail(where + " 超出地层柱底部 " + real_form(bottom) + "m：地层数据须覆盖整个井眼的垂深");
    if (p.tvd_m < top - kTolerance) fail(where + " 高于地层柱顶部 " + real_form(top) + "m");
  }
}

// The path must have at least one point, because the last one is read without a test.
std::vector<std::string> write_survey(const std::filesystem::path& folder, const SurveyPath& path, std::size_t given,
                                      Durability durability) {
  const auto& points = path.points();
  std::vector<survey_file::Row> rows;
  rows.reserve(points.size());
  std::size_t steepest = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SurveyPoint& p = points[i];
    rows.push_back({p.md_m, p.inc_deg, p.azi_deg, p.tvd_m, p.north_m, p.east_m, path.vertical_section(p),
                    path.dogleg_severity(i)});
    // The strict comparison keeps the shallower station when two share the greatest severity, and
    // the report names that one.
    if (path.dogleg_severity(i) > path.dogleg_severity(steepest)) steepest = i;
  }
  survey_file::write(folder, rows, durability);
  const SurveyPoint& td = points.back();
  // More points than `given` means that a connecting point was added at the wellhead; the table
  // then holds it too, while the count shown stays the document's.
  std::vector<std::string> lines{
      "测点数: " + std::to_string(given) + (points.size() > given ? "（另在井口 0m 处补一个垂直的连接点）" : ""),
      std::string(path.bottom_md() == td.md_m ? "井底" : "最后测点") + ": 测深 " + shown_length(td.md_m) + "m，垂深 " +
          shown_length(td.tvd_m) + "m",
      "最大井斜角: " + fixed(path.max_inclination_deg(), 2) + "°",
      "最大狗腿度: " + fixed(path.max_dogleg_severity(), 2) + "°/30m（测深 " + real_form(points[steepest].md_m) +
          "m 处）",
      "水平位移: " + shown_length(path.horizontal_displacement()) + "m（北 " + shown_length(td.north_m) + "m，东 " +
          shown_length(td.east_m) + "m）",
      "视平移方位: " + fixed(path.section_azimuth_deg(), 2) + "°，井底视平移 " +
          shown_length(path.vertical_section(td)) + "m",
      "计算方法: 最小曲率法，结果见 `" + std::string(survey_file::kFile) + "`"};
  // The two cases exclude each other, and when neither holds no line is added.
  if (path.projected_m() > 0) {
    const SurveyPoint end = path.at(path.bottom_md());
    lines.push_back("投影至井底: 测深 " + fixed(end.md_m, 2) + "m，垂深 " + fixed(end.tvd_m, 2) +
                    "m（自最后测点按其井斜、方位直线投影 " + fixed(path.projected_m(), 2) + "m，图上为虚线）");
  } else if (path.bottom_md() < td.md_m) {
    lines.push_back("井底 " + fixed(path.bottom_md(), 2) + "m 以下的测点不在井眼内，图上轨迹画到井底为止");
  }
  return lines;
}

}  // namespace well
