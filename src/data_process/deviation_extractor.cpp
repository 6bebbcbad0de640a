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
double resolve_angle(const std::optional<double>& raw_angle, const TypeReading& reading, Narrator& narrator) {
  double angle = 0;
  if (raw_angle) {
    angle = *raw_angle;
  } else {
    const Fallback rule = angle_rule(reading);
    tell_fallback(narrator, rule, {reading.error});
    angle = fallback_rule(rule).value;
  }
  if (is_near_vertical_deviated(type_of(reading), angle)) {
    tell_fallback(narrator, Fallback::NearVertical, {real_form(angle)});
    angle = fallback_rule(Fallback::NearVertical).value;
  }
  return angle;
}

DeviationValues direct_mapping(const DeviationValues& m, const DepthMapping& mapping, Narrator& narrator) {
  narrator.line("第一步：直接映射原始数据...");
  DeviationValues cm;
  for (int i : {kKickoff, kPointA, kPointB, kVerticalA, kRealKickoff}) {
    if (!m[i]) continue;
    cm[i] = mapping.calculate_mapped_depth(*m[i]);
    narrator.line(std::string("  ✓ ") + name(static_cast<Parameter>(i)) + "直接映射: " + real_form(*m[i]) + "m → " +
                  fixed(*cm[i], 4) + "cm");
  }
  return cm;
}

// Completes K, A and Av on the drawing values by the build-arc relations
// A = K + R·θ and Av = K + R·sin θ, each rule on the values the earlier ones
// left. Returns the drawing distance |B − A| when both are known.
std::optional<double> derive_build_arc(DeviationValues& cm, double angle_deg, Narrator& narrator) {
  narrator.line("");
  narrator.line("第二步：使用直接映射值进行几何关系计算...");
  const double theta = deg_to_rad(angle_deg);
  const double sin_t = std::sin(theta);
  auto& k = cm[kKickoff];
  auto& a = cm[kPointA];
  auto& av = cm[kVerticalA];
  if (!k && a && av && sin_t != theta && sin_t != 0) {
    k = (*a * sin_t - *av * theta) / (sin_t - theta);
    narrator.line("  ✓ 通过几何关系计算造斜点映射值: " + fixed(*k, 4) + "cm");
    narrator.line("    K = (A·sinθ - Av·θ) / (sinθ - θ) = (" + fixed(*a, 4) + "×" + fixed(sin_t, 6) + " - " +
                  fixed(*av, 4) + "×" + fixed(theta, 6) + ") / (" + fixed(sin_t, 6) + " - " + fixed(theta, 6) + ")");
  }
  if (!a && k && av && sin_t != 0) {
    const double r = (*av - *k) / sin_t;
    a = r * theta + *k;
    narrator.line("  ✓ 通过几何关系计算目标点A映射值: " + fixed(*a, 4) + "cm");
    narrator.line("    R = (Av - K) / sinθ = " + fixed(r, 4) + "cm");
    narrator.line("    A = R·θ + K = " + fixed(r, 4) + "×" + fixed(theta, 6) + " + " + fixed(*k, 4));
  }
  if (!av && k && a && theta != 0) {
    const double r = (*a - *k) / theta;
    av = r * sin_t + *k;
    narrator.line("  ✓ 通过几何关系计算A点垂深映射值: " + fixed(*av, 4) + "cm");
    narrator.line("    R = (A - K) / θ = " + fixed(r, 4) + "cm");
    narrator.line("    Av = R·sinθ + K = " + fixed(r, 4) + "×" + fixed(sin_t, 6) + " + " + fixed(*k, 4));
  }
  std::optional<double> ab;
  if (a && cm[kPointB]) {
    ab = std::fabs(*cm[kPointB] - *a);
    narrator.line("  ✓ 计算AB点距离映射值: " + fixed(*ab, 4) + "cm");
  }
  narrator.line("");
  narrator.progress("映射深度计算完成");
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
                 Narrator& narrator) {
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
  narrator.line("  ✓ AB距离按比例映射: " + real_form(ab_m) + "m * " + fixed(ratio, 6) + " = " + fixed(scaled, 4) +
                "cm");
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
  place().out << "✓ 井斜数据提取成功\n";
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
  place().out << "✓ 原始井斜数据已导出到 " << deviation_file::kRawFile << "\n";
  place().out << "  总共导出 " << rows.size() << " 个参数\n";
}

void DeviationDataExtractor::map_raw_data() const {
  std::ostream& out = place().out;
  out << "\n开始从 " << deviation_file::kRawFile << " 读取原始数据...\n";
  const RawValues raw = deviation_file::read_raw(place().folder);
  out << "✓ 读取到 " << raw.rows_named << " 个井斜参数\n";
  // A row whose value cell is empty counts as absent from here on.
  const DeviationValues& m = raw.value;
  const TypeReading type = read_well_type(document());
  ConsoleNarrator narrator(out);
  const double angle = resolve_angle(m[kAngle], type, narrator);
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().folder / strata_file::kFile, narrator);
  const DeviationValues direct = direct_mapping(m, mapping, narrator);
  DeviationValues cm = direct;
  const std::optional<double> ab_cm = derive_build_arc(cm, angle, narrator);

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
  add(distance_row(m, direct, ab_cm, narrator));

  deviation_file::write_mapped(place().folder, rows, place().durability);
  out << "✓ 映射后的井斜数据已导出到 " << deviation_file::kFile << "\n";
  out << "  总共导出 " << rows.size() << " 个参数\n";
}

}  // namespace well
