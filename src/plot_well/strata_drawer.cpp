/*
 * Paints the layer boxes and the density column into a Figure from tables whose depths are already
 * mapped to centimetres. The two drawing functions do not depend on each other: both walk their
 * table in order of mapped top and tag their texts so they can be told apart later. For densities,
 * a scale is chosen first, ScaleColumn turns each value into a horizontal place, and every
 * interval is then drawn and labelled through that one object. Values that do not fit the scale
 * are collected on the way and handed back to the caller.
 */
#include "strata_drawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "color_utils.h"
#include "drawn_tag.h"
#include "error.h"
#include "ink_map.h"
#include "numfmt.h"

namespace well::plot_well {
namespace {

// get_layer_colors indexes this list directly for up to 20 layers, so its length and that limit
// must change together.
const std::vector<std::string> kLayerColors = {
    "#F5F5DC", "#DEB887", "#D2B48C", "#BC8F8F", "#F4A460", "#CD853F", "#D2691E", "#A0522D", "#8B4513", "#696969",
    "#778899", "#708090", "#2F4F4F", "#B0C4DE", "#87CEEB", "#87CEFA", "#ADD8E6", "#E0FFFF", "#F0FFFF", "#F8F8FF"};

using FluidCol = fluid_file::Col;

// Starting value for the lowest and highest search: any finite density replaces it.
constexpr double kNoValue = std::numeric_limits<double>::infinity();
constexpr double kLabelGapCm = 0.1;  // between a pressure figure and its line

// Where the pressure column puts a density. A value beyond the scale stops
// at the column's edge: an area at the edge itself, a stroke with its whole
// width inside.
class ScaleColumn {
 public:
  ScaleColumn(const DensityScale& scale, bool ends_inside) : scale_(scale), ends_inside_(ends_inside) {}
  double left() const { return kLayerWidthCm; }
  double right() const { return kLayerWidthCm + kDrillingFluidWidthCm; }
  // Linear and not clamped: on a scale of 1.0 to 2.2, a density of 1.6 falls at half the column's
  // width and 2.5 at 1.25 widths, beyond the right edge. A NaN density gives a NaN place.
  double x(double density) const {
    return kLayerWidthCm + (density - scale_.low()) / scale_.span() * kDrillingFluidWidthCm;
  }
  // A missing value is not off the scale; it stays NaN, so it is neither moved to an edge nor
  // reported.
  bool off(double density) const { return std::isfinite(density) && !scale_.holds(density); }
  bool ends_inside() const { return ends_inside_; }
  double area_x(double density) const { return off(density) ? std::clamp(x(density), left(), right()) : x(density); }
  // The clamp is narrowed by half the stroke width on both sides, because a stroke is centred on
  // its place and would otherwise reach over the frame. On-scale values skip it unless ends_inside
  // is set.
  double stroke_x(double density, double width_pt) const {
    if (!off(density) && !ends_inside_) return x(density);
    const double half = half_width_cm(width_pt);
    return std::clamp(x(density), left() + half, right() - half);
  }

 private:
  DensityScale scale_;
  bool ends_inside_;
};

// The interval's two figures: the pore pressure left of its line, the
// window from its lower edge. Where they must stay inside the column (a value
// off the scale, or the report layout) the pore pressure goes right of its
// line when the left would leave the column, and the window's figure keeps
// clear of it and short of the right edge, the pore pressure's moving left
// of it where the edge holds it back.
void draw_fluid_labels(Figure& ax, const ScaleColumn& column, const std::string& pore, const std::string& window,
                       Point pore_line, double window_x, bool inside, ItemTag tag) {
  // The first placing has the pore pressure ending just left of its line and the window starting
  // at window_x; the steps below change it only when inside is set.
  TextStyle pore_style = text_style(8, true, red(), HAlign::Right, VAlign::Center);
  Point pore_at{pore_line.x - kLabelGapCm, pore_line.y};
  bool pore_right = false;
  if (inside && finite_points({pore_at}) && ax.measure_text(pore_at, pore, pore_style).x0 < column.left())
    pore_at.x = pore_line.x + kLabelGapCm, pore_style.halign = HAlign::Left, pore_right = true;
  TextStyle window_style = text_style(8, false, black(), HAlign::Left, VAlign::Center);
  Point window_at{window_x, pore_line.y};
  if (inside && finite_points({window_at})) {
    // A lower limit stopped at the left edge would put the text on the frame, so it starts one gap
    // further in.
    if (window_at.x <= column.left()) window_at.x = column.left() + kLabelGapCm;
    if (pore_right) window_at.x = std::max(window_at.x, ax.measure_text(pore_at, pore, pore_style).x1 + kLabelGapCm);
    // Tested after the shift past the pore pressure, since that shift can itself push the text
    // over the right edge. Changing to right alignment fixes the text's end, whatever its length.
    if (ax.measure_text(window_at, window, window_style).x1 > column.right() - kLabelGapCm / 2)
      window_at.x = column.right() - kLabelGapCm / 2, window_style.halign = HAlign::Right;
    // Held at the right edge, the window's figure may come over the pore
    // pressure's: that one then stands left of it.
    const Box p = ax.measure_text(pore_at, pore, pore_style), w = ax.measure_text(window_at, window, window_style);
    // Both boxes are measured again because either text may have moved. The pore pressure is still
    // right-aligned here, so setting its x puts its end one gap left of the window's figure.
    if (!pore_right && p.x1 + kLabelGapCm > w.x0 && p.x0 < w.x1) pore_at.x = w.x0 - kLabelGapCm;
  }
  draw_text(ax, pore_at, pore, pore_style, tag);
  draw_text(ax, window_at, window, window_style, tag);
}

void draw_fluid_interval(Figure& ax, const ScaleColumn& column, const fluid_file::Table& fluid_df, std::size_t r,
                         int number, std::vector<OffScaleValue>& off_scale) {
  const double t = fluid_df.number_or_nan(r, FluidCol::MappedTop_cm);
  const double b = fluid_df.number_or_nan(r, FluidCol::MappedBottom_cm);
  const double pore = fluid_df.number_or_nan(r, FluidCol::PorePressure);
  const double lo = fluid_df.number_or_nan(r, FluidCol::WindowMin);
  const double hi = fluid_df.number_or_nan(r, FluidCol::WindowMax);
  const std::pair<FluidCol, const char*> named[] = {{FluidCol::PorePressure, "孔隙压力"},
                                                    {FluidCol::WindowMin, "密度窗口下限"},
                                                    {FluidCol::WindowMax, "密度窗口上限"}};
  // One value off the scale is enough to keep both figures of this interval inside the column.
  bool clipped = false;
  for (const auto& [col, what] : named) {
    if (!column.off(fluid_df.number_or_nan(r, col))) continue;
    off_scale.push_back({number, what, fluid_df.cell(r, col).str()});
    clipped = true;
  }

  const Color light_blue = color("lightblue");
  AreaStyle band;
  band.fill = light_blue;
  band.opacity = 0.3;
  const double xp = column.stroke_x(pore, 2);
  const double xlo = column.area_x(lo), xhi = column.area_x(hi);
  draw_line(ax, {{xp, t}, {xp, b}}, line_style(red(), 2));
  // The band needs both limits and both depths; if one is missing it is left out, while the rest
  // of the interval is still handled.
  if (finite_points({{xlo, t}, {xhi, b}})) ax.rect(xlo, t, xhi - xlo, b - t, band);
  for (const double edge : {column.stroke_x(lo, 1), column.stroke_x(hi, 1)})
    draw_line(ax, {{edge, t}, {edge, b}}, line_style(light_blue, 1));
  // Built from the cells as read, so a limit stopped at the edge still shows its own number.
  const std::string window =
      fluid_df.cell(r, FluidCol::WindowMin).str() + "-" + fluid_df.cell(r, FluidCol::WindowMax).str();
  draw_fluid_labels(ax, column, fluid_df.cell(r, FluidCol::PorePressure).str(), window, {xp, (t + b) / 2}, xlo,
                    clipped || column.ends_inside(), drawn_tag(Drawn::PressureFigure, static_cast<int>(r)));
}

}  // namespace

std::vector<Color> get_layer_colors(int num_layers) {
  std::vector<Color> out;
  if (num_layers <= 0) return out;
  if (num_layers <= 20) {
    for (int i = 0; i < num_layers; ++i) out.push_back(color(kLayerColors[static_cast<std::size_t>(i)]));
    return out;
  }
  // Beyond the fixed list, Set3 is stretched over all layers.
  for (int i = 0; i < num_layers; ++i) {
    // The share stays below 1, so the index stays within 0 to 11: with 24 layers the last gives 23
    // / 24 * 12 = 11.5, index 11. Neighbouring layers can get the same colour.
    const double share = static_cast<double>(i) / num_layers;
    out.push_back(color_utils::set3_palette()[static_cast<std::size_t>(share * 12)]);
  }
  return out;
}

void draw_stratigraphy_column(Figure& ax, const strata_file::Table& strat_df) {
  using Col = strata_file::Col;
  // Colours follow the place in depth order (i), while cells, tags and the error message use the
  // table row (r); the two differ when the table is not sorted.
  const auto order = sorted_rows(strat_df, Col::MappedTop_cm);
  const auto colors = get_layer_colors(static_cast<int>(order.size()));
  const TextStyle depth_style = text_style(7, true, black(), HAlign::Right, VAlign::Center);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t r = order[i];
    const double top = strat_df.number_or_nan(r, Col::MappedTop_cm);
    const double t = strat_df.number_or_nan(r, Col::MappedThickness_cm);
    AreaStyle area;
    area.fill = colors[i];
    area.edge = black();
    area.edge_width_pt = 1;
    area.opacity = 0.8;
    if (std::isfinite(top) && std::isfinite(t)) ax.rect(0, top, kLayerWidthCm, t, area);

    // The name's size follows the layer's thickness: 2 cm gives 4, raised to 6 pt; 4 cm gives 8
    // pt; 5 cm or more stays at 10 pt.
    const double name_size = std::clamp(2 * t, 6.0, 10.0);
    draw_text(ax, {kLayerWidthCm / 2, top + t / 2}, strat_df.cell(r, Col::Name).str(),
              text_style(name_size, true, black(), HAlign::Center, VAlign::Center),
              drawn_tag(Drawn::FormationName, static_cast<int>(r)));

    const double bottom_m = strat_df.number_or_nan(r, Col::Bottom_m);
    if (!std::isfinite(bottom_m)) {
      fail(strat_df.source() + " 第" + std::to_string(r + 2) + "行 " + strat_df.name(Col::Bottom_m) +
           " 缺失，无法标注深度");
    }
    // Whole metres; a depth no integer holds is shown as the real it is.
    const double depth = round_half_even(bottom_m);
    // The limit lies just under the largest long long (about 9.22e18); converting a larger double
    // would be undefined.
    const std::string shown = std::abs(depth) < 9e18 ? std::to_string(static_cast<long long>(depth)) : real_form(depth);
    draw_text(ax, {-0.1, top + t}, shown + "m", depth_style, drawn_tag(Drawn::DepthLabel, static_cast<int>(r)));
  }
}

DensityScale density_scale_of(const fluid_file::Table& fluid_df) {
  double lowest = kNoValue, highest = -kNoValue;
  for (std::size_t r = 0; r < fluid_df.row_count(); ++r)
    for (const FluidCol c : {FluidCol::PorePressure, FluidCol::WindowMin, FluidCol::WindowMax}) {
      const double v = fluid_df.number_or_nan(r, c);
      // Missing cells are passed over, so one gap in the table does not spoil the range.
      if (std::isfinite(v)) lowest = std::min(lowest, v), highest = std::max(highest, v);
    }
  return density_scale_covering(lowest, highest);
}

std::vector<OffScaleValue> draw_drilling_fluid_design(Figure& ax, const fluid_file::Table& fluid_df,
                                                      double total_height_cm, const DensityScale& scale,
                                                      bool ends_inside) {
  const ScaleColumn column(scale, ends_inside);
  ax.rect(column.left(), 0, kDrillingFluidWidthCm, total_height_cm, framed_white());

  const TextStyle scale_style = text_style(8, false, black(), HAlign::Center, VAlign::Top);
  // Labels are counted in whole tenths, so 12 becomes 1.2 without adding up rounding errors, and
  // the same integer serves as the tag.
  for (const int tenths : scale.label_tenths())
    draw_text(ax, {column.x(tenths / 10.0), -0.3}, fixed(tenths / 10.0, 1), scale_style,
              drawn_tag(Drawn::ScaleFigure, tenths));

  std::vector<OffScaleValue> off_scale;
  int number = 0;
  // The number counts intervals from 1 in depth order and is what OffScaleValue reports; it is not
  // the table row.
  for (const std::size_t r : sorted_rows(fluid_df, FluidCol::MappedTop_cm))
    draw_fluid_interval(ax, column, fluid_df, r, ++number, off_scale);
  return off_scale;
}

}  // namespace well::plot_well
