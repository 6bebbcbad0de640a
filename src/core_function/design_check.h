// The design check: what an engineer checks by hand on a well structure
// diagram, as advice. It reads the parsed document alone (no file, no
// console, no state) and returns findings, each with a severity, the
// document entries involved, a sentence and, where it has one, a depth.
// The checks are a list of rules; a rule reads the document's programme (its
// lists in depth order, as the drawing takes them) and adds findings. A new
// rule, one on the survey's doglegs for instance, is one more entry of the list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design_check_file.h"
#include "well_programme.h"

namespace well::design_check {

using design_check_file::Severity;

// Thresholds of the rules; README.md says why these values.
inline constexpr double kMinAnnularClearanceMm = 19.0;  // per side, a casing in its hole
inline constexpr double kNominalWallMm = 10.0;          // casing wall the next bit must pass inside
inline constexpr double kMinLinerLapM = 30.0;           // a liner's overlap in the casing above
inline constexpr double kDepthToleranceM = 1.0;         // DistanceAB and B − A, total depth and deepest section
inline constexpr double kMaxDoglegSeverity = 6.0;       // °/30 m of a survey interval
inline constexpr double kMaxProjectionM = 30.0;         // survey projected to the bottom: a warning beyond it

// Which depth a finding gives: one along the hole (sections, key points) or
// one of the stratigraphy column's scale (strata, fluid intervals). They
// differ only for a well with a survey, where the column is in vertical depth.
enum class DepthScale { AlongHole, Column };

struct Finding {
  Severity severity = Severity::Hint;
  std::string check;                 // the rule's name
  std::vector<std::string> entries;  // document paths ("wellboreStructure.casingSections[1]")
  std::string sentence;
  std::optional<double> depth_m;
  DepthScale scale = DepthScale::AlongHole;
};

// An entry of a depth list: its path, its name for sentences, its depths.
struct Interval {
  std::string path;
  std::string name;  // "地层“馆陶组”", "第2层井筒", "钻井液段（200–1200m）"
  double top_m = 0, bottom_m = 0;
};
struct Section : Interval {
  int layer = 0;       // from 1, in drawing order
  double size_mm = 0;  // hole diameter or casing outer diameter
};
struct FluidInterval : Interval {
  std::optional<double> pore, window_min, window_max;  // g/cm³
};
// deviationData's values that are given and read as numbers.
struct Trajectory {
  std::optional<double> kickoff_m, angle_deg, a_m, b_m, a_vertical_m, distance_ab_m;
};

// The document as the rules read it. Lists are in the data stage's order
// (strata, holes and fluid by top, casings by shoe); an entry the data stage
// leaves out, or whose values are no numbers, is not in them: the data
// stage reports those itself.
struct Programme {
  const WellProgramme* document = nullptr;  // for rules that read more of it; outlives the programme
  std::optional<WellType> declared_type;    // none when absent, unknown or unreadable
  std::optional<double> total_depth_m;      // a JSON number above 0
  std::vector<Interval> strata;
  std::vector<FluidInterval> fluid;
  std::vector<Section> holes, casings;
  Trajectory trajectory;               // deviated and horizontal wells only
  const SurveyPath* survey = nullptr;  // the surveyed path (the programme's), when the document has a valid survey
};

// A depth along the hole in the column's scale: its vertical depth on the
// surveyed path, or the depth itself without a survey.
double column_depth(const Programme& programme, double along_hole_m);
Programme read_programme(const WellProgramme& document);

// A rule adds its findings (their check is set to the rule's name).
using RuleCheck = std::function<void(const Programme&, std::vector<Finding>&)>;
struct Rule {
  std::string name;
  RuleCheck check;
};
// The rules of the system, in the order their findings are listed at one depth.
const std::vector<Rule>& standard_rules();

// A number as the sentences show it: to 2 places, without trailing zeros
// (1200, 311.1, 6.35).
std::string shown_number(double v);
// A depth range as the sentences show it: "1200–1500m".
std::string shown_span(double top_m, double bottom_m);

// Every rule over the document; findings ordered by depth, those without one
// last, then in rule order.
std::vector<Finding> check_design(const WellProgramme& document, const std::vector<Rule>& rules = standard_rules());

}  // namespace well::design_check
