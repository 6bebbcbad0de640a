// The hole and casing programme of wellboreStructure, by two twin
// extractors. Step 1 copies the sections, sorted (holes by top, casings by
// bottom), to the raw file in metres and millimetres; step 2 maps tops and
// bottoms through the stratigraphy column and scales the sizes to 1:20.
// A casing's cement top (cementTop_m) must be a number between its top and
// its shoe: any other value fails step 1, naming the entry, before a file
// is written.
#pragma once

#include <filesystem>
#include <string>

#include "extractor_support.h"
#include "sections_file.h"

namespace well {

// What tells the hole extractor from its casing twin.
struct SectionKind {
  const char* list_key;      // "holeSections" / "casingSections"
  const char* size_key;      // "diameter_mm" / "od_mm"
  const char* sort_key;      // "topDepth_m" / "bottomDepth_m"
  sections_file::Kind file;  // their files
  const char* section_word;  // "井眼段" / "套管段"
  const char* cement_key;    // casings: "cementTop_m"; holes: none
};

const SectionKind& hole_section_kind();
const SectionKind& casing_section_kind();

// Step 1 is run as from the document file (process_step1_extract).
class SectionsExtractor : public Extractor {
 public:
  SectionsExtractor(const SectionKind& kind, std::filesystem::path json_file_path, const Json& document,
                    ExtractorPlace place);

  // The section list of a loaded document.
  const Json& extract_sections_data(const Json& data) const;
  void export_raw_data(const Json& sections) const override;
  void map_raw_data() const override;

  const SectionKind& kind() const { return *kind_; }

 private:
  const Json& extract(const Json& data) const override { return extract_sections_data(data); }
  const SectionKind* kind_;
};

class HoleSectionsExtractor : public SectionsExtractor {
 public:
  HoleSectionsExtractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place)
      : SectionsExtractor(hole_section_kind(), std::move(json_file_path), document, std::move(place)) {}
};

class CasingSectionsExtractor : public SectionsExtractor {
 public:
  CasingSectionsExtractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place)
      : SectionsExtractor(casing_section_kind(), std::move(json_file_path), document, std::move(place)) {}
};

}  // namespace well
