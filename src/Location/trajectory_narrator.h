// What the trajectory stage tells the user while it builds the path, as
// calls. The stage, the set-up, the geometry and the file writer report
// through this interface and hold no text of their own;
// ConsoleTrajectoryNarrator says it through the run's narrator in the
// stage's words.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "build_hold.h"
#include "fallbacks.h"
#include "narrator.h"
#include "well_type.h"

namespace well {

struct DeviationParameters;
struct SegmentPlan;
struct KeyDepths;

class TrajectoryNarrator {
 public:
  virtual ~TrajectoryNarrator() = default;

  // The stage: its inputs, a missing or unreadable document, the well read,
  // the tables loaded, the end or the failure.
  virtual void stage_started(const std::string& document) = 0;
  virtual void document_missing(const std::string& document) = 0;
  virtual void document_unreadable(const std::string& why) = 0;
  virtual void total_depth(const std::string& written) = 0;
  virtual void well_type_found(WellType type) = 0;
  virtual void plot_width_for(WellType type, double width_cm) = 0;
  virtual void deviation_loaded(bool straight) = 0;
  virtual void hole_rows_loaded(std::size_t rows) = 0;
  virtual void casing_rows_loaded(std::size_t rows) = 0;
  virtual void generating_points() = 0;
  virtual void points_generated() = 0;
  virtual void stage_failed(const std::string& why) = 0;

  // A surveyed well: its path, and how its last station stands to the bottom.
  virtual void survey_path(std::size_t stations, double azimuth_deg, double scale_cm_per_m) = 0;
  virtual void survey_projected(double last_md, double bottom_md) = 0;
  virtual void survey_below_bottom(double last_md, double bottom_md) = 0;

  // Set-up: where a missing kickoff came from, the key depths, the sections.
  virtual void kickoff_from_real_kickoff(const std::string& written) = 0;
  virtual void kickoff_from_two_thirds_of_a(double kickoff_m) = 0;
  virtual void kickoff_unknown() = 0;
  virtual void key_depths_loaded(const KeyDepths& depths) = 0;
  virtual void key_depths_failed(const std::string& why) = 0;
  virtual void sections_loaded(std::size_t holes, std::size_t casings) = 0;
  virtual void sections_failed(const std::string& why) = 0;

  // Geometry: the straight well's kickoff, the build radius, the sections'
  // share of the points, the design points and the hold angle.
  virtual void straight_kickoff_from_table(double kickoff_cm) = 0;
  virtual void straight_kickoff_at_total_depth(const std::string& total_depth_text, double kickoff_cm) = 0;
  virtual void straight_kickoff_default(double kickoff_cm) = 0;
  virtual void build_radius(const DeviationParameters& parameters, const BuildHoldGeometry& geometry) = 0;
  virtual void segments_planned(const SegmentPlan& plan, double total_cm) = 0;
  virtual void straight_hold() = 0;
  virtual void design_points(const BuildHoldGeometry& geometry, double hold_angle_deg) = 0;

  // The file: whether the predicted bottom was added, how many points were saved.
  virtual void bottom_predicted(bool added) = 0;
  virtual void points_saved(const char* file, std::size_t points) = 0;
};

// The stage's lines, said through the run's narrator.
class ConsoleTrajectoryNarrator : public TrajectoryNarrator {
 public:
  explicit ConsoleTrajectoryNarrator(Narrator& narrator) : narrator_(narrator) {}

  void stage_started(const std::string& document) override;
  void document_missing(const std::string& document) override;
  void document_unreadable(const std::string& why) override;
  void total_depth(const std::string& written) override;
  void well_type_found(WellType type) override;
  void plot_width_for(WellType type, double width_cm) override;
  void deviation_loaded(bool straight) override;
  void hole_rows_loaded(std::size_t rows) override;
  void casing_rows_loaded(std::size_t rows) override;
  void generating_points() override;
  void points_generated() override;
  void stage_failed(const std::string& why) override;
  void survey_path(std::size_t stations, double azimuth_deg, double scale_cm_per_m) override;
  void survey_projected(double last_md, double bottom_md) override;
  void survey_below_bottom(double last_md, double bottom_md) override;
  void kickoff_from_real_kickoff(const std::string& written) override;
  void kickoff_from_two_thirds_of_a(double kickoff_m) override;
  void kickoff_unknown() override;
  void key_depths_loaded(const KeyDepths& depths) override;
  void key_depths_failed(const std::string& why) override;
  void sections_loaded(std::size_t holes, std::size_t casings) override;
  void sections_failed(const std::string& why) override;
  void straight_kickoff_from_table(double kickoff_cm) override;
  void straight_kickoff_at_total_depth(const std::string& total_depth_text, double kickoff_cm) override;
  void straight_kickoff_default(double kickoff_cm) override;
  void build_radius(const DeviationParameters& parameters, const BuildHoldGeometry& geometry) override;
  void segments_planned(const SegmentPlan& plan, double total_cm) override;
  void straight_hold() override;
  void design_points(const BuildHoldGeometry& geometry, double hold_angle_deg) override;
  void bottom_predicted(bool added) override;
  void points_saved(const char* file, std::size_t points) override;

 private:
  void tell(Fallback rule, const std::vector<std::string>& values = {});

  Narrator& narrator_;
};

}  // namespace well
