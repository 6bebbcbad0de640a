// The trajectory (deviation) parameters. Step 1 copies the given values of
// deviationData to deviationData_raw.csv; step 2 maps the depths through the
// stratigraphy column, settles the angle (default by well type, a near
// vertical deviated well at 30°), derives missing build-arc values on the
// drawing and writes the seven rows of deviationData.csv.
#pragma once

#include <filesystem>

#include "extractor_support.h"

namespace well {

// Step 1 is run on the document in memory (process_step1_extract_with_data).
class DeviationDataExtractor : public Extractor {
 public:
  DeviationDataExtractor(std::filesystem::path json_file_path, const Json& document, ExtractorPlace place);

  // The deviationData object of a loaded document.
  const Json& extract_deviation_data(const Json& data) const;
  void export_raw_data(const Json& deviation_data) const override;
  // Step 2 takes the well type from the document.
  void map_raw_data() const override;

 private:
  const Json& extract(const Json& data) const override;
};

}  // namespace well
