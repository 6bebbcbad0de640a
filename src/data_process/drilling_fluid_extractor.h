// The drilling fluid and pressure intervals. Step 1 copies them to
// drilling_fluid_pressure_raw.csv (sorted by top); step 2 maps their tops and
// bottoms through the stratigraphy column into drilling_fluid_pressure.csv.
#pragma once

#include <filesystem>

#include "extractor_support.h"

namespace well {

class DrillingFluidExtractor {
 public:
  DrillingFluidExtractor(std::filesystem::path json_file_path, ExtractorPlace place);

  const Json& extract_drilling_fluid_data(const Json& data) const;
  void export_raw_data(const Json& drilling_fluid_data) const;
  void map_raw_data() const;

  void process_step1_extract() const;
  void process_step1_extract_with_data(const Json& data) const;
  void process_step2_map() const;

 private:
  std::filesystem::path json_file_path_;
  ExtractorPlace place_;
};

}  // namespace well
