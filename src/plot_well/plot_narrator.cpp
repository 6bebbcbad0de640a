/*
 * Turns the events of a plot run into console text, in Chinese. Each method joins its arguments
 * into a finished line and passes it to the one narrator the object refers to, picking the level
 * by the call: progress, note, warning, failure or a plain line. Details follow their headline as
 * plain lines indented by two spaces, so the calls within a method must keep their order. Nothing
 * is remembered between events, and no method checks its numbers or the order of events; both are
 * up to the caller. Some events hand over to shared tell_ functions, which hold their wording.
 */
#include "plot_narrator.h"

#include <algorithm>

#include "deviation_file.h"
#include "drawing_support.h"
#include "fluid_file.h"
#include "location_file.h"
#include "numfmt.h"
#include "sections_file.h"
#include "strata_file.h"
#include "well_narration.h"

namespace well::plot_well {

// ---------------------------------------------------------------------------
// The stage

void PlotNarrator::stage_started(const std::string& document) {
  using sections_file::Kind;
  // Only names are printed and no file is opened, so a listed file may still turn out to be
  // missing. The data file names come from their own modules, so this list follows a rename there.
  narrator_.line("开始处理文件:");
  narrator_.line(std::string("  地层数据: ") + strata_file::kFile);
  narrator_.line(std::string("  钻井液数据: ") + fluid_file::kFile);
  narrator_.line(std::string("  井眼轨迹数据: ") + deviation_file::kFile);
  narrator_.line(std::string("  井筒段数据: ") + sections_file::mapped_file(Kind::Hole));
  narrator_.line(std::string("  套管段数据: ") + sections_file::mapped_file(Kind::Casing));
  narrator_.line("  井数据: " + document);
  narrator_.line(std::string("  轨迹点数据: ") + location_file::kFile);
}

// The headline goes out as a plain line and so carries its own 错误 prefix. The flush comes last so
// that it covers the usage lines too.
void PlotNarrator::document_missing(const std::string& document) {
  narrator_.line("错误: 输入文件 '" + document + "' 不存在");
  narrator_.line("使用方法: plot_well <well_data.json>");
  narrator_.line("示例: plot_well well_data.json");
  narrator_.flush();
}

void PlotNarrator::document_unreadable(const std::string& why) { narrator_.warning("读取井数据失败: " + why); }

void PlotNarrator::drawing_started() {
  narrator_.line("");
  narrator_.line("生成地层分层图、钻井液设计图、井眼轨迹图、井筒和套管...");
}

void PlotNarrator::drawing_done() {
  narrator_.line("");
  narrator_.line("绘图完成！");
}

void PlotNarrator::stage_failed(const std::string& why) {
  narrator_.failure("绘图失败: " + why);
  narrator_.flush();
}

// ---------------------------------------------------------------------------
// The document's settings

void PlotNarrator::legend_config_loaded(const std::string& shown) { narrator_.progress("图例配置加载完成: " + shown); }

// Says that the defaults are in use but does not set them; the caller must do that.
void PlotNarrator::legend_config_failed(const std::string& why) {
  narrator_.warning("加载图例配置失败，使用默认配置: " + why);
}

void PlotNarrator::total_depth(const std::string& written) { tell_total_depth(narrator_, written); }

// True reads 侧钻, false 造斜. The std::string wrapper is needed because a literal and the chosen C
// string cannot be joined with +.
void PlotNarrator::side_tracking_found(bool on) {
  narrator_.progress(std::string("检测到侧钻状态: ") + (on ? "侧钻" : "造斜"));
}

// One text for two cases, the whole object missing or just its field. It is plain progress, while
// a value that cannot be read is a warning; both end in the same default, 造斜.
void PlotNarrator::side_tracking_default() {
  narrator_.progress("pilotHoleGuideLine 缺失或 side_tracking 缺失，默认侧钻状态: 造斜");
}

void PlotNarrator::side_tracking_unreadable(const std::string& why) {
  narrator_.warning("检测侧钻状态失败: " + why + "，默认侧钻状态: 造斜");
}

void PlotNarrator::kickoff_source(Fallback rule, const std::string& written) {
  tell_fallback(narrator_, rule, {written});
}

// The same depth text stands for all five depths, since kickoff, A and B coincide in a straight
// well and AB is therefore 0. With t "3000" each depth line ends in 3000m. The unit is added here,
// so t must come without one.
void PlotNarrator::straight_defaults(const std::string& t) {
  narrator_.progress("直井模式：设置deviationData默认值");
  narrator_.line("  井斜角度: 0度");
  narrator_.line("  造斜点深度: " + t + "m");
  narrator_.line("  目标点A深度: " + t + "m");
  narrator_.line("  A点垂深: " + t + "m");
  narrator_.line("  真实造斜点深度: " + t + "m");
  narrator_.line("  目标点B深度: " + t + "m");
  narrator_.line("  AB点距离: 0m");
}

void PlotNarrator::well_type_found(WellType type) { tell_well_type(narrator_, type); }

// The 89° limit is only wording here. The caller makes the test, so the two must change together.
void PlotNarrator::near_horizontal(const std::string& angle_text) {
  narrator_.progress("检测到deviated well井斜角度≥89° (" + angle_text + "°)，按horizontal well处理");
}

void PlotNarrator::angle_unreadable(const std::string& why) {
  narrator_.warning("读取井斜角度失败: " + why + "，按常规deviated well处理");
}

void PlotNarrator::area_width(WellType type, double width_cm) { tell_area_width(narrator_, type, width_cm); }

// Without a configuration the virtual point is not drawn but still counts in sizing the window. A
// refused or absent key ends the same way; only an accepted key gets the point drawn.
void PlotNarrator::no_legend_config() {
  narrator_.progress("未找到legendConfig，不绘制虚拟点但使用虚拟点进行窗口调整");
}

void PlotNarrator::key_accepted() { narrator_.progress("Key验证通过，将绘制虚拟点"); }

// The key is an access code: a wrong one is never shown.
void PlotNarrator::key_refused() { narrator_.progress("Key未通过验证，不绘制虚拟点但使用虚拟点进行窗口调整"); }

// Unlike key_refused, this prints its argument, so it must never be handed a real access code.
void PlotNarrator::key_absent(const std::string& shown_key) {
  narrator_.progress("Key为'" + shown_key + "'，不绘制虚拟点但使用虚拟点进行窗口调整");
}

// ---------------------------------------------------------------------------
// The tables

void PlotNarrator::rows_loaded(std::size_t rows, const char* what) {
  narrator_.progress("成功加载 " + std::to_string(rows) + " " + what);
}

// Nothing is put between the two parts, so the prefix must bring its own colon and space.
void PlotNarrator::table_unreadable(const char* failure_prefix, const std::string& why) {
  narrator_.warning(failure_prefix + why);
}

void PlotNarrator::deviation_skipped() { narrator_.progress("直井模式：跳过井眼轨迹数据加载"); }
void PlotNarrator::deviation_loaded() { tell_deviation_loaded(narrator_); }

void PlotNarrator::location_loaded(std::size_t points) {
  narrator_.progress("成功加载轨迹点数据，共 " + std::to_string(points) + " 个点");
}

void PlotNarrator::location_unreadable(const std::string& why) { narrator_.warning("读取轨迹点数据失败: " + why); }
void PlotNarrator::virtual_point_failed(const std::string& why) { narrator_.warning("计算虚拟点坐标失败: " + why); }

// ---------------------------------------------------------------------------
// The drawing area

void PlotNarrator::widened_for_casing_notes(double extra_cm) {
  narrator_.progress("套管标注位于实钻井壁右侧，井身结构绘图区加宽 " + f4(extra_cm) + "cm");
}

void PlotNarrator::widened_for_virtual_point(double extra_cm, double old_cm, double new_cm, double point_x,
                                             double from_cm, double to_cm) {
  // The widening, the old width and the new width arrive separately and are not checked against
  // each other: 10 widened by 2.5 must be passed with 12.5.
  narrator_.progress("虚拟点超出井身结构绘图区，扩展宽度 " + f4(extra_cm) + "cm");
  narrator_.line("  原宽度: " + f4(old_cm) + "cm");
  narrator_.line("  新宽度: " + f4(new_cm) + "cm");
  narrator_.line("  虚拟点X坐标: " + f4(point_x) + "cm");
  narrator_.line("  井身结构绘图区范围: [" + f4(from_cm) + ", " + f4(to_cm) + "]cm");
}

// Both ranges start at a fixed 0, so only their upper ends are passed.
void PlotNarrator::display_area(double point_x, double point_y, double x_max, double y_max) {
  narrator_.progress("使用基础显示区域:");
  narrator_.line("  虚拟点坐标: (" + f4(point_x) + ", " + f4(point_y) + ")cm");
  narrator_.line("  显示区域: X[0, " + f4(x_max) + "]cm, Y[0, " + f4(y_max) + "]cm");
}

// ---------------------------------------------------------------------------
// The pictures and the window

void PlotNarrator::plot_saved(const char* file, double width_cm, double height_cm) {
  narrator_.progress(std::string("组合图已保存到 ") + file);
  narrator_.line("  图形尺寸: " + fixed(width_cm, 3) + "cm × " + fixed(height_cm, 3) + "cm");
}

// The text says the size includes the white margin, so width and height must be passed with it
// already added.
void PlotNarrator::report_plot_saved(const char* file, double width_cm, double height_cm, double margin_cm) {
  narrator_.progress(std::string("组合图已保存到 ") + file + "（报告版式）");
  narrator_.line("  图形尺寸: " + fixed(width_cm, 3) + "cm × " + fixed(height_cm, 3) + "cm（含 " +
                 real_form(margin_cm) + "cm 白边）");
}

// A moved count of 0 would still be printed, while the shrunk part appears only above 0. For 12
// and 3 the line ends in "，3 个缩小字号".
void PlotNarrator::labels_moved(int moved, int shrunk) {
  std::string text = "标注避让: " + std::to_string(moved) + " 个标注移开以免压线或重叠";
  if (shrunk > 0) text += "，" + std::to_string(shrunk) + " 个缩小字号";
  narrator_.progress(text);
}

void PlotNarrator::labels_haloed(const std::vector<std::string>& labels) {
  if (labels.empty()) return;
  // The count covers all labels, though at most five are named below.
  std::string text = std::to_string(labels.size()) + " 个标注无处避让，已加白色衬底:";
  // A few name the kind of label; a column of hundreds of thin strata would flood the console.
  for (std::size_t i = 0; i < std::min<std::size_t>(labels.size(), 5); ++i) text += " " + labels[i];
  // With seven labels five are named and 等 stands for the other two; with exactly five it is left
  // out. This 5 must match the loop's limit.
  if (labels.size() > 5) text += " 等";
  narrator_.warning(text);
}

// For "A3", landscape and 200 the bracket reads （A3 横向，比例 1:200）.
void PlotNarrator::paper_saved(const char* file, const std::string& paper, bool landscape, int scale_denominator) {
  narrator_.progress(std::string("组合图已保存到 ") + file + "（" + paper + (landscape ? " 横向" : " 纵向") +
                     "，比例 1:" + std::to_string(scale_denominator) + "）");
}

void PlotNarrator::copy_saved(const char* file) { narrator_.progress(std::string("组合图已保存到 ") + file); }

// The text states that the picture is already saved, so call this only after saving; the same
// holds for no_display and display_failed.
void PlotNarrator::display_off(const char* file) { narrator_.note(std::string("已关闭图形显示，图片已保存: ") + file); }

void PlotNarrator::no_display(const char* file) {
  narrator_.note(std::string("没有可用的图形显示环境，图片已保存: ") + file);
}

void PlotNarrator::window_closed() { narrator_.progress("图形窗口已关闭"); }

void PlotNarrator::display_failed(const std::string& why, const char* file) {
  narrator_.warning("无法显示图形: " + why + "，图片已保存: " + file);
}

}  // namespace well::plot_well
