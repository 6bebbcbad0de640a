// The engineering report through the program: its tables hold what the
// document gives (the examples, a well of 30 strata and a long survey), the
// HTML page is well formed and needs nothing outside itself, the PDF is A4
// with numbered pages, its title in the metadata and its text searchable,
// and the driver and the batch gallery list it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "html_text.h"
#include "json_io.h"
#include "numfmt.h"
#include "png_io.h"
#include "table.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::TempWorkDir;
using Rows = std::vector<std::vector<std::string>>;

#define EXPECT_CONTAINS(text, part) EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part)

std::string unescaped(std::string text) {
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + c.size()))
      text.replace(at, entity.size(), c);
  }
  return text;
}

// The body rows of the table with this caption, cell by cell.
Rows table_rows(const std::string& page, const std::string& caption) {
  const std::size_t start = page.find("<caption>" + html_escaped(caption) + "</caption>");
  if (start == std::string::npos) return {};
  const std::size_t body = page.find("<tbody>", start), end = page.find("</table>", start);
  const std::string rows_text = page.substr(body, end - body);
  static const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>");
  Rows rows;
  for (std::sregex_iterator r(rows_text.begin(), rows_text.end(), row), e; r != e; ++r) {
    const std::string cells = (*r)[1];
    std::vector<std::string> out;
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != e; ++c) out.push_back(unescaped((*c)[1]));
    rows.push_back(out);
  }
  return rows;
}

// A document's number (or number given as text) and a cell show the same value.
#define EXPECT_SAME_VALUE(cell, value) EXPECT_EQ(parse_number(cell), parse_number(as_read(value))) << (cell)

std::string example(const std::string& name) { return test::read_file(test::source_path("examples/" + name)); }

// A deviated well of 30 strata, every one of them with a name to find.
Json thirty_strata_well() {
  Json doc = parse_json_object(example("deviated_well.json"));
  doc["stratigraphy"] = Json::array();
  for (int i = 0; i < 30; ++i) {
    const std::string name = i == 27 ? "龙马溪组" : i == 28 ? "沙<一>段 & \"下\"" : "第" + std::to_string(i + 1) + "层";
    doc["stratigraphy"].push_back(
        {{"name", name}, {"topDepth_m", i * 115.5}, {"bottomDepth_m", i == 29 ? 3500.0 : (i + 1) * 115.5}});
  }
  return doc;
}

struct ReportRun {
  test::RunResult run;
  std::string page;
};

ReportRun run_report(const Json& doc, const std::vector<std::string>& args = {}) {
  test::write_file("well_data.json", dump_json_pretty(doc));
  ReportRun r;
  r.run = test::run_executable("well_structure", args);
  if (fs::exists("well_report.html")) r.page = test::read_file("well_report.html");
  return r;
}

// Every stratum, fluid interval, hole and casing of the document is a row
// of its table, with its depths and sizes as the document writes them.
void expect_tables_hold_the_document(const Json& doc, const std::string& page) {
  const Rows strata = table_rows(page, "地层分层表");
  ASSERT_EQ(strata.size(), doc["stratigraphy"].size());
  for (std::size_t i = 0; i < strata.size(); ++i) {
    const Json& layer = doc["stratigraphy"][i];
    EXPECT_EQ(strata[i][1], layer["name"].get<std::string>());
    EXPECT_SAME_VALUE(strata[i][2], layer["topDepth_m"]);
    EXPECT_SAME_VALUE(strata[i][3], layer["bottomDepth_m"]);
  }
  const Rows fluid = table_rows(page, "钻井液密度与地层压力表");
  ASSERT_EQ(fluid.size(), doc["drillingFluidAndPressure"].size());
  for (std::size_t i = 0; i < fluid.size(); ++i) {
    const Json& interval = doc["drillingFluidAndPressure"][i];
    EXPECT_SAME_VALUE(fluid[i][1], interval["topDepth_m"]);
    EXPECT_SAME_VALUE(fluid[i][3], interval["porePressure_gcm3"]);
    EXPECT_SAME_VALUE(fluid[i][4], interval["pressureWindow_gcm3"]["min"]);
    EXPECT_SAME_VALUE(fluid[i][5], interval["pressureWindow_gcm3"]["max"]);
  }
  const Json& structure = doc["wellboreStructure"];
  for (const auto& [caption, key, size] : {std::tuple{"钻头程序（井眼）", "holeSections", "diameter_mm"},
                                           std::tuple{"套管程序", "casingSections", "od_mm"}}) {
    const Rows rows = table_rows(page, caption);
    ASSERT_EQ(rows.size(), structure[key].size()) << caption;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Json& s = structure[key][i];
      EXPECT_SAME_VALUE(rows[i][2], s["bottomDepth_m"]) << caption << i;
      EXPECT_SAME_VALUE(rows[i][3], s[size]) << caption << i;
      EXPECT_EQ(rows[i][4], s["note_in"].get<std::string>()) << caption << i;
      if (s.contains("cementTop_m")) {
        EXPECT_SAME_VALUE(rows[i].back(), s["cementTop_m"]) << caption << i;
      }
    }
  }
}

TEST(EngineeringReport, TablesHoldTheDocumentOfEachExampleAndOfAWellOf30Strata) {
  std::vector<std::pair<std::string, Json>> wells;
  for (const char* name : {"straight_well.json", "deviated_well.json", "horizontal_well.json", "surveyed_well.json"})
    wells.emplace_back(name, parse_json_object(example(name)));
  wells.emplace_back("30 strata", thirty_strata_well());
  for (const auto& [name, doc] : wells) {
    SCOPED_TRACE(name);
    TempWorkDir dir;
    const ReportRun r = run_report(doc, {"--pdf"});
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    // A straight well's document is completed by the run: the tables hold the completed one.
    expect_tables_hold_the_document(load_json_object("well_data.json"), r.page);
    EXPECT_CONTAINS(r.page, "<h1>" + html_escaped(doc.value("wellName", "")) + " 井身结构工程报告</h1>");
    EXPECT_CONTAINS(r.run.out, "✓ 工程报告已保存: well_report.html，well_report.pdf（A4，");
  }
}

// What the report shows of the design check is design_check.csv, row by row.
TEST(EngineeringReport, DesignCheckTableIsTheFindingsFile) {
  TempWorkDir dir;
  Json doc = parse_json_object(example("deviated_well.json"));
  // A casing wider than its hole: findings to show.
  doc["wellboreStructure"]["casingSections"][1]["od_mm"] = 450;
  const ReportRun r = run_report(doc);
  ASSERT_EQ(r.run.status, 0) << r.run.out;
  const auto findings = Table::read("design_check.csv");
  ASSERT_GT(findings.row_count(), 0u);
  const Rows rows = table_rows(r.page, "设计校核结果");
  ASSERT_EQ(rows.size(), findings.row_count());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][1], findings.text(i, findings.column_index("级别")));
    EXPECT_EQ(rows[i][4], findings.text(i, findings.column_index("说明")));
  }
}

// A survey of up to 200 stations is shown whole; a longer one sampled, with
// its first and last stations, and the note names survey.csv.
TEST(EngineeringReport, SurveyTableIsWholeUpTo200StationsThenSampled) {
  struct Case {
    int stations;
    bool whole;
  };
  for (const Case c : {Case{36, true}, Case{199, true}, Case{450, false}}) {
    SCOPED_TRACE(c.stations);
    TempWorkDir dir;
    Json doc = parse_json_object(example("surveyed_well.json"));
    if (c.stations != 36) {
      doc["surveyStations"] = Json::array();
      for (int i = 0; i < c.stations; ++i) {
        const double md = i * 3000.0 / (c.stations - 1);
        const double inc = std::min(60.0, std::max(0.0, (md - 800) / 20));
        doc["surveyStations"].push_back({{"md_m", round_to(md, 2)}, {"inc_deg", round_to(inc, 2)}, {"azi_deg", 45}});
      }
    }
    const ReportRun r = run_report(doc);
    ASSERT_EQ(r.run.status, 0) << r.run.out;
    const auto survey = Table::read("survey.csv");
    const Rows rows = table_rows(r.page, "测斜数据表");
    ASSERT_FALSE(rows.empty());
    if (c.whole) {
      EXPECT_EQ(rows.size(), survey.row_count());
      EXPECT_EQ(r.page.find("全部测点见 survey.csv"), std::string::npos);
    } else {
      EXPECT_LE(rows.size(), 202u);
      EXPECT_GE(rows.size(), 100u);
      EXPECT_CONTAINS(r.page, "共 " + std::to_string(survey.row_count()) + " 个测点");
      EXPECT_CONTAINS(r.page, "全部测点见 survey.csv");
    }
    const std::size_t md = survey.column_index("测深_m");
    EXPECT_EQ(rows.front()[0], survey.text(0, md));
    EXPECT_EQ(rows.back()[0], survey.text(survey.row_count() - 1, md));
    EXPECT_CONTAINS(r.page, "<td>最大井斜角</td>");
  }
}

// Tags open and close in order; void elements stand alone. (Scanned by
// hand: a picture's data URI is too long for std::regex.)
void expect_well_formed(const std::string& page) {
  const std::vector<std::string> void_elements{"!DOCTYPE", "meta", "img", "br"};
  std::vector<std::string> open;
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    const std::size_t end = page.find('>', at);
    ASSERT_NE(end, std::string::npos) << "a tag without its end";
    const bool closing = page[at + 1] == '/';
    const std::size_t name_start = at + 1 + closing;
    const std::string name = page.substr(name_start, page.find_first_of(" >", name_start) - name_start);
    at = end;
    if (std::find(void_elements.begin(), void_elements.end(), name) != void_elements.end()) continue;
    if (!closing) {
      open.push_back(name);
      continue;
    }
    ASSERT_FALSE(open.empty()) << "</" << name << "> closes nothing";
    ASSERT_EQ(open.back(), name) << "</" << name << "> closes <" << open.back() << ">";
    open.pop_back();
  }
  EXPECT_TRUE(open.empty());
}

// Every src attribute's value.
std::vector<std::string> sources(const std::string& page) {
  std::vector<std::string> out;
  for (std::size_t at = page.find("src=\""); at != std::string::npos; at = page.find("src=\"", at + 1)) {
    const std::size_t start = at + 5;
    out.push_back(page.substr(start, page.find('"', start) - start));
  }
  return out;
}

TEST(EngineeringReport, PageIsWellFormedAndSelfContained) {
  TempWorkDir dir;
  const ReportRun r = run_report(thirty_strata_well());
  ASSERT_EQ(r.run.status, 0) << r.run.out;
  EXPECT_EQ(r.page.rfind("<!DOCTYPE html>\n<html lang=\"zh-CN\">", 0), 0u);
  expect_well_formed(r.page);
  for (const char* outside : {"http:", "https:", "<link", "<script", "url(", "@import", "file:"})
    EXPECT_EQ(r.page.find(outside), std::string::npos) << outside;
  const auto pictures = sources(r.page);
  for (const auto& src : pictures) EXPECT_EQ(src.rfind("data:image/png;base64,", 0), 0u) << src.substr(0, 40);
  // The diagram, the information image and the views from above and in
  // section, byte for byte.
  ASSERT_EQ(pictures.size(), 4u);
  for (const char* picture : {"well_structure_plot.png", "well_info.png", "well_plan_view.png", "well_vertical_section.png"})
    EXPECT_CONTAINS(r.page, "data:image/png;base64," + base64(test::read_file(picture)) + "\"");
  EXPECT_EQ(r.page.find("本次运行未生成"), std::string::npos);
  EXPECT_CONTAINS(r.page, "@media print");
  EXPECT_CONTAINS(r.page, "thead{display:table-header-group}");
}

TEST(Base64, EncodesWithPadding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00\x10", 3), "/wAQ"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out);
}

std::string tool_output(const std::string& command) {
  const auto r = test::run_command(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
  return r.out;
}

// Poppler's tools run on the Linux side only; the Linux run checks the PDF.
#ifndef _WIN32
TEST(EngineeringReport, PdfIsA4WithNumberedPagesTitleAndText) {
  for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
    WELL_REQUIRE_TOOL(test::tool_on_path(tool), tool << " (Debian package poppler-utils)");
  TempWorkDir dir;
  const ReportRun r = run_report(thirty_strata_well(), {"--pdf"});
  ASSERT_EQ(r.run.status, 0) << r.run.out;
  const std::string info = tool_output("pdfinfo well_report.pdf");
  EXPECT_CONTAINS(info, "Title:           胜利-斜2井 井身结构工程报告");
  EXPECT_CONTAINS(info, "Subject:         井型：定向井；完钻井深：3500 m；");
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages: +([0-9]+)")));
  const int count = std::stoi(pages[1]);
  EXPECT_GE(count, 3);
  static const std::regex a4("Page size: +595\\.[0-9]+ x 841\\.[0-9]+ pts \\(A4\\)");
  EXPECT_TRUE(std::regex_search(info, a4)) << info;
  const std::string text = tool_output("pdftotext -layout well_report.pdf -");
  // pdftotext may drop the blanks between Chinese and figures.
  std::string packed = text;
  std::erase(packed, ' ');
  for (int page = 1; page <= count; ++page)
    EXPECT_CONTAINS(packed, "第" + std::to_string(page) + "页/共" + std::to_string(count) + "页");
  // Every stratum is in the text, the hidden target among them.
  for (int i = 0; i < 27; ++i) EXPECT_CONTAINS(text, "第" + std::to_string(i + 1) + "层");
  EXPECT_CONTAINS(text, "龙马溪组");
  EXPECT_CONTAINS(text, "沙<一>段 & \"下\"");
  EXPECT_CONTAINS(text, "钻井液密度与地层压力表");
  EXPECT_CONTAINS(text, "13 3/8\"");
  // The diagram's page shows it: ink over most of the text width.
  tool_output("pdftoppm -r 40 -png well_report.pdf page");
  int inked_pages = 0;
  for (int page = 1; page <= count; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, count >= 10 ? "page-%02d.png" : "page-%d.png", page);
    const RgbaImage image = read_png(name);
    EXPECT_NEAR(image.width, 331, 2);
    EXPECT_NEAR(image.height, 468, 2);
    int dark = 0;
    for (std::size_t p = 0; p < image.pixels.size(); p += 4) dark += image.pixels[p] < 128;
    if (dark > image.width * image.height / 20) ++inked_pages;
  }
  EXPECT_GE(inked_pages, 1) << "no page shows the diagram";
}
#endif

// The driver checks and lists the report like the pictures; the batch gallery links it.

TEST(EngineeringReport, ListedByTheDriverAndLinkedByTheBatchGallery) {
  TempWorkDir dir;
  const ReportRun r = run_report(parse_json_object(example("straight_well.json")), {"--pdf"});
  ASSERT_EQ(r.run.status, 0) << r.run.out;
  EXPECT_CONTAINS(r.run.out, "  [成功] well_report.html (");
  EXPECT_CONTAINS(r.run.out, "  [成功] well_report.pdf (");
  EXPECT_CONTAINS(r.run.out, "请查看生成的文件:\n");
  EXPECT_CONTAINS(r.run.out, "  well_report.html\n  well_report.pdf\n");
  fs::create_directories("wells");
  test::write_file("wells/甲井.json", example("deviated_well.json"));
  const auto batch = test::run_executable("well_structure", {"--batch", "wells", "--out", "gallery"});
  ASSERT_EQ(batch.status, 0) << batch.out;
  const std::string index = test::read_file("gallery/index.html");
  EXPECT_CONTAINS(index, "well_report.html\">工程报告</a>");
  ASSERT_EQ(test::folder_entries("gallery").size() >= 2, true);
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator("gallery"))
    found = found || entry.path().filename() == "well_report.html";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace well
