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
#include "well_programme.h"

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
  // `programme`: the run's document as the driver read it; none to read it here.
  explicit StratigraphyPlotter(const StageContext& context, const WellProgramme* programme = nullptr)
      : context_(context), programme_(programme) {}

  StageResult process() const;

  // The set-up of a document: switches, well type as drawn, side tracking.
  PlotSetup load_setup(const WellProgramme& document) const;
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
  Diagram draw(const WellProgramme& document) const;

 private:
  // Draws, saves and shows the diagram; the set-up it was drawn with.
  PlotSetup run(const WellProgramme& document) const;
  // The document read here, when the driver handed none.
  WellProgramme load_document() const;
  void save_vector_copy(const Figure& fig, const char* file, bool pdf) const;
  void save_report(const Diagram& diagram) const;
  void offer_for_display(const Figure& fig, const WellProgramme& document) const;
  LegendSwitches load_legend_config(const WellProgramme& document) const;
  PlotTables load_tables(const PlotSetup& setup) const;
  bool decide_detail_mode(const WellProgramme& document) const;

  // The stage's events, said through the context's narrator.
  PlotNarrator told() const { return PlotNarrator(context_.narrator); }

  const StageContext& context_;
  const WellProgramme* programme_;
};

// Stage entry: a missing document prints the usage lines. The driver hands
// on the programme it read; a standalone run reads the document itself.
StageResult main_with_programme(const StageContext& context, const WellProgramme* programme);
inline StageResult main(const StageContext& context) { return main_with_programme(context, nullptr); }

}  // namespace well::plot_well
