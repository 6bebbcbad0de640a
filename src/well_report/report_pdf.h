// The engineering report as an A4 PDF drawn with the pictures' canvas
// (cairo and pango, the same on every platform): the report's sections in
// order, tables broken across pages with their header repeated, pictures
// scaled to the text width (or to the page's height when tall), every page
// numbered "第 N 页 / 共 M 页", and the report's title and subject in the
// file's metadata. Texts stay text, so the PDF can be searched.
#pragma once

#include <filesystem>
#include <string>

#include "report_content.h"

namespace well::well_report {

// Writes the PDF; pictures are read from `folder`. Gives the page count.
int write_pdf(const ReportContent& content, const std::filesystem::path& folder, const std::string& path);

// A4 in millimetres, and the text area's margins.
inline constexpr double kPageWidthMm = 210, kPageHeightMm = 297;
inline constexpr double kMarginMm = 15, kFooterMm = 20;

}  // namespace well::well_report
