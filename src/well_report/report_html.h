// The engineering report as one self-contained HTML page in Chinese: every
// picture embedded as a data URI, styles in the page, no script and no
// reference outside it, so it opens and prints anywhere, alone. Print styles
// lay it out on A4 with a page break before each big table and picture and
// table headers repeated on every printed page.
#pragma once

#include <filesystem>
#include <string>

#include "report_content.h"

namespace well::well_report {

// The page; pictures are read from `folder`.
std::string html_page(const ReportContent& content, const std::filesystem::path& folder);

}  // namespace well::well_report
