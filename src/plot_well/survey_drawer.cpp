/*
 * Draws the drilled well's path and its legend onto a figure. The path's rows are split by
 * measured depth at the last survey station into a solid and a dashed polyline. The legend repeats
 * the same two line styles, so path and samples cannot drift apart.
 */
#include "survey_drawer.h"

#include "drawn_tag.h"
#include "numfmt.h"

namespace well::plot_well {
namespace {

// Dark red: the path as drilled, apart from the design's bright red dashes.
Color survey_color() { return color("#8B0000"); }

LineStyle surveyed_style() { return line_style(survey_color(), 1.5); }
LineStyle projected_style() { return line_style(survey_color(), 1.5, 1.0, Dash::Dashed); }

}  // namespace

void draw_surveyed_path(Figure& ax, const location_file::PathTable& location, double last_station_md) {
  // The file writes depths to 2 places: the last station's point is within half a centimetre of it.
  constexpr double kWritten = 0.005;
  std::vector<Point> surveyed, projected;
  for (std::size_t r : location.path_rows()) {
    const double md = location.depth_m(r);
    // A file depth of 2500.00 with a last station at 2500.004 passes this test and the next, so
    // the point ends the solid line and starts the dashed one without a gap.
    if (!(md > last_station_md + kWritten)) surveyed.push_back(location.point(r));
    // The projection starts at the last station.
    if (md >= last_station_md - kWritten) projected.push_back(location.point(r));
  }
  // A line needs two points; a path that ends at the last station leaves one projected point, and
  // no dashed line.
  if (surveyed.size() >= 2) draw_line(ax, surveyed, surveyed_style());
  if (projected.size() >= 2) draw_line(ax, projected, projected_style());
}

void draw_survey_legend(Figure& ax, const PlotSetup& setup, double bottom_y) {
  const double x = kTrajectoryStartCm + 0.15, sample = 0.6;
  const TextStyle style = text_style(8, true, black(), HAlign::Left, VAlign::Center);
  double y = bottom_y - 0.05;
  // The scale is inverted for the text: 0.05 cm per metre reads "1cm = 20.0m".
  const double metres_per_cm = 1.0 / setup.survey->drawing().scale_cm_per_m();
  draw_text(ax, {x, y}, "水平比例: 1cm = " + fixed(metres_per_cm, 1) + "m", style, drawn_tag(Drawn::LegendLine));
  y -= 0.3;
  if (setup.has_design) {
    draw_line(ax, {{x, y}, {x + sample, y}}, line_style(red(), 1, 1.0, Dash::Dashed),
              drawn_tag(Drawn::LegendSample, 1));
    draw_text(ax, {x + sample + 0.1, y}, "设计轨迹", style, drawn_tag(Drawn::LegendWords, 1));
    y -= 0.3;
  }
  // Tag numbers are fixed per line kind, so this stays 2 when the design line is absent.
  draw_line(ax, {{x, y}, {x + sample, y}}, surveyed_style(), drawn_tag(Drawn::LegendSample, 2));
  draw_text(ax, {x + sample + 0.1, y}, "实钻轨迹", style, drawn_tag(Drawn::LegendWords, 2));
  if (setup.survey->path().projected_m() > 0) {
    y -= 0.3;
    draw_line(ax, {{x, y}, {x + sample, y}}, projected_style(), drawn_tag(Drawn::LegendSample, 3));
    draw_text(ax, {x + sample + 0.1, y}, "投影段", style, drawn_tag(Drawn::LegendWords, 3));
  }
}

}  // namespace well::plot_well
