#include "trajectory_setup.h"

#include "deviation_file.h"
#include "document.h"
#include "numfmt.h"
#include "schema.h"
#include "sections_file.h"

namespace well {
namespace {

std::vector<SectionRecord> read_sections(const sections_file::Table& table) {
  using Col = sections_file::Col;
  table.require({Col::Top_m, Col::Bottom_m, Col::MappedSize_cm, Col::Note_in});
  std::vector<SectionRecord> sections;
  for (std::size_t r = 0; r < table.row_count(); ++r) {
    const auto top = table.numeric(r, Col::Top_m);
    if (!top) continue;
    const auto bottom = table.numeric(r, Col::Bottom_m);
    const auto diameter = table.numeric(r, Col::MappedSize_cm);
    // A section without a bottom or a size cannot be placed; never draw it from a guess.
    if (!bottom || !diameter) {
      fail(table.source() + " 第" + std::to_string(r + 2) + "行数据缺少" +
           table.name(bottom ? Col::MappedSize_cm : Col::Bottom_m));
    }
    sections.push_back({*top, *bottom, *diameter, table.text(r, Col::Note_in)});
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
  const char* real_key = deviation_file::key(deviation_file::kRealKickoff);
  const Json* real = deviation ? member(*deviation, real_key) : nullptr;
  if (real && !real->is_null()) {
    depths.kickoff = number_or_numeric_text(*real, DocPath(schema::key::kDeviation) / real_key);
    out << "✓ 使用实际造斜点井深: " << as_read(*real) << "m\n";
  } else if (depths.target_a > 0) {
    depths.kickoff = depths.target_a * 2 / 3;
    out << "✓ 使用A点井深的2/3作为造斜点井深: " << fixed(depths.kickoff, 2) << "m\n";
  } else {
    out << "⚠️ 无法确定造斜点井深\n";
  }
}

}  // namespace

KeyDepths load_key_depths(const std::filesystem::path& folder, const Json& document, WellType type, std::ostream& out) {
  KeyDepths depths;
  try {
    using namespace deviation_file;
    const deviation_file::Table table = deviation_file::read(folder);
    table.require({Col::Name, Col::Value_m});
    bool kickoff_found = false;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
      const std::optional<double> value = value_of(table.cell(r, Col::Value_m));
      if (!value) continue;
      const std::optional<Parameter> p = parameter_of(table, r);
      if (p == kKickoff) {
        depths.kickoff = *value;
        kickoff_found = true;
      } else if (p == kPointA) {
        depths.target_a = *value;
      } else if (p == kPointB) {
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

SectionLayers load_hole_and_casing_data(const std::filesystem::path& folder, std::ostream& out) {
  try {
    SectionLayers layers;
    layers.holes = read_sections(sections_file::read(folder, sections_file::Kind::Hole));
    layers.casings = read_sections(sections_file::read(folder, sections_file::Kind::Casing));
    out << "✓ 井筒数据加载完成: " << layers.holes.size() << " 个井筒段\n"
        << "✓ 套管数据加载完成: " << layers.casings.size() << " 个套管段\n";
    return layers;
  } catch (const Error& e) {
    out << "⚠️ 加载井筒和套管数据失败: " << e.what() << "\n";
    return {};
  }
}

}  // namespace well
