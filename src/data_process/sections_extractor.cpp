/*
 * Turns one section list of the document into a raw and a mapped table, with a single
 * implementation whose hole and casing differences sit in a constant SectionKind. Control runs in
 * two steps: extract_sections_data finds the list and export_raw_data checks, sorts and writes it,
 * then map_raw_data reads that raw file back rather than the document. The second step therefore
 * needs the first one's output, and it also loads the mapped stratigraphy from the same folder, so
 * that file must be written before it.
 */
#include "sections_extractor.h"

#include "depth_mapping.h"
#include "numfmt.h"
#include "schema.h"
#include "sections_file.h"
#include "strata_file.h"

namespace well {
namespace {

namespace key = schema::key;

// The cement top of a casing as read ("" when none), between the casing's top
// and its shoe: "wellboreStructure.casingSections[1].cementTop_m 应在套管顶 0m
// 与套管鞋 1200m 之间，实际为 1300".
std::string checked_cement_top(const Json& casing, const DocPath& path) {
  // A missing member and an explicit null are treated alike: both give an empty cell, and the
  // range check is skipped.
  const Json* cement = member(casing, key::kCementTop);
  if (cement == nullptr || cement->is_null()) return "";
  const double value = number_or_numeric_text(*cement, path / key::kCementTop);
  // Indexing the casing directly relies on export_raw_data having already required both depths of
  // this entry.
  const double top = number_or_numeric_text(casing[key::kTop], path / key::kTop);
  const double shoe = number_or_numeric_text(casing[key::kBottom], path / key::kBottom);
  // Both limits are inclusive: for a casing from 0 to 1200, the values 0 and 1200 pass and 1300
  // fails. The numbers serve the comparison alone; the cell keeps the document's own form.
  if (value < top || value > shoe) {
    fail((path / key::kCementTop).text() + " 应在套管顶 " + as_read(casing[key::kTop]) + "m 与套管鞋 " +
         as_read(casing[key::kBottom]) + "m 之间，实际为 " + as_read(*cement));
  }
  return as_read(*cement);
}

}  // namespace

// One object for the whole run, because each extractor keeps its address.
const SectionKind& hole_section_kind() {
  static const SectionKind k{key::kHoleSections,        key::kDiameter, key::kTop,
                             sections_file::Kind::Hole, "井眼段",       nullptr};
  // The null cement key makes export_raw_data leave the cement cell empty without looking at the
  // entry.
  return k;
}

const SectionKind& casing_section_kind() {
  static const SectionKind k{key::kCasingSections,        key::kOd, key::kBottom,
                             sections_file::Kind::Casing, "套管段", key::kCementTop};
  return k;
}

// Stores the address of `kind`, so the object must outlive the extractor, as the two static kinds
// do. The base class is built first, which is why its arguments come from the parameter and not
// from kind_.
SectionsExtractor::SectionsExtractor(const SectionKind& kind, std::filesystem::path json_file_path,
                                     const Json& document, ExtractorPlace place)
    : Extractor(std::move(json_file_path), document, std::move(place), kind.section_word,
                sections_file::raw_file(kind.file), sections_file::mapped_file(kind.file)),
      kind_(&kind) {}

// The result refers into `data` and is valid only as long as that document is.
const Json& SectionsExtractor::extract_sections_data(const Json& data) const {
  // The two missing-member failures show their text in double quotes.
  const Json* structure = member(data, key::kStructure);
  if (structure == nullptr) fail("\"JSON数据中缺少 'wellboreStructure' 字段\"");
  expect_object(*structure, DocPath(key::kStructure));
  const Json* sections = member(*structure, kind_->list_key);
  if (sections == nullptr) fail(std::string("\"wellboreStructure中缺少 '") + kind_->list_key + "' 字段\"");
  if (!sections->is_array()) fail(std::string(kind_->list_key) + "字段应该是一个列表");
  place().told.list_found(sections->size(), kind_->section_word);
  return *sections;
}

void SectionsExtractor::export_raw_data(const Json& sections) const {
  // This method is public, so its argument need not have passed the same test in
  // extract_sections_data.
  if (!sections.is_array()) fail(std::string(kind_->list_key) + "字段应该是一个列表");
  const DocPath list_path = DocPath(key::kStructure) / kind_->list_key;
  // Holds positions in the document's list, in sorted order. With order {1, 0}, row 1 comes from
  // entry 1 of the document; failures name the document position, the file shows the sorted
  // number.
  const auto order = sorted_entries(sections, list_path, kind_->sort_key);
  std::vector<sections_file::RawSection> rows;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Json& s = sections[order[i]];
    // A section without a depth or a size would be drawn as another programme:
    // it fails the step, naming the entry, as a value no number reads from does.
    const DocPath path = list_path[order[i]];
    for (const char* needed : {key::kTop, key::kBottom, kind_->size_key}) (void)required_number(s, path, needed);
    const Json* note = member(s, key::kNoteIn);
    rows.push_back({static_cast<int>(i + 1), as_read(s[key::kTop]), as_read(s[key::kBottom]),
                    as_read(s[kind_->size_key]), note ? raw_cell(*note) : "",
                    kind_->cement_key ? checked_cement_top(s, list_path[order[i]]) : ""});
  }
  // Reached only when every entry has passed, so one bad section means no rows are written at all.
  sections_file::write_raw(place().folder, kind_->file, rows, place().durability);
  place().told.raw_exported(kind_->section_word, sections_file::raw_file(kind_->file), sections.size(),
                            std::string("个") + kind_->section_word);
}

void SectionsExtractor::map_raw_data() const {
  DataNarrator& told = place().told;
  told.reading_raw(sections_file::raw_file(kind_->file));
  const auto sections = sections_file::read_raw_values(place().folder, kind_->file);
  const std::string unit = std::string("个") + kind_->section_word;
  told.raw_read(sections.size(), unit);
  // Loaded once and used for every section, so holes, casings and cement tops share one vertical
  // scale.
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().folder / strata_file::kFile, told.narrator());

  told.mapping_depths();
  std::vector<sections_file::MappedSection> mapped;
  for (const auto& s : sections) {
    // The size goes on in millimetres; only depths are converted here. The entry is appended
    // before its cement top is mapped, so mapped.size() below is already its row number, counted
    // from 1.
    mapped.push_back({s.top_m, s.bottom_m, s.size_mm, s.note_in, mapping.calculate_mapped_depth(s.top_m),
                      mapping.calculate_mapped_depth(s.bottom_m), s.cement_top_m, std::nullopt});
    if (s.cement_top_m) mapped.back().mapped_cement_top_cm = mapping.calculate_mapped_depth(*s.cement_top_m);
    // A value no cell can hold stops the step here, before the summary line.
    (void)sections_file::cells_of(kind_->file, static_cast<int>(mapped.size()), mapped.back(),
                                  s.cement_top_m.has_value());
  }
  told.depths_mapped();
  sections_file::write_mapped(place().folder, kind_->file, mapped, place().durability);
  told.mapped_exported(kind_->section_word, sections_file::mapped_file(kind_->file), sections.size(), unit);
}

}  // namespace well
