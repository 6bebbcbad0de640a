/*
 * Draws the pilot hole as two vertical dashed lines, one for each wall, around a given x.
 * load_and_map_pilot_hole_guide_line settles the top, bottom and diameter in that order, taking
 * the document's value first and otherwise a default from the deviation, strata or section tables,
 * then maps them to drawing centimetres. Each value travels as a GuideValue, a number for the
 * arithmetic with its text for the messages. When a value cannot be found the reason is told and
 * no line is drawn.
 */
#include "guide_line.h"

#include <cmath>

#include "depth_mapping.h"
#include "deviation_file.h"
#include "sections_file.h"
#include "strata_file.h"

namespace well::plot_well {
namespace {

// An absent or null value gives none and leaves text as it was, which sends the caller to its
// default. A failure raised by number_or_fail is not caught here or in the loader, unlike an Error
// while a default is being read.
std::optional<double> given_number(const DocumentValue& v, std::string& text) {
  if (!v.present || v.null) return std::nullopt;
  text = v.written;
  return v.number_or_fail();
}

}  // namespace

// Top of the pilot hole when the document leaves it out: the kickoff depth,
// or only its drawing position when the data stage derived it there.
std::optional<GuideLineDrawer::GuideValue> GuideLineDrawer::top_from_kickoff(
    std::optional<double>& mapped_kickoff) const {
  try {
    using deviation_file::Col;
    const deviation_file::Table t = deviation_file::read(setup_.folder);
    const std::optional<std::size_t> row = deviation_file::first_row(t, deviation_file::kKickoff);
    const Cell* mapped = row ? &t.cell(*row, Col::Mapped_cm) : nullptr;
    // The mapped position is required even when the depth in metres is there; without it the guide
    // line is skipped.
    if (mapped == nullptr || mapped->missing()) {
      narrator_.warning("导眼辅助线topDepth_m缺失且无法从造斜点获取，跳过绘制");
      return std::nullopt;
    }
    // Metres are preferred, because they can be both mapped and looked up in the section table.
    // Only when they are missing does the drawing position go out through mapped_kickoff, with 0
    // as the depth.
    const Cell& metres = t.cell(*row, Col::Value_m);
    if (!metres.missing()) {
      narrator_.progress("导眼辅助线topDepth_m缺失，使用造斜点深度: " + metres.str() + "m");
      return GuideValue{t.number_or_nan(*row, Col::Value_m), metres.str()};
    }
    // The section holding 0 m then gives the diameter.
    mapped_kickoff = t.number_or_nan(*row, Col::Mapped_cm);
    narrator_.progress("导眼辅助线topDepth_m缺失，使用造斜点映射值: " + mapped->str() + "cm");
    return GuideValue{0, "0"};
  } catch (const Error& e) {
    narrator_.warning(std::string("读取造斜点深度失败: ") + e.what() + "，跳过导眼辅助线绘制");
    return std::nullopt;
  }
}

std::optional<GuideLineDrawer::GuideValue> GuideLineDrawer::bottom_by_default() const {
  // The total depth comes first; a value of 0 or less counts as not given and leads to the deepest
  // stratum.
  if (setup_.total_depth_m > 0) {
    narrator_.progress("导眼辅助线bottomDepth_m缺失，使用totalDepth_m: " + setup_.total_depth_text + "m");
    return GuideValue{setup_.total_depth_m, setup_.total_depth_text};
  }
  try {
    using strata_file::Col;
    const strata_file::Table strata = strata_file::read(setup_.folder);
    std::optional<std::size_t> deepest;
    for (std::size_t r = 0; r < strata.row_count(); ++r) {
      const double v = strata.number_or_nan(r, Col::Bottom_m);
      // Missing bottoms are passed over, and the strict comparison keeps the first of equal
      // depths. Bottoms of 800, missing, 1500 and 1500 select the third row; a table with no
      // bottoms leaves deepest empty.
      if (!std::isnan(v) && (!deepest || v > strata.number_or_nan(*deepest, Col::Bottom_m))) deepest = r;
    }
    if (!deepest) {
      narrator_.warning("无法获取导眼辅助线bottomDepth_m的默认值，跳过绘制");
      return std::nullopt;
    }
    const Cell& bottom = strata.cell(*deepest, Col::Bottom_m);
    narrator_.progress("导眼辅助线bottomDepth_m和totalDepth_m均缺失，使用地层最大深度: " + bottom.str() + "m");
    return GuideValue{strata.number_or_nan(*deepest, Col::Bottom_m), bottom.str()};
  } catch (const Error& e) {
    narrator_.warning(std::string("读取地层最大深度失败: ") + e.what() + "，跳过导眼辅助线绘制");
    return std::nullopt;
  }
}

// Diameter of the hole section holding the top depth (top <= T < bottom).
std::optional<GuideLineDrawer::GuideValue> GuideLineDrawer::diameter_from_sections(const GuideValue& top) const {
  try {
    using sections_file::RawCol;
    const sections_file::RawTable holes = sections_file::read_raw(setup_.folder, sections_file::Kind::Hole);
    for (std::size_t r = 0; r < holes.row_count(); ++r) {
      const double t = holes.number_or_nan(r, RawCol::Top_m), b = holes.number_or_nan(r, RawCol::Bottom_m);
      // The first match in file order wins. With sections 0–500 and 500–1500, a top of 500 belongs
      // to the second, because a section's bottom is not part of it.
      if (!(t <= top.value && top.value < b)) continue;  // missing depths never match
      const Cell& d = holes.cell(r, RawCol::Size_mm);
      narrator_.progress("导眼辅助线diameter_mm缺失，从井段数据中获取: " + d.str() + "mm (造斜点深度" + top.text +
                         "m所在井段)");
      return GuideValue{holes.number_or_nan(r, RawCol::Size_mm), d.str()};
    }
    narrator_.warning("导眼辅助线diameter_mm缺失，且无法从井段数据中找到造斜点深度" + top.text +
                      "m对应的井段，跳过绘制");
    return std::nullopt;
  } catch (const Error& e) {
    narrator_.warning(std::string("读取井段数据失败: ") + e.what() + "，跳过导眼辅助线绘制");
    return std::nullopt;
  }
}

std::optional<PilotHoleGuideLine> GuideLineDrawer::load_and_map_pilot_hole_guide_line() const {
  if (setup_.well_type == WellType::Straight) return std::nullopt;
  const PilotGuide& guide = setup_.pilot_guide;
  if (!guide.present) {
    narrator_.progress("未找到导眼辅助线数据，跳过绘制");
    return std::nullopt;
  }
  if (!guide.display.set) {
    narrator_.progress("导眼辅助线display为false，跳过绘制");
    return std::nullopt;
  }
  // Set only when the kickoff is known just by its drawing position; it then overrides the mapping
  // of top for mapped_top_cm.
  std::optional<double> mapped_kickoff;
  std::optional<GuideValue> top, bottom, diameter;
  // Its text is a buffer reused for all three values; each is copied into its own GuideValue
  // before the next is read.
  GuideValue given;
  if (auto v = given_number(guide.top, given.text)) top = GuideValue{*v, given.text};
  if (!top && !(top = top_from_kickoff(mapped_kickoff))) return std::nullopt;
  if (auto v = given_number(guide.bottom, given.text)) bottom = GuideValue{*v, given.text};
  if (!bottom && !(bottom = bottom_by_default())) return std::nullopt;
  if (auto v = given_number(guide.diameter, given.text)) diameter = GuideValue{*v, given.text};
  // Must come after the top is settled, since the lookup searches for the section that holds it.
  if (!diameter && !(diameter = diameter_from_sections(*top))) return std::nullopt;

  const auto mapping = DepthMapping::load_stratigraphy_mapping(setup_.folder / strata_file::kFile, narrator_);
  PilotHoleGuideLine line;
  line.top_depth_m = top->text;
  line.bottom_depth_m = bottom->text;
  line.diameter_mm = diameter->text;
  // With mapped_kickoff set, top->value is only the placeholder 0, and mapping it would start the
  // line at the wrong height.
  line.mapped_top_cm = mapped_kickoff ? *mapped_kickoff : mapping.calculate_mapped_depth(top->value);
  line.mapped_bottom_cm = mapping.calculate_mapped_depth(bottom->value);
  // Millimetres to centimetres, then to scale: 216 mm is 21.6 cm, drawn 1.08 cm wide.
  line.mapped_diameter_cm = diameter->value / 10 / 20;  // the 1:20 diameter scale
  line.highlight = guide.highlight.set;
  narrator_.progress("导眼辅助线数据已加载并映射:");
  narrator_.line("  起始深度: " + (mapped_kickoff ? std::string("使用造斜点映射值") : line.top_depth_m + "m") + " -> " +
                 f4(line.mapped_top_cm) + "cm");
  narrator_.line("  结束深度: " + line.bottom_depth_m + "m -> " + f4(line.mapped_bottom_cm) + "cm");
  narrator_.line("  直径: " + line.diameter_mm + "mm -> " + f4(line.mapped_diameter_cm) + "cm (映射后)");
  narrator_.line(std::string("  高亮显示: ") + (line.highlight ? "True" : "False"));
  return line;
}

void GuideLineDrawer::draw_pilot_hole_guide_line(Figure& ax, double origin_x) const {
  const auto line = load_and_map_pilot_hole_guide_line();
  if (!line) return;
  LineStyle style =
      line->highlight ? line_style(black(), 1.2, 1.0, Dash::Custom) : line_style(gray(), 1, 0.7, Dash::Custom);
  // Dash::Custom takes its lengths from this list, in points, so the pattern has to be set along
  // with the style.
  style.dash_pattern_pt = line->highlight ? std::vector<double>{6, 4} : std::vector<double>{5, 3};
  // The walls stand half the drawn diameter to each side of origin_x: a width of 1.08 cm puts them
  // 0.54 cm left and right.
  const double half = line->mapped_diameter_cm / 2;
  for (const double x : {origin_x - half, origin_x + half})
    draw_line(ax, {{x, line->mapped_top_cm}, {x, line->mapped_bottom_cm}}, style);
  narrator_.progress(std::string("导眼辅助线已绘制（竖直垂线，") + (line->highlight ? "黑色粗长虚线" : "灰色细虚线") +
                     "）");
}

}  // namespace well::plot_well
