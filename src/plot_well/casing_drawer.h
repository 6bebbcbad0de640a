// The hole and casing outlines along location.csv's path: each layer's outer
// wall down and inner wall back up, from its top to its own bottom depth (see
// string_path.h), in grey for holes and the casing's darker colour for
// casings; for a casing run in its hole, the head triangles at its shoe, the
// hanger at its top (none for a casing hung from the surface) and, with the
// fill switch, scattered points in its annulus. A
// casing with a cement top has its annulus filled from the cement top down
// to its shoe whatever the switch, and a note "水泥返至 {depth}m" is due
// beside the top of that fill.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "color_utils.h"
#include "drawing_support.h"
#include "location_file.h"
#include "narrator.h"
#include "string_path.h"

namespace well::plot_well {

// A cement top's note: where it stands (left end, middle height), its text and colour.
struct CementNote {
  Point at;
  std::string text;
  Color color;
  std::optional<double> depth_m;  // the cement top, along the hole
};

// Where the strings run: the section tables' depths (a layer they do not
// give runs as far as location.csv has it), and the column for a designed
// well's vertical part.
struct StringDepths {
  std::vector<std::optional<SectionSpan>> holes, casings;
  const DepthMapping* column = nullptr;
};

class CasingDrawer {
 public:
  CasingDrawer(const PlotSetup& setup, Narrator& narrator) : setup_(setup), narrator_(narrator) {}

  // cement_tops_m: the cement top (m) of casing n at n − 1; none, or a casing
  // beyond the list, fills as the switch says. Returns the notes the cement
  // tops are due, for the notes drawer to place among the others.
  std::vector<CementNote> draw_hole_and_casing(Figure& ax, const location_file::PathTable& location_df,
                                               const std::vector<std::optional<double>>& cement_tops_m = {},
                                               const StringDepths& strings = {}) const;

  // One wall pair of a string: where it stands along the hole, its walls and
  // direction across the path, and the row of location.csv its annulus
  // thickness is read from.
  struct WallPair {
    double depth_m = 0;
    Point inner, outer, across;
    std::size_t source_row = 0;
  };
  // A string's wall pairs from its top to its bottom, down the hole, with
  // one at `also_at` when that lies between them (a cement top); none when
  // location.csv has no walls of the layer.
  static std::vector<WallPair> string_walls(const location_file::PathTable& t, const DrawnPath& path, int layer,
                                            location_file::Side side, std::optional<SectionSpan> span,
                                            std::optional<double> also_at = std::nullopt);

 private:
  // How a casing layer's annulus is filled: its colour, and the cement top when it has one.
  struct Fill {
    color_utils::CasingColor color;
    std::optional<double> cement_top_m;
  };
  void draw_layer_contour(Figure& ax, const location_file::PathTable& t, const DrawnPath& path, int layer_num,
                          location_file::Side side, std::optional<SectionSpan> span, const std::optional<Fill>& fill,
                          const Color& edge, bool in_hole, std::vector<CementNote>& notes) const;
  void draw_casing_head_triangle(Figure& ax, const WallPair& shoe, const Color& edge, int layer_num) const;
  void draw_casing_hanger(Figure& ax, const WallPair& top, const Color& edge, int layer_num) const;
  // Fills the annulus (below the cement top when given); returns where a note
  // beside the fill's top row stands clear of the well.
  std::optional<Point> fill_casing_with_scattered_points(Figure& ax, const location_file::PathTable& t,
                                                         const std::vector<WallPair>& walls, int layer_num,
                                                         const color_utils::CasingColor& casing_color,
                                                         std::optional<double> cement_top_m = std::nullopt) const;
  double casing_fill_thickness(const location_file::PathTable& t, std::size_t row, int layer_num) const;

  const PlotSetup& setup_;
  Narrator& narrator_;
};

}  // namespace well::plot_well
