#include "trajectory_setup.h"

#include "document.h"
#include "numfmt.h"
#include "schema.h"

namespace well {
namespace {

using namespace schema::col;

std::vector<SectionRecord> read_sections(const Table& table, const char* diameter_column) {
  const std::size_t top_col = table.column_index(kTop_m);
  const std::size_t bottom_col = table.column_index(kBottom_m);
  const std::size_t diameter_col = table.column_index(diameter_column);
  const std::size_t note_col = table.column_index(kNote_in);
  std::vector<SectionRecord> sections;
  for (std::size_t r = 0; r < table.row_count(); ++r) {
    const auto top = table.numeric(r, top_col);
    if (!top) continue;
    const auto bottom = table.numeric(r, bottom_col);
    const auto diameter = table.numeric(r, diameter_col);
    // A section without a bottom or a size cannot be placed; never draw it from a guess.
    if (!bottom || !diameter) {
      fail(table.source() + " 第" + std::to_string(r + 2) + "行数据缺少" + (bottom ? diameter_column : kBottom_m));
    }
    sections.push_back({*top, *bottom, *diameter, table.text(r, note_col)});
  }
  return sections;
}

// A key depth cell: a number, or a text that reads as one; anything else is no value.
std::optional<double> value_of(const Cell& cell) {
  if (cell.is_number()) return cell.number();
  return cell.missing() ? std::nullopt : parse_number(cell.s);
}

// A kickoff for a well whose table gives none.
void derive_kickoff(KeyDepths& depths, const Json& document, std::ostream& out) {
  const Json* deviation = member(document, schema::key::kDeviation);
  const Json* real = deviation ? member(*deviation, "REAL_kickoffPoint_m") : nullptr;
  if (real && !real->is_null()) {
    depths.kickoff = number_or_numeric_text(*real, DocPath(schema::key::kDeviation) / "REAL_kickoffPoint_m");
    out << "✓ 使用实际造斜点井深: " << as_read(*real) << "m\n";
  } else if (depths.target_a > 0) {
    depths.kickoff = depths.target_a * 2 / 3;
    out << "✓ 使用A点井深的2/3作为造斜点井深: " << fixed(depths.kickoff, 2) << "m\n";
  } else {
    out << "⚠️ 无法确定造斜点井深\n";
  }
}

}  // namespace

KeyDepths load_key_depths(const std::filesystem::path& deviation_csv, const Json& document, WellType type,
                          std::ostream& out) {
  KeyDepths depths;
  try {
    const Table table = Table::read(deviation_csv);
    const std::size_t name_col = table.column_index(kParameter);
    const std::size_t value_col = table.column_index(kValue_m);
    bool kickoff_found = false;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
      const std::optional<double> value = value_of(table.cell(r, value_col));
      if (!value) continue;
      const std::string name = table.text(r, name_col);
      if (name == schema::parameter_name(schema::kKickoff)) {
        depths.kickoff = *value;
        kickoff_found = true;
      } else if (name == schema::parameter_name(schema::kPointA)) {
        depths.target_a = *value;
      } else if (name == schema::parameter_name(schema::kPointB)) {
        depths.target_b = *value;
      }
    }
    if (!kickoff_found && type != WellType::Straight) derive_kickoff(depths, document, out);
    out << "✓ 关键点深度加载完成:\n"
        << "  起始点: " << real_form(depths.start) << "m\n"
        << "  造斜点: " << real_form(depths.kickoff) << "m\n"
        << "  A点: " << real_form(depths.target_a) << "m\n"
        << "  B点: " << real_form(depths.target_b) << "m\n";
  } catch (const Error& e) {
    out << "⚠️ 加载关键点深度失败: " << e.what() << "\n";
    depths = KeyDepths{};
  }
  return depths;
}

SectionLayers load_hole_and_casing_data(const std::filesystem::path& hole_csv, const std::filesystem::path& casing_csv,
                                        std::ostream& out) {
  try {
    SectionLayers layers;
    layers.holes = read_sections(Table::read(hole_csv), kHoleMappedDiameter_cm);
    layers.casings = read_sections(Table::read(casing_csv), kCasingMappedOd_cm);
    out << "✓ 井筒数据加载完成: " << layers.holes.size() << " 个井筒段\n"
        << "✓ 套管数据加载完成: " << layers.casings.size() << " 个套管段\n";
    return layers;
  } catch (const Error& e) {
    out << "⚠️ 加载井筒和套管数据失败: " << e.what() << "\n";
    return {};
  }
}

}  // namespace well
