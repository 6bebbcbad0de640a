// The pilot hole guide line of a deviated or horizontal well: two vertical
// dashed lines either side of the well axis, half the pilot hole's mapped
// diameter apart from it, from its top to its bottom depth. Missing values
// fall back on the kickoff point (top), the total depth or the deepest layer
// (bottom) and the hole section at the top (diameter).
#pragma once

#include <optional>

#include "drawing_support.h"
#include "narrator.h"

namespace well::plot_well {

// The guide line after its gaps were filled and its depths mapped.
struct PilotHoleGuideLine {
  std::string top_depth_m, bottom_depth_m, diameter_mm;  // as read, for messages
  double mapped_top_cm = 0;
  double mapped_bottom_cm = 0;
  double mapped_diameter_cm = 0;
  bool highlight = false;
};

class GuideLineDrawer {
 public:
  GuideLineDrawer(const PlotSetup& setup, Narrator& narrator) : setup_(setup), narrator_(narrator) {}

  // None when the line is not to be drawn (with the reason told).
  std::optional<PilotHoleGuideLine> load_and_map_pilot_hole_guide_line() const;
  void draw_pilot_hole_guide_line(Figure& ax, double origin_x) const;

 private:
  // A depth or diameter with its text as read.
  struct GuideValue {
    double value = 0;
    std::string text;
  };
  std::optional<GuideValue> top_from_kickoff(std::optional<double>& mapped_kickoff) const;
  std::optional<GuideValue> bottom_by_default() const;
  std::optional<GuideValue> diameter_from_sections(const GuideValue& top) const;

  const PlotSetup& setup_;
  Narrator& narrator_;
};

}  // namespace well::plot_well
