// Hand-written documents with mistakes, through the data stage: members the
// system does not know are told with their place and the name they were
// probably meant to be; an entry lacking a member it needs, or a value that
// is no number, fails the stage naming the entry, and the design check is
// then withheld rather than judging a programme with entries missing; the
// Chinese well type names; the report's rules, types and missing values.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data_process/data_stage.h"
#include "member_check.h"
#include "narrator.h"
#include "schema.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::read_text;
using test::TempWorkDir;
using test::write_file;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A sound deviated well with a survey: the stage passes it with no finding.
const char* const kWell = R"({"wellName": "手写井", "wellType": "deviated well", "totalDepth_m": 3000,
  "stratigraphy": [{"name": "平原组", "topDepth_m": 0, "bottomDepth_m": 1500},
                   {"name": "馆陶组", "topDepth_m": 1500, "bottomDepth_m": 3000}],
  "drillingFluidAndPressure": [
    {"topDepth_m": 0, "bottomDepth_m": 3000, "porePressure_gcm3": 1.05, "pressureWindow_gcm3": {"min": 1.1, "max": 1.3}}],
  "deviationData": {"kickoffPoint_m": 1000, "deviationAngle_deg": 30, "targetPointA_m": 1600, "targetPointB_m": 3000},
  "surveyStations": [{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 1000, "inc_deg": 0, "azi_deg": 0},
                     {"md_m": 3000, "inc_deg": 30, "azi_deg": 90}],
  "wellboreStructure": {
    "holeSections": [{"topDepth_m": 0, "bottomDepth_m": 300, "diameter_mm": 444.5},
                     {"topDepth_m": 300, "bottomDepth_m": 1500, "diameter_mm": 311.1},
                     {"topDepth_m": 1500, "bottomDepth_m": 3000, "diameter_mm": 215.9}],
    "casingSections": [{"topDepth_m": 0, "bottomDepth_m": 300, "od_mm": 339.7},
                       {"topDepth_m": 0, "bottomDepth_m": 1500, "od_mm": 244.5},
                       {"topDepth_m": 0, "bottomDepth_m": 3000, "od_mm": 139.7}]}})";

Json well() { return parse_json_text(kWell); }
Json& hole(Json& doc, int i) { return doc["wellboreStructure"]["holeSections"][i]; }
Json& casing(Json& doc, int i) { return doc["wellboreStructure"]["casingSections"][i]; }

void rename(Json& object, const char* from, const char* to) {
  object[to] = object[from];
  object.erase(from);
}

test::StageRun run_stage_on(const Json& doc) {
  write_file("well_data.json", dump_json_pretty(doc));
  return test::run_stage(data_process::main);
}

TEST(MemberNames, DistanceIgnoresTheCaseOfAsciiLetters) {
  const std::tuple<const char*, const char*, std::size_t> cases[] = {
      {"OD_mm", "od_mm", 0}, {"kitten", "sitting", 3}, {"", "md_m", 4}, {"welName", "wellName", 1}, {"井型", "井型", 0},
  };
  for (const auto& [a, b, distance] : cases) {
    EXPECT_EQ(name_distance(a, b), distance) << a << " " << b;
    EXPECT_EQ(name_distance(b, a), distance) << b << " " << a;
  }
}

TEST(MemberNames, ClosestKnownNameWithinAThirdOfItsLength) {
  namespace known = schema::known;
  const std::tuple<const char*, MemberNames, const char*> cases[] = {
      {"OD_mm", known::kCasingSection, "od_mm"},
      {"diametre_mm", known::kHoleSection, "diameter_mm"},
      {"note", known::kHoleSection, "note_in"},
      {"welName", known::kTopLevel, "wellName"},
      {"TotalDepth", known::kTopLevel, "totalDepth_m"},
      {"MD_M", known::kSurveyStation, "md_m"},
      {"Max", known::kWindow, "max"},
      {"comment", known::kTopLevel, nullptr},
      {"od", known::kCasingSection, nullptr},
      {"depth", known::kHoleSection, nullptr},
  };
  for (const auto& [name, names, expected] : cases) {
    SCOPED_TRACE(name);
    const auto close = closest_name(name, names);
    if (expected == nullptr) {
      EXPECT_FALSE(close.has_value()) << *close;
    } else {
      EXPECT_EQ(close.value_or("(none)"), expected);
    }
  }
}

// ---------------------------------------------------------------------------
// Members the system does not know, and entries lacking one they need

struct MemberCase {
  const char* title;
  std::function<void(Json&)> change;
  std::string warning;  // the whole console line after "⚠️ "
  std::string error;    // empty: the stage passes
};

const MemberCase kMemberCases[] = {
    {"a misspelled top-level member", [](Json& d) { d["welName"] = "x"; },
     "文档中的 'welName' 不是已知字段，是否应为 'wellName'？", ""},
    {"a member close to no known name", [](Json& d) { d["comment"] = "手写"; }, "文档中的 'comment' 不是已知字段", ""},
    {"a misspelled switch",
     [](Json& d) {
       d["legendConfig"] = {{"Fill", true}};
     },
     "legendConfig 中的 'Fill' 不是已知字段，是否应为 'fill'？", ""},
    {"a misspelled trajectory member", [](Json& d) { d["deviationData"]["kickofPoint_m"] = 1000; },
     "deviationData 中的 'kickofPoint_m' 不是已知字段，是否应为 'kickoffPoint_m'？", ""},
    {"a casing's outer diameter in capitals", [](Json& d) { rename(casing(d, 2), "od_mm", "OD_mm"); },
     "wellboreStructure.casingSections[2] 中的 'OD_mm' 不是已知字段，是否应为 'od_mm'？",
     "wellboreStructure.casingSections[2] 缺少 'od_mm' 字段"},
    {"a misspelled hole diameter", [](Json& d) { rename(hole(d, 1), "diameter_mm", "diametre_mm"); },
     "wellboreStructure.holeSections[1] 中的 'diametre_mm' 不是已知字段，是否应为 'diameter_mm'？",
     "wellboreStructure.holeSections[1] 缺少 'diameter_mm' 字段"},
    {"a survey station's depth in capitals", [](Json& d) { rename(d["surveyStations"][1], "md_m", "MD_m"); },
     "surveyStations[1] 中的 'MD_m' 不是已知字段，是否应为 'md_m'？", "surveyStations[1] 缺少 'md_m' 字段"},
    {"a window bound in capitals",
     [](Json& d) { rename(d["drillingFluidAndPressure"][0]["pressureWindow_gcm3"], "max", "Max"); },
     "drillingFluidAndPressure[0].pressureWindow_gcm3 中的 'Max' 不是已知字段，是否应为 'max'？",
     "drillingFluidAndPressure[0].pressureWindow_gcm3 缺少 'max' 字段"},
};

TEST(DocumentCheck, UnknownMembersAreToldAndMissingOnesFailNamingTheEntry) {
  for (const MemberCase& c : kMemberCases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    Json doc = well();
    c.change(doc);
    const auto run = run_stage_on(doc);
    EXPECT_TRUE(contains(run.out, "\n⚠️ " + c.warning + "\n")) << run.out;
    EXPECT_EQ(run.result.ok, c.error.empty()) << run.out;
    if (c.error.empty()) continue;
    EXPECT_TRUE(contains(run.result.message, c.error)) << run.result.message;
    EXPECT_FALSE(fs::exists("design_check.csv"));
  }
}

TEST(DocumentCheck, ASoundDocumentGetsNoWarning) {
  TempWorkDir dir;
  const auto run = run_stage_on(well());
  ASSERT_TRUE(run.result.ok) << run.out;
  EXPECT_FALSE(contains(run.out, "⚠️")) << run.out;
  EXPECT_TRUE(contains(run.out, "✓ 设计校核: 未发现问题\n"));
}

// ---------------------------------------------------------------------------
// Well type names

TEST(DocumentCheck, ChineseTypeNamesGiveTheFilesOfTheEnglishOnes) {
  const std::pair<const char*, const char*> names[] = {
      {"straight well", "直井"}, {"deviated well", "定向井"}, {"horizontal well", " 水平井 "}};
  const char* const files[] = {"deviationData.csv", "hole_sections.csv", "casing_sections.csv", "design_check.csv"};
  for (const auto& [english, chinese] : names) {
    SCOPED_TRACE(english);
    std::vector<std::string> expected;
    for (const char* type : {english, chinese}) {
      TempWorkDir dir;
      Json doc = well();
      doc["wellType"] = type;
      // Judged for deviated and horizontal wells only; a straight well gets its
      // trajectory from its completion ("直井" alone failed for want of it).
      doc["deviationData"]["DistanceAB_m"] = 1000;
      if (english == std::string("straight well")) doc.erase("deviationData");
      const auto run = run_stage_on(doc);
      ASSERT_TRUE(run.result.ok) << run.out;
      EXPECT_EQ(contains(read_file("design_check.csv"), "AB点距离"), english != std::string("straight well"));
      std::vector<std::string> got;
      for (const char* file : files) got.push_back(read_file(file));
      if (expected.empty()) expected = got;
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(DocumentCheck, AnUnknownTypeListsTheAcceptedValues) {
  for (const char* type : {"vertical", "S型井"}) {
    SCOPED_TRACE(type);
    TempWorkDir dir;
    Json doc = well();
    doc["wellType"] = type;
    const std::string text = dump_json_pretty(doc);
    write_file("well_data.json", text);
    const auto run = test::run_stage(data_process::main);
    ASSERT_FALSE(run.result.ok);
    EXPECT_EQ(run.result.message, std::string("wellType 的值 \"") + type +
                                      "\" 不是已知的井类型，可用的值: straight well、deviated well、horizontal "
                                      "well、直井、定向井、水平井");
    EXPECT_FALSE(contains(run.out, "deviationData"));
    EXPECT_FALSE(fs::exists("stratigraphy_raw.csv"));
    EXPECT_EQ(read_file("well_data.json"), text);
  }
}

// ---------------------------------------------------------------------------
// Values that are no numbers: named by their entry, and no design findings

struct ValueCase {
  const char* title;
  std::function<void(Json&)> change;
  std::string error;
};

const ValueCase kValueCases[] = {
    {"a depth written with its unit", [](Json& d) { hole(d, 2)["bottomDepth_m"] = "3000m"; },
     "wellboreStructure.holeSections[2].bottomDepth_m 应为数字，实际为文本 \"3000m\""},
    {"a diameter written with its unit", [](Json& d) { hole(d, 1)["diameter_mm"] = "311.1mm"; },
     "wellboreStructure.holeSections[1].diameter_mm 应为数字，实际为文本 \"311.1mm\""},
    {"a casing top written with its unit", [](Json& d) { casing(d, 1)["topDepth_m"] = "0m"; },
     "wellboreStructure.casingSections[1].topDepth_m 应为数字，实际为文本 \"0m\""},
    {"a target depth written with its unit", [](Json& d) { d["deviationData"]["targetPointB_m"] = "3000m"; },
     "deviationData.targetPointB_m 应为数字，实际为文本 \"3000m\""},
    {"a pore pressure left empty", [](Json& d) { d["drillingFluidAndPressure"][0]["porePressure_gcm3"] = nullptr; },
     "drillingFluidAndPressure[0].porePressure_gcm3 应为数字，实际为空值 null"},
    {"a total depth written with its unit", [](Json& d) { d["totalDepth_m"] = "3000m"; },
     "totalDepth_m 应为数字，实际为文本 \"3000m\""},
};

TEST(DocumentCheck, ValueErrorsNameTheirEntryAndTheDesignCheckIsWithheld) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    Json doc = well();
    c.change(doc);
    const auto run = run_stage_on(doc);
    ASSERT_FALSE(run.result.ok) << run.out;
    EXPECT_TRUE(contains(run.result.message, c.error)) << run.result.message;
    EXPECT_FALSE(contains(run.out, "CSV文件失败: 第")) << run.out;
    // A partial programme would give findings of entries that are only missing.
    EXPECT_FALSE(fs::exists("design_check.csv"));
    EXPECT_FALSE(contains(run.out, "设计校核 1")) << run.out;
    if (fs::exists("well_structure_report.md")) {
      const std::string report = read_text("well_structure_report.md");
      EXPECT_TRUE(contains(report, "设计校核: 未进行")) << report;
      EXPECT_FALSE(contains(report, "## 设计校核")) << report;
    }
  }
}

// The same faults with a design check that would find something: it is
// withheld all the same, and a clean run of the fixed document finds it.
TEST(DocumentCheck, AFailedStageWritesNoFindingsEvenWhereThereAreSome) {
  TempWorkDir dir;
  Json doc = well();
  casing(doc, 1)["od_mm"] = 311.1;  // as wide as its hole: an error of the design
  const auto sound = run_stage_on(doc);
  ASSERT_TRUE(sound.result.ok) << sound.out;
  EXPECT_TRUE(contains(sound.out, "设计校核 1（错误"));
  fs::remove("design_check.csv");

  hole(doc, 2)["bottomDepth_m"] = "3000m";
  const auto failed = run_stage_on(doc);
  ASSERT_FALSE(failed.result.ok);
  EXPECT_TRUE(contains(
      failed.out, "ℹ️ 设计校核未进行: 数据处理未完成，不对不完整的井身方案做校核\n"))
      << failed.out;
  EXPECT_FALSE(contains(failed.out, "设计校核 1（"));
  EXPECT_FALSE(fs::exists("design_check.csv"));
  EXPECT_TRUE(contains(failed.result.message, "design_check.csv")) << "named among the files not made";
}

// ---------------------------------------------------------------------------
// Survey numbers in files and messages

// A vertical well's section is 0 whatever its azimuth; 0 × cos 200° is -0.
TEST(SurveyNumbers, NoNegativeZeroInTheSurveyFile) {
  TempWorkDir dir;
  Json doc = well();
  doc["wellType"] = "straight well";
  doc["surveyStations"] = parse_json_text(R"([{"md_m": 0, "inc_deg": 0, "azi_deg": 0},
      {"md_m": 1500, "inc_deg": 0, "azi_deg": 200}, {"md_m": 3000, "inc_deg": 0, "azi_deg": 200}])");
  doc["verticalSectionAzimuth_deg"] = 200;
  const auto run = run_stage_on(doc);
  ASSERT_TRUE(run.result.ok) << run.out;
  const std::string survey = read_file("survey.csv");
  EXPECT_FALSE(contains(survey, "-0.0")) << survey;
  EXPECT_TRUE(contains(survey, "\r\n3000.0,0.0,200.0,3000.0,0.0,0.0,0.0,0.0\r\n")) << survey;
  const std::string report = read_text("well_structure_report.md");
  EXPECT_TRUE(contains(report, "井底视平移 0.00m")) << report;
}

// A depth typed 1e300 is told in its own form, not as 300 digits. The
// station lies far below the hole, so the path stops at the hole's bottom
// and the design check names the station by its depth.
TEST(SurveyNumbers, AHugeDepthIsToldShort) {
  TempWorkDir dir;
  Json doc = well();
  doc["surveyStations"][2]["md_m"] = 1e300;
  const auto run = run_stage_on(doc);
  ASSERT_TRUE(run.result.ok) << run.out;
  const std::string findings = read_text("design_check.csv");
  EXPECT_TRUE(contains(findings, "测斜最深测点 1e+300m")) << findings;
  for (const std::string& text : {run.out, findings, read_text("well_structure_report.md")}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 400u) << line;
  }
}

// ---------------------------------------------------------------------------
// The Markdown report

// Every "---" rule has a blank line above it: without one, Markdown reads the
// line above as a heading.
void expect_blank_line_above_every_rule(const std::string& report) {
  std::istringstream lines(report);
  std::string line, above = "(start)";
  int rules = 0;
  while (std::getline(lines, line)) {
    if (line == "---") {
      ++rules;
      EXPECT_EQ(above, "") << "rule " << rules << " in\n" << report;
    }
    above = line;
  }
  EXPECT_GE(rules, 5);
}

TEST(Report, RulesTypesAndMissingValues) {
  struct Case {
    const char* title;
    std::function<void(Json&)> change;
    std::vector<std::string> lines;  // lines of the report
  };
  const std::vector<Case> cases = {
      {"deviated", [](Json&) {}, {"| 井型 | deviated well（定向井） |", "设计校核: 未发现问题"}},
      {"horizontal in Chinese", [](Json& d) { d["wellType"] = "水平井"; }, {"| 井型 | horizontal well（水平井） |"}},
      // A straight well's completion sets A and B to null: "None m" before.
      {"straight",
       [](Json& d) { d["wellType"] = "straight well"; },
       {"| 井型 | straight well（直井） |", "| 目标点A深度 | 未给出 |", "| 目标点B深度 | 未给出 |"}},
      {"no name, no type",
       [](Json& d) {
         d.erase("wellName");
         d.erase("wellType");
       },
       {"| 井名 | 未给出 |", "| 井型 | 未给出 |"}},
      {"a failed stage",
       [](Json& d) { hole(d, 1)["diameter_mm"] = "311.1mm"; },
       {"设计校核: 未进行（数据处理未完成，不对不完整的井身方案做校核）", "| 执行状态 | 部分失败 |"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    Json doc = well();
    c.change(doc);
    run_stage_on(doc);
    const std::string report = read_text("well_structure_report.md");
    for (const auto& line : c.lines) EXPECT_TRUE(contains(report, "\n" + line + "\n")) << line << "\n" << report;
    EXPECT_FALSE(contains(report, "None")) << report;
    EXPECT_FALSE(contains(report, "N/A")) << report;
    expect_blank_line_above_every_rule(report);
  }
}

}  // namespace
}  // namespace well
