// Survey stations from the files survey contractors export: CSV or text
// (comma, tab, semicolon or blanks between the values), UTF-8 or GBK, a
// header in Chinese or English, depths in metres or feet. The stations pass
// the rules of the document's surveyStations and come back in the same form
// (the tie-in at 0 m included, no section azimuth), so a survey reads the
// same doubles from either source.
//
// The header is the first row that names all three columns: 测深/井深/斜深/MD/
// Depth, 井斜/井斜角/Inc/Incl/Inclination, 方位/方位角/网格方位/Azi/Azimuth, in
// any case, with a unit in brackets or after a blank ("MD (ft)", "井深（m）",
// "Depth ft"), or in a row of units right below it. Title rows before it,
// blank rows, rows starting with '#' and other columns are passed over.
// Failures name the file, the line as an editor counts it and the column:
//   "测斜文件 'x.csv' 第17行 '井斜' 列的值 'abc' 不是数字"
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "survey.h"

namespace well {

// Far more than any survey (10,000 stations make about 300 KB): a larger
// file is the wrong file, refused before it is read.
inline constexpr std::uintmax_t kMaxSurveyFileBytes = 16 * 1024 * 1024;

SurveyInput read_survey_file(const std::filesystem::path& path);
// The same from the file's bytes; `file` names it in failures.
SurveyInput parse_survey_file(std::string_view bytes, const std::string& file);

}  // namespace well
