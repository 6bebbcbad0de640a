/*
 * Carries the trajectory parameters through their raw and mapped tables, matching rows to
 * parameters by name rather than by position. The readers share parameter_named, which ignores
 * nothing but an unknown name, while values are checked as numbers before the name is considered.
 * An absent value is an empty cell in the raw table and the word "null" in the mapped one.
 */
#include "deviation_file.h"

#include "exchange_support.h"
#include "numfmt.h"

namespace well::deviation_file {
namespace {

constexpr const char* kName = "参数名称";
constexpr const char* kValue = "数值";
constexpr const char* kValue_m = "数值_m";
constexpr const char* kDirect = "直接映射_cm";
constexpr const char* kMapped = "映射值_cm";
constexpr const char* kUnit = "单位";
constexpr const char* kNote = "备注";
const std::string kNull = "null";

// Only the columns later stages use, in the order of Col; the mapped file has others beside them.
const Table::Names kNames = {kName, kValue_m, kMapped};

// The match is exact, and the index found becomes the enum value, so kParameters and Parameter
// must stay in the same order.
std::optional<Parameter> parameter_named(const std::string& text) {
  for (std::size_t i = 0; i < kParameterCount; ++i)
    if (text == kParameters[i].name) return static_cast<Parameter>(i);
  return std::nullopt;
}

}  // namespace

void write_raw(const std::filesystem::path& folder, const std::vector<RawParameter>& parameters,
               Durability durability) {
  std::vector<exchange::Row> rows;
  for (const auto& p : parameters) rows.push_back({name(p.parameter), p.value, kParameters[p.parameter].unit});
  exchange::write_rows(folder / kRawFile, exchange::Kind::Raw, {kName, kValue, kUnit}, rows, durability);
}

RawValues read_raw(const std::filesystem::path& folder) {
  const well::Table t = exchange::read_raw(folder / kRawFile, kRawFile);
  RawValues raw;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::optional<Parameter> p = parameter_named(exchange::raw_text(t, r, kName));
    const bool empty = exchange::raw_text(t, r, kValue).empty();
    // Parsed before the name is tested, so a non-numeric value fails even in a row whose name is
    // unknown.
    const std::optional<double> value = empty ? std::nullopt : std::optional(exchange::raw_number(t, r, kValue));
    if (!p) continue;
    // The last row of a name wins, even when it is empty: "1200" followed by an empty cell leaves
    // the parameter without a value, yet present.
    raw.value[*p] = value;
    raw.present[*p] = true;
  }
  // Counted from the flags and not in the loop, so a repeated name counts once.
  for (bool present : raw.present) raw.rows_named += present ? 1 : 0;
  return raw;
}

std::vector<std::string> cells_of(const MappedParameter& p) {
  // The angle is no depth: its cells are never rounded.
  const auto cm = [&](const std::optional<double>& v) {
    // A depth of 1.23456 cm is cut to four places, while an angle of the same value keeps all its
    // digits.
    return !v ? kNull : p.parameter == kAngle ? real_form(*v) : rounded(*v, 4);
  };
  return {name(p.parameter),
          p.value_m ? real_form(*p.value_m) : kNull,
          cm(p.direct_cm),
          cm(p.mapped_cm),
          kParameters[p.parameter].unit,
          p.note.value_or(kNull)};
}

void write_mapped(const std::filesystem::path& folder, const std::vector<MappedParameter>& parameters,
                  Durability durability) {
  std::vector<exchange::Row> rows;
  for (const auto& p : parameters) rows.push_back(cells_of(p));
  exchange::write_rows(folder / kFile, exchange::Kind::Mapped, {kName, kValue_m, kDirect, kMapped, kUnit, kNote}, rows,
                       durability);
}

Table read(const std::filesystem::path& folder) { return Table(well::Table::read(folder / kFile), kNames); }

Table table_of(well::Table table) { return Table(std::move(table), kNames); }

std::optional<Parameter> parameter_of(const Table& table, std::size_t row) {
  return parameter_named(table.text(row, Col::Name));
}

// A row with an unknown name gives no parameter and so never matches. Among repeated names the
// first row wins here, unlike in read_mapped_values.
std::optional<std::size_t> first_row(const Table& table, Parameter p) {
  for (std::size_t r = 0; r < table.row_count(); ++r)
    if (parameter_of(table, r) == p) return r;
  return std::nullopt;
}

PerParameter<std::optional<double>> read_mapped_values(const std::filesystem::path& folder) {
  const well::Table t = well::Table::from_csv(read_csv(folder / kFile));
  PerParameter<std::optional<double>> values;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::string& cell = t.cell(r, kMapped).s;
    // A blank or "null" cell is passed over and does not clear a value that an earlier row of the
    // same name gave.
    if (cell.empty() || cell == kNull) continue;
    const double v = exchange::required_number(t, r, kMapped);
    // A later number for the same parameter replaces the earlier one.
    if (const auto p = parameter_named(t.cell(r, kName).s)) values[*p] = v;
  }
  return values;
}

}  // namespace well::deviation_file
