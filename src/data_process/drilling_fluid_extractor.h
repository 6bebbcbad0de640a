// The drilling fluid and pressure intervals. Step 1 copies them to
// drilling_fluid_pressure_raw.csv (sorted by top); step 2 maps their tops and
// bottoms through the stratigraphy column into drilling_fluid_pressure.csv.
#pragma once

#include <filesystem>

#include "extractor_support.h"

namespace well {

class DrillingFluidExtractor : public Extractor {
 public:
  DrillingFluidExtractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place);

  const Json& extract_drilling_fluid_data(const Json& data) const;
  void export_raw_data(const Json& drilling_fluid_data) const override;
  void map_raw_data() const override;

 private:
  const Json& extract(const Json& data) const override { return extract_drilling_fluid_data(data); }
};

}  // namespace well
