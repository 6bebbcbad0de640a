/*
 * Holds one parsed document and answers each question by looking the members up when asked. The
 * constructor refuses a top level that is no object before any accessor can run. survey() joins
 * the pieces: the checked stations, an azimuth from the survey or the design, and the bottom
 * depth, which together make the path. No answer is stored, so each call to survey() reads the
 * stations and builds the path again.
 */
#include "well_document.h"

#include <cmath>

#include "detail_mode.h"
#include "document.h"
#include "numfmt.h"
#include "schema.h"

namespace well {

namespace key = schema::key;

WellDocument WellDocument::load(const std::filesystem::path& path) { return WellDocument(load_json_object(path)); }

// A top level of another kind may be any file's text: described by its kind only.
WellDocument::WellDocument(Json json) : json_(std::move(json)) { expect_object(json_, DocPath(), Shown::KindOnly); }

std::string WellDocument::shown_name() const {
  const Json* name = member(json_, key::kWellName);
  return name ? as_read(*name) : "未知井名";
}

Json WellDocument::total_depth_value() const {
  const Json* depth = member(json_, key::kTotalDepth);
  return depth ? *depth : Json(0);
}

double WellDocument::total_depth_m() const {
  const Json* depth = member(json_, key::kTotalDepth);
  // Only a JSON number counts: the text "3000" gives 0.0 here, although bottom_depth_m() reads it
  // as 3000.
  return depth && depth->is_number() ? depth->get<double>() : 0.0;
}

DeclaredWellType WellDocument::declared_type() const { return declared_well_type(json_); }

WellType WellDocument::trajectory_type(Narrator& narrator) const { return trajectory_well_type(json_, narrator); }

const Json* WellDocument::legend_config() const {
  const Json* legend = member(json_, key::kLegend);
  // A legendConfig that is no object may be the access code itself: never shown.
  if (legend != nullptr) expect_object(*legend, DocPath(key::kLegend), Shown::KindOnly);
  return legend;
}

const Json* WellDocument::detail_key() const {
  const Json* legend = member(json_, key::kLegend);
  return legend ? member(*legend, key::kDetailKey) : nullptr;
}

bool WellDocument::detail_mode(const StageSettings& settings) const { return detail_mode_on(detail_key(), settings); }

bool WellDocument::legend_switch(std::string_view name, bool fallback) const {
  const Json* legend = member(json_, key::kLegend);
  const Json* value = legend ? member(*legend, name) : nullptr;
  // A switch that is present decides by itself: null or 0 means off and does not bring in the
  // fallback.
  return value ? is_set(value) : fallback;
}

const Json* WellDocument::deviation() const { return member(json_, key::kDeviation); }

const Json* WellDocument::structure() const { return member(json_, key::kStructure); }

const Json* WellDocument::pilot_guide() const {
  const Json* s = structure();
  return s ? member(*s, key::kPilotGuide) : nullptr;
}

namespace {

std::optional<double> depth_in(const Json* value) {
  if (value == nullptr) return std::nullopt;
  std::optional<double> v;
  if (value->is_number()) v = value->get<double>();
  if (value->is_string()) v = parse_number(value->get_ref<const std::string&>());
  // A number that is not finite counts as absent; an infinity would otherwise beat every hole
  // bottom.
  return v && std::isfinite(*v) ? v : std::nullopt;
}

}  // namespace

std::optional<double> WellDocument::bottom_depth_m() const {
  std::optional<double> bottom = depth_in(member(json_, key::kTotalDepth));
  const Json* s = structure();
  const Json* holes = s && s->is_object() ? member(*s, key::kHoleSections) : nullptr;
  if (holes != nullptr && holes->is_array()) {
    for (const Json& hole : *holes) {
      const std::optional<double> b = hole.is_object() ? depth_in(member(hole, key::kBottom)) : std::nullopt;
      // The first readable bottom starts the search when there is no total depth. With a total
      // depth of 3000 and holes ending at 500 and 3200, the result is 3200.
      if (b && (!bottom || *b > *bottom)) bottom = b;
    }
  }
  return bottom;
}

std::optional<double> WellDocument::design_azimuth_deg() const {
  const Json* az = member(json_, key::kDesignAzimuth);
  if (az == nullptr) return std::nullopt;
  if (!az->is_number()) fail_expected(DocPath(key::kDesignAzimuth), "数字", *az);
  const double a = az->get<double>();
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(a >= 0 && a <= 360)) fail(std::string(key::kDesignAzimuth) + " 应在 0–360° 之间，实际为 " + real_form(a));
  return a == 360 ? 0.0 : a;
}

std::optional<SurveyPath> WellDocument::survey() const {
  const std::optional<SurveyInput> input = survey_input();
  // The design azimuth is read only when the survey names no section azimuth, so a faulty
  // designAzimuth_deg raises no error in a survey that has its own.
  if (!input) return std::nullopt;
  // The section of a designed well lies in its design plane.
  const std::optional<double> azimuth = input->section_azimuth_deg ? input->section_azimuth_deg : design_azimuth_deg();
  return SurveyPath(input->stations, azimuth, bottom_depth_m());
}

}  // namespace well
