// The names of the run's folder that belong to no exchanged table (the
// document, the report, the pictures) and the document keys. Each CSV file
// the stages exchange has its own module under src/exchange, which alone
// spells its file name and columns.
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

inline constexpr const char* kReport = "well_structure_report.md";
inline constexpr const char* kInfoImage = "well_info.png";
inline constexpr const char* kPlot = "well_structure_plot.png";
// Vector copies of the two pictures, written on request.
inline constexpr const char* kInfoImageSvg = "well_info.svg";
inline constexpr const char* kInfoImagePdf = "well_info.pdf";
inline constexpr const char* kPlotSvg = "well_structure_plot.svg";
inline constexpr const char* kPlotPdf = "well_structure_plot.pdf";
// Reduced copies of the two pictures, written when the settings ask.
inline constexpr const char* kInfoThumbnail = "thumb_info.png";
inline constexpr const char* kPlotThumbnail = "thumb_plot.png";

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
}  // namespace key

}  // namespace well::schema
