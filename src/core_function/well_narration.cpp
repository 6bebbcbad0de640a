/*
 * Words the console lines on a well's depth, type, drawing width and loaded trajectory and sends
 * each as progress; nothing is kept between calls, so the caller sets their order.
 */
#include "well_narration.h"

#include "numfmt.h"

namespace well {

void tell_total_depth(Narrator& narrator, const std::string& total_depth) {
  narrator.progress("总井深: " + total_depth + "m");
}

void tell_well_type(Narrator& narrator, WellType type) {
  narrator.progress(std::string("检测到井类型: ") + well_type_text(type));
}

void tell_area_width(Narrator& narrator, WellType type, double width_cm) {
  narrator.progress(std::string(well_type_text(type)) + "模式：井身结构绘图区宽度调整为 " + real_form(width_cm) + "cm");
}

void tell_deviation_loaded(Narrator& narrator) { narrator.progress("成功加载井眼轨迹数据"); }

}  // namespace well
