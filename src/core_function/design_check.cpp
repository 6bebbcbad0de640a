/*
 * Turns the parsed document into a Programme of depth-ordered lists and runs a list of rules over
 * it. check_design reads the programme once, lets the rules append to one shared vector of
 * findings, stamps each finding with its rule's name and sorts the lot by depth. Entries without
 * usable depths are dropped while reading, so the rules need to test only the optional fields. The
 * programme keeps pointers into the document, which must outlive it.
 */
#include "design_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numfmt.h"
#include "schema.h"

namespace well::design_check {
namespace {

// Entry positions in ascending order of a depth, equal or unreadable ones in list order.
template <typename Entry, typename Depth>
std::vector<std::size_t> depth_order(const std::vector<Entry>& list, Depth&& depth_of) {
  constexpr double kLast = std::numeric_limits<double>::infinity();
  std::vector<double> keys;
  // A missing depth gets infinity as its key and so sorts behind the finite ones.
  for (const Entry& entry : list) keys.push_back(depth_of(entry).number.value_or(kLast));
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

bool present(const DocumentValue& v) { return v.present && !v.null; }

// Strata the stratigraphy extractor writes: named, with both depths.
std::vector<Interval> read_strata(const WellProgramme& programme) {
  std::vector<Interval> strata;
  const auto& list = programme.strata();
  for (std::size_t i : depth_order(list, [](const StratumEntry& e) -> const DocumentValue& { return e.top; })) {
    const StratumEntry& layer = list[i];
    // A dropped stratum leaves no placeholder, so its two neighbours become adjacent and the
    // continuity rule may report a gap between them.
    if (!layer.name.set || !layer.top.number || !layer.bottom.number) continue;
    strata.push_back({layer.path, "地层“" + layer.name.written + "”", *layer.top.number, *layer.bottom.number});
  }
  return strata;
}

// Intervals the fluid extractor writes: bottom, pore pressure and window given.
std::vector<FluidInterval> read_fluid(const WellProgramme& programme) {
  std::vector<FluidInterval> fluid;
  const auto& list = programme.fluid_intervals();
  for (std::size_t i : depth_order(list, [](const FluidEntry& e) -> const DocumentValue& { return e.top; })) {
    const FluidEntry& entry = list[i];
    const auto top = entry.top.number, bottom = entry.bottom.number;
    // Pore and window need only be present, not numeric: their numbers may stay empty below, and
    // the rules test each before use.
    if (!top || !bottom || !present(entry.pore) || !present(entry.window)) continue;
    FluidInterval interval;
    static_cast<Interval&>(interval) = {entry.path, "钻井液段（" + shown_span(*top, *bottom) + "）", *top, *bottom};
    interval.pore = entry.pore.number;
    interval.window_min = entry.window_min.number;
    interval.window_max = entry.window_max.number;
    fluid.push_back(std::move(interval));
  }
  return fluid;
}

// Sections the section extractors write (top, bottom and size given), layer
// n being the n-th of them as the drawing numbers them; holes in order of
// their tops, casings of their shoes.
std::vector<Section> read_sections(const std::vector<SectionEntry>& list, bool by_shoe, const char* word) {
  std::vector<Section> sections;
  const auto sort_key = [&](const SectionEntry& e) -> const DocumentValue& { return by_shoe ? e.bottom : e.top; };
  for (std::size_t i : depth_order(list, sort_key)) {
    const SectionEntry& entry = list[i];
    const auto top = entry.top.number, bottom = entry.bottom.number, size = entry.size.number;
    if (!top || !bottom || !size) continue;
    Section s;
    // Numbered after the skip above, so layer is always index + 1: with the second of three
    // entries lacking a size, the third becomes layer 2. casing_in_hole and its siblings index the
    // holes by this.
    s.layer = static_cast<int>(sections.size()) + 1;
    static_cast<Interval&>(s) = {entry.path, "第" + std::to_string(s.layer) + "层" + word, *top, *bottom};
    s.size_mm = *size;
    sections.push_back(std::move(s));
  }
  return sections;
}

std::optional<double> given_number(const WellProgramme& programme, deviation_file::Parameter p) {
  const DocumentValue& v = programme.key_point(p);
  return v.given ? v.number : std::nullopt;
}

Trajectory read_trajectory(const WellProgramme& programme) {
  using namespace deviation_file;
  Trajectory t;
  t.kickoff_m = given_number(programme, kKickoff);
  t.angle_deg = given_number(programme, kAngle);
  t.a_m = given_number(programme, kPointA);
  t.b_m = given_number(programme, kPointB);
  t.a_vertical_m = given_number(programme, kVerticalA);
  t.distance_ab_m = given_number(programme, kDistanceAB);
  return t;
}

}  // namespace

std::string shown_number(double v) {
  const double r = round_to(v, 2);
  // The bound keeps the cast inside the int64 range; NaN or infinity fails it and goes to
  // real_form. 1200.004 rounds to 1200 and loses its decimals, 311.1 keeps them.
  if (std::abs(r) < 1e15 && r == std::floor(r)) return int_form(static_cast<std::int64_t>(r));
  return real_form(r);
}

std::string shown_span(double top_m, double bottom_m) {
  return shown_number(top_m) + "–" + shown_number(bottom_m) + "m";
}

Programme read_programme(const WellProgramme& document) {
  Programme p;
  p.document = &document;
  try {
    // A throw leaves the type empty, which also leaves the trajectory unread further down, but the
    // lists are still filled.
    p.declared_type = document.declared_type().type;
  } catch (const Error&) {
    // A wellType that is no text fails the stages that read it.
  }
  if (const double depth = document.total_depth_m(); depth > 0) p.total_depth_m = depth;
  p.strata = read_strata(document);
  p.fluid = read_fluid(document);
  p.holes = read_sections(document.hole_sections(), false, "井筒");
  p.casings = read_sections(document.casing_sections(), true, "套管");
  if (p.declared_type == WellType::Deviated || p.declared_type == WellType::Horizontal)
    p.trajectory = read_trajectory(document);
  try {
    if (const auto& survey = document.survey()) p.survey = &*survey;
  } catch (const Error&) {
    // An invalid survey fails the data stage itself.
  }
  return p;
}

double column_depth(const Programme& programme, double along_hole_m) {
  return programme.survey ? programme.survey->at(along_hole_m).tvd_m : along_hole_m;
}

std::vector<Finding> check_design(const WellProgramme& document, const std::vector<Rule>& rules) {
  const Programme programme = read_programme(document);
  std::vector<Finding> findings;
  for (const Rule& rule : rules) {
    const std::size_t first = findings.size();
    rule.check(programme, findings);
    // Only the findings from first on are this rule's, so a rule must append and never reorder or
    // remove earlier ones.
    for (std::size_t i = first; i < findings.size(); ++i) findings[i].check = rule.name;
  }
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    // With one depth missing, the finding that has a depth comes first; with both missing they tie
    // and keep rule order. Depths 500, none, 200 end up as 200, 500, none.
    if (!a.depth_m || !b.depth_m) return a.depth_m.has_value() && !b.depth_m.has_value();
    return *a.depth_m < *b.depth_m;
  });
  return findings;
}

}  // namespace well::design_check
