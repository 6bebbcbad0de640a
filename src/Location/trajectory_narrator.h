// What the trajectory stage tells the user while it builds the path, as
// calls. The set-up, the geometry and the file writer report through this
// interface and hold no text of their own; ConsoleTrajectoryNarrator says it
// on the console in the stage's words.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "build_hold.h"
#include "fallbacks.h"

namespace well {

struct DeviationParameters;
struct SegmentPlan;
struct KeyDepths;

class TrajectoryNarrator {
 public:
  virtual ~TrajectoryNarrator() = default;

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

// The stage's console lines.
class ConsoleTrajectoryNarrator : public TrajectoryNarrator {
 public:
  explicit ConsoleTrajectoryNarrator(std::ostream& out) : out_(out) {}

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

  std::ostream& out_;
};

}  // namespace well
