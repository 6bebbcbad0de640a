// The names of the run's folder that belong to no exchanged table (the
// document, the report, the pictures) and the document keys. Each CSV file
// the stages exchange has its own module under src/exchange, which alone
// spells its file name and columns.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace well::schema {

// ---------------------------------------------------------------------------
// Files in the working folder

inline constexpr const char* kDefaultDocument = "well_data.json";
// The information image reads its switch from this file whatever document
// the run was given.
inline constexpr const char* kInfoConfigDocument = "well_data.json";

inline constexpr const char* kReport = "well_structure_report.md";
inline constexpr const char* kInfoImage = "well_info.png";
inline constexpr const char* kPlot = "well_structure_plot.png";
// Vector copies of the two pictures, written on request.
inline constexpr const char* kInfoImageSvg = "well_info.svg";
inline constexpr const char* kInfoImagePdf = "well_info.pdf";
inline constexpr const char* kPlotSvg = "well_structure_plot.svg";
inline constexpr const char* kPlotPdf = "well_structure_plot.pdf";
// The engineering report: one self-contained page, and its PDF on request.
inline constexpr const char* kEngineeringReport = "well_report.html";
inline constexpr const char* kEngineeringReportPdf = "well_report.pdf";
// Reduced copies of the two pictures, written when the settings ask.
inline constexpr const char* kInfoThumbnail = "thumb_info.png";
inline constexpr const char* kPlotThumbnail = "thumb_plot.png";
// The path at true scale seen from above (水平投影图) and in section
// (垂直剖面图), with their vector copies on request.
inline constexpr const char* kPlanView = "well_plan_view.png";
inline constexpr const char* kPlanViewSvg = "well_plan_view.svg";
inline constexpr const char* kPlanViewPdf = "well_plan_view.pdf";
inline constexpr const char* kSectionView = "well_vertical_section.png";
inline constexpr const char* kSectionViewSvg = "well_vertical_section.svg";
inline constexpr const char* kSectionViewPdf = "well_vertical_section.pdf";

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
inline constexpr const char* kSurvey = "surveyStations";
inline constexpr const char* kSurveyMd = "md_m";
inline constexpr const char* kSurveyInc = "inc_deg";
inline constexpr const char* kSurveyAzi = "azi_deg";
inline constexpr const char* kSectionAzimuth = "verticalSectionAzimuth_deg";
inline constexpr const char* kDesignAzimuth = "designAzimuth_deg";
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
inline constexpr const char* kCementTop = "cementTop_m";
inline constexpr const char* kNoteIn = "note_in";
inline constexpr const char* kPorePressure = "porePressure_gcm3";
inline constexpr const char* kWindow = "pressureWindow_gcm3";
inline constexpr const char* kWindowMin = "min";
inline constexpr const char* kWindowMax = "max";
inline constexpr const char* kGuideDisplay = "display";
inline constexpr const char* kGuideHighlight = "highlight";
inline constexpr const char* kSideTracking = "side_tracking";
inline constexpr const char* kSimpleInfo = "simpleinfo";
inline constexpr const char* kCasingLegend = "casingLegend";
inline constexpr const char* kHoleLegend = "holeLegend";
inline constexpr const char* kKickoffLegend = "kickoffLegend";
inline constexpr const char* kTargetPointsLegend = "targetPointsLegend";
inline constexpr const char* kFill = "fill";
}  // namespace key

// ---------------------------------------------------------------------------
// The members the system reads, object by object: any other member of these
// objects is one it does not know (a misspelling, most often), and the data
// stage says so. deviationData's members are the parameters of
// deviation_file.h.

namespace known {
using Names = std::initializer_list<const char*>;
inline constexpr Names kTopLevel = {key::kWellName,       key::kWellType,      key::kTotalDepth, key::kStratigraphy,
                                    key::kDrillingFluid,  key::kDeviation,     key::kStructure,  key::kSurvey,
                                    key::kSectionAzimuth, key::kDesignAzimuth, key::kLegend};
inline constexpr Names kLayer = {key::kName, key::kTop, key::kBottom};
inline constexpr Names kFluidInterval = {key::kTop, key::kBottom, key::kPorePressure, key::kWindow};
inline constexpr Names kWindow = {key::kWindowMin, key::kWindowMax};
inline constexpr Names kStructure = {key::kHoleSections, key::kCasingSections, key::kPilotGuide};
inline constexpr Names kHoleSection = {key::kTop, key::kBottom, key::kDiameter, key::kNoteIn};
inline constexpr Names kCasingSection = {key::kTop, key::kBottom, key::kOd, key::kNoteIn, key::kCementTop};
inline constexpr Names kPilotGuide = {key::kGuideDisplay,   key::kTop,         key::kBottom, key::kDiameter,
                                      key::kGuideHighlight, key::kSideTracking};
inline constexpr Names kLegend = {key::kDetailKey,     key::kSimpleInfo,         key::kCasingLegend, key::kHoleLegend,
                                  key::kKickoffLegend, key::kTargetPointsLegend, key::kFill};
inline constexpr Names kSurveyStation = {key::kSurveyMd, key::kSurveyInc, key::kSurveyAzi};
}  // namespace known

}  // namespace well::schema
