#include "design_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "document.h"
#include "numfmt.h"
#include "schema.h"

namespace well::design_check {
namespace {

namespace key = schema::key;

// A member that is a number, or a text that reads as one; none otherwise.
std::optional<double> number_in(const Json& object, const char* name) {
  const Json* v = member(object, name);
  if (v == nullptr) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return parse_number(v->get_ref<const std::string&>());
  return std::nullopt;
}

bool present(const Json& object, const char* name) {
  const Json* v = member(object, name);
  return v != nullptr && !v->is_null();
}

const Json* list_in(const Json* parent, const char* name) {
  const Json* list = parent ? member(*parent, name) : nullptr;
  return list != nullptr && list->is_array() ? list : nullptr;
}

// Entry positions in ascending order of a depth, equal or unreadable ones in list order.
std::vector<std::size_t> depth_order(const Json& list, const char* depth_key) {
  constexpr double kLast = std::numeric_limits<double>::infinity();
  std::vector<double> keys;
  for (const Json& entry : list) keys.push_back(number_in(entry, depth_key).value_or(kLast));
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Strata the stratigraphy extractor writes: named, with both depths.
std::vector<Interval> read_strata(const Json& doc) {
  std::vector<Interval> strata;
  const Json* list = list_in(&doc, key::kStratigraphy);
  if (list == nullptr) return strata;
  const DocPath path(key::kStratigraphy);
  for (std::size_t i : depth_order(*list, key::kTop)) {
    const Json& layer = (*list)[i];
    const Json* name = member(layer, key::kName);
    const auto top = number_in(layer, key::kTop), bottom = number_in(layer, key::kBottom);
    if (!is_set(name) || !top || !bottom) continue;
    strata.push_back({path[i].text(), "地层“" + as_read(*name) + "”", *top, *bottom});
  }
  return strata;
}

// Intervals the fluid extractor writes: bottom, pore pressure and window given.
std::vector<FluidInterval> read_fluid(const Json& doc) {
  std::vector<FluidInterval> fluid;
  const Json* list = list_in(&doc, key::kDrillingFluid);
  if (list == nullptr) return fluid;
  const DocPath path(key::kDrillingFluid);
  for (std::size_t i : depth_order(*list, key::kTop)) {
    const Json& entry = (*list)[i];
    const auto top = number_in(entry, key::kTop), bottom = number_in(entry, key::kBottom);
    if (!top || !bottom || !present(entry, key::kPorePressure) || !present(entry, key::kWindow)) continue;
    FluidInterval interval;
    static_cast<Interval&>(interval) = {path[i].text(), "钻井液段（" + shown_span(*top, *bottom) + "）", *top, *bottom};
    interval.pore = number_in(entry, key::kPorePressure);
    if (const Json* window = member(entry, key::kWindow); window && window->is_object()) {
      interval.window_min = number_in(*window, key::kWindowMin);
      interval.window_max = number_in(*window, key::kWindowMax);
    }
    fluid.push_back(std::move(interval));
  }
  return fluid;
}

// Sections the section extractors write (top, bottom and size given), layer
// n being the n-th of them as the drawing numbers them.
std::vector<Section> read_sections(const Json& doc, const char* list_key, const char* size_key, const char* sort_key,
                                   const char* word) {
  std::vector<Section> sections;
  const Json* list = list_in(member(doc, key::kStructure), list_key);
  if (list == nullptr) return sections;
  const DocPath path = DocPath(key::kStructure) / list_key;
  for (std::size_t i : depth_order(*list, sort_key)) {
    const Json& entry = (*list)[i];
    const auto top = number_in(entry, key::kTop), bottom = number_in(entry, key::kBottom);
    const auto size = number_in(entry, size_key);
    if (!top || !bottom || !size) continue;
    Section s;
    s.layer = static_cast<int>(sections.size()) + 1;
    static_cast<Interval&>(s) = {path[i].text(), "第" + std::to_string(s.layer) + "层" + word, *top, *bottom};
    s.size_mm = *size;
    sections.push_back(std::move(s));
  }
  return sections;
}

std::optional<double> given_number(const Json& deviation, const char* name) {
  const Json* v = member(deviation, name);
  return is_given(v) ? number_in(deviation, name) : std::nullopt;
}

Trajectory read_trajectory(const WellDocument& document) {
  Trajectory t;
  const Json* d = document.deviation();
  if (d == nullptr || !d->is_object()) return t;
  t.kickoff_m = given_number(*d, "kickoffPoint_m");
  t.angle_deg = given_number(*d, "deviationAngle_deg");
  t.a_m = given_number(*d, "targetPointA_m");
  t.b_m = given_number(*d, "targetPointB_m");
  t.a_vertical_m = given_number(*d, "targetPointA_verticalDepth_m");
  t.distance_ab_m = given_number(*d, "DistanceAB_m");
  return t;
}

}  // namespace

std::string shown_number(double v) {
  const double r = round_to(v, 2);
  if (std::abs(r) < 1e15 && r == std::floor(r)) return int_form(static_cast<std::int64_t>(r));
  return real_form(r);
}

std::string shown_span(double top_m, double bottom_m) {
  return shown_number(top_m) + "–" + shown_number(bottom_m) + "m";
}

Programme read_programme(const WellDocument& document) {
  const Json& doc = document.json();
  Programme p;
  p.document = &document;
  try {
    p.declared_type = document.declared_type().type;
  } catch (const Error&) {
    // A wellType that is no text fails the stages that read it.
  }
  if (const double depth = document.total_depth_m(); depth > 0) p.total_depth_m = depth;
  p.strata = read_strata(doc);
  p.fluid = read_fluid(doc);
  p.holes = read_sections(doc, key::kHoleSections, key::kDiameter, key::kTop, "井筒");
  p.casings = read_sections(doc, key::kCasingSections, key::kOd, key::kBottom, "套管");
  if (p.declared_type == WellType::Deviated || p.declared_type == WellType::Horizontal)
    p.trajectory = read_trajectory(document);
  try {
    p.survey = document.survey();
  } catch (const Error&) {
    // An invalid survey fails the data stage itself.
  }
  return p;
}

double column_depth(const Programme& programme, double along_hole_m) {
  return programme.survey ? programme.survey->at(along_hole_m).tvd_m : along_hole_m;
}

std::vector<Finding> check_design(const WellDocument& document, const std::vector<Rule>& rules) {
  const Programme programme = read_programme(document);
  std::vector<Finding> findings;
  for (const Rule& rule : rules) {
    const std::size_t first = findings.size();
    rule.check(programme, findings);
    for (std::size_t i = first; i < findings.size(); ++i) findings[i].check = rule.name;
  }
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (!a.depth_m || !b.depth_m) return a.depth_m.has_value() && !b.depth_m.has_value();
    return *a.depth_m < *b.depth_m;
  });
  return findings;
}

}  // namespace well::design_check
