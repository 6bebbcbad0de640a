/*
 * Collects the text, tables and picture references of a well's engineering report from the files
 * of a folder. One builder per section reads its file and returns a section, adding its key
 * sentence to a shared summary list. gather runs the builders in report order, then turns the
 * summary into the overview section and puts that first. A file that fails with an Error costs
 * only its own part, because read_part replaces it with a sentence and notes it as unread.
 * well_facts condenses the document beforehand into the few facts gather needs.
 */
#include "report_content.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>

#include "clock.h"
#include "design_check_file.h"
#include "deviation_file.h"
#include "error.h"
#include "fluid_file.h"
#include "numfmt.h"
#include "schema.h"
#include "sections_file.h"
#include "stage.h"
#include "strata_file.h"
#include "survey_file.h"
#include "well_programme.h"

namespace well::well_report {
namespace {

namespace fs = std::filesystem;

// A part of the report read from its file; one that cannot be read leaves a
// sentence in its place and is named among the unread parts.
void read_part(ReportContent& content, ReportSection& section, const std::string& part,
               const std::function<void()>& read) {
  // Only Error is absorbed; other exceptions leave gather. Whatever the reader pushed before it
  // threw stays in the section, which is why the builders finish a table first and push it
  // afterwards.
  try {
    read();
  } catch (const Error& e) {
    section.paragraphs.push_back("无法读取" + part + "：" + e.what());
    content.unread.push_back(part + "：" + e.what());
  }
}

// Takes a row index from 0 and gives the number shown, from 1.
std::string number_text(std::size_t i) { return std::to_string(i + 1); }

// A value of a file as the tables show it: whole numbers without ".0"
// (depths are mostly whole metres), others in their shortest form.
std::string value_text(double v) {
  // 1500.0 becomes "1500" and 12.25 stays "12.25". The 1e15 limit keeps the cast within the
  // integer's range, and it also sends infinities and values that are not numbers to real_form.
  return std::abs(v) < 1e15 && v == std::floor(v) ? int_form(static_cast<std::int64_t>(v)) : real_form(v);
}
// A missing value leaves its table cell blank.
std::string value_text(const std::optional<double>& v) { return v ? value_text(*v) : ""; }

// The smallest and largest value of a column, as "a–b" (one value alone when equal).
std::string range_text(const std::vector<double>& values) {
  // The values 1.2, 1.05 and 1.35 give "1.05–1.35"; an empty list gives a dash, so the summary
  // sentence still reads on.
  if (values.empty()) return "—";
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return *lo == *hi ? real_form(*lo) : real_form(*lo) + "–" + real_form(*hi);
}

ReportSection strata_section(ReportContent& content, const fs::path& folder, std::vector<std::string>& summary) {
  ReportSection s{"地层分层", {}, {}, {}};
  read_part(content, s, std::string("地层表 ") + strata_file::kFile, [&] {
    using strata_file::Col;
    const strata_file::Table t = strata_file::read(folder);
    // A missing required column fails here, before any row is built. Thickness is not among them
    // and is tested for in each row instead.
    t.require({Col::Name, Col::Top_m, Col::Bottom_m});
    ReportTable table{"地层分层表", {"序号", "地层名称", "顶深 (m)", "底深 (m)", "厚度 (m)"}, {}, ""};
    for (std::size_t r = 0; r < t.row_count(); ++r) {
      table.rows.push_back({number_text(r), t.text(r, Col::Name), value_text(t.numeric(r, Col::Top_m)),
                            value_text(t.numeric(r, Col::Bottom_m)),
                            t.has(Col::Thickness_m) ? value_text(t.numeric(r, Col::Thickness_m)) : ""});
    }
    // The sentence uses the first row's top and the last row's bottom, so it relies on the file
    // listing the strata downwards and needs at least one row. Without rows the table still
    // appears, with headers only.
    if (t.row_count() > 0)
      summary.push_back("地层 " + std::to_string(t.row_count()) + " 层，自 " + value_text(t.numeric(0, Col::Top_m)) +
                        " m 至 " + value_text(t.numeric(t.row_count() - 1, Col::Bottom_m)) + " m。");
    s.tables.push_back(std::move(table));
  });
  return s;
}

ReportSection fluid_section(ReportContent& content, const fs::path& folder, std::vector<std::string>& summary) {
  ReportSection s{"钻井液与地层压力", {}, {}, {}};
  read_part(content, s, std::string("钻井液与压力表 ") + fluid_file::kRawFile, [&] {
    const auto intervals = fluid_file::read_raw(folder);
    ReportTable table{
        "钻井液密度与地层压力表",
        {"序号", "顶深 (m)", "底深 (m)", "孔隙压力 (g/cm³)", "密度窗口下限 (g/cm³)", "密度窗口上限 (g/cm³)"},
        {},
        ""};
    // Both limits of each interval go into one list, so the summary gives the span from the lowest
    // to the highest limit: windows of 1.05 to 1.15 and 1.20 to 1.35 read "1.05–1.35".
    std::vector<double> pore, window;
    for (std::size_t r = 0; r < intervals.size(); ++r) {
      const fluid_file::Interval& i = intervals[r];
      table.rows.push_back({number_text(r), value_text(i.top_m), value_text(i.bottom_m), value_text(i.pore_pressure),
                            value_text(i.window_min), value_text(i.window_max)});
      pore.push_back(i.pore_pressure);
      window.insert(window.end(), {i.window_min, i.window_max});
    }
    summary.push_back("钻井液 " + std::to_string(intervals.size()) + " 段，孔隙压力 " + range_text(pore) +
                      " g/cm³，钻井液密度窗口 " + range_text(window) + " g/cm³。");
    s.tables.push_back(std::move(table));
  });
  return s;
}

ReportTable sections_table(const fs::path& folder, sections_file::Kind kind, int& cemented) {
  const bool hole = kind == sections_file::Kind::Hole;
  const auto sections = sections_file::read_raw_values(folder, kind);
  // Decided before the rows are built, so that headers and rows have the same number of cells. One
  // casing with a cement top is enough to bring in the column.
  const bool cement =
      !hole && std::any_of(sections.begin(), sections.end(), [](const auto& s) { return s.cement_top_m.has_value(); });
  ReportTable table{hole ? "钻头程序（井眼）" : "套管程序",
                    {"序号", "顶深 (m)", "底深 (m)", hole ? "钻头直径 (mm)" : "套管外径 (mm)", "尺寸说明"},
                    {},
                    ""};
  if (cement) table.headers.push_back("水泥返高 (m)");
  for (std::size_t r = 0; r < sections.size(); ++r) {
    const sections_file::RawSectionValues& s = sections[r];
    std::vector<std::string> row{number_text(r), value_text(s.top_m), value_text(s.bottom_m), value_text(s.size_mm),
                                 s.note_in};
    // Within the column a dash marks a string without a cement top, as opposed to the blank of a
    // missing value.
    if (cement) row.push_back(s.cement_top_m ? value_text(*s.cement_top_m) : "—");
    // Adds 0 or 1 to the caller's counter, which is not reset here because it runs on over both
    // tables.
    cemented += s.cement_top_m.has_value();
    table.rows.push_back(std::move(row));
  }
  return table;
}

ReportSection structure_section(ReportContent& content, const fs::path& folder, std::vector<std::string>& summary) {
  ReportSection s{"井身结构", {}, {}, {}};
  std::size_t holes = 0, casings = 0;
  int cemented = 0;
  // Each table has its own read_part, so an unreadable hole table does not take the casing table
  // with it; the count of a table that fails stays 0.
  for (auto kind : {sections_file::Kind::Hole, sections_file::Kind::Casing}) {
    read_part(content, s, std::string("井身结构表 ") + sections_file::raw_file(kind), [&] {
      s.tables.push_back(sections_table(folder, kind, cemented));
      (kind == sections_file::Kind::Hole ? holes : casings) = s.tables.back().rows.size();
    });
  }
  // Stands outside read_part, so the sentence is written whatever the two reads did; the cement
  // remark appears only when the count is above 0.
  summary.push_back("井眼 " + std::to_string(holes) + " 段，套管 " + std::to_string(casings) + " 层" +
                    (cemented > 0 ? "（" + std::to_string(cemented) + " 层给出水泥返高）" : "") + "。");
  return s;
}

// The designed trajectory's parameters that the document gives.
void design_parameters(ReportSection& s, const fs::path& folder) {
  using deviation_file::Col;
  const deviation_file::Table t = deviation_file::read(folder);
  ReportTable table{"设计轨迹参数", {"参数", "数值", "单位"}, {}, ""};
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const auto value = t.numeric(r, Col::Value_m);
    // Parameters without a value are left out, so an empty table means that the document gives
    // none.
    if (!value) continue;
    const auto p = deviation_file::parameter_of(t, r);
    // The name shown is the file's own; a row that matches no known parameter keeps its value but
    // gets a blank unit.
    table.rows.push_back({t.text(r, Col::Name), value_text(*value), p ? deviation_file::kParameters[*p].unit : ""});
  }
  if (table.rows.empty()) {
    s.paragraphs.push_back("文档未给出设计轨迹参数（直井）。");
    // Leaves without pushing the table, so the sentence stands in its place.
    return;
  }
  s.tables.push_back(std::move(table));
}

// The stations shown: all of them up to the limit, else evenly spaced ones
// with the first, the last and those of the largest inclination and dogleg.
std::vector<std::size_t> shown_stations(std::size_t count, std::size_t steepest, std::size_t sharpest) {
  // The set sorts the rows and drops repeats, so a steepest station that is also an evenly spaced
  // one is listed once.
  std::set<std::size_t> rows;
  if (count <= kFullSurveyRows) {
    for (std::size_t i = 0; i < count; ++i) rows.insert(i);
  } else {
    const std::size_t wanted = kFullSurveyRows / 2;
    // Multiplying before dividing spreads the rounding and hits both ends exactly: with wanted = 5
    // and count = 101 the rows are 0, 25, 50, 75 and 100.
    for (std::size_t k = 0; k < wanted; ++k) rows.insert(k * (count - 1) / (wanted - 1));
    // These two can raise the number of rows to wanted + 2.
    rows.insert({steepest, sharpest});
  }
  return {rows.begin(), rows.end()};
}

void survey_part(ReportSection& s, const fs::path& folder, std::vector<std::string>& summary) {
  using survey_file::Col;
  const survey_file::Table t = survey_file::read(folder);
  t.require(
      {Col::Md_m, Col::Inc_deg, Col::Azi_deg, Col::Tvd_m, Col::North_m, Col::East_m, Col::Section_m, Col::Dogleg});
  const std::size_t n = t.row_count();
  // Everything below uses row n - 1, which would wrap around for n = 0. The failure is reported by
  // the read_part around this call.
  if (n == 0) fail(std::string(survey_file::kFile) + " 没有测点");
  std::size_t steepest = 0, sharpest = 0;
  for (std::size_t r = 0; r < n; ++r) {
    // The strict comparison keeps the first of several equal maxima, here and for the dogleg.
    if (t.number_or_nan(r, Col::Inc_deg) > t.number_or_nan(steepest, Col::Inc_deg)) steepest = r;
    if (t.number_or_nan(r, Col::Dogleg) > t.number_or_nan(sharpest, Col::Dogleg)) sharpest = r;
  }
  const double north = t.number_or_nan(n - 1, Col::North_m), east = t.number_or_nan(n - 1, Col::East_m);
  const double closure = std::hypot(north, east);
  // East comes first so that the angle is counted from north towards east, as an azimuth is. North
  // -100 and east -100 give a closure of 141.42 m and -135°, which the next line turns into 225°.
  double azimuth = std::atan2(east, north) * 180 / std::numbers::pi;
  if (azimuth < 0) azimuth += 360;
  // Computed columns are shown to two places, while measured depth, inclination and azimuth in the
  // station table are printed as the file has them.
  const auto two = [&](std::size_t r, Col c) { return fixed(t.number_or_nan(r, c), 2); };
  ReportTable facts{"轨迹特征", {"项目", "数值"}, {}, ""};
  facts.rows = {{"测点数（含井口连接点）", std::to_string(n)},
                {"最后测点", "测深 " + t.text(n - 1, Col::Md_m) + " m，垂深 " + two(n - 1, Col::Tvd_m) + " m"},
                {"最大井斜角", two(steepest, Col::Inc_deg) + "°（测深 " + t.text(steepest, Col::Md_m) + " m）"},
                {"最大狗腿度", two(sharpest, Col::Dogleg) + "°/30m（测深 " + t.text(sharpest, Col::Md_m) + " m）"},
                {"水平位移（闭合距）", fixed(closure, 2) + " m（北 " + two(n - 1, Col::North_m) + " m，东 " +
                                           two(n - 1, Col::East_m) + " m）"},
                {"闭合方位", fixed(azimuth, 2) + "°"},
                {"井底视平移", two(n - 1, Col::Section_m) + " m"}};
  s.tables.push_back(std::move(facts));
  ReportTable table{
      "测斜数据表",
      {"测深 (m)", "井斜角 (°)", "方位角 (°)", "垂深 (m)", "北坐标 (m)", "东坐标 (m)", "视平移 (m)", "狗腿度 (°/30m)"},
      {},
      ""};
  const auto rows = shown_stations(n, steepest, sharpest);
  for (std::size_t r : rows)
    table.rows.push_back({t.text(r, Col::Md_m), t.text(r, Col::Inc_deg), t.text(r, Col::Azi_deg), two(r, Col::Tvd_m),
                          two(r, Col::North_m), two(r, Col::East_m), two(r, Col::Section_m), two(r, Col::Dogleg)});
  // The note is needed only when stations were left out; it gives the full count and names the
  // file that holds them all.
  if (rows.size() < n)
    table.note = "共 " + std::to_string(n) + " 个测点，表中按测深均匀取 " + std::to_string(rows.size()) +
                 " 个（含首末测点、最大井斜点和最大狗腿度点）；全部测点见 " + survey_file::kFile + "。";
  s.tables.push_back(std::move(table));
  // Added last, so a survey that fails on the way leaves no sentence in the overview.
  summary.push_back("实测轨迹 " + std::to_string(n) + " 个测点，最大井斜角 " + two(steepest, Col::Inc_deg) +
                    "°，最大狗腿度 " + two(sharpest, Col::Dogleg) + "°/30m，水平位移 " + fixed(closure, 2) + " m。");
}

ReportSection trajectory_section(ReportContent& content, const fs::path& folder, const WellFacts& well,
                                 std::vector<std::string>& summary) {
  ReportSection s{"井眼轨迹", {}, {}, {}};
  // The design and the survey are read separately, so either can fail and leave the other in the
  // report.
  read_part(content, s, std::string("设计轨迹参数 ") + deviation_file::kFile, [&] { design_parameters(s, folder); });
  if (well.has_survey)
    read_part(content, s, std::string("测斜数据 ") + survey_file::kFile, [&] { survey_part(s, folder, summary); });
  else
    s.paragraphs.push_back("文档没有测斜数据（surveyStations），轨迹按设计参数绘制。");
  return s;
}

ReportSection design_check_section(ReportContent& content, const fs::path& folder, std::vector<std::string>& summary) {
  ReportSection s{"设计校核", {}, {}, {}};
  read_part(content, s, std::string("设计校核结果 ") + design_check_file::kFile, [&] {
    using design_check_file::Col;
    const design_check_file::Table t = design_check_file::read(folder);
    t.require({Col::Number, Col::Severity, Col::Check, Col::Entries, Col::Sentence, Col::Depth_m});
    const auto counts = design_check_file::count(t);
    // Built once and used for both the overview and the table's note, so the two cannot disagree.
    const std::string counted = "错误 " + std::to_string(counts.errors) + " 项，警告 " +
                                std::to_string(counts.warnings) + " 项，提示 " + std::to_string(counts.hints) + " 项";
    if (t.row_count() == 0) {
      s.paragraphs.push_back("设计校核未发现问题。");
      summary.push_back("设计校核未发现问题。");
      // Leaves only the lambda; the section is still returned, with the sentence and no table.
      return;
    }
    summary.push_back("设计校核：" + counted + "。");
    ReportTable table{"设计校核结果", {"序号", "级别", "校核项", "涉及条目", "说明", "深度 (m)"}, {}, ""};
    for (std::size_t r = 0; r < t.row_count(); ++r)
      table.rows.push_back({t.text(r, Col::Number), t.text(r, Col::Severity), t.text(r, Col::Check),
                            t.text(r, Col::Entries), t.text(r, Col::Sentence), t.text(r, Col::Depth_m)});
    table.note = counted + "；序号与井身结构图上的标记一致。";
    s.tables.push_back(std::move(table));
  });
  return s;
}

// A picture is this run's when it is not older than the strata table, the
// first file every run writes: an earlier run's view is not shown as this one's.
bool written_by_this_run(const fs::path& folder, const char* file) {
  // The error_code overloads do not throw: a picture that is not there, or a strata table whose
  // time cannot be read, gives false.
  std::error_code ec;
  const auto picture = fs::last_write_time(folder / file, ec);
  if (ec) return false;
  const auto strata = fs::last_write_time(folder / strata_file::kFile, ec);
  // Equal times count as this run's, since a file system with coarse time stamps can give both
  // files the same one.
  return !ec && picture >= strata;
}

ReportSection pictures_section(const fs::path& folder) {
  ReportSection s{"图件", {}, {}, {}};
  const auto picture = [&](const char* caption, const char* file, const char* absent) {
    // An entry is added whether or not the picture is current; the flag and the sentence for its
    // absence travel with it, so no read_part is needed and nothing is listed as unread.
    s.pictures.push_back({caption, file, written_by_this_run(folder, file), absent});
  };
  picture("井身结构图", schema::kPlot, "本次运行没有生成井身结构图。");
  picture("井身结构信息图", schema::kInfoImage, "本次运行没有生成井身结构信息图。");
  picture("水平投影图", schema::kPlanView,
          "水平投影图（well_plan_view.png）本次运行未生成：定向井、水平井或有测斜数据的井生成该图后在此显示。");
  picture("垂直剖面图", schema::kSectionView,
          "垂直剖面图（well_vertical_section.png）本次运行未生成：定向井、水平井或有测斜数据的井生成该图后在此显示。");
  return s;
}

}  // namespace

WellFacts well_facts(const WellProgramme& document) {
  WellFacts facts;
  facts.well_name = document.shown_name();
  try {
    QuietNarrator quiet;
    facts.type_name = well_type_name(document.trajectory_type(quiet));
  } catch (const Error&) {
    // A type that cannot be determined is stated as not given instead of stopping the report.
    facts.type_name = "未给出";
  }
  // A total depth of 0 or less counts as not given.
  facts.total_depth = document.total_depth_m() > 0 ? document.total_depth_text() + " m" : "未给出";
  try {
    facts.has_survey = document.survey_input().has_value();
  } catch (const Error&) {
    // An unreadable survey is treated like an absent one, so trajectory_section will not try to
    // read the survey file.
    facts.has_survey = false;
  }
  return facts;
}

ReportContent gather(const fs::path& folder, const WellFacts& well, const StageSettings& settings) {
  ReportContent content;
  // A date in the settings takes precedence over the clock, so a caller can fix the date printed
  // in the report.
  const std::string date = settings.date.empty() ? format_date(WallClock::now()) : settings.date;
  const std::string version = settings.program_version.empty() ? "未知" : settings.program_version;
  content.title = well.well_name + " 井身结构工程报告";
  content.facts = {{"井名", well.well_name},
                   {"井型", well.type_name},
                   {"完钻井深", well.total_depth},
                   {"日期", date},
                   {"程序版本", "well_structure " + version}};
  content.subject = "井型：" + well.type_name + "；完钻井深：" + well.total_depth + "；日期：" + date +
                    "；程序版本：well_structure " + version;
  std::vector<std::string> summary;
  ReportSection overview{"概况", {}, {}, {}};
  std::vector<ReportSection> body;
  // The order of these calls sets both the order of the sections and that of the summary
  // sentences, because each builder appends to the same list.
  body.push_back(strata_section(content, folder, summary));
  body.push_back(fluid_section(content, folder, summary));
  body.push_back(structure_section(content, folder, summary));
  body.push_back(trajectory_section(content, folder, well, summary));
  body.push_back(design_check_section(content, folder, summary));
  body.push_back(pictures_section(folder));
  overview.paragraphs.push_back(well.well_name + "，" + well.type_name + "，完钻井深 " + well.total_depth + "。");
  // Has to follow all the builders, since the summary is complete only then; the overview
  // nevertheless goes in front of their sections.
  overview.paragraphs.insert(overview.paragraphs.end(), summary.begin(), summary.end());
  content.sections.push_back(std::move(overview));
  for (auto& section : body) content.sections.push_back(std::move(section));
  return content;
}

}  // namespace well::well_report
