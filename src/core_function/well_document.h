// The well data document as the stages read it: parsed once per stage,
// through the one document reader and its checks, into one object that
// answers what every stage asks of it — the well's name and total depth, its
// type, the detail mode, the legend switches and the sections. Each of these
// answers is decided here and nowhere else.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json_io.h"
#include "stage.h"
#include "survey.h"
#include "well_type.h"

namespace well {

class WellDocument {
 public:
  // Reads and parses the file; raises Error with the reader's message (a
  // missing file, a device, too large, a JSON syntax error, no object).
  static WellDocument load(const std::filesystem::path& path);
  // A parsed document; the top level must be an object (Error otherwise).
  explicit WellDocument(Json json);

  const Json& json() const { return json_; }

  // wellName as read, or "未知井名".
  std::string shown_name() const;
  // totalDepth_m as given (0 when absent), and as a number (0 when it is none).
  Json total_depth_value() const;
  double total_depth_m() const;

  // The declared type (Error when wellType is there but not text), the type
  // the trajectory is built for (see well_type.h).
  DeclaredWellType declared_type() const;
  WellType trajectory_type(Narrator& narrator) const;

  // legendConfig; Error naming it when present but no object.
  const Json* legend_config() const;
  // legendConfig.Key, none when absent or when legendConfig is no object.
  const Json* detail_key() const;
  bool detail_mode(const StageSettings& settings) const;
  // A legend switch as set ("set" as document.h says); `fallback` when the
  // member is absent or legendConfig is no object.
  bool legend_switch(std::string_view key, bool fallback) const;

  // deviationData, wellboreStructure and its pilot hole guide line, each
  // none when absent (as given otherwise, whatever its kind).
  const Json* deviation() const;
  const Json* structure() const;
  const Json* pilot_guide() const;

  // The well's bottom along the hole: the deeper of totalDepth_m and the
  // deepest hole section's bottom (numbers, or texts that read as numbers);
  // none when neither is given.
  std::optional<double> bottom_depth_m() const;

  // designAzimuth_deg: the direction the design is drilled towards, a number
  // 0–360 (360 read as 0); none when absent, Error naming it otherwise.
  std::optional<double> design_azimuth_deg() const;

  // surveyStations, checked (Error naming the entry), and the path they
  // give, ending at the well's bottom; none when the document has no survey.
  // Its vertical section lies along verticalSectionAzimuth_deg, else along
  // the design azimuth, else towards the last station.
  std::optional<SurveyInput> survey_input() const { return read_survey(json_); }
  std::optional<SurveyPath> survey() const;

 private:
  Json json_;
};

}  // namespace well
