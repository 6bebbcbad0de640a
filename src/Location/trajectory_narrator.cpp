#include "trajectory_narrator.h"

#include "narrator.h"
#include "numfmt.h"
#include "trajectory_geometry.h"
#include "trajectory_setup.h"

namespace well {

void ConsoleTrajectoryNarrator::tell(Fallback rule, const std::vector<std::string>& values) {
  ConsoleNarrator narrator(out_);
  tell_fallback(narrator, rule, values);
}

void ConsoleTrajectoryNarrator::kickoff_from_real_kickoff(const std::string& written) {
  tell(Fallback::KickoffFromRealKickoff, {written});
}

void ConsoleTrajectoryNarrator::kickoff_from_two_thirds_of_a(double kickoff_m) {
  tell(Fallback::KickoffTwoThirdsOfA, {fixed(kickoff_m, 2)});
}

void ConsoleTrajectoryNarrator::kickoff_unknown() { tell(Fallback::KickoffUnknown); }

void ConsoleTrajectoryNarrator::key_depths_loaded(const KeyDepths& d) {
  out_ << "✓ 关键点深度加载完成:\n"
       << "  起始点: " << real_form(d.start) << "m\n"
       << "  造斜点: " << real_form(d.kickoff) << "m\n"
       << "  A点: " << real_form(d.target_a) << "m\n"
       << "  B点: " << real_form(d.target_b) << "m\n";
}

void ConsoleTrajectoryNarrator::key_depths_failed(const std::string& why) {
  out_ << "⚠️ 加载关键点深度失败: " << why << "\n";
}

void ConsoleTrajectoryNarrator::sections_loaded(std::size_t holes, std::size_t casings) {
  out_ << "✓ 井筒数据加载完成: " << holes << " 个井筒段\n"
       << "✓ 套管数据加载完成: " << casings << " 个套管段\n";
}

void ConsoleTrajectoryNarrator::sections_failed(const std::string& why) {
  out_ << "⚠️ 加载井筒和套管数据失败: " << why << "\n";
}

void ConsoleTrajectoryNarrator::straight_kickoff_from_table(double kickoff_cm) {
  tell(Fallback::StraightKickoffFromTable, {fixed(kickoff_cm, 4)});
}

void ConsoleTrajectoryNarrator::straight_kickoff_at_total_depth(const std::string& total_depth_text,
                                                                double kickoff_cm) {
  tell(Fallback::StraightKickoffAtTotalDepth, {total_depth_text, fixed(kickoff_cm, 4)});
}

void ConsoleTrajectoryNarrator::straight_kickoff_default(double kickoff_cm) {
  tell(Fallback::StraightKickoffDefault, {fixed(kickoff_cm, 2)});
}

void ConsoleTrajectoryNarrator::build_radius(const DeviationParameters& p, const BuildHoldGeometry& g) {
  if (g.radius_from_vertical_depth) {
    out_ << "✓ 辅助圆半径 R = (" << fixed(*p.target_a_vertical_depth, 4) << " - " << fixed(p.kickoff_depth, 4)
         << ") / sin(" << real_form(p.deviation_angle) << "°) = " << fixed(g.radius, 4) << "cm\n";
  } else {
    out_ << "⚠️  未找到A点垂深，使用降级方法计算半径: " << fixed(g.radius, 4) << "cm\n";
  }
}

void ConsoleTrajectoryNarrator::segments_planned(const SegmentPlan& plan, double total_cm) {
  out_ << "✓ 各段长度计算完成:\n";
  const char* titles[3] = {"起始点~造斜点", "造斜点~A点", "A点~B点"};
  for (int s = 0; s < 3; ++s)
    out_ << "  " << titles[s] << ": " << fixed(plan.lengths[s], 4) << "cm, 分配 " << plan.points[s] << " 个点\n";
  out_ << "  总长度: " << fixed(total_cm, 4) << "cm, 总点数: " << plan.points[0] + plan.points[1] + plan.points[2]
       << "\n";
}

void ConsoleTrajectoryNarrator::straight_hold() { out_ << "✓ 直井模式：A~B段偏移角设置为 0.0°\n"; }

void ConsoleTrajectoryNarrator::design_points(const BuildHoldGeometry& g, double hold_angle_deg) {
  out_ << "✓ 辅助圆圆心坐标 = (" << fixed(g.center_x, 4) << ", " << fixed(g.center_y, 4) << ")cm\n"
       << "✓ A点坐标 = (" << fixed(g.a_x, 4) << ", " << fixed(g.a_y, 4) << ")cm\n"
       << "✓ B点坐标 = (" << fixed(g.b_x, 4) << ", " << fixed(g.b_y, 4) << ")cm\n"
       << "✓ A~B段偏移角预计算完成: " << fixed(hold_angle_deg, 2) << "°\n";
}

void ConsoleTrajectoryNarrator::bottom_predicted(bool added) {
  out_ << (added ? "✓ 已添加预测井底数据\n" : "⚠️ 轨迹点数据不足，无法进行预测\n");
}

void ConsoleTrajectoryNarrator::points_saved(const char* file, std::size_t points) {
  out_ << "✓ 轨迹点已保存到 " << file << "，共 " << points << " 个点\n";
}

}  // namespace well
