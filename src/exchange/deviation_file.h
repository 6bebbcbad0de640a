// deviationData_raw.csv and deviationData.csv: the designed trajectory's
// parameters by name, one row each in the order below. The raw file holds
// the document's deviationData members as it writes them; the mapped file
// their values in metres and on the drawing (cm; the angle in degrees).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "typed_table.h"

namespace well::deviation_file {

inline constexpr const char* kRawFile = "deviationData_raw.csv";
inline constexpr const char* kFile = "deviationData.csv";

enum Parameter { kKickoff, kAngle, kPointA, kPointB, kVerticalA, kRealKickoff, kDistanceAB };
inline constexpr std::size_t kParameterCount = 7;

// The document member (under deviationData), the name in both files, the unit.
struct ParameterInfo {
  const char* key;
  const char* name;
  const char* unit;
};
inline constexpr std::array<ParameterInfo, kParameterCount> kParameters{{
    {"kickoffPoint_m", "造斜点深度", "m"},
    {"deviationAngle_deg", "井斜角度", "deg"},
    {"targetPointA_m", "目标点A深度", "m"},
    {"targetPointB_m", "目标点B深度", "m"},
    {"targetPointA_verticalDepth_m", "A点垂深", "m"},
    {"REAL_kickoffPoint_m", "真实造斜点深度", "m"},
    {"DistanceAB_m", "AB点距离", "m"},
}};
inline const char* name(Parameter p) { return kParameters[p].name; }
inline const char* key(Parameter p) { return kParameters[p].key; }

template <typename T>
using PerParameter = std::array<T, kParameterCount>;

// A row of the raw file: a member the document gives, as it writes it.
struct RawParameter {
  Parameter parameter;
  std::string value;
};
void write_raw(const std::filesystem::path& folder, const std::vector<RawParameter>& parameters,
               Durability durability = Durability::EachFile);

// The raw file read back by name: a row with an empty value counts as absent;
// any other value must be a number.
struct RawValues {
  PerParameter<std::optional<double>> value;
  PerParameter<bool> present{};  // the file has a row of that name
  int rows_named = 0;            // parameters with a row
};
RawValues read_raw(const std::filesystem::path& folder);

// A row of the mapped file. Depths are written in their shortest form (m) and
// to 4 places (cm), the angle in its shortest form; none is written "null".
struct MappedParameter {
  Parameter parameter;
  std::optional<double> value_m, direct_cm, mapped_cm;
  std::optional<std::string> note;
};
void write_mapped(const std::filesystem::path& folder, const std::vector<MappedParameter>& parameters,
                  Durability durability = Durability::EachFile);
// The row's cells as the file will hold them; fails, as writing would, for a
// value no cell can hold (infinite or not a number).
std::vector<std::string> cells_of(const MappedParameter& parameter);

// The mapped file as the later stages read it.
enum class Col { Name, Value_m, Mapped_cm };
using Table = exchange::TypedTable<Col, 3>;
Table read(const std::filesystem::path& folder);
// The mapped file's table read otherwise (from text, in tests).
Table table_of(well::Table table);
// The parameter a row names; none for a name the program does not know.
std::optional<Parameter> parameter_of(const Table& table, std::size_t row);
// The first row naming the parameter.
std::optional<std::size_t> first_row(const Table& table, Parameter p);

// The mapped values by parameter, as the data stage's report reads them back:
// empty and "null" cells are absent, any other must be a number.
PerParameter<std::optional<double>> read_mapped_values(const std::filesystem::path& folder);

}  // namespace well::deviation_file
