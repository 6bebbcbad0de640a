// In-process tests of the data stage: stratigraphy and drilling fluid
// extractors, the Markdown report, the straight-well write-back, the report
// decision and the coordinate calculation.
#include <cstdlib>
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include "csv.h"
#include "data_process.h"
#include "files.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::csv_text;
using test::read_file;
using test::TempWorkDir;
using test::write_file;

const std::string kBom = "\xEF\xBB\xBF";

// Console output of `body`, and the message of the error it raised ("" if none).
struct Outcome {
  std::string console;
  std::string error;
};

Outcome run_captured(const std::function<void()>& body) {
  Outcome o;
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  std::cout.flush();
  o.console = testing::internal::GetCapturedStdout();
  return o;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs both stratigraphy steps on a document given as JSON text.
Outcome map_stratigraphy(const std::string& document) {
  return run_captured([&] {
    StratigraphyExtractor ex("well_data.json");
    ex.process_step1_extract_with_data(parse_json_text(document));
    ex.process_step2_map();
  });
}

// ---------------------------------------------------------------------------
// Stratigraphy

TEST(Stratigraphy, TwoLayerColumnAndDepthMapping) {
  TempWorkDir dir;
  auto o = map_stratigraphy(R"({"stratigraphy": [
      {"name": "B", "topDepth_m": 1000, "bottomDepth_m": 3000},
      {"name": "A", "topDepth_m": 0, "bottomDepth_m": 1000}]})");
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(read_file("stratigraphy.csv"),
            csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注",
                      "1,A,0.0,1000.0,1000.0,3.3333,0.0,3.3333,映射厚度 = 1000.0m / 3000.0m × 10.0cm = 3.3333cm",
                      "2,B,1000.0,3000.0,2000.0,6.6667,3.3333,10.0,映射厚度 = 2000.0m / 3000.0m × 10.0cm = 6.6667cm"}));
  EXPECT_TRUE(contains(o.console, "总实际厚度: 3000.0m\n总映射厚度: 10.0cm\n"));
  EXPECT_TRUE(contains(o.console, "✓ 所有地层映射厚度均大于最小值\n"));

  testing::internal::CaptureStdout();
  const auto mapping = DepthMappingMixin::load_stratigraphy_mapping("stratigraphy.csv");
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(DepthMappingMixin::calculate_mapped_depth(500, mapping), 1.66665, 1e-12);
  EXPECT_DOUBLE_EQ(DepthMappingMixin::calculate_mapped_depth(1000, mapping), 3.3333);
  EXPECT_NEAR(DepthMappingMixin::calculate_mapped_depth(2000, mapping), 6.66665, 1e-12);
  EXPECT_DOUBLE_EQ(DepthMappingMixin::calculate_mapped_depth(3300, mapping), 11.0);
}

TEST(Stratigraphy, ThinLayerIsRaisedToTheMinimumAndTheColumnGrows) {
  TempWorkDir dir;
  auto o = map_stratigraphy(R"({"stratigraphy": [
      {"name": "厚层", "topDepth_m": 0, "bottomDepth_m": 1000},
      {"name": "薄层", "topDepth_m": 1000, "bottomDepth_m": 1001},
      {"name": "底层", "topDepth_m": 1001, "bottomDepth_m": 3000}]})");
  ASSERT_EQ(o.error, "");
  const std::string mapped = read_file("stratigraphy.csv");
  EXPECT_TRUE(contains(mapped, "\r\n2,薄层,1000.0,1001.0,1.0,0.24,3.3333,3.5733,原映射厚度 = 0.0033cm，调整至最小值 0.24cm\r\n"));
  EXPECT_TRUE(contains(mapped, "\r\n3,底层,1001.0,3000.0,1999.0,6.6633,3.5733,10.2367,"));
  EXPECT_TRUE(contains(o.console, "  调整地层 '薄层': 0.0033cm -> 0.24cm\n"));
  EXPECT_TRUE(contains(o.console, "✓ 共调整了 1 个地层的映射厚度到最小值 0.24cm\n"));
  EXPECT_TRUE(contains(o.console, "  实际映射厚度总计: 10.2367cm\n"));
}

TEST(Stratigraphy, FirstLayerBelowZeroStillStartsTheColumn) {
  TempWorkDir dir;
  auto o = map_stratigraphy(R"({"stratigraphy": [
      {"name": "A", "topDepth_m": 50, "bottomDepth_m": 1050},
      {"name": "B", "topDepth_m": 1050, "bottomDepth_m": 2050}]})");
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(contains(read_file("stratigraphy.csv"), "\r\n1,A,50.0,1050.0,1000.0,5.0,0.0,5.0,"));
  testing::internal::CaptureStdout();
  const auto mapping = DepthMappingMixin::load_stratigraphy_mapping("stratigraphy.csv");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(DepthMappingMixin::calculate_mapped_depth(0, mapping), 0.0);
  EXPECT_EQ(DepthMappingMixin::calculate_mapped_depth(50, mapping), 0.0);
}

TEST(Stratigraphy, RawFileSortsKeepsFormsAndSkipsIncompleteLayers) {
  TempWorkDir dir;
  const std::string layers = R"([
      {"name": "C", "topDepth_m": 2000.0, "bottomDepth_m": 3000.0},
      {"name": "A", "topDepth_m": 0, "bottomDepth_m": 500},
      {"topDepth_m": 500, "bottomDepth_m": 800},
      {"name": "D", "topDepth_m": 500, "bottomDepth_m": 2000},
      {"name": "B", "topDepth_m": 800, "bottomDepth_m": null},
      {"name": "", "topDepth_m": 900, "bottomDepth_m": 1000}])";
  auto o = map_stratigraphy(R"({"stratigraphy": )" + layers + "}");
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(read_file("stratigraphy_raw.csv"),
            csv_text({"序号,地层名称,顶部深度_m,底部深度_m", "1,A,0,500", "3,D,500,2000", "6,C,2000.0,3000.0"}));
  EXPECT_TRUE(contains(o.console, "  总共导出 6 个地层\n"));
  const auto mapped = read_csv_records("stratigraphy.csv");
  ASSERT_EQ(mapped.size(), 3u);
  EXPECT_EQ(mapped.rows()[2].at("序号"), "3");
  EXPECT_EQ(mapped.rows()[2].at("地层名称"), "C");
}

TEST(Stratigraphy, DeepestFirstGivesTheSameFiles) {
  TempWorkDir dir;
  ASSERT_EQ(map_stratigraphy(R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 700},
      {"name": "B", "topDepth_m": 700, "bottomDepth_m": 1900}]})").error, "");
  const std::string raw = read_file("stratigraphy_raw.csv"), mapped = read_file("stratigraphy.csv");
  ASSERT_EQ(map_stratigraphy(R"({"stratigraphy": [{"name": "B", "topDepth_m": 700, "bottomDepth_m": 1900},
      {"name": "A", "topDepth_m": 0, "bottomDepth_m": 700}]})").error, "");
  EXPECT_EQ(read_file("stratigraphy_raw.csv"), raw);
  EXPECT_EQ(read_file("stratigraphy.csv"), mapped);
}

TEST(Stratigraphy, EmptyListGivesHeaderOnlyFilesAndNoMapping) {
  TempWorkDir dir;
  ASSERT_EQ(map_stratigraphy(R"({"stratigraphy": []})").error, "");
  EXPECT_EQ(read_file("stratigraphy_raw.csv"), csv_text({"序号,地层名称,顶部深度_m,底部深度_m"}));
  EXPECT_EQ(read_file("stratigraphy.csv"),
            csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注"}));
  testing::internal::CaptureStdout();
  const auto mapping = DepthMappingMixin::load_stratigraphy_mapping("stratigraphy.csv");
  testing::internal::GetCapturedStdout();
  EXPECT_THROW(DepthMappingMixin::calculate_mapped_depth(100, mapping), std::runtime_error);
}

TEST(Stratigraphy, OverflowingTotalStaysInfiniteAndRaisesEveryLayer) {
  TempWorkDir dir;
  auto o = map_stratigraphy(R"({"stratigraphy": [{"name": "A", "topDepth_m": -1e308, "bottomDepth_m": 0},
      {"name": "B", "topDepth_m": 0, "bottomDepth_m": 1e308}]})");
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(contains(o.console, "总实际厚度: infm\n"));
  EXPECT_TRUE(contains(o.console, "✓ 共调整了 2 个地层的映射厚度到最小值 0.24cm\n"));
  EXPECT_TRUE(contains(read_file("stratigraphy.csv"),
                       "\r\n2,B,0.0,1e+308,1e+308,0.24,0.24,0.48,原映射厚度 = 0.0000cm，调整至最小值 0.24cm\r\n"));
}

struct FailureCase {
  const char* title;
  const char* document;  // nullptr: step 2 without step 1
  const char* step_line;
  const char* message;   // the error's message (a prefix where details follow)
};

TEST(Stratigraphy, FailuresAreReportedAndPassedOn) {
  const FailureCase cases[] = {
      {"absent", "{}", "❌ 第一步失败: ", "JSON数据中缺少 'stratigraphy' 字段"},
      {"not a list", R"({"stratigraphy": {"name": "A"}})", "❌ 第一步失败: ", "stratigraphy字段应该是一个列表"},
      {"sort key missing", R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 1},
          {"name": "B", "bottomDepth_m": 2}]})", "❌ 第一步失败: ", "'topDepth_m'"},
      {"sort key null", R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 1},
          {"name": "B", "topDepth_m": null, "bottomDepth_m": 2}]})", "❌ 第一步失败: ", "'<' not supported between instances of 'NoneType' and 'int'"},
      {"zero thickness", R"({"stratigraphy": [{"name": "A", "topDepth_m": 100, "bottomDepth_m": 100}]})",
       "❌ 第二步失败: ", "总实际厚度为0，无法计算映射厚度"},
      {"not a number", R"({"stratigraphy": [{"name": "A", "topDepth_m": "abc", "bottomDepth_m": 100}]})",
       "❌ 第二步失败: ", "读取原始CSV文件失败: could not convert string to float: 'abc'"},
      {"raw file missing", nullptr, "❌ 第二步失败: ", "原始数据文件 stratigraphy_raw.csv 不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    Outcome o = c.document ? map_stratigraphy(c.document)
                           : run_captured([] { StratigraphyExtractor("well_data.json").process_step2_map(); });
    EXPECT_EQ(o.error.rfind(c.message, 0), 0u) << o.error;
    EXPECT_TRUE(contains(o.console, c.step_line + o.error + "\n"));
    EXPECT_FALSE(fs::exists("stratigraphy.csv"));
  }
}

// ---------------------------------------------------------------------------
// Drilling fluid

Outcome run_fluid(const std::string& document, bool map_too) {
  write_file("well_data.json", document);
  return run_captured([&] {
    DrillingFluidExtractor ex("well_data.json");
    ex.process_step1_extract();
    if (map_too) ex.process_step2_map();
  });
}

void write_simple_stratigraphy() {
  write_file("stratigraphy.csv",
             csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注",
                       "1,A,0.0,1000.0,1000.0,5.0,0.0,5.0,x", "2,B,1000.0,2000.0,1000.0,5.0,5.0,10.0,x"}));
}

TEST(DrillingFluid, EmptyWindowBoundIsAnEmptyCellAndStopsTheMapping) {
  TempWorkDir dir;
  write_simple_stratigraphy();
  auto o = run_fluid(R"({"drillingFluidAndPressure": [
      {"topDepth_m": 500, "bottomDepth_m": 2400, "porePressure_gcm3": 1.2, "pressureWindow_gcm3": {"min": null, "max": 1.4}},
      {"topDepth_m": 0, "bottomDepth_m": 500, "porePressure_gcm3": 1, "pressureWindow_gcm3": {"min": 1.1, "max": 1.2}}]})",
                     true);
  EXPECT_EQ(read_file("drilling_fluid_pressure_raw.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,泥浆密度窗口最大值_gcm3",
                      "1,0,500,1,1.1,1.2", "2,500,2400,1.2,,1.4"}));
  EXPECT_EQ(o.error, "读取原始CSV文件失败: could not convert string to float: ''");
  EXPECT_TRUE(contains(o.console, "❌ 第二步失败: " + o.error + "\n"));
  EXPECT_FALSE(fs::exists("drilling_fluid_pressure.csv"));
}

TEST(DrillingFluid, MapsBelowTheColumnProportionally) {
  TempWorkDir dir;
  write_simple_stratigraphy();
  auto o = run_fluid(R"({"drillingFluidAndPressure": [
      {"topDepth_m": 1500, "bottomDepth_m": 2400, "porePressure_gcm3": 1.2, "pressureWindow_gcm3": {"min": 1.25, "max": 1.4}}]})",
                     true);
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(contains(read_file("drilling_fluid_pressure.csv"),
                       "\r\n1,1500.0,2400.0,900.0,1.2,1.25,1.4,7.5,12.0,由地层1500.0m-2400.0m映射\r\n"));
}

TEST(DrillingFluid, FailuresAreReportedAndPassedOn) {
  const FailureCase cases[] = {
      {"document missing", nullptr, "❌ 第一步失败: ", "文件 well_data.json 不存在"},
      {"bad JSON", "{", "❌ 第一步失败: ", "JSON文件格式错误: "},
      {"absent", "{}", "❌ 第一步失败: ", "JSON数据中缺少 'drillingFluidAndPressure' 字段"},
      {"not a list", R"({"drillingFluidAndPressure": 3})", "❌ 第一步失败: ", "drillingFluidAndPressure字段应该是一个列表"},
      {"window without max", R"({"drillingFluidAndPressure": [{"topDepth_m": 0, "bottomDepth_m": 1,
          "porePressure_gcm3": 1, "pressureWindow_gcm3": {"min": 1}}]})",
       "❌ 第一步失败: ", "导出原始CSV文件失败: 'max'"},
      {"window a number", R"({"drillingFluidAndPressure": [{"topDepth_m": 0, "bottomDepth_m": 1,
          "porePressure_gcm3": 1, "pressureWindow_gcm3": 1.5}]})",
       "❌ 第一步失败: ", "导出原始CSV文件失败: 'float' object is not subscriptable"},
      {"window a list", R"({"drillingFluidAndPressure": [{"topDepth_m": 0, "bottomDepth_m": 1,
          "porePressure_gcm3": 1, "pressureWindow_gcm3": [1, 2]}]})",
       "❌ 第一步失败: ", "导出原始CSV文件失败: list indices must be integers or slices, not str"},
      {"window a text", R"({"drillingFluidAndPressure": [{"topDepth_m": 0, "bottomDepth_m": 1,
          "porePressure_gcm3": 1, "pressureWindow_gcm3": "1-2"}]})",
       "❌ 第一步失败: ", "导出原始CSV文件失败: string indices must be integers, not 'str'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    Outcome o = c.document ? run_fluid(c.document, false)
                           : run_captured([] { DrillingFluidExtractor("well_data.json").process_step1_extract(); });
    EXPECT_EQ(o.error.rfind(c.message, 0), 0u) << o.error;
    EXPECT_TRUE(contains(o.console, c.step_line + o.error + "\n"));
  }
}

TEST(DrillingFluid, RowsBeforeABadWindowStayInTheRawFile) {
  TempWorkDir dir;
  auto o = run_fluid(R"({"drillingFluidAndPressure": [
      {"topDepth_m": 500, "bottomDepth_m": 900, "porePressure_gcm3": 1.2, "pressureWindow_gcm3": {"max": 1.4}},
      {"topDepth_m": 0, "bottomDepth_m": 500, "porePressure_gcm3": 1, "pressureWindow_gcm3": {"min": 1.1, "max": 1.2}}]})",
                     false);
  EXPECT_EQ(o.error, "导出原始CSV文件失败: 'min'");
  EXPECT_EQ(read_file("drilling_fluid_pressure_raw.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,泥浆密度窗口最大值_gcm3",
                      "1,0,500,1,1.1,1.2"}));
}

TEST(DrillingFluid, EmptyListGivesHeaderOnlyFiles) {
  TempWorkDir dir;
  write_simple_stratigraphy();
  ASSERT_EQ(run_fluid(R"({"drillingFluidAndPressure": []})", true).error, "");
  EXPECT_EQ(read_file("drilling_fluid_pressure.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,厚度_m,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,泥浆密度窗口最大值_gcm3,"
                      "映射顶部_cm,映射底部_cm,备注"}));
}

// ---------------------------------------------------------------------------
// Markdown report

std::string without_times(const std::string& report) {
  return std::regex_replace(report, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"), "<T>");
}

TEST(Report, ConciseReportOfANormalisedStraightWell) {
  TempWorkDir dir;
  write_file("stratigraphy.csv", "abcde");
  MarkdownReportGenerator gen;
  gen.add_success("地层原始数据提取: 文件生成成功");
  gen.add_warning("不出现在报告中");
  const Json doc = parse_json_text(R"({"wellName": "报告井", "wellType": "straight well", "totalDepth_m": 1500.0,
      "stratigraphy": [{"name": "L1", "topDepth_m": 0, "bottomDepth_m": 100}, {"name": "L2", "topDepth_m": 100},
        {"topDepth_m": 200, "bottomDepth_m": 300}, {"name": "L4", "topDepth_m": 300, "bottomDepth_m": 400},
        {"name": "L5", "topDepth_m": 400, "bottomDepth_m": 500}, {"name": "L6", "topDepth_m": 500, "bottomDepth_m": 600},
        {"name": "L7", "topDepth_m": 600, "bottomDepth_m": 700}],
      "deviationData": {"kickoffPoint_m": 1500.0, "deviationAngle_deg": 0, "targetPointA_m": null, "targetPointB_m": null}})");
  EXPECT_EQ(without_times(gen.generate_report(doc, false)),
            "# 井身结构图生成报告\n**生成时间:** <T>\n---\n"
            "## 井数据摘要\n### 基本信息\n| 属性 | 值 |\n| --- | --- |\n| 井名 | 报告井 |\n| 总深度 | 1500.0 m |\n"
            "| 井型 | straight well |\n\n"
            "### 地层信息\n共 7 个地层\n| 序号 | 地层名称 | 顶部深度(m) | 底部深度(m) |\n| --- | --- | --- | --- |\n"
            "| 1 | L1 | 0 | 100 |\n| 2 | L2 | 100 | 0 |\n| 3 | N/A | 200 | 300 |\n| 4 | L4 | 300 | 400 |\n"
            "| 5 | L5 | 400 | 500 |\n| ... | ... | ... | ... |\n\n"
            "### 井眼轨迹信息\n| 参数 | 值 |\n| --- | --- |\n| 造斜点深度 | 1500.0 m |\n| 井斜角度 | 0° |\n"
            "| 目标点A深度 | None m |\n| 目标点B深度 | None m |\n\n---\n"
            "## 执行摘要\n| 项目 | 值 |\n| --- | --- |\n| 井名 | 报告井 |\n| 总深度 | 1500.0 m |\n| 井型 | straight well |\n"
            "| 执行时间 | <T> |\n| 执行状态 | 成功 |\n\n---\n"
            "## 处理步骤\n- 地层原始数据提取: 文件生成成功\n---\n"
            "## 生成文件\n- `stratigraphy.csv` (5 bytes)\n- `drilling_fluid_pressure.csv` (未生成)\n"
            "- `deviationData.csv` (未生成)\n- `hole_sections.csv` (未生成)\n- `casing_sections.csv` (未生成)\n---\n"
            "*报告生成完成*\n");
}

TEST(Report, CoordinatesOnlyInDetailModeAndErrorsTurnTheStatus) {
  TempWorkDir dir;
  MarkdownReportGenerator gen;
  gen.add_error("钻井液原始数据提取: 失败原因");
  gen.add_coordinate_calculation("A点坐标 = (1.0000, 2.0000)cm");
  const Json doc = parse_json_text(R"({"wellName": "W"})");
  const std::string detailed = gen.generate_report(doc, true);
  EXPECT_TRUE(contains(detailed, "| 执行状态 | 部分失败 |\n"));
  EXPECT_FALSE(contains(detailed, "失败原因"));
  EXPECT_TRUE(contains(detailed, "---\n## 关键坐标计算过程\n以下是井眼轨迹关键坐标的计算过程：\n"
                                 "- A点坐标 = (1.0000, 2.0000)cm\n---\n## 生成文件\n"));
  EXPECT_FALSE(contains(gen.generate_report(doc, false), "关键坐标计算过程"));
  // An empty document gets neither summary.
  EXPECT_EQ(without_times(gen.generate_report(Json::object(), false))
                .rfind("# 井身结构图生成报告\n**生成时间:** <T>\n---\n## 处理步骤\n---\n## 生成文件\n", 0),
            0u);
}

TEST(Report, MalformedMembersFailTheRendering) {
  MarkdownReportGenerator gen;
  EXPECT_THROW(gen.generate_report(parse_json_text(R"({"stratigraphy": 5})")), std::runtime_error);
  EXPECT_THROW(gen.generate_report(parse_json_text(R"({"deviationData": []})")), std::runtime_error);
  const std::pair<const char*, const char*> cases[] = {
      {R"({"deviationData": null})", "'NoneType' object has no attribute 'get'"},
      {R"({"deviationData": [1]})", "'list' object has no attribute 'get'"},
      {R"({"stratigraphy": [{"name": "A"}, 7]})", "'int' object has no attribute 'get'"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    EXPECT_EQ(run_captured([&] { gen.generate_report(parse_json_text(document)); }).error, message);
  }
}

// ---------------------------------------------------------------------------
// Straight-well normalisation and write-back

Json normalised(const std::string& document, std::string* console = nullptr) {
  WellStructureDataPipeline p;
  p.well_data = parse_json_text(document);
  auto o = run_captured([&] { p._normalize_straight_well_data(); });
  if (!o.error.empty()) throw std::runtime_error(o.error);
  if (console) *console = o.console;
  return p.well_data;
}

TEST(Normalisation, TotalDepthAndDeviationParameters) {
  std::string console;
  Json doc = normalised(R"({"wellType": " Straight WELL ", "totalDepth_m": 0, "wellboreStructure": {
      "holeSections": [{"bottomDepth_m": 1200}, {"topDepth_m": 0}], "casingSections": [{"bottomDepth_m": 1500}]}})",
                        &console);
  EXPECT_EQ(doc["totalDepth_m"], 1500);
  EXPECT_EQ(dump_json_pretty(doc["deviationData"]),
            "{\n  \"kickoffPoint_m\": 1500,\n  \"deviationAngle_deg\": 0,\n  \"targetPointA_m\": null,\n"
            "  \"targetPointB_m\": null,\n  \"targetPointA_verticalDepth_m\": null,\n  \"DistanceAB_m\": null\n}");
  EXPECT_TRUE(contains(console, "✓ 检测到直井类型，开始标准化处理...\n"
                                "  ✓ 自动设置 totalDepth_m = 1500m (来自 wellboreStructure 最大深度)\n"
                                "  ✓ 设置 kickoffPoint_m = 1500m\n  ✓ 设置 deviationAngle_deg = 0°\n"
                                "  ✓ 设置其他井眼轨迹参数为 null\n✓ 直井数据标准化处理完成\n"));

  doc = normalised(R"({"wellType": "straight well"})", &console);
  EXPECT_FALSE(doc.contains("totalDepth_m"));
  EXPECT_EQ(doc["deviationData"]["kickoffPoint_m"], 0);
  EXPECT_TRUE(contains(console, "  ⚠️ 无法从 wellboreStructure 获取深度信息，保持原值\n"));

  const std::string deviated = R"({"wellType": "deviated well", "totalDepth_m": 0})";
  EXPECT_EQ(normalised(deviated), parse_json_text(deviated));
  EXPECT_THROW(normalised(R"({"wellType": "straight well", "deviationData": []})"), std::runtime_error);
  EXPECT_THROW(normalised(R"({"wellType": 5})"), std::runtime_error);
}

TEST(Normalisation, MalformedMembersFailWithTheLookupError) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"wellType": 5})", "'int' object has no attribute 'strip'"},
      {R"({"wellType": null})", "'NoneType' object has no attribute 'strip'"},
      {R"({"wellType": ["straight well"]})", "'list' object has no attribute 'strip'"},
      {R"({"wellType": "straight well", "deviationData": []})", "list indices must be integers or slices, not str"},
      {R"({"wellType": "straight well", "deviationData": null})", "'NoneType' object does not support item assignment"},
      {R"({"wellType": "straight well", "deviationData": "x"})", "'str' object does not support item assignment"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    WellStructureDataPipeline p;
    p.well_data = parse_json_text(document);
    EXPECT_EQ(run_captured([&] { p._normalize_straight_well_data(); }).error, message);
  }
}

TEST(Normalisation, DocumentThatIsNoObjectIsNotLoaded) {
  TempWorkDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"[1, 2]", "⚠️ 井数据加载失败: 'list' object has no attribute 'get'\n"},
      {"\"text\"", "⚠️ 井数据加载失败: 'str' object has no attribute 'get'\n"},
      {"null", "⚠️ 井数据加载失败: 'NoneType' object has no attribute 'get'\n"},
      {"{}", "✓ 井数据加载成功: 未知井名\n"},
      {R"({"wellName": null})", "✓ 井数据加载成功: None\n"},
  };
  for (const auto& [document, line] : cases) {
    SCOPED_TRACE(document);
    write_file("well_data.json", document);
    WellStructureDataPipeline p;
    EXPECT_EQ(run_captured([&] { p._load_well_data(); }).console, line);
    EXPECT_TRUE(p.well_data.is_object());
  }
}

Outcome load_normalise_save(const std::string& path) {
  WellStructureDataPipeline p(path);
  return run_captured([&] {
    p._load_well_data();
    p._normalize_straight_well_data();
    p._save_normalized_data();
  });
}

TEST(Normalisation, WriteBackIsExactAndKeepsABackup) {
  TempWorkDir dir;
  const std::string original =
      "{\"wellName\": \"直井-\\u03b1\", \"wellType\": \" STRAIGHT well\", \"totalDepth_m\": 1234.50,\n"
      "\t\"custom\": {\"nested\": {\"list\": [1, 2.50, {\"k\": \"值\"}], \"empty\": {}, \"arr\": []}, \"flag\": true},\n"
      " \"deviationData\": {\"REAL_kickoffPoint_m\": 800, \"kickoffPoint_m\": 5, \"extra\": \"保留\"},\n"
      " \"stratigraphy\": [], \"tail\": null}\n";
  write_file("well_data.json", original);
  const auto original_mtime = fs::last_write_time("well_data.json");
  auto o = load_normalise_save("well_data.json");
  ASSERT_EQ(o.error, "");
  const std::string expected = to_platform_text(R"({
  "wellName": "直井-α",
  "wellType": " STRAIGHT well",
  "totalDepth_m": 1234.5,
  "custom": {
    "nested": {
      "list": [
        1,
        2.5,
        {
          "k": "值"
        }
      ],
      "empty": {},
      "arr": []
    },
    "flag": true
  },
  "deviationData": {
    "REAL_kickoffPoint_m": 800,
    "kickoffPoint_m": 1234.5,
    "extra": "保留",
    "deviationAngle_deg": 0,
    "targetPointA_m": null,
    "targetPointB_m": null,
    "targetPointA_verticalDepth_m": null,
    "DistanceAB_m": null
  },
  "stratigraphy": [],
  "tail": null
})");
  EXPECT_EQ(read_file("well_data.json"), expected);
  EXPECT_EQ(read_file("well_data_backup.json"), original);
  EXPECT_EQ(fs::last_write_time("well_data_backup.json"), original_mtime);
  EXPECT_TRUE(contains(o.console, "✓ 已创建备份文件: well_data_backup.json\n"
                                  "✓ 标准化后的数据已保存到: well_data.json\n"));

  // A second run backs up the already normalised document.
  ASSERT_EQ(load_normalise_save("well_data.json").error, "");
  EXPECT_EQ(read_file("well_data_backup.json"), expected);
  EXPECT_EQ(read_file("well_data.json"), expected);
}

TEST(Normalisation, PathWithoutJsonSuffixIsLeftUntouched) {
  TempWorkDir dir;
  const std::string original = R"({"wellType": "straight well", "totalDepth_m": 10})";
  write_file("well_data.txt", original);
  auto o = load_normalise_save("well_data.txt");
  EXPECT_TRUE(contains(o.console, "⚠️ 保存标准化数据失败: 'well_data.txt' and 'well_data.txt' are the same file\n"));
  EXPECT_EQ(read_file("well_data.txt"), original);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST(Normalisation, OtherWellTypesAreNeverRewritten) {
  TempWorkDir dir;
  const std::string original = R"({"wellType": "horizontal well", "totalDepth_m": 0})";
  write_file("well_data.json", original);
  ASSERT_EQ(load_normalise_save("well_data.json").error, "");
  EXPECT_EQ(read_file("well_data.json"), original);
  EXPECT_FALSE(fs::exists("well_data_backup.json"));
}

// ---------------------------------------------------------------------------
// Report decision and coordinates

const char* const kTestDetailCode = "zz00000042";

class DetailCode : public testing::Test {
 protected:
  void SetUp() override { setenv("WELL_DETAIL_KEY", kTestDetailCode, 1); }
  void TearDown() override { unsetenv("WELL_DETAIL_KEY"); }
};

TEST_F(DetailCode, ReportDecision) {
  struct Case {
    const char* document;
    bool report, detailed;
    const char* line;
  } cases[] = {
      {"{}", false, false, ""},
      {R"({"wellName": "W"})", true, false, "✓ 检测到简洁报告生成条件，将生成简洁Markdown报告 (Key: 缺失)\n"},
      {R"({"legendConfig": {"Key": ""}})", true, false, "(Key: 缺失)\n"},
      {R"({"legendConfig": {"Key": "null"}})", true, false, "(Key: null)\n"},
      {R"({"legendConfig": {"Key": "abc"}})", true, false, "(Key: abc)\n"},
      {R"({"legendConfig": {"Key": "ZZ00000042"}})", true, false, "(Key: ZZ00000042)\n"},
      {R"({"legendConfig": {"Key": "zz00000042"}})", true, true, "✓ 检测到详细报告生成条件，将生成详细Markdown报告\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    WellStructureDataPipeline p;
    p.well_data = parse_json_text(c.document);
    auto o = run_captured([&] { p._check_report_requirement(); });
    EXPECT_EQ(p.should_generate_report, c.report);
    EXPECT_EQ(p.detailed_report, c.detailed);
    EXPECT_TRUE(contains(o.console, c.line)) << o.console;
    if (c.report) {
      EXPECT_EQ(c.detailed, !contains(o.console, "Key:"));
    }
    EXPECT_FALSE(contains(o.console, kTestDetailCode));
  }
  for (const auto& [document, message] :
       {std::pair{R"({"legendConfig": []})", "'list' object has no attribute 'get'"},
        std::pair{R"({"legendConfig": null})", "'NoneType' object has no attribute 'get'"}}) {
    WellStructureDataPipeline p;
    p.well_data = parse_json_text(document);
    EXPECT_EQ(run_captured([&] { p._check_report_requirement(); }).error, message);
  }
}

std::vector<std::string> coordinates_for(const std::string& well_type, const std::vector<std::string>& rows,
                                         std::string* console) {
  std::vector<std::string> lines = {"参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  write_file("deviationData.csv", csv_text(lines));
  WellStructureDataPipeline p;
  p.detailed_report = true;
  p.well_data = parse_json_text(well_type.empty() ? "{}" : R"({"wellType": ")" + well_type + "\"}");
  *console = run_captured([&] { p._calculate_and_add_coordinates(); }).console;
  return p.report_generator.coordinate_calculations;
}

TEST(Coordinates, DeviatedNearVerticalUsesThirtyDegrees) {
  TempWorkDir dir;
  std::string console;
  auto lines = coordinates_for("deviated well",
                               {"造斜点深度,x,x,2.0,m,", "井斜角度,x,x,0.5,deg,", "目标点A深度,x,x,6.0,m,",
                                "目标点B深度,x,x,9.0,m,", "A点垂深,x,x,4.0,m,", "AB点距离,x,x,null,m,"},
                               &console);
  EXPECT_EQ(lines, (std::vector<std::string>{"辅助圆半径 R = (4.0000 - 2.0000) / sin(30.0°) = 4.0000cm",
                                             "辅助圆圆心坐标 = (12.1230, 2.0000)cm", "A点坐标 = (8.6589, 4.0000)cm",
                                             "B点坐标 = (10.1589, 6.5981)cm", "虚拟点坐标: (9.4089, 7.0981)cm",
                                             "造斜点坐标 = (8.1230, 2.0000)cm"}));
  EXPECT_TRUE(contains(console, "✓ 定向井模式：检测到井斜角度≤1° (0.5°)，按30°处理\n"));
  EXPECT_TRUE(contains(console, "✓ 坐标计算完成并添加到报告中\n"));
}

TEST(Coordinates, ZeroAngleUsesTheFallbackDivisor) {
  TempWorkDir dir;
  std::string console;
  auto lines = coordinates_for("horizontal well",
                               {"造斜点深度,x,x,2.0,m,", "井斜角度,x,x,0.0,deg,", "目标点A深度,x,x,6.0,m,",
                                "目标点B深度,x,x,9.0,m,", "A点垂深,x,x,4.0,m,"},
                               &console);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "辅助圆半径 R = (6.0000 - 2.0000) / π = 1.2733cm");
  EXPECT_EQ(lines[1], "辅助圆圆心坐标 = (9.3963, 2.0000)cm");
  EXPECT_EQ(lines[4], "虚拟点坐标: (8.1230, 5.5000)cm");
}

TEST(Coordinates, SkippedOrFailedWithoutStoppingTheStage) {
  TempWorkDir dir;
  std::string console;
  const std::vector<std::string> all = {"造斜点深度,x,x,2.0,m,", "井斜角度,x,x,30.0,deg,", "目标点A深度,x,x,6.0,m,",
                                        "目标点B深度,x,x,9.0,m,", "A点垂深,x,x,4.0,m,"};
  EXPECT_TRUE(coordinates_for("", all, &console).empty());
  EXPECT_TRUE(contains(console, "✓ 直井模式：跳过坐标计算\n"));
  EXPECT_TRUE(coordinates_for(" deviated well", {all[0], all[1], all[2], all[3], "A点垂深,x,x,null,m,"}, &console)
                  .empty());
  EXPECT_TRUE(contains(console, "⚠️ 缺少必要的井眼轨迹参数，跳过坐标计算\n"));
  EXPECT_TRUE(coordinates_for("deviated well", {all[0], "井斜角度,x,x,abc,deg,"}, &console).empty());
  EXPECT_TRUE(contains(console, "⚠️ 坐标计算失败: could not convert string to float: 'abc'\n"));
  write_file("deviationData.csv", csv_text({"参数,映射值_cm", "造斜点深度,"}));
  WellStructureDataPipeline q;
  q.detailed_report = true;
  EXPECT_TRUE(contains(run_captured([&] { q._calculate_and_add_coordinates(); }).console,
                       "⚠️ 坐标计算失败: '参数名称'\n"));
  fs::remove("deviationData.csv");
  WellStructureDataPipeline p;
  p.detailed_report = true;
  EXPECT_TRUE(contains(run_captured([&] { p._calculate_and_add_coordinates(); }).console, "⚠️ 坐标计算失败: "));
}

}  // namespace
}  // namespace well
