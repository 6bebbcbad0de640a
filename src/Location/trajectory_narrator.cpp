/*
 * Words the trajectory stage's events as Chinese console lines and hands them to the run's
 * narrator as plain lines, progress, warnings or a failure. It keeps no state besides that
 * reference, so the order of the output is the order in which the stage calls it. Fallback rules
 * go through tell(), which passes the rule and its ready-formatted values to tell_fallback.
 * Numbers are turned into text here, so the callers pass plain values with their units implied by
 * the parameter names.
 */
#include "trajectory_narrator.h"

#include "deviation_file.h"
#include "narrator.h"
#include "numfmt.h"
#include "sections_file.h"
#include "trajectory_geometry.h"
#include "trajectory_setup.h"
#include "well_narration.h"

namespace well {

// The table names come from the modules that own those files, so a renamed file shows up here
// without an edit; the document name is the caller's.
void ConsoleTrajectoryNarrator::stage_started(const std::string& document) {
  using sections_file::Kind;
  narrator_.line("开始处理轨迹点生成:");
  narrator_.line(std::string("  井眼轨迹数据: ") + deviation_file::kFile);
  narrator_.line(std::string("  井筒段数据: ") + sections_file::mapped_file(Kind::Hole));
  narrator_.line(std::string("  套管段数据: ") + sections_file::mapped_file(Kind::Casing));
  narrator_.line("  井数据: " + document);
}

void ConsoleTrajectoryNarrator::document_missing(const std::string& document) {
  narrator_.line("错误: 输入文件 '" + document + "' 不存在");
  narrator_.line("使用方法: location <well_data.json>");
  narrator_.line("示例: location well_data.json");
}

void ConsoleTrajectoryNarrator::document_unreadable(const std::string& why) {
  narrator_.warning("读取井数据失败: " + why);
}

void ConsoleTrajectoryNarrator::total_depth(const std::string& written) { tell_total_depth(narrator_, written); }
void ConsoleTrajectoryNarrator::well_type_found(WellType type) { tell_well_type(narrator_, type); }
void ConsoleTrajectoryNarrator::plot_width_for(WellType type, double width_cm) {
  tell_area_width(narrator_, type, width_cm);
}

// For a straight well the message says that the table is loaded just for the mapped kickoff value,
// the one thing the straight construction takes from it.
void ConsoleTrajectoryNarrator::deviation_loaded(bool straight) {
  if (straight)
    narrator_.progress("直井模式：加载井眼轨迹数据用于获取造斜点映射值");
  else
    tell_deviation_loaded(narrator_);
}

void ConsoleTrajectoryNarrator::hole_rows_loaded(std::size_t rows) {
  narrator_.progress("成功加载 " + std::to_string(rows) + " 个井筒段数据");
}

void ConsoleTrajectoryNarrator::casing_rows_loaded(std::size_t rows) {
  narrator_.progress("成功加载 " + std::to_string(rows) + " 个套管段数据");
}

void ConsoleTrajectoryNarrator::generating_points() {
  narrator_.line("");
  narrator_.line("生成轨迹点...");
}

void ConsoleTrajectoryNarrator::points_generated() {
  narrator_.line("");
  narrator_.line("轨迹点生成完成！");
}

void ConsoleTrajectoryNarrator::stage_failed(const std::string& why) { narrator_.failure("轨迹点生成失败: " + why); }

void ConsoleTrajectoryNarrator::survey_path(std::size_t stations, double azimuth_deg, double scale_cm_per_m) {
  narrator_.progress("实钻轨迹（最小曲率法）: " + std::to_string(stations) + " 个测点，视平移方位 " +
                     fixed(azimuth_deg, 2) + "°，水平比例 " + fixed(scale_cm_per_m, 6) + "cm/m");
}

// Expects the last station above the bottom, as the projected length is bottom minus last: 2980
// and 3000 give 20.00 m. The opposite case belongs to survey_below_bottom.
void ConsoleTrajectoryNarrator::survey_projected(double last_md, double bottom_md) {
  narrator_.progress("测斜止于测深 " + real_form(last_md) + "m，按最后测点的方向直线投影至井底 " +
                     real_form(bottom_md) + "m（投影 " + fixed(bottom_md - last_md, 2) + "m）");
}

void ConsoleTrajectoryNarrator::survey_below_bottom(double last_md, double bottom_md) {
  narrator_.warning("测斜最深测点 " + real_form(last_md) + "m 深于井底，轨迹只画到井底 " + real_form(bottom_md) + "m");
}

// The values are already text, so each caller picks its own precision: metres with 2 places,
// mapped cm with 4, and the default straight kickoff with 2.
void ConsoleTrajectoryNarrator::tell(Fallback rule, const std::vector<std::string>& values) {
  tell_fallback(narrator_, rule, values);
}

// The text is passed on unformatted, unlike the computed two-thirds depth below, which is a number
// and gets rounded for display.
void ConsoleTrajectoryNarrator::kickoff_from_real_kickoff(const std::string& written) {
  tell(Fallback::KickoffFromRealKickoff, {written});
}

void ConsoleTrajectoryNarrator::kickoff_from_two_thirds_of_a(double kickoff_m) {
  tell(Fallback::KickoffTwoThirdsOfA, {fixed(kickoff_m, 2)});
}

void ConsoleTrajectoryNarrator::kickoff_unknown() { tell(Fallback::KickoffUnknown); }

// A depth that the table did not supply shows as 0, the default of KeyDepths; for instance, a
// straight well without a kickoff row prints 0 for it.
void ConsoleTrajectoryNarrator::key_depths_loaded(const KeyDepths& d) {
  narrator_.progress("关键点深度加载完成:");
  narrator_.line("  起始点: " + real_form(d.start) + "m");
  narrator_.line("  造斜点: " + real_form(d.kickoff) + "m");
  narrator_.line("  A点: " + real_form(d.target_a) + "m");
  narrator_.line("  B点: " + real_form(d.target_b) + "m");
}

// load_key_depths falls back to zero depths after this warning and carries on, hence a warning and
// not a failure.
void ConsoleTrajectoryNarrator::key_depths_failed(const std::string& why) {
  narrator_.warning("加载关键点深度失败: " + why);
}

void ConsoleTrajectoryNarrator::sections_loaded(std::size_t holes, std::size_t casings) {
  narrator_.progress("井筒数据加载完成: " + std::to_string(holes) + " 个井筒段");
  narrator_.progress("套管数据加载完成: " + std::to_string(casings) + " 个套管段");
}

// The loader returns no hole and no casing layers after this, even if one of the two tables was
// read.
void ConsoleTrajectoryNarrator::sections_failed(const std::string& why) {
  narrator_.warning("加载井筒和套管数据失败: " + why);
}

void ConsoleTrajectoryNarrator::straight_kickoff_from_table(double kickoff_cm) {
  tell(Fallback::StraightKickoffFromTable, {fixed(kickoff_cm, 4)});
}

// Two values go out in this order: the total depth as text, then the drawing position it was
// mapped to.
void ConsoleTrajectoryNarrator::straight_kickoff_at_total_depth(const std::string& total_depth_text,
                                                                double kickoff_cm) {
  tell(Fallback::StraightKickoffAtTotalDepth, {total_depth_text, fixed(kickoff_cm, 4)});
}

void ConsoleTrajectoryNarrator::straight_kickoff_default(double kickoff_cm) {
  tell(Fallback::StraightKickoffDefault, {fixed(kickoff_cm, 2)});
}

void ConsoleTrajectoryNarrator::build_radius(const DeviationParameters& p, const BuildHoldGeometry& g) {
  if (g.radius_from_vertical_depth) {
    // The vertical depth is dereferenced unchecked, so radius_from_vertical_depth may be set only
    // when that value is present. The formula is display text and the result is taken from the
    // geometry: depths 20 and 12 at 30° read as (20 - 12) / sin(30°) = 16 cm.
    narrator_.progress("辅助圆半径 R = (" + fixed(*p.target_a_vertical_depth, 4) + " - " + fixed(p.kickoff_depth, 4) +
                       ") / sin(" + real_form(p.deviation_angle) + "°) = " + fixed(g.radius, 4) + "cm");
  } else {
    // The second space is the stage's own.
    narrator_.warning(" 未找到A点垂深，使用降级方法计算半径: " + fixed(g.radius, 4) + "cm");
  }
}

void ConsoleTrajectoryNarrator::segments_planned(const SegmentPlan& plan, double total_cm) {
  narrator_.progress("各段长度计算完成:");
  // Titles follow the section order of the plan's arrays: vertical, build, hold.
  const char* titles[3] = {"起始点~造斜点", "造斜点~A点", "A点~B点"};
  for (int s = 0; s < 3; ++s) {
    narrator_.line(std::string("  ") + titles[s] + ": " + fixed(plan.lengths[s], 4) + "cm, 分配 " +
                   std::to_string(plan.points[s]) + " 个点");
  }
  // The total length is the caller's own sum, the one the shares were computed from, while the
  // point total is added up here from the final plan.
  narrator_.line("  总长度: " + fixed(total_cm, 4) +
                 "cm, 总点数: " + std::to_string(plan.points[0] + plan.points[1] + plan.points[2]));
}

void ConsoleTrajectoryNarrator::straight_hold() { narrator_.progress("直井模式：A~B段偏移角设置为 0.0°"); }

// Told after the hold angle is known and before any arc or hold point is sampled, so the figures
// are the solved geometry itself.
void ConsoleTrajectoryNarrator::design_points(const BuildHoldGeometry& g, double hold_angle_deg) {
  narrator_.progress("辅助圆圆心坐标 = (" + fixed(g.center_x, 4) + ", " + fixed(g.center_y, 4) + ")cm");
  narrator_.progress("A点坐标 = (" + fixed(g.a_x, 4) + ", " + fixed(g.a_y, 4) + ")cm");
  narrator_.progress("B点坐标 = (" + fixed(g.b_x, 4) + ", " + fixed(g.b_y, 4) + ")cm");
  narrator_.progress("A~B段偏移角预计算完成: " + fixed(hold_angle_deg, 2) + "°");
}

// False means that there were fewer than two points, too few to extend a line from.
void ConsoleTrajectoryNarrator::bottom_predicted(bool added) {
  if (added)
    narrator_.progress("已添加预测井底数据");
  else
    narrator_.warning("轨迹点数据不足，无法进行预测");
}

// The count is the sampled points; the extra predicted bottom row is not part of it.
void ConsoleTrajectoryNarrator::points_saved(const char* file, std::size_t points) {
  narrator_.progress(std::string("轨迹点已保存到 ") + file + "，共 " + std::to_string(points) + " 个点");
}

}  // namespace well
