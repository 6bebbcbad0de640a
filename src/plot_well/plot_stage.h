// The plot stage: draws the well structure diagram well_structure_plot.png
// at true scale (1 drawing cm = 1 cm of paper) and 300 dpi from the tables
// the earlier stages wrote: the stratigraphy column, the drilling fluid
// column, the designed well path, and the hole and casing outlines with their
// notes and depth legend, and the numbered markers of the design check's
// findings; then the plan view and the vertical section of the path
// (path_views.h). Any failure ends the stage with its failure line (绘图失败: {e})
// and a failed result; the picture is then left as it was.
#pragma once

#include <memory>
#include <optional>

#include "canvas.h"
#include "design_check_file.h"
#include "design_drawer.h"
#include "deviation_file.h"
#include "drawing_support.h"
#include "fluid_file.h"
#include "location_file.h"
#include "plot_narrator.h"
#include "report_layout.h"
#include "sections_file.h"
#include "stage.h"
#include "strata_file.h"
#include "well_document.h"

namespace well::plot_well {

// The diagram's font families: Chinese text needs a CJK font.
const std::vector<std::string>& plot_font_families();

// The tables the diagram is drawn from.
struct PlotTables {
  strata_file::Table strata;
  fluid_file::Table fluid;
  deviation_file::Table deviation;
  sections_file::Table holes, casings;
  std::optional<location_file::PathTable> location;
  design_check_file::Table findings;  // empty: no markers
};

class StratigraphyPlotter {
 public:
  explicit StratigraphyPlotter(const StageContext& context) : context_(context) {}

  StageResult process() const;

  // The set-up of a document: switches, well type as drawn, side tracking.
  PlotSetup load_setup(const WellDocument& document) const;
  // Draws the whole diagram, unsaved; the trajectory area may widen for the
  // virtual point. Fails when the design line cannot be drawn or the column
  // is empty.
  struct CombinedFigure {
    std::unique_ptr<Figure> figure;
    double height_cm = 0;  // the drawing's height before its margin
    double width_cm = 0;   // the drawing area's width
  };
  CombinedFigure build_combined_figure(PlotSetup& setup, const PlotTables& tables,
                                       std::optional<VirtualPoint> virtual_point, bool draw_virtual_point) const;
  void widen_for_casing_notes(PlotSetup& setup, const sections_file::Table& casings, double rightmost_wall,
                              double height) const;
  // The diagram of a document in the context's layout: the standard figure,
  // and in the report layout the report figure drawn from it.
  struct Diagram {
    CombinedFigure combined;
    ReportFigure report;  // no figure in the standard layout
    ReportInfo info;
    PlotSetup setup;  // as the diagram was drawn
    const Figure& picture() const { return report.figure ? *report.figure : *combined.figure; }
  };
  Diagram draw(const WellDocument& document) const;

 private:
  // Draws, saves and shows the diagram; the set-up it was drawn with.
  PlotSetup run() const;
  void save_vector_copy(const Figure& fig, const char* file, bool pdf) const;
  void save_report(const Diagram& diagram) const;
  void offer_for_display(const Figure& fig, const WellDocument& document) const;
  Json load_legend_config(const WellDocument& document) const;
  PlotTables load_tables(const PlotSetup& setup) const;
  bool decide_detail_mode(const WellDocument& document) const;

  // The stage's events, said through the context's narrator.
  PlotNarrator told() const { return PlotNarrator(context_.narrator); }

  const StageContext& context_;
};

// Stage entry: a missing document prints the usage lines.
StageResult main(const StageContext& context);

}  // namespace well::plot_well
