#include "sections_extractor.h"

#include "depth_mapping.h"
#include "numfmt.h"
#include "schema.h"
#include "sections_file.h"
#include "strata_file.h"

namespace well {
namespace {

namespace key = schema::key;

bool has_value(const Json& section, const char* name) {
  const Json* v = member(section, name);
  return v != nullptr && !v->is_null();
}

}  // namespace

const SectionKind& hole_section_kind() {
  static const SectionKind k{key::kHoleSections, key::kDiameter, key::kTop, sections_file::Kind::Hole, "井眼段"};
  return k;
}

const SectionKind& casing_section_kind() {
  static const SectionKind k{key::kCasingSections, key::kOd, key::kBottom, sections_file::Kind::Casing, "套管段"};
  return k;
}

SectionsExtractor::SectionsExtractor(const SectionKind& kind, std::filesystem::path json_file_path,
                                     const Json& document, ExtractorPlace place)
    : Extractor(std::move(json_file_path), document, std::move(place), kind.section_word,
                sections_file::raw_file(kind.file), sections_file::mapped_file(kind.file)),
      kind_(&kind) {}

const Json& SectionsExtractor::extract_sections_data(const Json& data) const {
  // The two missing-member failures show their text in double quotes.
  const Json* structure = member(data, key::kStructure);
  if (structure == nullptr) fail("\"JSON数据中缺少 'wellboreStructure' 字段\"");
  expect_object(*structure, DocPath(key::kStructure));
  const Json* sections = member(*structure, kind_->list_key);
  if (sections == nullptr) fail(std::string("\"wellboreStructure中缺少 '") + kind_->list_key + "' 字段\"");
  if (!sections->is_array()) fail(std::string(kind_->list_key) + "字段应该是一个列表");
  place().out << "✓ 提取到 " << sections->size() << " 个" << kind_->section_word << "\n";
  return *sections;
}

void SectionsExtractor::export_raw_data(const Json& sections) const {
  if (!sections.is_array()) fail(std::string(kind_->list_key) + "字段应该是一个列表");
  const auto order = sorted_entries(sections, DocPath(key::kStructure) / kind_->list_key, kind_->sort_key);
  std::vector<sections_file::RawSection> rows;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Json& s = sections[order[i]];
    // Incomplete sections are left out but keep their position number.
    if (!has_value(s, key::kTop) || !has_value(s, key::kBottom) || !has_value(s, kind_->size_key)) continue;
    const Json* note = member(s, key::kNoteIn);
    rows.push_back({static_cast<int>(i + 1), as_read(s[key::kTop]), as_read(s[key::kBottom]),
                    as_read(s[kind_->size_key]), note ? raw_cell(*note) : ""});
  }
  sections_file::write_raw(place().folder, kind_->file, rows);
  place().out << "✓ 原始" << kind_->section_word << "数据已导出到 " << sections_file::raw_file(kind_->file) << "\n";
  place().out << "  总共导出 " << sections.size() << " 个" << kind_->section_word << "\n";
}

void SectionsExtractor::map_raw_data() const {
  std::ostream& out = place().out;
  out << "\n开始从 " << sections_file::raw_file(kind_->file) << " 读取原始数据...\n";
  const auto sections = sections_file::read_raw_values(place().folder, kind_->file);
  out << "✓ 读取到 " << sections.size() << " 个" << kind_->section_word << "\n";
  ConsoleNarrator narrator(out);
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().folder / strata_file::kFile, narrator);

  out << "计算映射深度...\n";
  std::vector<sections_file::MappedSection> mapped;
  for (const auto& s : sections) {
    mapped.push_back({s.top_m, s.bottom_m, s.size_mm, s.note_in, mapping.calculate_mapped_depth(s.top_m),
                      mapping.calculate_mapped_depth(s.bottom_m)});
    // A value no cell can hold stops the step here, before the summary line.
    (void)sections_file::cells_of(kind_->file, static_cast<int>(mapped.size()), mapped.back());
  }
  out << "✓ 映射深度计算完成\n";
  sections_file::write_mapped(place().folder, kind_->file, mapped);
  out << "✓ 映射后的" << kind_->section_word << "数据已导出到 " << sections_file::mapped_file(kind_->file) << "\n";
  out << "  总共导出 " << sections.size() << " 个" << kind_->section_word << "\n";
}

}  // namespace well
