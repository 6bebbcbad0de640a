#include "strata_drawer.h"

#include <algorithm>
#include <cmath>

#include "color_utils.h"
#include "error.h"
#include "numfmt.h"

namespace well::plot_well {
namespace {

const std::vector<std::string> kLayerColors = {
    "#F5F5DC", "#DEB887", "#D2B48C", "#BC8F8F", "#F4A460", "#CD853F", "#D2691E", "#A0522D", "#8B4513", "#696969",
    "#778899", "#708090", "#2F4F4F", "#B0C4DE", "#87CEEB", "#87CEFA", "#ADD8E6", "#E0FFFF", "#F0FFFF", "#F8F8FF"};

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
    const double share = static_cast<double>(i) / num_layers;
    out.push_back(color_utils::set3_palette()[static_cast<std::size_t>(share * 12)]);
  }
  return out;
}

void draw_stratigraphy_column(Figure& ax, const strata_file::Table& strat_df) {
  using Col = strata_file::Col;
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

    const double name_size = std::clamp(2 * t, 6.0, 10.0);
    draw_text(ax, {kLayerWidthCm / 2, top + t / 2}, strat_df.cell(r, Col::Name).str(),
              text_style(name_size, true, black(), HAlign::Center, VAlign::Center));

    const double bottom_m = strat_df.number_or_nan(r, Col::Bottom_m);
    if (!std::isfinite(bottom_m)) {
      fail(strat_df.source() + " 第" + std::to_string(r + 2) + "行 " + strat_df.name(Col::Bottom_m) +
           " 缺失，无法标注深度");
    }
    // Whole metres; a depth no integer holds is shown as the real it is.
    const double depth = round_half_even(bottom_m);
    const std::string shown = std::abs(depth) < 9e18 ? std::to_string(static_cast<long long>(depth)) : real_form(depth);
    draw_text(ax, {-0.1, top + t}, shown + "m", depth_style);
  }
}

void draw_drilling_fluid_design(Figure& ax, const fluid_file::Table& fluid_df, double total_height_cm) {
  using Col = fluid_file::Col;
  const double x0 = kLayerWidthCm;
  const double width = kDrillingFluidWidthCm;
  auto density_to_x = [&](double density) { return x0 + (density - 1.0) / 1.2 * width; };
  ax.rect(x0, 0, width, total_height_cm, framed_white());

  const TextStyle scale_style = text_style(8, false, black(), HAlign::Center, VAlign::Top);
  for (const char* label : {"1.0", "1.3", "1.6", "1.9", "2.2"})
    draw_text(ax, {density_to_x(*parse_number(label)), -0.3}, label, scale_style);

  const Color light_blue = color("lightblue");
  AreaStyle band;
  band.fill = light_blue;
  band.opacity = 0.3;
  for (const std::size_t r : sorted_rows(fluid_df, Col::MappedTop_cm)) {
    const double t = fluid_df.number_or_nan(r, Col::MappedTop_cm);
    const double b = fluid_df.number_or_nan(r, Col::MappedBottom_cm);
    const double xp = density_to_x(fluid_df.number_or_nan(r, Col::PorePressure));
    const double xlo = density_to_x(fluid_df.number_or_nan(r, Col::WindowMin));
    const double xhi = density_to_x(fluid_df.number_or_nan(r, Col::WindowMax));

    draw_line(ax, {{xp, t}, {xp, b}}, line_style(red(), 2));
    if (finite_points({{xlo, t}, {xhi, b}})) ax.rect(xlo, t, xhi - xlo, b - t, band);
    draw_line(ax, {{xlo, t}, {xlo, b}}, line_style(light_blue, 1));
    draw_line(ax, {{xhi, t}, {xhi, b}}, line_style(light_blue, 1));
    const double mid = (t + b) / 2;
    draw_text(ax, {xp - 0.1, mid}, fluid_df.cell(r, Col::PorePressure).str(),
              text_style(8, true, red(), HAlign::Right, VAlign::Center));
    draw_text(ax, {xlo, mid}, fluid_df.cell(r, Col::WindowMin).str() + "-" + fluid_df.cell(r, Col::WindowMax).str(),
              text_style(8, false, black(), HAlign::Left, VAlign::Center));
  }
}

}  // namespace well::plot_well
