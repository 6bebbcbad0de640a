/*
 * Turns a parsed document into typed values once, in the constructor, and keeps the JSON beside
 * them. Below the top level, value_of() records a member's kind without judging it; the refusal
 * comes when a caller asks for a number, list or object. The declared type, legend switches,
 * bottom depth and survey are worked out from the JSON on request. The survey result sits in a
 * cache that copies of a programme share, which holds because no method changes the JSON after
 * construction. completed_straight() therefore edits a copy and builds a new programme from it.
 */
#include "well_programme.h"

#include <cmath>
#include <variant>

#include "detail_mode.h"
#include "document.h"
#include "fallbacks.h"
#include "files.h"
#include "member_check.h"
#include "numfmt.h"
#include "schema.h"

namespace well {

namespace key = schema::key;

namespace {

// `written` is left empty for a whole list of the document, which no line repeats.
DocumentValue value_of(const Json* v, const DocPath& path, bool written = true) {
  DocumentValue d;
  d.path = path.text();
  // An absent member keeps its path and has every flag false, no number and an empty description.
  if (v == nullptr) return d;
  d.present = true;
  d.null = v->is_null();
  d.given = is_given(v);
  d.set = is_set(v);
  d.text = v->is_string();
  d.list = v->is_array();
  d.object = v->is_object();
  if (written) d.written = as_read(*v);
  d.described = describe_value(*v);
  if (v->is_number()) d.number = v->get<double>();
  // A text that reads as a number fills the same field as a JSON number; the text flag tells the
  // two apart.
  if (v->is_string()) d.number = parse_number(v->get_ref<const std::string&>());
  return d;
}

// A null object gives an absent value that still has its full path, so callers can pass on a
// missing parent unchecked.
DocumentValue member_value(const Json* object, const DocPath& path, const char* name) {
  return value_of(object ? member(*object, name) : nullptr, path / name);
}

const Json* list_in(const Json* parent, const char* name) {
  const Json* list = parent ? member(*parent, name) : nullptr;
  // A member of another kind ends up like a missing one, so the typed list is empty and no error
  // is raised here.
  return list != nullptr && list->is_array() ? list : nullptr;
}

// Makes one entry per list element, malformed ones included, so positions match the document. The
// path is set before the callback runs, and the callback fills in the rest.
template <typename Entry, typename Read>
std::vector<Entry> entries_of(const Json* list, const DocPath& path, Read&& read) {
  std::vector<Entry> entries;
  if (list == nullptr) return entries;
  entries.reserve(list->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    Entry e;
    e.path = path[i].text();
    read((*list)[i], path[i], e);
    entries.push_back(std::move(e));
  }
  return entries;
}

// Holes and casings differ only in the list's name and in the member that gives the size, so both
// are read here.
std::vector<SectionEntry> sections_of(const Json* structure, const char* list_key, const char* size_key) {
  return entries_of<SectionEntry>(list_in(structure, list_key), DocPath(key::kStructure) / list_key,
                                  [&](const Json& entry, const DocPath& at, SectionEntry& e) {
                                    e.top = member_value(&entry, at, key::kTop);
                                    e.bottom = member_value(&entry, at, key::kBottom);
                                    e.size = member_value(&entry, at, size_key);
                                  });
}

}  // namespace

double DocumentValue::number_or_fail() const {
  if (number) return *number;
  // An empty path stands for the top level, which has no member name to print.
  fail((path.empty() ? std::string("文档顶层") : path) + " 应为数字，实际为" + described);
}

void DocumentValue::expect_list() const {
  // Absence passes, but an explicit null is present and no list, so it is refused.
  if (present && !list) fail(path + " 应为列表，实际为" + described);
}

void DocumentValue::expect_object() const {
  if (present && !object) fail(path + " 应为对象，实际为" + described);
}

// The survey is checked and computed when first asked for, once; a refusal
// is kept and raised again to every later reader.
struct WellProgramme::SurveyCache {
  bool done = false;
  std::string error;
  std::optional<SurveyInput> input;
  std::optional<SurveyPath> path;
};

WellProgramme WellProgramme::load(const std::filesystem::path& path) { return WellProgramme(load_json_object(path)); }

WellProgramme WellProgramme::load_any(const std::filesystem::path& path) { return WellProgramme(load_json_file(path)); }

WellProgramme WellProgramme::parse(const std::string& text) { return WellProgramme(parse_json_object(text)); }

// A top level of another kind may be any file's text: described by its kind only.
WellProgramme::WellProgramme(Json json) : json_(std::move(json)), survey_(std::make_shared<SurveyCache>()) {
  expect_object(json_, DocPath(), Shown::KindOnly);
  name_ = value_of(member(json_, key::kWellName), DocPath(key::kWellName));
  const Json* total_depth = member(json_, key::kTotalDepth);
  total_depth_ = value_of(total_depth, DocPath(key::kTotalDepth));
  // Kept apart from total_depth_.number, which is also filled for a text such as "3000".
  total_depth_is_number_ = total_depth != nullptr && total_depth->is_number();
  well_type_ = value_of(member(json_, key::kWellType), DocPath(key::kWellType));
  const Json* deviation = member(json_, key::kDeviation);
  deviation_ = value_of(deviation, DocPath(key::kDeviation));
  strata_value_ = value_of(member(json_, key::kStratigraphy), DocPath(key::kStratigraphy), false);
  for (std::size_t i = 0; i < deviation_file::kParameterCount; ++i)
    key_points_[i] = member_value(deviation, DocPath(key::kDeviation), deviation_file::kParameters[i].key);
  const Json* legend = member(json_, key::kLegend);
  legend_present_ = legend != nullptr;
  // This value can carry the access code in its written form, so only its flags may reach any
  // output.
  detail_key_ = member_value(legend, DocPath(key::kLegend), key::kDetailKey);
  survey_present_ = member(json_, key::kSurvey) != nullptr;

  const Json* structure = member(json_, key::kStructure);
  const Json* guide = structure ? member(*structure, key::kPilotGuide) : nullptr;
  const DocPath guide_path = DocPath(key::kStructure) / key::kPilotGuide;
  // Present and object differ for a guide of the wrong kind: the text "abc" is present but no
  // object, while null and {} are neither.
  pilot_guide_.present = guide != nullptr && !guide->is_null() && !guide->empty();
  pilot_guide_.object = guide != nullptr && guide->is_object() && !guide->empty();
  pilot_guide_.display = member_value(guide, guide_path, key::kGuideDisplay);
  pilot_guide_.highlight = member_value(guide, guide_path, key::kGuideHighlight);
  pilot_guide_.side_tracking = member_value(guide, guide_path, key::kSideTracking);
  pilot_guide_.top = member_value(guide, guide_path, key::kTop);
  pilot_guide_.bottom = member_value(guide, guide_path, key::kBottom);
  pilot_guide_.diameter = member_value(guide, guide_path, key::kDiameter);
  read_lists();
}

void WellProgramme::read_lists() {
  strata_ = entries_of<StratumEntry>(list_in(&json_, key::kStratigraphy), DocPath(key::kStratigraphy),
                                     [](const Json& entry, const DocPath& at, StratumEntry& e) {
                                       e.object = entry.is_object();
                                       if (!e.object) e.described = describe_value(entry);
                                       e.name = member_value(&entry, at, key::kName);
                                       e.top = member_value(&entry, at, key::kTop);
                                       e.bottom = member_value(&entry, at, key::kBottom);
                                     });
  fluid_ = entries_of<FluidEntry>(list_in(&json_, key::kDrillingFluid), DocPath(key::kDrillingFluid),
                                  [](const Json& entry, const DocPath& at, FluidEntry& e) {
                                    e.top = member_value(&entry, at, key::kTop);
                                    e.bottom = member_value(&entry, at, key::kBottom);
                                    e.pore = member_value(&entry, at, key::kPorePressure);
                                    e.window = member_value(&entry, at, key::kWindow);
                                    const Json* window = member(entry, key::kWindow);
                                    // The two limits then stay at their defaults, absent and
                                    // without a path; e.window still records what was given.
                                    if (window == nullptr || !window->is_object()) return;
                                    e.window_min = member_value(window, at / key::kWindow, key::kWindowMin);
                                    e.window_max = member_value(window, at / key::kWindow, key::kWindowMax);
                                  });
  const Json* structure = member(json_, key::kStructure);
  holes_ = sections_of(structure, key::kHoleSections, key::kDiameter);
  casings_ = sections_of(structure, key::kCasingSections, key::kOd);
}

std::string WellProgramme::written_form() const { return to_platform_text(dump_json_pretty(json_)); }

bool WellProgramme::same_as(const WellProgramme& other) const { return same_value(json_, other.json_); }

void WellProgramme::warn_unknown_members(Narrator& narrator) const { well::warn_unknown_members(json_, narrator); }

namespace {

// The deepest section bottom of the wellbore structure (holes, then casings),
// kept in its document form; 0 when there is none. Entries or values of the
// wrong kind count as absent: the section extractors report them.
Json deepest_section_bottom(const Json& doc) {
  Json deepest = 0;
  const Json* structure = member(doc, key::kStructure);
  for (const char* list_key : {key::kHoleSections, key::kCasingSections}) {
    const Json* list = structure ? member(*structure, list_key) : nullptr;
    if (list == nullptr || !list->is_array()) continue;
    for (const auto& section : *list) {
      const Json* bottom = member(section, key::kBottom);
      // The strict comparison keeps the first of equal depths and ignores zero and negative ones:
      // a hole at 3200 followed by a casing at 3200.0 leaves 3200. A bottom given as text is not
      // counted here, unlike in bottom_depth_m().
      if (bottom && bottom->is_number() && bottom->get<double>() > deepest.get<double>()) deepest = *bottom;
    }
  }
  return deepest;
}

void complete_total_depth(Json& doc, Narrator& narrator) {
  // A total depth of 0 or null is not set, so it is replaced from the sections; a text such as
  // "3000" is set and stays.
  if (is_set(member(doc, key::kTotalDepth))) {
    tell_fallback(narrator, Fallback::TotalDepthKept, {as_read(doc[key::kTotalDepth])});
    return;
  }
  const Json deepest = deepest_section_bottom(doc);
  if (deepest.get<double>() > 0) {
    doc[key::kTotalDepth] = deepest;
    tell_fallback(narrator, Fallback::TotalDepthFromSections, {as_read(deepest)});
  } else {
    // The member is left as it was, so it may still be absent, null or 0 when the kickoff is taken
    // from it.
    tell_fallback(narrator, Fallback::TotalDepthUnknown);
  }
}

void set_straight_deviation(Json& doc, Narrator& narrator) {
  if (member(doc, key::kDeviation) == nullptr) doc[key::kDeviation] = Json::object();
  Json& deviation = doc[key::kDeviation];
  // An empty object was added above only for an absent member; an explicit null gets here and is
  // refused.
  expect_object(deviation, DocPath(key::kDeviation));
  const Json* total = member(doc, key::kTotalDepth);
  using namespace deviation_file;
  // Copies the JSON value itself, so 3000.0 stays a real in the written document. An absent total
  // depth gives 0, and a null one is copied as null.
  deviation[deviation_file::key(kKickoff)] = total ? *total : Json(0);
  tell_fallback(narrator, Fallback::StraightKickoffSet, {as_read(deviation[deviation_file::key(kKickoff)])});
  deviation[deviation_file::key(kAngle)] = 0;  // an integer, as the written-back document shows it
  tell_fallback(narrator, Fallback::StraightAngleSet);
  // Assigning null overwrites earlier values and keeps the members in the document, where erasing
  // would drop them.
  for (Parameter p : {kPointA, kPointB, kVerticalA, kDistanceAB}) deviation[deviation_file::key(p)] = nullptr;
  tell_fallback(narrator, Fallback::StraightOthersNull);
}

}  // namespace

WellProgramme WellProgramme::completed_straight(Narrator& narrator) const {
  Json data = json_;
  // Must come before the deviation step, which copies the total depth into the kickoff. With no
  // total depth and a deepest section at 2500, both become 2500; in the other order the kickoff
  // would be 0.
  complete_total_depth(data, narrator);
  set_straight_deviation(data, narrator);
  // Building anew reads the typed values from the changed data and starts an empty survey cache;
  // the old cached path may end at another depth.
  return WellProgramme(std::move(data));
}

std::string WellProgramme::shown_name() const { return name_.present ? name_.written : "未知井名"; }

// The flag is set only for a JSON number, and value_of() has then filled the number, so the
// dereference has a value.
double WellProgramme::total_depth_m() const { return total_depth_is_number_ ? *total_depth_.number : 0.0; }

void WellProgramme::check_total_depth() const {
  // number_or_fail() would also refuse an absent or null value, so both are passed over first.
  // "abc" fails, "3000" passes.
  if (total_depth_.present && !total_depth_.null) (void)total_depth_.number_or_fail();
}

DeclaredWellType WellProgramme::declared_type() const { return declared_well_type(json_); }

void WellProgramme::check_declared_type() const { check_declared_well_type(json_); }

WellType WellProgramme::trajectory_type(Narrator& narrator) const { return trajectory_well_type(json_, narrator); }

void WellProgramme::check_legend() const {
  // A legendConfig that is no object may be the access code itself: never shown.
  if (const Json* legend = member(json_, key::kLegend)) expect_object(*legend, DocPath(key::kLegend), Shown::KindOnly);
}

LegendSwitches WellProgramme::legend() const {
  check_legend();
  LegendSwitches s;
  Json shown = Json::object();
  // Starts from the whole object as given, so members other than the switches appear in the echo
  // too.
  if (const Json* legend = member(json_, key::kLegend)) shown = *legend;
  // Pairs each member name with its field in s, whose initial value serves as the default.
  const std::pair<const char*, bool*> switches[] = {{key::kCasingLegend, &s.casing},
                                                    {key::kHoleLegend, &s.hole},
                                                    {key::kKickoffLegend, &s.kickoff},
                                                    {key::kTargetPointsLegend, &s.target_points},
                                                    {key::kFill, &s.fill}};
  for (const auto& [name, value] : switches) {
    // A missing switch is written into the copy with its default, and the field is then read back
    // from that copy, so echo and setting agree. A switch given as 0 or null turns off and is
    // echoed as given.
    if (!shown.contains(name)) shown[name] = *value;
    *value = is_set(shown[name]);
  }
  // Not in the table above: when absent it reads as off and is not added to the echo.
  s.simple_info = is_set(member(shown, key::kSimpleInfo));
  // The access code a user entered is never echoed.
  shown.erase(key::kDetailKey);
  // Must follow the erase, or the access code would be part of the text.
  s.shown = as_read(shown);
  return s;
}

bool WellProgramme::detail_mode(const StageSettings& settings) const {
  const Json* legend = member(json_, key::kLegend);
  return detail_mode_on(legend ? member(*legend, key::kDetailKey) : nullptr, settings);
}

void WellProgramme::check_structure() const {
  if (const Json* structure = member(json_, key::kStructure)) expect_object(*structure, DocPath(key::kStructure));
}

namespace {

std::optional<double> depth_in(const Json* value) {
  if (value == nullptr) return std::nullopt;
  std::optional<double> v;
  if (value->is_number()) v = value->get<double>();
  if (value->is_string()) v = parse_number(value->get_ref<const std::string&>());
  // An infinity or NaN counts as no depth, so it cannot win the comparison in bottom_depth_m().
  return v && std::isfinite(*v) ? v : std::nullopt;
}

}  // namespace

// Looks at hole sections but not casings and accepts depths written as text;
// deepest_section_bottom() takes both lists but JSON numbers only, so the two can differ for one
// document.
std::optional<double> WellProgramme::bottom_depth_m() const {
  std::optional<double> bottom = depth_in(member(json_, key::kTotalDepth));
  const Json* s = member(json_, key::kStructure);
  const Json* holes = s && s->is_object() ? member(*s, key::kHoleSections) : nullptr;
  if (holes != nullptr && holes->is_array()) {
    for (const Json& hole : *holes) {
      const std::optional<double> b = hole.is_object() ? depth_in(member(hole, key::kBottom)) : std::nullopt;
      if (b && (!bottom || *b > *bottom)) bottom = b;
    }
  }
  return bottom;
}

std::optional<double> WellProgramme::design_azimuth_deg() const {
  const Json* az = member(json_, key::kDesignAzimuth);
  if (az == nullptr) return std::nullopt;
  if (!az->is_number()) fail_expected(DocPath(key::kDesignAzimuth), "数字", *az);
  const double a = az->get<double>();
  // The negated form also catches NaN. -10 and 361 are refused, while 0 and 360 pass.
  if (!(a >= 0 && a <= 360)) fail(std::string(key::kDesignAzimuth) + " 应在 0–360° 之间，实际为 " + real_form(a));
  // 360 and 0 are the same direction, so callers get a value from 0 up to but not including 360.
  return a == 360 ? 0.0 : a;
}

const std::optional<SurveyInput>& WellProgramme::survey_input() const {
  (void)survey();
  // Runs the whole survey first, so a refusal raised after the stations were read, such as a
  // faulty design azimuth, is reported here too and the stations are not returned.
  return survey_->input;
}

const std::optional<SurveyPath>& WellProgramme::survey() const {
  SurveyCache& cache = *survey_;
  if (!cache.done) {
    // Set before the work, so a refused survey is not read again on the next call.
    cache.done = true;
    try {
      cache.input = read_survey(json_);
      if (cache.input) {
        // The section of a designed well lies in its design plane.
        const std::optional<double> azimuth =
            cache.input->section_azimuth_deg ? cache.input->section_azimuth_deg : design_azimuth_deg();
        // Without a survey this is skipped and the path stays empty, which callers see as none
        // rather than as an error.
        cache.path.emplace(cache.input->stations, azimuth, bottom_depth_m());
      }
    } catch (const Error& e) {
      // Only the message is kept; each later call raises a new error with the same text.
      cache.error = e.what();
    }
  }
  // A non-empty message is the sole mark of a refusal, and it is tested on every call, the first
  // included.
  if (!cache.error.empty()) fail(cache.error);
  return cache.path;
}

std::size_t WellProgramme::survey_tie_in() const {
  const std::optional<SurveyInput>& input = survey_input();
  // Compares the stations held with the number given: 13 held for 12 given means one was added and
  // returns 1. No survey, or equal counts, returns 0.
  return input && input->stations.size() > input->given ? 1 : 0;
}

}  // namespace well
