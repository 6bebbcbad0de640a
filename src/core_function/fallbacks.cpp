/*
 * Keeps the default-value rules in one table, decides which rule applies, and words the chosen
 * rule for the console or the deviation table. The choosing functions return a Fallback, which the
 * text, note and telling functions look up through fallback_rule. Values are passed already
 * formatted and fill the "{}" marks in order.
 */
#include "fallbacks.h"

#include "error.h"
#include "numfmt.h"

namespace well {
namespace {

using enum Fallback;
using enum FallbackTone;

// clang-format off
constexpr FallbackRule kRules[] = {
    {AngleHorizontal, Progress, "水平井模式：井斜角度缺失，自动设置为90度", "原始数据缺失，水平井默认设置为90°", 90.0},
    {AngleDeviated, Progress, "定向井模式：井斜角度缺失，自动设置为45度", "原始数据缺失，定向井默认设置为45°", 45.0},
    {AngleStraight, Progress, "直井模式：井斜角度缺失，自动设置为0度", "原始数据缺失，直井默认设置为0°", 0.0},
    {AngleTypeUnreadable, Warning, "读取井类型失败: {}，井斜角度默认为0度", "原始数据缺失，使用默认值", 0.0},
    {NearVertical, Progress, "定向井模式：检测到井斜角度≤1° ({}°)，按30°处理", "原始角度{}°≤1°，定向井按30°处理",
     kNearVerticalDrawnDeg},
    {KickoffFromRealKickoff, Progress, "使用实际造斜点井深: {}m", "", 0.0},
    {KickoffTwoThirdsOfA, Progress, "使用A点井深的2/3作为造斜点井深: {}m", "", 0.0},
    {KickoffUnknown, Warning, "无法确定造斜点井深", "", 0.0},
    {StraightKickoffFromTable, Progress, "直井模式：造斜点设置为 {}cm (来自deviationData.csv)", "", 0.0},
    {StraightKickoffAtTotalDepth, Progress, "直井模式：造斜点设置为总井深 {}m (映射深度: {}cm)", "", 0.0},
    // Of the drawing's height in cm, when the total depth cannot be mapped.
    {StraightKickoffDefault, Progress, "直井模式：造斜点设置为 {}cm", "", 0.8},
    {PlotKickoffFromRealKickoff, Progress, "kickoffPoint_m为空，使用REAL_kickoffPoint_m: {}m", "", 0.0},
    {PlotKickoffFromTotalDepth, Progress, "kickoffPoint_m为空，使用totalDepth_m: {}m", "", 0.0},
    {PlotKickoffZero, Progress, "kickoffPoint_m为空，使用默认值0", "", 0.0},
    {TotalDepthKept, SubProgress, "totalDepth_m 已存在: {}m", "", 0.0},
    {TotalDepthFromSections, SubProgress, "自动设置 totalDepth_m = {}m (来自 wellboreStructure 最大深度)", "", 0.0},
    {TotalDepthUnknown, SubWarning, "无法从 wellboreStructure 获取深度信息，保持原值", "", 0.0},
    {StraightKickoffSet, SubProgress, "设置 kickoffPoint_m = {}m", "", 0.0},
    {StraightAngleSet, SubProgress, "设置 deviationAngle_deg = 0°", "", 0.0},
    {StraightOthersNull, SubProgress, "设置其他井眼轨迹参数为 null", "", 0.0},
};
// clang-format on

std::string filled(const char* text, const std::vector<std::string>& values) {
  std::string out(text);
  std::size_t from = 0;
  for (const std::string& v : values) {
    // Each search starts behind the value just put in, so a value that itself holds "{}" is not
    // filled again. For "{}m (映射深度: {}cm)", the values "3000" and "12" give "3000m (映射深度: 12cm)".
    // Surplus values are dropped, and a mark without a value stays in the text.
    const std::size_t at = out.find("{}", from);
    if (at == std::string::npos) break;
    out.replace(at, 2, v);
    from = at + v.size();
  }
  return out;
}

}  // namespace

const FallbackRule& fallback_rule(Fallback rule) {
  for (const FallbackRule& r : kRules)
    if (r.rule == rule) return r;
  // Reached when a Fallback has no row in kRules: a new enumerator needs its row as well, and a
  // gap shows only at run time.
  fail("未知的默认值规则");
}

std::string fallback_text(Fallback rule, const std::vector<std::string>& values) {
  return filled(fallback_rule(rule).text, values);
}

std::string fallback_note(Fallback rule, const std::vector<std::string>& values) {
  return filled(fallback_rule(rule).note, values);
}

void tell_fallback(Narrator& narrator, Fallback rule, const std::vector<std::string>& values) {
  const std::string text = fallback_text(rule, values);
  switch (fallback_rule(rule).tone) {
    case Progress:
      narrator.progress(text);
      return;
    case Warning:
      narrator.warning(text);
      return;
    case SubProgress:
      // The lead goes before the mark, so the indent moves the whole line, mark included.
      narrator.progress(text, "  ");
      return;
    case SubWarning:
      narrator.warning(text, "  ");
      return;
  }
}

Fallback missing_angle_rule(std::optional<WellType> type, bool type_readable) {
  // Tested before the type, so an unreadable type gets its own warning. A readable but empty type
  // matches neither comparison below and ends as a straight well.
  if (!type_readable) return AngleTypeUnreadable;
  if (type == WellType::Horizontal) return AngleHorizontal;
  if (type == WellType::Deviated) return AngleDeviated;
  return AngleStraight;
}

KickoffChoice deviated_kickoff(const WellProgramme& programme, double target_a_m) {
  const DocumentValue& real = programme.key_point(deviation_file::kRealKickoff);
  // The number is not checked for range, so a given 0 is kept as a real kickoff and does not fall
  // through to the next rule.
  if (real.present && !real.null) return {KickoffFromRealKickoff, real.number_or_fail(), real.written};
  // A target A at 3000 m gives a kickoff at 2000 m.
  if (target_a_m > 0) return {KickoffTwoThirdsOfA, target_a_m * 2 / 3, ""};
  // The 0 here is a placeholder; only the rule tells it from a kickoff given as 0.
  return {KickoffUnknown, 0.0, ""};
}

std::optional<Fallback> plot_kickoff_rule(const WellProgramme& programme) {
  // Returns the rule alone, without a depth. The tests below run in order of preference, and a
  // total depth counts only above 0.
  if (programme.key_point(deviation_file::kKickoff).given) return std::nullopt;
  if (programme.key_point(deviation_file::kRealKickoff).present) return PlotKickoffFromRealKickoff;
  if (programme.total_depth_m() > 0) return PlotKickoffFromTotalDepth;
  return PlotKickoffZero;
}

}  // namespace well
