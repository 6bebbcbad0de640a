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
// measured depths.
#pragma once

#include <optional>

#include "casing_drawer.h"
#include "deviation_file.h"
#include "drawing_support.h"
#include "location_file.h"
#include "sections_file.h"

namespace well::plot_well {

// Space kept between a moved note and the one above it, drawing cm.
inline constexpr double kNoteGapCm = 0.05;

// With a survey, `location` (the sampled walls) keeps the notes off the
// wandering walls: hole notes to their left, casing notes to their right.
void draw_hole_and_casing_notes(Figure& ax, const PlotSetup& setup, const sections_file::Table& hole_sections_df,
                                const sections_file::Table& casing_sections_df, std::optional<double> a_y,
                                std::optional<double> kickoff_depth, const location_file::PathTable* location = nullptr,
                                const std::vector<CementNote>& cement_notes = {});

// The width in drawing cm of the widest casing note, measured on `ax`.
double widest_casing_note(const Figure& ax, const sections_file::Table& casing_sections_df);

// Returns the y above its top line. With a survey, a key point also shows
// its vertical depth on the surveyed path ("A: 2400.0m (垂深 2210.5m)").
double draw_depth_legend(Figure& ax, const PlotSetup& setup, const deviation_file::Table& deviation_df,
                         double total_height_cm);

}  // namespace well::plot_well
