// The report layout of the diagram: the standard drawing, its texts moved
// off the lines and each other, with a title block (well name, type, total
// depth, date, and what the depths mean: the vertical axis is vertical
// depth, the depths written along a hole that is not vertical are measured
// depths), column headers with the pressure column's unit, a legend of the
// pressure column, and a white margin round the ink. Also the paper its PDF
// is printed on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas.h"

namespace well::plot_well {

struct ReportInfo {
  std::string well_name;
  std::string type_name;         // 直井 / 定向井 / 水平井
  std::string total_depth;       // as shown, with its unit
  std::string date;              // "2026-12-16"
  bool measured_depths = false;  // the depths written depart from the vertical axis (not a straight hole)
  double trajectory_width_cm = 6;
  double column_height_cm = 0;  // H: the strata column's height
  Box plot_area;                // the standard drawing area (data cm); lines are cut to it as there
  std::vector<std::string> families;
};

struct ReportFigure {
  std::unique_ptr<Figure> figure;   // sized to the ink and its margin
  int moved = 0;                    // texts moved off their standard place
  int shrunk = 0;                   // texts made smaller to fit
  std::vector<std::string> haloed;  // texts that found no clear place: drawn on a white halo
};

inline constexpr double kReportMarginCm = 0.5;

// The report figure drawn from the standard one (which is left as it is).
ReportFigure build_report_figure(const Figure& standard, const ReportInfo& info);

// Title of the report; also the PDF's Title.
std::string report_title(const ReportInfo& info);
// The facts of the title block as one line; also the PDF's Subject.
std::string report_subject(const ReportInfo& info);
// What the depths of the picture mean, as the title block says it.
std::string depth_meaning(const ReportInfo& info);

// The paper of the report PDF: the largest scale 1:N (N whole, never
// enlarged beyond 1:1) at which the picture fits inside a 10 mm margin of A4
// or A3, portrait or landscape; among equal scales the smaller paper, then
// the page turned as the picture is (landscape for a wide one).
struct PaperChoice {
  std::string name;  // "A4" / "A3"
  bool landscape = false;
  double width_mm = 0, height_mm = 0;  // as the page stands
  int scale_denominator = 1;           // printed at 1:N
};
PaperChoice choose_paper(double width_cm, double height_cm);
inline constexpr double kPaperMarginMm = 10;

}  // namespace well::plot_well
