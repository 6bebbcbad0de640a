// End-to-end runs of the data_process executable in a temporary working
// directory: the ten CSV files per well type against hand-derived files, the
// detailed report, and the failure paths of the stage.
#include <gtest/gtest.h>

#include "json_io.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::read_text;
using test::run_executable;
using test::source_path;
using test::TempWorkDir;
using test::write_file;

// Raw and mapped file of the five tables, in pairs. design_check.csv also counts as a file of the
// stage, as the failure message further down shows, but its content is not compared here.
const char* const kCsvFiles[] = {
    "stratigraphy_raw.csv",    "stratigraphy.csv",   "drilling_fluid_pressure_raw.csv", "drilling_fluid_pressure.csv",
    "deviationData_raw.csv",   "deviationData.csv",  "hole_sections_raw.csv",           "hole_sections.csv",
    "casing_sections_raw.csv", "casing_sections.csv"};

// Goes through source_path because the tests run inside a temporary directory, where a plain
// relative path would not find the fixtures.
fs::path fixture(const std::string& well, const std::string& file) {
  return source_path("tests/data/data_process/" + well + "/" + file);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WellTypes : public testing::TestWithParam<const char*> {};

TEST_P(WellTypes, TenCsvFilesAsDerivedByHand) {
  TempWorkDir dir;
  const std::string well = GetParam();
  // Kept as read, so that the backup of the straight well, or the untouched document of the other
  // two, can be compared with it after the run.
  const std::string document = read_file(fixture(well, "well_data.json"));
  write_file("well_data.json", document);
  auto r = run_executable("data_process");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* file : kCsvFiles) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(read_file(file), read_file(fixture(well, std::string("expected/") + file)));
  }
  const std::string report = read_text("well_structure_report.md");
  EXPECT_TRUE(contains(report, "| 执行状态 | 成功 |"));
  // The run gets no detail code, so the report must be the concise one without coordinates.
  EXPECT_FALSE(contains(report, "关键坐标计算过程"));
  EXPECT_TRUE(contains(r.out, "✓ 简洁Markdown报告已保存: well_structure_report.md\n"));
  // Only the straight well is rewritten, after a byte-exact backup.
  EXPECT_EQ(fs::exists("well_data_backup.json"), well == "straight");
  if (well == "straight") {
    EXPECT_EQ(read_file("well_data_backup.json"), document);
    EXPECT_EQ(parse_json_text(read_text("well_data.json"))["totalDepth_m"], 2500);
  } else {
    EXPECT_EQ(read_file("well_data.json"), document);
  }
}

// The values serve twice: as folder names below the fixture directory and as the switch for the
// rewrite checks in the test body.
INSTANTIATE_TEST_SUITE_P(DataStage, WellTypes, testing::Values("straight", "deviated", "horizontal"));

TEST(DataStage, DetailModeAddsTheCoordinatesAndNeverShowsTheCode) {
  TempWorkDir dir;
  write_file("well_data.json", read_file(fixture("deviated", "well_data.json")));  // Key ab12345678
  // The code comes in through the environment. Detail mode needs it to equal the Key inside the
  // document.
  auto r = run_executable("data_process", {}, {{"WELL_DETAIL_KEY", "ab12345678"}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(contains(r.out, "ab12345678"));
  EXPECT_TRUE(contains(r.out, "✓ 检测到详细报告生成条件，将生成详细Markdown报告\n"));
  // R = 1.6540 / sin 60° = 1.9099 and the centre lies R to the right of the kickoff point, 8.1230
  // + 1.9099 = 10.0329. A is at 10.0329 - R cos 60° = 9.0779. B lies 2 cm further on at 60° from
  // the vertical: 1.7321 across and 1.0 down. The virtual point has the x midway between A and B
  // and sits 0.5 cm below B.
  EXPECT_TRUE(contains(read_text("well_structure_report.md"),
                       "## 关键坐标计算过程\n以下是井眼轨迹关键坐标的计算过程：\n"
                       "- 辅助圆半径 R = (4.6540 - 3.0000) / sin(60.0°) = 1.9099cm\n"
                       "- 辅助圆圆心坐标 = (10.0329, 3.0000)cm\n"
                       "- A点坐标 = (9.0779, 4.6540)cm\n"
                       "- B点坐标 = (10.8100, 5.6540)cm\n"
                       "- 虚拟点坐标: (9.9440, 6.1540)cm\n"
                       "- 造斜点坐标 = (8.1230, 3.0000)cm\n\n---\n"));
}

TEST(DataStage, StratigraphyFailureEndsWithStatusOneAfterTheReport) {
  TempWorkDir dir;
  write_file("well_data.json", R"({"wellName": "无地层井", "wellType": "deviated well"})");
  auto r = run_executable("data_process");
  EXPECT_EQ(r.status, 1);
  // The extractor reports its failed step first, then the pipeline repeats the same message as its
  // own failure.
  EXPECT_TRUE(contains(r.out, "❌ 第一步失败: JSON数据中缺少 'stratigraphy' 字段\n"));
  EXPECT_TRUE(contains(r.out, "\n❌ 流水线执行失败: JSON数据中缺少 'stratigraphy' 字段\n"));
  EXPECT_FALSE(contains(r.out, "【第二阶段】"));
  // The error stream gets the user's words, no internal type name.
  EXPECT_TRUE(contains(r.err, "JSON数据中缺少 'stratigraphy' 字段\n")) << r.err;
  EXPECT_FALSE(contains(r.err, "well::")) << r.err;
  // The document did load, so a report is still written. It lists no finished steps and a status
  // of partial failure.
  const std::string report = read_text("well_structure_report.md");
  EXPECT_TRUE(contains(report, "| 执行状态 | 部分失败 |"));
  EXPECT_TRUE(contains(report, "## 处理步骤\n\n---\n"));
  EXPECT_TRUE(contains(report, "- `stratigraphy.csv` (未生成)\n"));
}

TEST(DataStage, MissingDocumentFailsWithoutAReport) {
  TempWorkDir dir;
  auto r = run_executable("data_process", {"absent.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "⚠️ 井数据加载失败: [Errno 2] No such file or directory: 'absent.json'\n"));
  // The cause stands last, not a missing member of an empty document.
  EXPECT_TRUE(contains(r.out, "❌ 流水线执行: 井数据加载失败: [Errno 2] No such file or directory: 'absent.json'\n"));
  // Going on with an empty document would add a complaint about the missing stratigraphy and hide
  // the real cause.
  EXPECT_FALSE(contains(r.out, "stratigraphy"));
  EXPECT_FALSE(fs::exists("well_structure_report.md"));
  EXPECT_FALSE(fs::exists("stratigraphy_raw.csv"));
}

// A raw file left by an earlier run belongs to another document: it is not
// mapped into this one.
TEST(DataStage, FailingExtractorIsLoggedAndAnEarlierRawFileIsNotMapped) {
  TempWorkDir dir;
  // Dropping one member makes one extractor fail while the others still have their input. The
  // horizontal fixture is used unchanged otherwise, and its type is not subject to the rewrite.
  Json doc = parse_json_text(read_file(fixture("horizontal", "well_data.json")));
  doc.erase("drillingFluidAndPressure");
  write_file("my well.json", dump_json_pretty(doc));
  auto r = run_executable("data_process", {"my well.json"});
  // The other files are made, but the stage fails: one of its files is missing.
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "❌ 钻井液原始数据提取: JSON数据中缺少 'drillingFluidAndPressure' 字段\n"));
  EXPECT_TRUE(contains(r.out,
                       "❌ 数据处理未完成: 钻井液原始数据提取: JSON数据中缺少 'drillingFluidAndPressure' 字段；"
                       "未生成: drilling_fluid_pressure.csv, design_check.csv\n"));
  EXPECT_TRUE(
      contains(r.out, "⚠️ 原始文件 drilling_fluid_pressure_raw.csv 不存在，跳过钻井液数据映射\n"));
  EXPECT_FALSE(fs::exists("drilling_fluid_pressure.csv"));
  const std::string report = read_text("well_structure_report.md");
  EXPECT_TRUE(contains(report, "| 执行状态 | 部分失败 |"));
  // Failed steps show in the status alone; the step list holds the successful ones.
  EXPECT_FALSE(contains(report, "- 钻井液"));
  EXPECT_TRUE(contains(report, "- 井筒段数据映射: 文件生成成功\n"));

  // The planted file is well formed and would map without error. What keeps it out is that this
  // run did not write it.
  write_file("drilling_fluid_pressure_raw.csv",
             read_file(fixture("horizontal", "expected/drilling_fluid_pressure_raw.csv")));
  r = run_executable("data_process", {"my well.json"});
  ASSERT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out,
                       "⚠️ 原始文件 drilling_fluid_pressure_raw.csv "
                       "不是本次运行生成的（保留的是之前运行的文件），"
                       "跳过钻井液数据映射\n"));
  EXPECT_FALSE(fs::exists("drilling_fluid_pressure.csv"));
}

}  // namespace
}  // namespace well
