// The hole and casing outlines from location.csv: each layer's outer wall
// down and inner wall back up, in grey for holes and the casing's darker
// colour for casings; for a casing run in its hole, the head triangles at its
// deepest point, the hanger at its top (none for a casing hung from the
// surface) and, with the fill switch, scattered points in its annulus.
#pragma once

#include <map>
#include <optional>

#include "color_utils.h"
#include "drawing_support.h"
#include "location_file.h"
#include "narrator.h"

namespace well::plot_well {

class CasingDrawer {
 public:
  CasingDrawer(const PlotSetup& setup, Narrator& narrator) : setup_(setup), narrator_(narrator) {}

  void draw_hole_and_casing(Figure& ax, const location_file::PathTable& location_df) const;

 private:
  void draw_layer_contour(Figure& ax, const location_file::PathTable& t, int layer_num, location_file::Side side,
                          const std::optional<color_utils::CasingColor>& fill_color, const Color& edge,
                          bool in_hole) const;
  void draw_casing_head_triangle(Figure& ax, const location_file::PathTable& t, const std::vector<std::size_t>& rows,
                                 const Color& edge, int layer_num) const;
  void draw_casing_hanger(Figure& ax, const location_file::PathTable& t, const std::vector<std::size_t>& rows,
                          const Color& edge, int layer_num) const;
  void fill_casing_with_scattered_points(Figure& ax, const location_file::PathTable& t, int layer_num,
                                         const color_utils::CasingColor& casing_color) const;
  double casing_fill_thickness(const location_file::PathTable& t, std::size_t row, int layer_num) const;

  const PlotSetup& setup_;
  Narrator& narrator_;
};

}  // namespace well::plot_well
