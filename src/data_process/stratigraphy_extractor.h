// The stratigraphy column, which sets the vertical scale of the whole
// drawing. Step 1 copies the layers of the document to stratigraphy_raw.csv
// in metres (sorted by top); step 2 shares a 10 cm column out by thickness,
// raises every layer to at least 0.24 cm, stacks them from 0 cm down and
// writes stratigraphy.csv, whose rounded values every later mapping reads.
#pragma once

#include <filesystem>
#include <string>

#include "extractor_support.h"

namespace well {

class StratigraphyExtractor : public Extractor {
 public:
  StratigraphyExtractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place);

  // The layer list of a document ("JSON数据中缺少 'stratigraphy' 字段").
  const Json& extract_stratigraphy(const Json& data) const;
  void export_raw_data(const Json& stratigraphy) const override;
  // A column of 10 cm.
  void map_raw_data() const override;

 private:
  const Json& extract(const Json& data) const override { return extract_stratigraphy(data); }
};

}  // namespace well
