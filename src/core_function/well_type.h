// The well type: the one place that decides it, for every stage.
//
// The document's wellType, with white space removed at both ends and ASCII
// letters lower-cased, names the declared type, in English or in Chinese. The trajectory and plot
// stages build a straight well where the declaration is missing or unknown;
// a deviated or horizontal well that lacks a member its construction needs
// fails both stages alike. The plot alone draws a deviated well of 89° or more as a horizontal
// one, and a deviated well of at most 1° is drawn at 30° everywhere.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "json_io.h"
#include "narrator.h"

namespace well {

enum class WellType { Straight, Deviated, Horizontal };
inline constexpr WellType kWellTypes[] = {WellType::Straight, WellType::Deviated, WellType::Horizontal};

// "straight well", "deviated well", "horizontal well"
const char* well_type_text(WellType type);
// "直井", "定向井", "水平井": the type as tables for people show it.
const char* well_type_name(WellType type);

struct DeclaredWellType {
  std::string text;              // as compared: stripped and lower-cased; "" when absent
  std::optional<WellType> type;  // none when absent, empty or unknown
};

// Raises Error when wellType is present but not text. The English and the
// Chinese names of a type are both accepted ("horizontal well", "水平井").
DeclaredWellType declared_well_type(const Json& document);

// "straight well、deviated well、horizontal well、直井、定向井、水平井"
std::string accepted_well_types();
// Raises Error, listing the accepted values, when wellType is a text that
// names no type; absent or empty is no declaration and passes.
void check_declared_well_type(const Json& document);

// The type the trajectory is built for. Tells the warning for an unknown
// type; raises Error naming the members when a deviated or horizontal well
// lacks one of kickoffPoint_m, deviationAngle_deg, targetPointA_m,
// targetPointB_m.
WellType trajectory_well_type(const Json& document, Narrator& narrator);

// The plot's one difference from the trajectory stage.
inline constexpr double kDrawnHorizontalFromDeg = 89.0;
WellType drawn_well_type(WellType trajectory_type, std::optional<double> mapped_angle_deg);

// A deviated well of at most 1° would look straight: it is drawn at 30°.
inline constexpr double kNearVerticalLimitDeg = 1.0;
inline constexpr double kNearVerticalDrawnDeg = 30.0;
bool is_near_vertical_deviated(std::optional<WellType> type, double angle_deg);

// Text with white space (Unicode's, such as the ideographic space) removed at
// both ends and ASCII letters lower-cased.
std::string strip_and_lower(const std::string& text);

}  // namespace well
