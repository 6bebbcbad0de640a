// Shared pieces of the data stage and the drawing stages:
//  - DepthMappingMixin: the one depth mapping rule (metres to drawing cm
//    through the stratigraphy column) and the loader of its layer table;
//  - ColorUtils: casing colours and their darker and lighter variants;
//  - the well type match, the detail access code check and the build-and-hold
//    construction, each used by several stages;
//  - HoleSectionsExtractor and DeviationDataExtractor of the data stage.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "color.h"
#include "json_io.h"

namespace well {

// ---------------------------------------------------------------------------
// Depth mapping

struct LayerMapping {
  double topDepth_m = 0;
  double bottomDepth_m = 0;
  double mapped_top_cm = 0;
  double mapped_bottom_cm = 0;
};

class DepthMappingMixin {
 public:
  virtual ~DepthMappingMixin() = default;
  // Reads stratigraphy.csv; prints "✓ 成功加载 {n} 个地层映射数据". Raises
  // std::runtime_error "地层映射文件 {path} 不存在" or "读取地层映射文件失败: {e}".
  static std::vector<LayerMapping> load_stratigraphy_mapping(const std::string& stratigraphy_csv_path);
  // Drawing position in cm of a depth in m (unrounded). Raises
  // std::runtime_error for an empty list or a zero last bottom.
  static double calculate_mapped_depth(double actual_depth_m, const std::vector<LayerMapping>& stratigraphy_mapping);
};

// ---------------------------------------------------------------------------
// Casing colours

// A palette colour is text ("#228B22"); beyond 20 casings the colours are
// Set2 colour values, which are not text.
using CasingColor = std::variant<std::string, Color>;

class ColorUtils {
 public:
  static std::vector<CasingColor> get_casing_colors(int num_casings);
  static std::string darken_color(const CasingColor& color, double factor = 0.7);
  static std::string lighten_color(const CasingColor& color, double factor = 0.4);
  // The colour to draw with.
  static Color to_color(const CasingColor& color);
};

// ColorBrewer qualitative palettes.
const std::vector<Color>& set2_palette();  // 8 colours
const std::vector<Color>& set3_palette();  // 12 colours

// ---------------------------------------------------------------------------
// Well type, detail mode

// `wellType` with white space removed at both ends (ASCII and Unicode
// spaces, such as the ideographic space) and lower-cased; "" when absent.
// Raises std::runtime_error "'{type}' object has no attribute 'strip'" when
// present but not text (null included: 'NoneType').
std::string normalized_well_type(const Json& document);
// The text with white space removed at both ends and letters lower-cased.
std::string strip_and_lower(const std::string& text);

// True when the text equals the detail access code of the installation (the
// environment variable WELL_DETAIL_KEY; unset or empty means never). The
// comparison takes the same time wherever the texts differ.
bool is_detail_access_code(const std::string& key);

// ---------------------------------------------------------------------------
// Build-and-hold construction in drawing cm

constexpr double kWellAxisX = 8.6;

// Degrees to radians as x * (pi / 180), the rounding every stage must share.
inline double deg_to_rad(double deg) { return deg * (3.141592653589793 / 180.0); }
// Divisor of the radius when A's vertical depth is unknown (deliberately not pi).
constexpr double kRadiusFallbackDivisor = 3.1415;

struct BuildHoldGeometry {
  double theta_rad = 0;
  double radius = 0;
  bool radius_from_vertical_depth = false;  // false: the 3.1415 fallback was used
  double center_x = 0, center_y = 0;
  double a_x = 0, a_y = 0;
  double b_x = 0, b_y = 0;
};

// Kick off vertically at (8.6, kickoff), build on the auxiliary circle to A
// with inclination angle_deg, hold for ab_distance to B.
BuildHoldGeometry build_and_hold(double kickoff_depth, double angle_deg, double target_a_depth,
                                 std::optional<double> target_a_vertical_depth, double ab_distance);
// Radius only, by the same rule.
double build_radius(double kickoff_depth, double theta_rad, double target_a_depth,
                    std::optional<double> target_a_vertical_depth);

// ---------------------------------------------------------------------------
// Hole and casing sections of the wellbore structure

// What tells the hole extractor from its casing twin: document keys, file and
// column names, and the words its messages and notes use.
struct SectionKind {
  std::string list_key;          // "holeSections" / "casingSections"
  std::string size_key;          // "diameter_mm" / "od_mm"
  std::string sort_key;          // "topDepth_m" / "bottomDepth_m"
  std::string raw_file;          // "hole_sections_raw.csv" / "casing_sections_raw.csv"
  std::string mapped_file;       // "hole_sections.csv" / "casing_sections.csv"
  std::string raw_size_column;   // "直径_mm" / "外径_mm"
  std::string size_cm_column;    // "直径_cm" / "外径_cm"
  std::string mapped_size_column;  // "映射直径_cm" / "映射外径_cm"
  std::string note_word;         // "直径" / "外径"
  std::string section_word;      // "井眼段" / "套管段"
};

const SectionKind& hole_section_kind();
const SectionKind& casing_section_kind();

// The entries of a document list in ascending order of their value under
// `key`, equal values in list order. An entry without the key fails with the
// key in single quotes ('topDepth_m'); values that cannot be ordered against
// each other (null among numbers, text among numbers) fail with
// "'<' not supported between instances of '{type}' and '{type}'", naming the
// first such pair a binary insertion sort meets. Texts order among themselves
// by code point. A single entry is never compared.
std::vector<const Json*> sorted_by_key(const Json& items, const std::string& key);

// Step 1 copies the sorted sections to the raw CSV in metres and millimetres;
// step 2 maps them to drawing cm with diameters at 1:20. Every step prints its
// own failure line and rethrows.
class SectionsExtractor : public DepthMappingMixin {
 public:
  SectionsExtractor(const SectionKind& kind, std::string json_file_path,
                    std::string stratigraphy_csv_path = "stratigraphy.csv");
  Json load_json_data();
  Json extract_sections_data(const Json& data);  // the section list
  // An empty file name stands for the kind's default file.
  void export_raw_data(const Json& sections, const std::string& output_file = "");
  void process_step1_extract(const std::string& output_file = "");
  void map_raw_data(const std::string& raw_csv_file = "", const std::string& stratigraphy_csv = "stratigraphy.csv",
                    const std::string& output_file = "");
  void process_step2_map(const std::string& raw_csv_file = "", const std::string& output_file = "");

  const SectionKind& kind() const { return *kind_; }
  const std::string& json_file_path() const { return json_file_path_; }
  const std::string& stratigraphy_csv_path() const { return stratigraphy_csv_path_; }

 private:
  const SectionKind* kind_;
  std::string json_file_path_;
  std::string stratigraphy_csv_path_;
};

class HoleSectionsExtractor : public SectionsExtractor {
 public:
  explicit HoleSectionsExtractor(std::string json_file_path, std::string stratigraphy_csv_path = "stratigraphy.csv");
  Json extract_hole_sections_data(const Json& data);
};

// ---------------------------------------------------------------------------
// Deviation (trajectory) parameters

// Step 1 copies the given parameters to deviationData_raw.csv; step 2 maps
// them, fills the angle and the build-arc values in drawing cm and writes the
// seven rows of deviationData.csv.
class DeviationDataExtractor : public DepthMappingMixin {
 public:
  DeviationDataExtractor(std::string json_file_path, std::string stratigraphy_csv_path = "stratigraphy.csv");
  Json extract_deviation_data(const Json& data);
  void export_raw_data(const Json& deviation_data, const std::string& output_file = "deviationData_raw.csv");
  void process_step1_extract_with_data(const Json& data, const std::string& output_file = "deviationData_raw.csv");
  void map_raw_data(const std::string& raw_csv_file = "deviationData_raw.csv",
                    const std::string& stratigraphy_csv = "stratigraphy.csv",
                    const std::string& output_file = "deviationData.csv");
  void process_step2_map(const std::string& raw_csv_file = "deviationData_raw.csv",
                         const std::string& output_file = "deviationData.csv");

  const std::string& json_file_path() const { return json_file_path_; }
  const std::string& stratigraphy_csv_path() const { return stratigraphy_csv_path_; }

 private:
  std::string json_file_path_;
  std::string stratigraphy_csv_path_;
};

}  // namespace well
