// The values the system supplies where the document leaves one out — a
// design's missing angle by well type, a deviated well's kickoff, a straight
// well's kickoff and completed design — as one table: one entry per rule,
// with the console line it says (and, where the table keeps one, the note of
// the deviation table). Each stage asks the table for the rule that applies
// and tells that entry, so a rule and its words change in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "narrator.h"
#include "well_programme.h"
#include "well_type.h"

namespace well {

enum class Fallback {
  // deviationAngle_deg missing: by the declared type, 0° when it cannot be read.
  AngleHorizontal,
  AngleDeviated,
  AngleStraight,
  AngleTypeUnreadable,
  // A deviated well of at most 1° is drawn at 30°.
  NearVertical,
  // A deviated or horizontal well whose table has no kickoff row (trajectory).
  KickoffFromRealKickoff,
  KickoffTwoThirdsOfA,
  KickoffUnknown,
  // A straight well's kickoff on the drawing (trajectory, plot).
  StraightKickoffFromTable,
  StraightKickoffAtTotalDepth,
  StraightKickoffDefault,
  // Where the plot says a missing kickoff comes from (it draws the mapped table's).
  PlotKickoffFromRealKickoff,
  PlotKickoffFromTotalDepth,
  PlotKickoffZero,
  // A straight well's design completed in the document (data stage).
  TotalDepthKept,
  TotalDepthFromSections,
  TotalDepthUnknown,
  StraightKickoffSet,
  StraightAngleSet,
  StraightOthersNull,
};

// How a rule's line is told: a step done or a warning, at the left edge or
// indented under the step that applies it.
enum class FallbackTone { Progress, Warning, SubProgress, SubWarning };

struct FallbackRule {
  Fallback rule;
  FallbackTone tone;
  const char* text;  // "{}" stands for each value, in order
  const char* note;  // the deviation table's note; "" where none
  double value;      // the value the rule supplies, where it is a constant
};

const FallbackRule& fallback_rule(Fallback rule);
// The rule's line with its values put in, without the mark of its tone.
std::string fallback_text(Fallback rule, const std::vector<std::string>& values = {});
// The rule's note of the deviation table with its values put in.
std::string fallback_note(Fallback rule, const std::vector<std::string>& values = {});
// Tells the rule's line.
void tell_fallback(Narrator& narrator, Fallback rule, const std::vector<std::string>& values = {});

// The rule for a missing angle: by the declared type; `type_readable` false
// when wellType could not be read at all.
Fallback missing_angle_rule(std::optional<WellType> type, bool type_readable);

// A deviated or horizontal well's kickoff when its table gives none:
// REAL_kickoffPoint_m when given (Error when it is no number), else 2/3 of
// A when A is deeper than 0, else unknown (0).
struct KickoffChoice {
  Fallback rule;
  double kickoff_m = 0;
  std::string written;  // the value as the document writes it, for REAL_kickoffPoint_m
};
KickoffChoice deviated_kickoff(const WellProgramme& programme, double target_a_m);

// What the plot says of a missing kickoffPoint_m of a deviated or horizontal
// well; none when the document gives one.
std::optional<Fallback> plot_kickoff_rule(const WellProgramme& programme);

}  // namespace well
