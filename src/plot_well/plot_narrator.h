// What the plot stage tells the user, as named events: the inputs, the
// document's settings as read, the tables loaded, the drawing area widened,
// the pictures saved, the window, the end or the failure. Every text of the
// stage's own console lines is here; the stage only says which event
// happened (drawers and shared rules tell through the run's narrator).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fallbacks.h"
#include "json_io.h"
#include "narrator.h"
#include "well_type.h"

namespace well::plot_well {

class PlotNarrator {
 public:
  explicit PlotNarrator(Narrator& narrator) : narrator_(narrator) {}

  // The stage: its inputs, a missing or unreadable document, the drawing, the end.
  void stage_started(const std::string& document);
  void document_missing(const std::string& document);
  void document_unreadable(const std::string& why);
  void drawing_started();
  void drawing_done();
  void stage_failed(const std::string& why);

  // The document's settings as read.
  void legend_config_loaded(const std::string& shown);
  void legend_config_failed(const std::string& why);
  void total_depth(const std::string& written);
  void side_tracking_found(bool on);
  void side_tracking_default();
  void side_tracking_unreadable(const std::string& why);
  // Where a missing kickoff is said to come from: the fallback rule and the
  // value as the document writes it.
  void kickoff_source(Fallback rule, const std::string& written);
  void straight_defaults(const std::string& total_depth_text);
  void well_type_found(WellType type);
  void near_horizontal(const std::string& angle_text);
  void angle_unreadable(const std::string& why);
  void area_width(WellType type, double width_cm);
  void no_legend_config();
  void key_accepted();
  void key_refused();
  void key_absent(const std::string& shown_key);

  // The tables: loaded, or (an optional one) left out.
  void rows_loaded(std::size_t rows, const char* what);
  void table_unreadable(const char* failure_prefix, const std::string& why);
  void deviation_skipped();
  void deviation_loaded();
  void location_loaded(std::size_t points);
  void location_unreadable(const std::string& why);
  void virtual_point_failed(const std::string& why);

  // The drawing area.
  void widened_for_casing_notes(double extra_cm);
  void widened_for_virtual_point(double extra_cm, double old_cm, double new_cm, double point_x, double from_cm,
                                 double to_cm);
  void display_area(double point_x, double point_y, double x_max, double y_max);

  // The pictures and the window.
  void plot_saved(const char* file, double width_cm, double height_cm);
  void report_plot_saved(const char* file, double width_cm, double height_cm, double margin_cm);
  void labels_moved(int moved, int shrunk);
  void labels_haloed(const std::vector<std::string>& labels);
  void paper_saved(const char* file, const std::string& paper, bool landscape, int scale_denominator);
  void copy_saved(const char* file);
  void display_off(const char* file);
  void no_display(const char* file);
  void window_closed();
  void display_failed(const std::string& why, const char* file);

 private:
  Narrator& narrator_;
};

}  // namespace well::plot_well
