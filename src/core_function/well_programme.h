// The well programme: the well data document read once, through the one
// document reader and its checks, into typed values — the well's identity
// and type, total depth, key points of the design, strata, fluid intervals,
// hole and casing sections, the pilot hole guide line, legend switches, the
// detail decision and the survey (its stations and the path they give,
// computed once). Each value carries the form it was written in where a
// file or a console line repeats it, so outputs copy the user's "500.0" as
// given. Every refusal is a well::Error naming the document path, raised
// when the value is asked for, so each stage keeps its own order of
// failures. The stages, the design check, the report summary and the batch
// read these values, never the JSON; only the data stage's extractors take
// the parsed document itself (`document()`) to copy its entries into the
// raw files.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deviation_file.h"
#include "json_io.h"
#include "stage.h"
#include "survey.h"
#include "well_type.h"

namespace well {

// A member of the document as given: whether it is there, its written form
// ("500.0", "None", "abc"), and its number when it is one or a text that
// reads as one.
struct DocumentValue {
  bool present = false;
  bool null = false;
  bool given = false;  // present, not null, not empty text, not the text "null"
  bool set = false;    // as document.h's is_set: not null, false, 0, empty text or empty container
  std::string written;
  std::optional<double> number;
  bool text = false, list = false, object = false;
  std::string path;       // where it stands, for failures
  std::string described;  // what it is, for failures ("文本 \"abc\"")

  // The number, or "{path} 应为数字，实际为{described}".
  double number_or_fail() const;
  // Error "{path} 应为列表/对象，实际为{described}" when present and of another kind.
  void expect_list() const;
  void expect_object() const;
};

// Entries of the document's depth lists, in document order, each value as
// given; the readers that need them decide what they accept.
struct StratumEntry {
  std::string path;
  bool object = false;  // the entry is an object ("{path} 应为对象，实际为{described}" otherwise)
  std::string described;
  DocumentValue name, top, bottom;
};
struct FluidEntry {
  std::string path;
  DocumentValue top, bottom, pore, window;
  DocumentValue window_min, window_max;  // absent when the window is no object
};
struct SectionEntry {
  std::string path;
  DocumentValue top, bottom, size;  // size: a hole's diameter_mm, a casing's od_mm
};

// The legend switches with their defaults, and the echo the plot prints.
struct LegendSwitches {
  bool casing = true, hole = true, kickoff = true, target_points = true, fill = false;
  bool simple_info = false;
  std::string shown;  // the switches as read, defaults filled in, the access code left out
};

// The pilot hole guide line as the document gives it.
struct PilotGuide {
  bool present = false;  // given: not null, not empty
  bool object = false;   // an object with at least one member
  DocumentValue display, highlight, side_tracking, top, bottom, diameter;
};

class WellProgramme {
 public:
  // Reads and parses the file; raises Error with the reader's message (a
  // missing file, a device, too large, a JSON syntax error, no object).
  static WellProgramme load(const std::filesystem::path& path);
  static WellProgramme parse(const std::string& text);
  // As load, but any JSON file is read: a top level that is no object is
  // refused by the programme's own check ("文档顶层 应为对象，实际为列表").
  static WellProgramme load_any(const std::filesystem::path& path);
  // A parsed document; the top level must be an object (Error otherwise).
  explicit WellProgramme(Json json);

  // The parsed document, for the data stage's extractors.
  const Json& document() const { return json_; }
  // A document with no member at all.
  bool is_empty() const { return json_.empty(); }
  // The document as written back: indented, in the platform's line ends.
  std::string written_form() const;
  // The same document to the letter (member order and integer or real included).
  bool same_as(const WellProgramme& other) const;
  // Tells each member the system does not know (member_check.h).
  void warn_unknown_members(Narrator& narrator) const;

  // A straight well's document completed for drawing: totalDepth_m from the
  // deepest section when it has none, and deviationData's kickoff at the
  // total depth, angle 0 and the other key points null; each change told by
  // its fallback rule. Error when deviationData is there but no object.
  WellProgramme completed_straight(Narrator& narrator) const;

  // Identity: wellName as read, or "未知井名"; wellName and wellType as given.
  std::string shown_name() const;
  const DocumentValue& name() const { return name_; }
  const DocumentValue& well_type() const { return well_type_; }

  // totalDepth_m as given ("0" written when absent), and as a number (0 when it is none).
  const DocumentValue& total_depth() const { return total_depth_; }
  std::string total_depth_text() const { return total_depth_.present ? total_depth_.written : "0"; }
  double total_depth_m() const;
  // totalDepth_m is a JSON number (a text that reads as one is not).
  bool total_depth_is_number() const { return total_depth_is_number_; }
  // A total depth that is present and not null must read as a number.
  void check_total_depth() const;

  // The declared type (Error when wellType is there but not text), the type
  // the trajectory is built for (see well_type.h).
  bool declares_type() const { return well_type_.present; }
  DeclaredWellType declared_type() const;
  void check_declared_type() const;
  WellType trajectory_type(Narrator& narrator) const;

  // deviationData: present; each parameter as given.
  bool has_deviation() const { return deviation_.present; }
  const DocumentValue& deviation() const { return deviation_; }
  const DocumentValue& key_point(deviation_file::Parameter p) const { return key_points_[p]; }

  // legendConfig: present; Error naming it when present but no object.
  bool has_legend() const { return legend_present_; }
  void check_legend() const;
  // The switches with their defaults; Error as check_legend.
  LegendSwitches legend() const;
  // legendConfig.Key as given (none when legendConfig is no object). It is
  // an access code: a set one is never shown, only whether it is there.
  const DocumentValue& detail_key() const { return detail_key_; }
  bool detail_mode(const StageSettings& settings) const;

  // wellboreStructure: Error naming it when present but no object.
  void check_structure() const;
  const PilotGuide& pilot_guide() const { return pilot_guide_; }

  // The stratigraphy member as given (its kind for the report's check).
  const DocumentValue& strata_value() const { return strata_value_; }
  // stratigraphy, drillingFluidAndPressure and the wellbore structure's
  // sections; empty when the list is absent or no list.
  const std::vector<StratumEntry>& strata() const { return strata_; }
  const std::vector<FluidEntry>& fluid_intervals() const { return fluid_; }
  const std::vector<SectionEntry>& hole_sections() const { return holes_; }
  const std::vector<SectionEntry>& casing_sections() const { return casings_; }

  // The well's bottom along the hole: the deeper of totalDepth_m and the
  // deepest hole section's bottom (numbers, or texts that read as numbers);
  // none when neither is given.
  std::optional<double> bottom_depth_m() const;

  // designAzimuth_deg: the direction the design is drilled towards, a number
  // 0–360 (360 read as 0); none when absent, Error naming it otherwise.
  std::optional<double> design_azimuth_deg() const;

  // surveyStations present, checked (Error naming the entry), and the path
  // they give, ending at the well's bottom, computed once; none when the
  // document has no survey. Its vertical section lies along
  // verticalSectionAzimuth_deg, else along the design azimuth, else towards
  // the last station.
  bool has_survey() const { return survey_present_; }
  const std::optional<SurveyInput>& survey_input() const;
  const std::optional<SurveyPath>& survey() const;
  // 1 when the reader added a tie-in at the wellhead before the given stations.
  std::size_t survey_tie_in() const;

 private:
  struct SurveyCache;
  void read_lists();

  Json json_;
  DocumentValue name_, total_depth_, well_type_, detail_key_, deviation_, strata_value_;
  bool total_depth_is_number_ = false;
  bool legend_present_ = false, survey_present_ = false;
  deviation_file::PerParameter<DocumentValue> key_points_;
  PilotGuide pilot_guide_;
  std::vector<StratumEntry> strata_;
  std::vector<FluidEntry> fluid_;
  std::vector<SectionEntry> holes_, casings_;
  std::shared_ptr<SurveyCache> survey_;
};

}  // namespace well
