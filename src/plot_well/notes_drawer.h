// The notes beside the well and the depth legend. A hole note ("井筒: 12 1/4″")
// stands at 60 % down its section; a casing note ("套管: 9 5/8″") too, in the
// casing's colour, except that a casing running past A is noted level with A
// (with the kickoff point for a horizontal well). Casing notes that would
// overlap another note are moved down, one below the other, in depth order;
// the others stay where they are. A cement top's note stands just right of
// the well, level with the top of its fill, whatever the legend switches; it
// is placed before the casing notes, which give way to it. The legend lists
// B, A and the real kickoff point upwards from the bottom of the drawing.
// With a survey, sections stand where the surveyed path passes their
// measured depths. The depths printed (key points, cement tops) are measured
// depths along the hole; the vertical axis is vertical depth, so where the
// two differ the vertical depth stands beside ("2300m (垂深 2215.4m)").
#pragma once

#include <optional>

#include "casing_drawer.h"
#include "deviation_file.h"
#include "drawing_support.h"
#include "location_file.h"
#include "sections_file.h"

namespace well::plot_well {

// The vertical depth of a measured depth, where the drawn path fixes it: on
// the surveyed path when there is one; on a designed path the measured depth
// itself down to the kickoff point, and from A on A's vertical depth plus the
// hold line's (none on the build arc, or when the document gives no vertical
// depth of A); none for a straight well without a survey.
class VerticalDepths {
 public:
  VerticalDepths(const PlotSetup& setup, const deviation_file::Table& deviation_df);
  std::optional<double> at(double md_m) const;
  // "{md}m", and " (垂深 {tvd}m)" to a decimetre where that differs from it.
  std::string shown(const std::string& md_text, double md_m) const;

 private:
  const PlotSetup& setup_;
  std::optional<double> kickoff_m_, a_m_, a_vertical_m_, angle_deg_;
};

// Space kept between a moved note and the one above it, drawing cm.
inline constexpr double kNoteGapCm = 0.05;

// With a survey, `location` (the sampled walls) keeps the notes off the
// wandering walls: hole notes to their left, casing notes to their right.
void draw_hole_and_casing_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& hole_sections_df,
                                const sections_file::Table& casing_sections_df, std::optional<double> a_y,
                                std::optional<double> kickoff_depth, const location_file::PathTable* location = nullptr,
                                const std::vector<CementNote>& cement_notes = {},
                                const VerticalDepths* depths = nullptr);

// The width in drawing cm of the widest casing note, measured on `ax`.
double widest_casing_note(const Figure& ax, const sections_file::Table& casing_sections_df);

// Returns the y above its top line. A key point shows its vertical depth
// beside where it differs ("A: 2400.0m (垂深 2210.5m)").
double draw_depth_legend(Figure& ax, const PlotSetup& setup, const deviation_file::Table& deviation_df,
                         double total_height_cm);

}  // namespace well::plot_well
