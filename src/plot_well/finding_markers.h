// The design check on the diagram: each finding of design_check.csv that has
// a depth gets a small red number in a circle (①, ②, … as the report numbers
// it) at the right edge of the trajectory area, level with its depth. Numbers
// that would cover each other, or a note or legend line of the area, step to
// the left. A document without findings gets nothing drawn.
#pragma once

#include <string>

#include "design_check_file.h"
#include "drawing_support.h"

namespace well::plot_well {

// The marker of finding n: ① to ㊿, beyond that "(n)".
std::string finding_marker_text(int number);
// Whether a text of the diagram is such a marker.
bool is_finding_marker_text(const std::string& text);

// Whether some finding gets a marker (the legend then keys them).
bool has_finding_markers(const design_check_file::Table& findings);

// Draws the markers, clear of the texts already in the trajectory area; the depth is the file's drawn depth, kept
// inside the column (0 to column_height_cm). Rows without a drawn depth get none.
void draw_finding_markers(Figure& ax, const PlotSetup& setup, const design_check_file::Table& findings,
                          double column_height_cm);

}  // namespace well::plot_well
