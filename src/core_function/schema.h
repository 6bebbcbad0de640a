// The file schema: every file name and column name the stages exchange, and
// the document keys they read. The one home for these names; code elsewhere
// refers to them from here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace well::schema {

// ---------------------------------------------------------------------------
// Files in the working folder

inline constexpr const char* kDefaultDocument = "well_data.json";
// The information image reads its switch from this file whatever document
// the run was given.
inline constexpr const char* kInfoConfigDocument = "well_data.json";

inline constexpr const char* kStratigraphyRaw = "stratigraphy_raw.csv";
inline constexpr const char* kStratigraphy = "stratigraphy.csv";
inline constexpr const char* kDrillingFluidRaw = "drilling_fluid_pressure_raw.csv";
inline constexpr const char* kDrillingFluid = "drilling_fluid_pressure.csv";
inline constexpr const char* kDeviationRaw = "deviationData_raw.csv";
inline constexpr const char* kDeviation = "deviationData.csv";
inline constexpr const char* kHoleSectionsRaw = "hole_sections_raw.csv";
inline constexpr const char* kHoleSections = "hole_sections.csv";
inline constexpr const char* kCasingSectionsRaw = "casing_sections_raw.csv";
inline constexpr const char* kCasingSections = "casing_sections.csv";
inline constexpr const char* kReport = "well_structure_report.md";
inline constexpr const char* kInfoImage = "well_info.png";
inline constexpr const char* kLocation = "location.csv";
inline constexpr const char* kPlot = "well_structure_plot.png";
// Vector copies of the two pictures, written on request.
inline constexpr const char* kInfoImageSvg = "well_info.svg";
inline constexpr const char* kInfoImagePdf = "well_info.pdf";
inline constexpr const char* kPlotSvg = "well_structure_plot.svg";
inline constexpr const char* kPlotPdf = "well_structure_plot.pdf";

// ---------------------------------------------------------------------------
// Columns

namespace col {
inline constexpr const char* kNumber = "序号";
inline constexpr const char* kLayerName = "地层名称";
inline constexpr const char* kTop_m = "顶部深度_m";
inline constexpr const char* kBottom_m = "底部深度_m";
inline constexpr const char* kThickness_m = "厚度_m";
inline constexpr const char* kLength_m = "长度_m";
inline constexpr const char* kMappedThickness_cm = "映射厚度_cm";
inline constexpr const char* kMappedTop_cm = "映射顶部_cm";
inline constexpr const char* kMappedBottom_cm = "映射底部_cm";
inline constexpr const char* kNote = "备注";
inline constexpr const char* kNote_in = "备注_in";

inline constexpr const char* kPorePressure = "孔隙压力_gcm3";
inline constexpr const char* kWindowMin = "泥浆密度窗口最小值_gcm3";
inline constexpr const char* kWindowMax = "泥浆密度窗口最大值_gcm3";

inline constexpr const char* kParameter = "参数名称";
inline constexpr const char* kValue = "数值";
inline constexpr const char* kValue_m = "数值_m";
inline constexpr const char* kDirect_cm = "直接映射_cm";
inline constexpr const char* kMappedValue_cm = "映射值_cm";
inline constexpr const char* kUnit = "单位";

inline constexpr const char* kHoleDiameter_mm = "直径_mm";
inline constexpr const char* kHoleDiameter_cm = "直径_cm";
inline constexpr const char* kHoleMappedDiameter_cm = "映射直径_cm";
inline constexpr const char* kCasingOd_mm = "外径_mm";
inline constexpr const char* kCasingOd_cm = "外径_cm";
inline constexpr const char* kCasingMappedOd_cm = "映射外径_cm";
}  // namespace col

// location.csv: the fixed columns, then per layer n ("第{n}层") the hole and
// casing columns below, each a suffix of the layer prefix.
namespace location {
inline constexpr std::array<const char*, 11> kBaseColumns = {
    "序号",   "是否为关键点", "详细说明",   "横坐标",         "纵坐标",        "实际深度_m",
    "偏移角", "圆心横坐标",   "圆心纵坐标", "方向向量横坐标", "方向向量纵坐标"};
inline constexpr std::array<const char*, 5> kHoleSuffixes = {"井筒", "井筒外侧横坐标", "井筒外侧纵坐标",
                                                             "井筒内侧横坐标", "井筒内侧纵坐标"};
inline constexpr std::array<const char*, 6> kCasingSuffixes = {"套管",           "套管外侧横坐标", "套管外侧纵坐标",
                                                               "套管内侧横坐标", "套管内侧纵坐标", "套管填充厚度"};
std::string layer_prefix(int layer);  // "第3层"
}  // namespace location

// ---------------------------------------------------------------------------
// Deviation parameters: document key, parameter name in the deviation files,
// raw unit; in the row order of both deviation files.

struct DeviationParameter {
  const char* key;
  const char* name;
  const char* unit;
};
enum DeviationIndex { kKickoff, kAngle, kPointA, kPointB, kVerticalA, kRealKickoff, kDistanceAB };
inline constexpr std::array<DeviationParameter, 7> kDeviationParameters{{
    {"kickoffPoint_m", "造斜点深度", "m"},
    {"deviationAngle_deg", "井斜角度", "deg"},
    {"targetPointA_m", "目标点A深度", "m"},
    {"targetPointB_m", "目标点B深度", "m"},
    {"targetPointA_verticalDepth_m", "A点垂深", "m"},
    {"REAL_kickoffPoint_m", "真实造斜点深度", "m"},
    {"DistanceAB_m", "AB点距离", "m"},
}};
inline const char* parameter_name(DeviationIndex i) { return kDeviationParameters[i].name; }

// ---------------------------------------------------------------------------
// Document keys

namespace key {
inline constexpr const char* kWellName = "wellName";
inline constexpr const char* kWellType = "wellType";
inline constexpr const char* kTotalDepth = "totalDepth_m";
inline constexpr const char* kStratigraphy = "stratigraphy";
inline constexpr const char* kDrillingFluid = "drillingFluidAndPressure";
inline constexpr const char* kDeviation = "deviationData";
inline constexpr const char* kStructure = "wellboreStructure";
inline constexpr const char* kHoleSections = "holeSections";
inline constexpr const char* kCasingSections = "casingSections";
inline constexpr const char* kPilotGuide = "pilotHoleGuideLine";
inline constexpr const char* kLegend = "legendConfig";
inline constexpr const char* kDetailKey = "Key";
inline constexpr const char* kName = "name";
inline constexpr const char* kTop = "topDepth_m";
inline constexpr const char* kBottom = "bottomDepth_m";
inline constexpr const char* kDiameter = "diameter_mm";
inline constexpr const char* kOd = "od_mm";
inline constexpr const char* kNoteIn = "note_in";
inline constexpr const char* kPorePressure = "porePressure_gcm3";
inline constexpr const char* kWindow = "pressureWindow_gcm3";
}  // namespace key

}  // namespace well::schema
