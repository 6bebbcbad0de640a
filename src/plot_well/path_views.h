// The plot stage's two views of the path at true scale, after the diagram:
// well_plan_view.png (水平投影图: north up, east right) and
// well_vertical_section.png (垂直剖面图: vertical section across, true
// vertical depth down), each on a round scale with equal scales across and
// down, a grid in metres, the wellhead, the surveyed path and the design,
// key points and casing shoes; the plan view also the north arrow and the
// closure. A design without an azimuth gets its section, and a plan view
// that says what it needs. Every well gets both pictures (a straight well's
// plan is its wellhead), so a run always renews the same files.
#pragma once

#include <memory>
#include <string>

#include "drawing_support.h"
#include "narrator.h"
#include "path_views_geometry.h"
#include "stage.h"
#include "well_programme.h"

namespace well::plot_well {

// The paths, key points and shoes of a document, from the files the data
// stage wrote (deviationData.csv, casing_sections_raw.csv) and the
// document's survey; `setup` as the plot stage loaded it. Shoes that
// cannot be read are left out with a warning.
PathViews gather_path_views(const PlotSetup& setup, const WellProgramme& document, Narrator& narrator);

// A view as drawn, with its layout (none for the plan view's notice).
struct ViewFigure {
  std::unique_ptr<Figure> figure;
  std::optional<ViewLayout> layout;
};
ViewFigure draw_plan_view(const PathViews& views, const std::string& well_name);
ViewFigure draw_section_view(const PathViews& views, const std::string& well_name);

// Draws and saves both views (and their vector copies when asked), one
// progress line per file.
void write_path_views(const StageContext& context, const PlotSetup& setup, const WellProgramme& document,
                      Narrator& narrator);

}  // namespace well::plot_well
