#include "sections_extractor.h"

#include "depth_mapping.h"
#include "numfmt.h"
#include "schema.h"

namespace well {
namespace {

using namespace schema::col;
namespace key = schema::key;

struct RawSection {
  double top = 0, bottom = 0, size_mm = 0;
  std::string note;
};

bool has_value(const Json& section, const char* name) {
  const Json* v = member(section, name);
  return v != nullptr && !v->is_null();
}

std::vector<RawSection> read_raw_sections(const ExtractorPlace& place, const SectionKind& kind) {
  const CsvRecords records = read_raw_records(place.file(kind.raw_file), kind.raw_file);
  return convert_raw_records([&] {
    std::vector<RawSection> out;
    for (const auto& row : records.rows()) {
      out.push_back({row.number(kTop_m), row.number(kBottom_m), row.number(kind.raw_size_column),
                     row.get(kNote_in).value_or("")});
    }
    return out;
  });
}

}  // namespace

const SectionKind& hole_section_kind() {
  static const SectionKind k{key::kHoleSections,
                             key::kDiameter,
                             key::kTop,
                             schema::kHoleSectionsRaw,
                             schema::kHoleSections,
                             kHoleDiameter_mm,
                             kHoleDiameter_cm,
                             kHoleMappedDiameter_cm,
                             "直径",
                             "井眼段"};
  return k;
}

const SectionKind& casing_section_kind() {
  static const SectionKind k{key::kCasingSections,
                             key::kOd,
                             key::kBottom,
                             schema::kCasingSectionsRaw,
                             schema::kCasingSections,
                             kCasingOd_mm,
                             kCasingOd_cm,
                             kCasingMappedOd_cm,
                             "外径",
                             "套管段"};
  return k;
}

SectionsExtractor::SectionsExtractor(const SectionKind& kind, std::filesystem::path json_file_path,
                                     ExtractorPlace place)
    : Extractor(std::move(json_file_path), std::move(place), kind.section_word, kind.raw_file, kind.mapped_file),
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
  std::vector<std::vector<std::string>> rows{{kNumber, kTop_m, kBottom_m, kind_->raw_size_column, kNote_in}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Json& s = sections[order[i]];
    // Incomplete sections are left out but keep their position number.
    if (!has_value(s, key::kTop) || !has_value(s, key::kBottom) || !has_value(s, kind_->size_key)) continue;
    const Json* note = member(s, key::kNoteIn);
    rows.push_back({std::to_string(i + 1), as_read(s[key::kTop]), as_read(s[key::kBottom]), as_read(s[kind_->size_key]),
                    note ? raw_cell(*note) : ""});
  }
  write_csv_file(place().file(kind_->raw_file), rows, "导出原始CSV文件失败");
  place().out << "✓ 原始" << kind_->section_word << "数据已导出到 " << kind_->raw_file << "\n";
  place().out << "  总共导出 " << sections.size() << " 个" << kind_->section_word << "\n";
}

void SectionsExtractor::map_raw_data() const {
  std::ostream& out = place().out;
  out << "\n开始从 " << kind_->raw_file << " 读取原始数据...\n";
  const std::vector<RawSection> sections = read_raw_sections(place(), *kind_);
  out << "✓ 读取到 " << sections.size() << " 个" << kind_->section_word << "\n";
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().file(schema::kStratigraphy), out);

  out << "计算映射深度...\n";
  std::vector<std::vector<std::string>> rows{{kNumber, kTop_m, kBottom_m, kLength_m, kind_->size_cm_column, kNote_in,
                                              kMappedTop_cm, kMappedBottom_cm, kind_->mapped_size_column, kNote}};
  int number = 0;
  for (const RawSection& s : sections) {
    const double mapped_top = mapping.calculate_mapped_depth(s.top);
    const double mapped_bottom = mapping.calculate_mapped_depth(s.bottom);
    const double size_cm = s.size_mm / 10.0;
    // Sizes are drawn at 1:20 while depths follow the stratigraphy column.
    rows.push_back(
        {std::to_string(++number), real_form(s.top), real_form(s.bottom), rounded(s.bottom - s.top, 2),
         rounded(size_cm, 2), s.note, rounded(mapped_top, 4), rounded(mapped_bottom, 4), rounded(size_cm / 20.0, 4),
         "由地层" + real_form(s.top) + "m-" + real_form(s.bottom) + "m映射，" + kind_->note_word + "缩放比例1:20"});
  }
  out << "✓ 映射深度计算完成\n";
  write_csv_file(place().file(kind_->mapped_file), rows, "导出映射CSV文件失败");
  out << "✓ 映射后的" << kind_->section_word << "数据已导出到 " << kind_->mapped_file << "\n";
  out << "  总共导出 " << sections.size() << " 个" << kind_->section_word << "\n";
}

}  // namespace well
