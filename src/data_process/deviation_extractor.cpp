#include "deviation_extractor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "build_hold.h"
#include "depth_mapping.h"
#include "deviation_file.h"
#include "fallbacks.h"
#include "numfmt.h"
#include "schema.h"
#include "strata_file.h"
#include "well_type.h"

namespace well {
namespace {

using namespace deviation_file;
using DeviationValues = PerParameter<std::optional<double>>;
using Row = MappedParameter;

// The declared well type of the document, or why it could not be read.
struct TypeReading {
  std::optional<DeclaredWellType> declared;
  std::string error;
};

TypeReading read_well_type(const Json& document) {
  try {
    return {declared_well_type(document), ""};
  } catch (const Error& e) {
    return {std::nullopt, e.what()};
  }
}

std::optional<WellType> type_of(const TypeReading& reading) {
  return reading.declared ? reading.declared->type : std::nullopt;
}

Fallback angle_rule(const TypeReading& reading) {
  return missing_angle_rule(type_of(reading), reading.declared.has_value());
}

// The angle with the default and the near-vertical rule applied.
double resolve_angle(const std::optional<double>& raw_angle, const TypeReading& reading, DataNarrator& told) {
  double angle = 0;
  if (raw_angle) {
    angle = *raw_angle;
  } else {
    const Fallback rule = angle_rule(reading);
    told.fallback(rule, {reading.error});
    angle = fallback_rule(rule).value;
  }
  if (is_near_vertical_deviated(type_of(reading), angle)) {
    told.fallback(Fallback::NearVertical, {real_form(angle)});
    angle = fallback_rule(Fallback::NearVertical).value;
  }
  return angle;
}

DeviationValues direct_mapping(const DeviationValues& m, const DepthMapping& mapping, DataNarrator& told) {
  told.direct_mapping_started();
  DeviationValues cm;
  for (int i : {kKickoff, kPointA, kPointB, kVerticalA, kRealKickoff}) {
    if (!m[i]) continue;
    cm[i] = mapping.calculate_mapped_depth(*m[i]);
    told.parameter_mapped(name(static_cast<Parameter>(i)), *m[i], *cm[i]);
  }
  return cm;
}

// Completes K, A and Av on the drawing values by the build-arc relations
// A = K + R·θ and Av = K + R·sin θ, each rule on the values the earlier ones
// left. Returns the drawing distance |B − A| when both are known.
std::optional<double> derive_build_arc(DeviationValues& cm, double angle_deg, DataNarrator& told) {
  told.geometry_started();
  const double theta = deg_to_rad(angle_deg);
  const double sin_t = std::sin(theta);
  const BuildArcCompletion arc = complete_build_arc({cm[kKickoff], cm[kPointA], cm[kVerticalA]}, angle_deg);
  const std::optional<double> given_a = cm[kPointA], given_av = cm[kVerticalA];
  auto& k = cm[kKickoff];
  auto& a = cm[kPointA];
  auto& av = cm[kVerticalA];
  k = arc.depths.kickoff;
  a = arc.depths.target_a;
  av = arc.depths.target_a_vertical;
  if (arc.kickoff_derived) told.kickoff_derived(*k, *given_a, *given_av, sin_t, theta);
  if (const auto r = arc.radius_for_a) told.point_a_derived(*a, *r, theta, *k);
  if (const auto r = arc.radius_for_vertical) {
    told.vertical_a_derived(*av, *r, sin_t, *k);
  }
  std::optional<double> ab;
  if (a && cm[kPointB]) {
    ab = std::fabs(*cm[kPointB] - *a);
    told.ab_derived(*ab);
  }
  told.geometry_done();
  return ab;
}

// A depth row: mapped from the raw value, else derived on the drawing, else null.
Row depth_row(Parameter p, const std::optional<double>& m, const std::optional<double>& used,
              const char* derived_note) {
  if (m) return {p, m, used, used, "由地层映射"};
  if (used) return {p, std::nullopt, std::nullopt, used, derived_note};
  return {p, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

Row angle_row(const std::optional<double>& raw_angle, double angle, const TypeReading& reading) {
  if (raw_angle) {
    const bool near_vertical = is_near_vertical_deviated(type_of(reading), *raw_angle);
    const std::string note =
        near_vertical ? fallback_note(Fallback::NearVertical, {real_form(*raw_angle)}) : "角度值不作单位转换";
    return {kAngle, angle, angle, angle, note};
  }
  return {kAngle, std::nullopt, std::nullopt, angle, fallback_rule(angle_rule(reading)).note};
}

// AB in metres scales by the drawing ratio of B (else A) at its own depth.
Row distance_row(const DeviationValues& m, const DeviationValues& direct, const std::optional<double>& ab_cm,
                 DataNarrator& told) {
  if (!m[kDistanceAB]) {
    if (ab_cm) return {kDistanceAB, std::nullopt, std::nullopt, ab_cm, "由目标点B映射值 - 目标点A映射值计算得到"};
    return {kDistanceAB, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  }
  const double ab_m = *m[kDistanceAB];
  const int base = m[kPointB] ? kPointB : m[kPointA] ? kPointA : -1;
  if (base < 0) return {kDistanceAB, ab_m, std::nullopt, std::nullopt, "原始数据存在但无法计算映射比例"};
  const double base_m = *m[base];
  const double base_cm = *direct[base];
  const std::string base_name = base == kPointB ? "目标点B" : "目标点A";
  if (base_m == 0) fail(base_name + "深度为0m，无法按比例映射AB点距离");
  const double ratio = base_cm / base_m;
  const double scaled = ab_m * ratio;
  told.ab_scaled(ab_m, ratio, scaled);
  const std::string source = base_name + " (映射值" + fixed(base_cm, 4) + "cm / 原始值" + real_form(base_m) + "m)";
  return {kDistanceAB, ab_m, scaled, scaled, "按" + source + "的比例映射"};
}

}  // namespace

DeviationDataExtractor::DeviationDataExtractor(std::filesystem::path json_file_path, const Json& document,
                                               ExtractorPlace place)
    : Extractor(std::move(json_file_path), document, std::move(place), "井斜", deviation_file::kRawFile,
                deviation_file::kFile) {}

const Json& DeviationDataExtractor::extract(const Json& data) const {
  const Json& deviation = extract_deviation_data(data);
  place().told.deviation_extracted();
  return deviation;
}

const Json& DeviationDataExtractor::extract_deviation_data(const Json& data) const {
  const Json* deviation = member(data, schema::key::kDeviation);
  if (deviation == nullptr) fail("\"JSON数据中缺少 'deviationData' 字段\"");
  if (!deviation->is_object()) fail("deviationData字段应该是一个字典");
  return *deviation;
}

void DeviationDataExtractor::export_raw_data(const Json& deviation_data) const {
  if (!deviation_data.is_object()) fail("deviationData字段应该是一个字典");
  std::vector<RawParameter> rows;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const Json* value = member(deviation_data, kParameters[i].key);
    if (!is_given(value)) continue;
    // A value that is no number fails here, naming its member, not at a row of the file.
    (void)number_or_numeric_text(*value, DocPath(schema::key::kDeviation) / kParameters[i].key);
    rows.push_back({static_cast<Parameter>(i), as_read(*value)});
  }
  deviation_file::write_raw(place().folder, rows, place().durability);
  place().told.raw_exported("井斜", deviation_file::kRawFile, rows.size(), "个参数");
}

void DeviationDataExtractor::map_raw_data() const {
  DataNarrator& told = place().told;
  told.reading_raw(deviation_file::kRawFile);
  const RawValues raw = deviation_file::read_raw(place().folder);
  told.raw_read(raw.rows_named, "个井斜参数");
  // A row whose value cell is empty counts as absent from here on.
  const DeviationValues& m = raw.value;
  const TypeReading type = read_well_type(document());
  const double angle = resolve_angle(m[kAngle], type, told);
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().folder / strata_file::kFile, told.narrator());
  const DeviationValues direct = direct_mapping(m, mapping, told);
  DeviationValues cm = direct;
  const std::optional<double> ab_cm = derive_build_arc(cm, angle, told);

  // Each row is checked as it is made: a value no cell can hold stops the
  // step before anything further is said.
  std::vector<Row> rows;
  const auto add = [&](Row row) {
    (void)cells_of(row);
    rows.push_back(std::move(row));
  };
  add(depth_row(kKickoff, m[kKickoff], cm[kKickoff], "通过几何关系计算（使用直接映射后的A点深度和A点垂深）"));
  add(angle_row(m[kAngle], angle, type));
  add(depth_row(kPointA, m[kPointA], cm[kPointA], "通过几何关系计算（使用直接映射后的造斜点深度、井斜角度和A点垂深）"));
  add(depth_row(kPointB, m[kPointB], cm[kPointB], ""));
  add(depth_row(kVerticalA, m[kVerticalA], cm[kVerticalA],
                "通过几何关系计算（使用直接映射后的造斜点深度、井斜角度和A点深度）"));
  add(depth_row(kRealKickoff, m[kRealKickoff], cm[kRealKickoff], ""));
  add(distance_row(m, direct, ab_cm, told));

  deviation_file::write_mapped(place().folder, rows, place().durability);
  told.mapped_exported("井斜", deviation_file::kFile, rows.size(), "个参数");
}

}  // namespace well
