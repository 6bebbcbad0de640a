// The data stage in this process: the stratigraphy and drilling fluid
// extractors, the Markdown report, the straight-well write-back, the report
// decision and the coordinate calculation of detail mode.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "csv.h"
#include "data_process/data_stage.h"
#include "data_process/drilling_fluid_extractor.h"
#include "data_process/report.h"
#include "data_process/stratigraphy_extractor.h"
#include "depth_mapping.h"
#include "files.h"
#include "test_support.h"
#include "well_programme.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::csv_text;
using test::read_file;
using test::read_text;
using test::TempWorkDir;
using test::write_file;

// Console output of `body`, and the message of the error it raised ("" if none).
struct Outcome {
  std::string console;
  std::string error;
};

// The stream lives outside the try block, so text printed before a throw is kept along with the
// error. Tests rely on this to check the failure line and the message together. An empty error
// means that the body ran to its end.
Outcome run_captured(const std::function<void(std::ostream&)>& body) {
  Outcome o;
  std::ostringstream out;
  try {
    body(out);
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  o.console = out.str();
  return o;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs both stratigraphy steps on a document given as JSON text.
Outcome map_stratigraphy(const std::string& document) {
  // Step 2 takes its input from the stratigraphy_raw.csv that step 1 leaves in the current
  // directory, so the order is fixed and the caller needs a TempWorkDir. A throw in step 1 skips
  // step 2. Parsing happens inside the lambda, so malformed JSON would end up in the error as
  // well.
  return run_captured([&](std::ostream& out) {
    const Json doc = parse_json_text(document);
    test::DataTold told(out);
    const StratigraphyExtractor ex("well_data.json", doc, {{}, told});
    ex.process_step1_extract_with_data(doc);
    ex.process_step2_map();
  });
}

// Reads the stratigraphy.csv of the current directory, so a mapping run or a hand-written file
// must come first. What the loader prints goes to a stream that is thrown away.
DepthMapping load_mapping() {
  std::ostringstream quiet;
  ConsoleNarrator narrator(quiet);
  return DepthMapping::load_stratigraphy_mapping("stratigraphy.csv", narrator);
}

// ---------------------------------------------------------------------------
// Stratigraphy

TEST(Stratigraphy, TwoLayerColumnAndDepthMapping) {
  TempWorkDir dir;
  // The layers come deepest first and must be sorted by top depth. The total of 3000 m is spread
  // over 10 cm: 1000 / 3000 × 10 = 3.3333 and 2000 / 3000 × 10 = 6.6667, both rounded to four
  // decimals, and the rounded values still add up to 10.0.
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

  const auto mapping = load_mapping();
  // Halfway through A, so half of the rounded 3.3333. The result is 1.66665 and not 1.66667,
  // because the interpolation works on the figures stored in the file.
  EXPECT_NEAR(mapping.calculate_mapped_depth(500), 1.66665, 1e-12);
  EXPECT_DOUBLE_EQ(mapping.calculate_mapped_depth(1000), 3.3333);
  EXPECT_NEAR(mapping.calculate_mapped_depth(2000), 6.66665, 1e-12);
  // Depths past the last layer are not clamped to 10.0: 10.0 × 3300 / 3000 = 11.0.
  EXPECT_DOUBLE_EQ(mapping.calculate_mapped_depth(3300), 11.0);
}

TEST(Stratigraphy, ThinLayerIsRaisedToTheMinimumAndTheColumnGrows) {
  TempWorkDir dir;
  // The middle layer maps to 1 / 3000 × 10 = 0.0033 cm, below the minimum of 0.24 cm.
  auto o = map_stratigraphy(R"({"stratigraphy": [
      {"name": "厚层", "topDepth_m": 0, "bottomDepth_m": 1000},
      {"name": "薄层", "topDepth_m": 1000, "bottomDepth_m": 1001},
      {"name": "底层", "topDepth_m": 1001, "bottomDepth_m": 3000}]})");
  ASSERT_EQ(o.error, "");
  const std::string mapped = read_file("stratigraphy.csv");
  EXPECT_TRUE(contains(
      mapped, "\r\n2,薄层,1000.0,1001.0,1.0,0.24,3.3333,3.5733,原映射厚度 = 0.0033cm，调整至最小值 0.24cm\r\n"));
  // The other layers are not shrunk to make room. Depths are stacked from the raised thickness:
  // 3.3333 + 0.24 = 3.5733, then + 6.6633 = 10.2367, so the column ends beyond 10 cm.
  EXPECT_TRUE(contains(mapped, "\r\n3,底层,1001.0,3000.0,1999.0,6.6633,3.5733,10.2367,"));
  EXPECT_TRUE(contains(o.console, "  调整地层 '薄层': 0.0033cm -> 0.24cm\n"));
  EXPECT_TRUE(contains(o.console, "✓ 共调整了 1 个地层的映射厚度到最小值 0.24cm\n"));
  EXPECT_TRUE(contains(o.console, "  实际映射厚度总计: 10.2367cm\n"));
}

TEST(Stratigraphy, FirstLayerBelowZeroStillStartsTheColumn) {
  TempWorkDir dir;
  // The scale comes from the summed thicknesses, 1000 + 1000 = 2000 m, not from the deepest bottom
  // of 2050 m. Each layer therefore gets exactly 5 cm, and the first starts at 0 although its top
  // is at 50 m.
  auto o = map_stratigraphy(R"({"stratigraphy": [
      {"name": "A", "topDepth_m": 50, "bottomDepth_m": 1050},
      {"name": "B", "topDepth_m": 1050, "bottomDepth_m": 2050}]})");
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(contains(read_file("stratigraphy.csv"), "\r\n1,A,50.0,1050.0,1000.0,5.0,0.0,5.0,"));
  const auto mapping = load_mapping();
  // A depth above the first layer maps to the top of the column, not to a negative position.
  EXPECT_EQ(mapping.calculate_mapped_depth(0), 0.0);
  EXPECT_EQ(mapping.calculate_mapped_depth(50), 0.0);
}

TEST(Stratigraphy, RawFileSortsAndKeepsForms) {
  TempWorkDir dir;
  // Depths appear as decimals, as whole numbers and as numeric text. The raw file must keep 2000.0
  // and 2000 apart as written, while sorting by value and numbering the rows after the sort.
  const std::string layers = R"([
      {"name": "C", "topDepth_m": 2000.0, "bottomDepth_m": 3000.0},
      {"name": "A", "topDepth_m": 0, "bottomDepth_m": 500},
      {"name": "D", "topDepth_m": 500, "bottomDepth_m": "2000"}])";
  auto o = map_stratigraphy(R"({"stratigraphy": )" + layers + "}");
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(read_file("stratigraphy_raw.csv"),
            csv_text({"序号,地层名称,顶部深度_m,底部深度_m", "1,A,0,500", "2,D,500,2000", "3,C,2000.0,3000.0"}));
  EXPECT_TRUE(contains(o.console, "  总共导出 3 个地层\n"));
  const auto mapped = read_csv_records("stratigraphy.csv");
  ASSERT_EQ(mapped.size(), 3u);
  EXPECT_EQ(mapped.rows()[2].at("序号"), "3");
  EXPECT_EQ(mapped.rows()[2].at("地层名称"), "C");
}

TEST(Stratigraphy, DeepestFirstGivesTheSameFiles) {
  TempWorkDir dir;
  ASSERT_EQ(map_stratigraphy(R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 700},
      {"name": "B", "topDepth_m": 700, "bottomDepth_m": 1900}]})")
                .error,
            "");
  // Both files are read before the second run, which overwrites them in the same directory.
  const std::string raw = read_file("stratigraphy_raw.csv"), mapped = read_file("stratigraphy.csv");
  ASSERT_EQ(map_stratigraphy(R"({"stratigraphy": [{"name": "B", "topDepth_m": 700, "bottomDepth_m": 1900},
      {"name": "A", "topDepth_m": 0, "bottomDepth_m": 700}]})")
                .error,
            "");
  EXPECT_EQ(read_file("stratigraphy_raw.csv"), raw);
  EXPECT_EQ(read_file("stratigraphy.csv"), mapped);
}

TEST(Stratigraphy, EmptyListGivesHeaderOnlyFilesAndNoMapping) {
  TempWorkDir dir;
  // No layers is a valid result and ends in header-only files. That differs from layers whose
  // thicknesses add up to zero, which fail step 2.
  ASSERT_EQ(map_stratigraphy(R"({"stratigraphy": []})").error, "");
  EXPECT_EQ(read_file("stratigraphy_raw.csv"), csv_text({"序号,地层名称,顶部深度_m,底部深度_m"}));
  EXPECT_EQ(read_file("stratigraphy.csv"),
            csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注"}));
  // With no layer to scale by, an error must come out instead of an invented depth.
  EXPECT_THROW(load_mapping().calculate_mapped_depth(100), Error);
}

TEST(Stratigraphy, OverflowingTotalStaysInfiniteAndRaisesEveryLayer) {
  TempWorkDir dir;
  // The two thicknesses of 1e308 add up to more than a double can hold, so the total becomes
  // infinite. Each layer divided by infinity maps to 0, falls below the minimum and is raised to
  // 0.24 cm, which puts B at 0.24 to 0.48.
  auto o = map_stratigraphy(R"({"stratigraphy": [{"name": "A", "topDepth_m": -1e308, "bottomDepth_m": 0},
      {"name": "B", "topDepth_m": 0, "bottomDepth_m": 1e308}]})");
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(contains(o.console, "总实际厚度: infm\n"));
  EXPECT_TRUE(contains(o.console, "✓ 共调整了 2 个地层的映射厚度到最小值 0.24cm\n"));
  EXPECT_TRUE(contains(read_file("stratigraphy.csv"),
                       "\r\n2,B,0.0,1e+308,1e+308,0.24,0.24,0.48,原映射厚度 = 0.0000cm，调整至最小值 0.24cm\r\n"));
}

// One document that must fail. The console has to show step_line followed directly by the message,
// and the error passed on has to carry the message without that prefix.
struct FailureCase {
  const char* title;
  const char* document;  // nullptr: step 2 without step 1
  const char* step_line;
  const char* message;  // the error's message (a prefix where details follow)
};

TEST(Stratigraphy, FailuresAreReportedAndPassedOn) {
  // An index in a message, such as stratigraphy[1], is the position in the document as the user
  // wrote it. Missing, null and wrongly typed values have different texts, and for a wrong type
  // the text quotes what was found.
  const FailureCase cases[] = {
      {"absent", "{}", "❌ 第一步失败: ", "JSON数据中缺少 'stratigraphy' 字段"},
      {"not a list", R"({"stratigraphy": {"name": "A"}})", "❌ 第一步失败: ", "stratigraphy字段应该是一个列表"},
      {"sort key missing", R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 1},
          {"name": "B", "bottomDepth_m": 2}]})",
       "❌ 第一步失败: ", "stratigraphy[1] 缺少 'topDepth_m' 字段"},
      {"sort key null", R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 1},
          {"name": "B", "topDepth_m": null, "bottomDepth_m": 2}]})",
       "❌ 第一步失败: ", "stratigraphy[1].topDepth_m 应为数字，实际为空值 null"},
      {"sort key text among numbers", R"({"stratigraphy": [{"name": "A", "topDepth_m": "abc", "bottomDepth_m": 1},
          {"name": "B", "topDepth_m": 5, "bottomDepth_m": 2}]})",
       "❌ 第一步失败: ", "stratigraphy[0].topDepth_m 应为数字，实际为文本 \"abc\""},
      {"entry not an object", R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 1}, 7]})",
       "❌ 第一步失败: ", "stratigraphy[1] 应为对象，实际为数字 7"},
      {"zero thickness", R"({"stratigraphy": [{"name": "A", "topDepth_m": 100, "bottomDepth_m": 100}]})",
       "❌ 第二步失败: ", "总实际厚度为0，无法计算映射厚度"},
      {"not a number", R"({"stratigraphy": [{"name": "A", "topDepth_m": "abc", "bottomDepth_m": 100}]})",
       "❌ 第一步失败: ", "stratigraphy[0].topDepth_m 应为数字，实际为文本 \"abc\""},
      // A layer lacking what it needs is named: left out, it would shift every depth below it.
      {"no name", R"({"stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 500},
          {"topDepth_m": 500, "bottomDepth_m": 800}]})",
       "❌ 第一步失败: ", "stratigraphy[1] 缺少 'name' 字段"},
      {"empty name", R"({"stratigraphy": [{"name": "", "topDepth_m": 900, "bottomDepth_m": 1000}]})",
       "❌ 第一步失败: ", "stratigraphy[0].name 应为非空文本，实际为文本 \"\""},
      {"bottom null", R"({"stratigraphy": [{"name": "B", "topDepth_m": 800, "bottomDepth_m": null}]})",
       "❌ 第一步失败: ", "stratigraphy[0].bottomDepth_m 应为数字，实际为空值 null"},
      {"bottom with a unit", R"({"stratigraphy": [{"name": "B", "topDepth_m": 800, "bottomDepth_m": "3955m"}]})",
       "❌ 第一步失败: ", "stratigraphy[0].bottomDepth_m 应为数字，实际为文本 \"3955m\""},
      {"raw file missing", nullptr, "❌ 第二步失败: ", "原始数据文件 stratigraphy_raw.csv 不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // A fresh directory for each case, since the last check looks for a file that an earlier case
    // could have left behind.
    TempWorkDir dir;
    // Without a document, step 2 runs alone in an empty directory and must notice that the raw
    // file is not there.
    Outcome o = c.document ? map_stratigraphy(c.document) : run_captured([](std::ostream& out) {
      test::DataTold told(out);
      StratigraphyExtractor("well_data.json", Json::object(), {{}, told}).process_step2_map();
    });
    EXPECT_EQ(o.error, c.message);
    EXPECT_TRUE(contains(o.console, c.step_line + o.error + "\n"));
    // Looks at the mapped file alone: in the zero-thickness case step 1 has already succeeded
    // before step 2 fails.
    EXPECT_FALSE(fs::exists("stratigraphy.csv"));
  }
}

// ---------------------------------------------------------------------------
// Drilling fluid

Outcome run_fluid(const std::string& document, bool map_too) {
  // With map_too set, step 2 places the depths on the column in stratigraphy.csv, so the caller
  // has to write that file first. Tests of step 1 failures can leave the mapping out.
  return run_captured([&](std::ostream& out) {
    const Json doc = parse_json_text(document);
    test::DataTold told(out);
    const DrillingFluidExtractor ex("well_data.json", doc, {{}, told});
    ex.process_step1_extract();
    if (map_too) ex.process_step2_map();
  });
}

// Two layers of 1000 m on 5 cm each, which gives a plain scale of 0.005 cm per metre down to 2000
// m.
void write_simple_stratigraphy() {
  write_file("stratigraphy.csv",
             csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注",
                       "1,A,0.0,1000.0,1000.0,5.0,0.0,5.0,x", "2,B,1000.0,2000.0,1000.0,5.0,5.0,10.0,x"}));
}

// A value that is no number is named by its entry in the document, in step 1,
// not later by a row of the raw file.
TEST(DrillingFluid, ValuesThatAreNoNumbersNameTheirEntry) {
  // Completes the list that each case leaves open. This second entry is valid and starts at 0 m,
  // so after sorting it would stand before the faulty one; a message naming index 0 proves that
  // the document's order is used.
  const std::string tail = R"(, {"topDepth_m": 0, "bottomDepth_m": 500, "porePressure_gcm3": 1,
      "pressureWindow_gcm3": {"min": 1.1, "max": 1.2}}]})";
  // The heads are not complete JSON until the tail is added. The third one misspells its pore
  // pressure key on purpose, which must be reported as the expected key missing.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"drillingFluidAndPressure": [{"topDepth_m": 500, "bottomDepth_m": 2400, "porePressure_gcm3": 1.2,
          "pressureWindow_gcm3": {"min": null, "max": 1.4}})",
       "drillingFluidAndPressure[0].pressureWindow_gcm3.min 应为数字，实际为空值 null"},
      {R"({"drillingFluidAndPressure": [{"topDepth_m": 500, "bottomDepth_m": "2400m", "porePressure_gcm3": 1.2,
          "pressureWindow_gcm3": {"min": 1.3, "max": 1.4}})",
       "drillingFluidAndPressure[0].bottomDepth_m 应为数字，实际为文本 \"2400m\""},
      {R"({"drillingFluidAndPressure": [{"topDepth_m": 500, "bottomDepth_m": 2400, "porePresure_gcm3": 1.2,
          "pressureWindow_gcm3": {"min": 1.3, "max": 1.4}})",
       "drillingFluidAndPressure[0] 缺少 'porePressure_gcm3' 字段"},
      {R"({"drillingFluidAndPressure": [{"topDepth_m": 500, "bottomDepth_m": 2400, "porePressure_gcm3": 1.2})",
       "drillingFluidAndPressure[0] 缺少 'pressureWindow_gcm3' 字段"},
  };
  for (const auto& [head, message] : cases) {
    SCOPED_TRACE(message);
    TempWorkDir dir;
    // The column is in place so that step 2 would have what it needs. The failure must still come
    // from step 1.
    write_simple_stratigraphy();
    auto o = run_fluid(head + tail, true);
    EXPECT_EQ(o.error, "导出原始CSV文件失败: " + message);
    EXPECT_TRUE(contains(o.console, "❌ 第一步失败: " + o.error + "\n"));
    EXPECT_FALSE(fs::exists("drilling_fluid_pressure_raw.csv"));
    EXPECT_FALSE(fs::exists("drilling_fluid_pressure.csv"));
  }
}

TEST(DrillingFluid, MapsBelowTheColumnProportionally) {
  TempWorkDir dir;
  write_simple_stratigraphy();
  // 1500 m is halfway through the second layer: 5.0 + 2.5 = 7.5. 2400 m lies past the column's
  // 2000 m and is scaled on: 10.0 × 2400 / 2000 = 12.0.
  auto o = run_fluid(R"({"drillingFluidAndPressure": [
      {"topDepth_m": 1500, "bottomDepth_m": 2400, "porePressure_gcm3": 1.2, "pressureWindow_gcm3": {"min": 1.25, "max": 1.4}}]})",
                     true);
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(contains(read_file("drilling_fluid_pressure.csv"),
                       "\r\n1,1500.0,2400.0,900.0,1.2,1.25,1.4,7.5,12.0,由地层1500.0m-2400.0m映射\r\n"));
}

TEST(DrillingFluid, FailuresAreReportedAndPassedOn) {
  // Opens a document up to the value of the window; the string end below closes the entry, the
  // list and the object around whatever value a case puts between them.
  const std::string window = R"({"drillingFluidAndPressure": [{"topDepth_m": 0, "bottomDepth_m": 1,
      "porePressure_gcm3": 1, "pressureWindow_gcm3": )";
  const std::string end = "}]}";
  const std::string cases[][3] = {
      {"absent", "{}", "JSON数据中缺少 'drillingFluidAndPressure' 字段"},
      {"not a list", R"({"drillingFluidAndPressure": 3})", "drillingFluidAndPressure字段应该是一个列表"},
      {"window without max", window + R"({"min": 1})" + end,
       "导出原始CSV文件失败: drillingFluidAndPressure[0].pressureWindow_gcm3 缺少 'max' 字段"},
      {"window a number", window + "1.5" + end,
       "导出原始CSV文件失败: drillingFluidAndPressure[0].pressureWindow_gcm3 应为对象，实际为数字 1.5"},
      {"window a list", window + "[1, 2]" + end,
       "导出原始CSV文件失败: drillingFluidAndPressure[0].pressureWindow_gcm3 应为对象，实际为列表"},
      {"window a text", window + "\"1-2\"" + end,
       "导出原始CSV文件失败: drillingFluidAndPressure[0].pressureWindow_gcm3 应为对象，实际为文本 \"1-2\""},
  };
  for (const auto& [title, document, message] : cases) {
    SCOPED_TRACE(title);
    TempWorkDir dir;
    Outcome o = run_fluid(document, false);
    // rfind with position 0 can match at the very start alone, so this is a prefix test.
    EXPECT_EQ(o.error.rfind(message, 0), 0u) << o.error;
    EXPECT_TRUE(contains(o.console, "❌ 第一步失败: " + o.error + "\n"));
    EXPECT_FALSE(fs::exists("drilling_fluid_pressure_raw.csv"));
  }
}

// A failed export writes nothing, so a partial table is never mapped as if
// it were complete, and an earlier file stays as it was.
TEST(DrillingFluid, ABadWindowLeavesNoPartialRawFile) {
  TempWorkDir dir;
  write_file("drilling_fluid_pressure_raw.csv", "earlier run");
  // The faulty entry comes first in the document but is the deeper one. Sorted by depth, the valid
  // entry would be written first, so an exporter that wrote rows as it went would leave a one-row
  // file behind.
  auto o = run_fluid(R"({"drillingFluidAndPressure": [
      {"topDepth_m": 500, "bottomDepth_m": 900, "porePressure_gcm3": 1.2, "pressureWindow_gcm3": {"max": 1.4}},
      {"topDepth_m": 0, "bottomDepth_m": 500, "porePressure_gcm3": 1, "pressureWindow_gcm3": {"min": 1.1, "max": 1.2}}]})",
                     false);
  EXPECT_EQ(o.error, "导出原始CSV文件失败: drillingFluidAndPressure[0].pressureWindow_gcm3 缺少 'min' 字段");
  EXPECT_EQ(read_file("drilling_fluid_pressure_raw.csv"), "earlier run");
  // The single entry is the earlier raw file. A half-written file under another name would raise
  // the count.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "no temporary file is left";
}

TEST(DrillingFluid, EmptyListGivesHeaderOnlyFiles) {
  TempWorkDir dir;
  write_simple_stratigraphy();
  // A raw file without rows has to pass through step 2 as well, giving a mapped file with nothing
  // but its header.
  ASSERT_EQ(run_fluid(R"({"drillingFluidAndPressure": []})", true).error, "");
  EXPECT_EQ(read_file("drilling_fluid_pressure.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,厚度_m,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,泥浆密度窗口最大值_gcm3,"
                      "映射顶部_cm,映射底部_cm,备注"}));
}

// ---------------------------------------------------------------------------
// Markdown report

std::string without_times(const std::string& report) {
  // The report holds the time of the run, twice when the summary is present. Replacing it lets the
  // rest be compared as exact text.
  return std::regex_replace(report, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"), "<T>");
}

TEST(Report, ConciseReportOfANormalisedStraightWell) {
  TempWorkDir dir;
  // Five bytes, which the file list below must show as the size. The content is not read as CSV by
  // the report.
  write_file("stratigraphy.csv", "abcde");
  // Exists on disk but is not passed to mark_written, so the report has to label it as left over
  // from an earlier run.
  write_file("hole_sections.csv", "earlier");
  MarkdownReportGenerator gen;
  gen.add_success("地层原始数据提取: 文件生成成功");
  // A warning neither shows up in the report nor changes its status, which stays at success.
  gen.add_warning("不出现在报告中");
  gen.mark_written("stratigraphy.csv");
  // Covers the gaps a document may have: the second layer has no bottom, the third no name, and
  // both target points are null. With seven layers, the table shows the first five and then a row
  // of dots.
  const WellProgramme doc =
      WellProgramme::parse(R"({"wellName": "报告井", "wellType": "straight well", "totalDepth_m": 1500.0,
      "stratigraphy": [{"name": "L1", "topDepth_m": 0, "bottomDepth_m": 100}, {"name": "L2", "topDepth_m": 100},
        {"topDepth_m": 200, "bottomDepth_m": 300}, {"name": "L4", "topDepth_m": 300, "bottomDepth_m": 400},
        {"name": "L5", "topDepth_m": 400, "bottomDepth_m": 500}, {"name": "L6", "topDepth_m": 500, "bottomDepth_m": 600},
        {"name": "L7", "topDepth_m": 600, "bottomDepth_m": 700}],
      "deviationData": {"kickoffPoint_m": 1500.0, "deviationAngle_deg": 0, "targetPointA_m": null, "targetPointB_m": null}})");
  // Numbers keep the form of the document, so the total depth reads 1500.0 while the angle reads
  // 0. Absent and null values share one placeholder.
  EXPECT_EQ(without_times(gen.generate_report(doc, false)),
            "# 井身结构图生成报告\n**生成时间:** <T>\n\n---\n"
            "## 井数据摘要\n### 基本信息\n| 属性 | 值 |\n| --- | --- |\n| 井名 | 报告井 |\n| 总深度 | 1500.0 m |\n"
            "| 井型 | straight well（直井） |\n\n"
            "### 地层信息\n共 7 个地层\n| 序号 | 地层名称 | 顶部深度(m) | 底部深度(m) |\n| --- | --- | --- | --- |\n"
            "| 1 | L1 | 0 | 100 |\n| 2 | L2 | 100 | 未给出 |\n| 3 | 未给出 | 200 | 300 |\n| 4 | L4 | 300 | 400 |\n"
            "| 5 | L5 | 400 | 500 |\n| ... | ... | ... | ... |\n\n"
            "### 井眼轨迹信息\n| 参数 | 值 |\n| --- | --- |\n| 造斜点深度 | 1500.0 m |\n| 井斜角度 | 0° |\n"
            "| 目标点A深度 | 未给出 |\n| 目标点B深度 | 未给出 |\n\n---\n"
            "## 执行摘要\n| 项目 | 值 |\n| --- | --- |\n| 井名 | 报告井 |\n| 总深度 | 1500.0 m |\n"
            "| 井型 | straight well（直井） |\n| 执行时间 | <T> |\n| 执行状态 | 成功 |\n\n---\n"
            "## 处理步骤\n- 地层原始数据提取: 文件生成成功\n\n---\n"
            "## 生成文件\n- `stratigraphy.csv` (5 bytes)\n- `drilling_fluid_pressure.csv` (未生成)\n"
            "- `deviationData.csv` (未生成)\n- `hole_sections.csv` (7 bytes，之前运行的文件，本次未更新)\n"
            "- `casing_sections.csv` (未生成)\n- `design_check.csv` (未生成)\n\n---\n"
            "*报告生成完成*\n");
}

TEST(Report, CoordinatesOnlyInDetailModeAndErrorsTurnTheStatus) {
  TempWorkDir dir;
  MarkdownReportGenerator gen;
  // An error changes the status to partial failure, but its text stays out of the report.
  gen.add_error("钻井液原始数据提取: 失败原因");
  gen.add_coordinate_calculation("A点坐标 = (1.0000, 2.0000)cm");
  const WellProgramme doc = WellProgramme::parse(R"({"wellName": "W"})");
  const std::string detailed = gen.generate_report(doc, true);
  EXPECT_TRUE(contains(detailed, "| 执行状态 | 部分失败 |\n"));
  EXPECT_FALSE(contains(detailed, "失败原因"));
  EXPECT_TRUE(contains(detailed,
                       "---\n## 关键坐标计算过程\n以下是井眼轨迹关键坐标的计算过程：\n"
                       "- A点坐标 = (1.0000, 2.0000)cm\n\n---\n## 生成文件\n"));
  // The same generator still holds the coordinate line; the second argument alone decides whether
  // it is printed.
  EXPECT_FALSE(contains(gen.generate_report(doc, false), "关键坐标计算过程"));
  // An empty document gets neither summary.
  EXPECT_EQ(without_times(gen.generate_report(WellProgramme(Json::object()), false))
                .rfind("# 井身结构图生成报告\n**生成时间:** <T>\n\n---\n## 处理步骤\n\n---\n## 生成文件\n", 0),
            0u);
}

TEST(Report, MalformedMembersFailTheRendering) {
  MarkdownReportGenerator gen;
  // Absent members are fine, as the test above shows, but a member of the wrong type is an error
  // that names it. An explicit null in place of the deviationData object counts as a wrong type
  // too, unlike a null inside it.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"stratigraphy": 5})", "stratigraphy 应为列表，实际为数字 5"},
      {R"({"deviationData": []})", "deviationData 应为对象，实际为列表"},
      {R"({"deviationData": null})", "deviationData 应为对象，实际为空值 null"},
      {R"({"stratigraphy": [{"name": "A"}, 7]})", "stratigraphy[1] 应为对象，实际为数字 7"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    EXPECT_EQ(run_captured([&](std::ostream&) { gen.generate_report(WellProgramme::parse(document)); }).error, message);
  }
}

// ---------------------------------------------------------------------------
// The stage on a document: straight-well normalisation and write-back

const char* const kTwoLayers =
    R"("stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 500},
                        {"name": "B", "topDepth_m": 500, "bottomDepth_m": 1000}])";

// Writes the document to the path, replacing what is there, and runs the whole stage on it within
// this process. The caller needs a TempWorkDir, because the outputs land in the current directory.
// The result carries both the printed text and the stage's verdict.
test::StageRun run_data_stage(const std::string& document, const std::string& path = "well_data.json",
                              StageSettings settings = {}) {
  write_file(path, document);
  return test::run_stage(data_process::main, path, std::move(settings));
}

// The document as the stage left it, parsed.
Json rewritten(const std::string& path = "well_data.json") { return parse_json_text(read_file(path)); }

TEST(Normalisation, TotalDepthAndDeviationParameters) {
  TempWorkDir dir;
  // The type is recognised despite its blanks and mixed case. A total depth of 0 counts as not
  // given and is taken from the deepest bottom among hole and casing sections: 1200 and 1500 give
  // 1500. The hole section without a bottom is passed over.
  auto run = run_data_stage(R"({"wellType": " Straight WELL ", "totalDepth_m": 0, "wellboreStructure": {
      "holeSections": [{"bottomDepth_m": 1200}, {"topDepth_m": 0}], "casingSections": [{"bottomDepth_m": 1500}]}, )" +
                            std::string(kTwoLayers) + "}");
  EXPECT_EQ(rewritten()["totalDepth_m"], 1500);
  // The document had no deviationData, so the object is created, with the kickoff point at the
  // total depth and the target values set to null.
  EXPECT_EQ(dump_json_pretty(rewritten()["deviationData"]),
            "{\n  \"kickoffPoint_m\": 1500,\n  \"deviationAngle_deg\": 0,\n  \"targetPointA_m\": null,\n"
            "  \"targetPointB_m\": null,\n  \"targetPointA_verticalDepth_m\": null,\n  \"DistanceAB_m\": null\n}");
  EXPECT_TRUE(contains(run.out,
                       "✓ 检测到直井类型，开始标准化处理...\n"
                       "  ✓ 自动设置 totalDepth_m = 1500m (来自 wellboreStructure 最大深度)\n"
                       "  ✓ 设置 kickoffPoint_m = 1500m\n  ✓ 设置 deviationAngle_deg = 0°\n"
                       "  ✓ 设置其他井眼轨迹参数为 null\n✓ 直井数据标准化处理完成\n"));

  // Without sections there is nothing to take a depth from. The total depth stays absent instead
  // of being written as 0, yet the kickoff point is still set, to 0.
  run = run_data_stage(std::string(R"({"wellType": "straight well", )") + kTwoLayers + "}");
  EXPECT_FALSE(rewritten().contains("totalDepth_m"));
  EXPECT_EQ(rewritten()["deviationData"]["kickoffPoint_m"], 0);
  EXPECT_TRUE(contains(run.out, "  ⚠️ 无法从 wellboreStructure 获取深度信息，保持原值\n"));
}

TEST(Normalisation, MalformedMembersFailTheStageNamingTheMember) {
  // Leaving out wellType is allowed, as other tests here do, but a null or a list in its place is
  // an error. The deviationData cases need the straight type, whose normalisation writes into that
  // object.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"wellType": 5})", "wellType 应为文本，实际为数字 5"},
      {R"({"wellType": null})", "wellType 应为文本，实际为空值 null"},
      {R"({"wellType": ["straight well"]})", "wellType 应为文本，实际为列表"},
      {R"({"wellType": "straight well", "deviationData": []})", "deviationData 应为对象，实际为列表"},
      {R"({"wellType": "straight well", "deviationData": null})", "deviationData 应为对象，实际为空值 null"},
      {R"({"wellType": "straight well", "deviationData": "x"})", "deviationData 应为对象，实际为文本 \"x\""},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    TempWorkDir dir;
    auto run = run_data_stage(document);
    EXPECT_FALSE(run.result.ok);
    // A failure of this kind must also tell the caller that the run cannot go on, apart from
    // reporting that the stage failed.
    EXPECT_TRUE(run.result.ends_run);
    EXPECT_EQ(run.result.message, message);
    EXPECT_TRUE(contains(run.out, std::string("❌ 流水线执行失败: ") + message + "\n")) << run.out;
    EXPECT_EQ(read_file("well_data.json"), document) << "the document is never touched";
  }
}

// A document that cannot be read stops the stage with the reason last.
TEST(Normalisation, UnreadableDocumentStopsWithItsReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"[1, 2]", "文档顶层应为对象，实际为列表"},      {"\"text\"", "文档顶层应为对象，实际为文本"},
      {"null", "文档顶层应为对象，实际为空值 null"},   {"\xEF\xBB\xBF{}", "文档以 UTF-8 字节顺序标记（BOM）开头"},
      {"{\"a\": NaN}", "JSON 格式错误（第1行第7列）"}, {"", "JSON 格式错误（第1行第1列）"},
  };
  for (const auto& [document, reason] : cases) {
    SCOPED_TRACE(document);
    TempWorkDir dir;
    auto run = run_data_stage(document);
    ASSERT_FALSE(run.result.ok);
    // The failure line, then the logged step: the reason stands last.
    const std::string last_line = run.out.substr(run.out.rfind("❌"));
    EXPECT_EQ(last_line.rfind("❌ 流水线执行: 井数据加载失败: ", 0), 0u) << last_line;
    EXPECT_TRUE(contains(run.out, "❌ 流水线执行失败: 井数据加载失败: "));
    EXPECT_TRUE(contains(last_line, reason)) << last_line;
    EXPECT_FALSE(contains(run.out, "JSON数据中缺少 'stratigraphy' 字段"));
    EXPECT_FALSE(fs::exists("well_structure_report.md")) << "nothing was loaded, so no report is due";
  }
}

TEST(Normalisation, LoadedDocumentNamesTheWell) {
  // An absent name and a null name print differently: the first gets a placeholder, the second the
  // word None.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("{") + kTwoLayers + "}", "✓ 井数据加载成功: 未知井名\n"},
      {std::string(R"({"wellName": null, )") + kTwoLayers + "}", "✓ 井数据加载成功: None\n"},
  };
  for (const auto& [document, line] : cases) {
    TempWorkDir dir;
    EXPECT_TRUE(contains(run_data_stage(document).out, line));
  }
}

TEST(Normalisation, WriteBackIsExactAndKeepsTheFirstBackup) {
  TempWorkDir dir;
  // Mixes what the rewrite may change with what it must keep. The escaped letter becomes α and
  // 1234.50 becomes 1234.5, while unknown members, nesting, empty containers and the order of keys
  // survive. An existing kickoff point is replaced where it stands, and the keys that were missing
  // follow after the last one present.
  const std::string original =
      "{\"wellName\": \"直井-\\u03b1\", \"wellType\": \" STRAIGHT well\", \"totalDepth_m\": 1234.50,\n"
      "\t\"custom\": {\"nested\": {\"list\": [1, 2.50, {\"k\": \"值\"}], \"empty\": {}, \"arr\": []}, \"flag\": "
      "true},\n"
      " \"deviationData\": {\"REAL_kickoffPoint_m\": 800, \"kickoffPoint_m\": 5, \"extra\": \"保留\"},\n"
      " \"stratigraphy\": [], \"tail\": null}\n";
  write_file("well_data.json", original);
  // Taken between writing the document and running the stage, which is why this test does not use
  // run_data_stage.
  const auto original_mtime = fs::last_write_time("well_data.json");
  auto run = test::run_stage(data_process::main);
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
  // The backup carries the modification time of the original, not the time of the run.
  EXPECT_EQ(fs::last_write_time("well_data_backup.json"), original_mtime);
  EXPECT_TRUE(contains(run.out,
                       "✓ 已创建备份文件: well_data_backup.json\n"
                       "✓ 标准化后的数据已保存到: well_data.json\n"));

  // A second run finds nothing to change: the backup keeps the user's original.
  run = test::run_stage(data_process::main);
  // Had the second run made a new backup, it would now hold the normalised text and the user's
  // original would be lost.
  EXPECT_EQ(read_file("well_data_backup.json"), original);
  EXPECT_EQ(read_file("well_data.json"), expected);
  EXPECT_TRUE(contains(run.out, "✓ 文档已是标准化数据，无需改写: well_data.json\n"));
  EXPECT_FALSE(contains(run.out, "✓ 已创建备份文件"));
}

TEST(Normalisation, PathWithoutJsonSuffixIsLeftUntouched) {
  TempWorkDir dir;
  const std::string original = std::string(R"({"wellType": "straight well", "totalDepth_m": 10, )") + kTwoLayers + "}";
  auto run = run_data_stage(original, "well_data.txt");
  EXPECT_TRUE(contains(run.out,
                       "⚠️ 保存标准化数据失败: 文档 'well_data.txt' 的名字不以 .json "
                       "结尾，无法在旁边建立备份，文档未改写\n"));
  EXPECT_EQ(read_file("well_data.txt"), original);
  // Searches the whole folder, since a backup of a document with another suffix has no expected
  // name to look up.
  for (const std::string& name : test::folder_entries()) EXPECT_EQ(name.find("backup"), std::string::npos) << name;
}

// The backup goes beside the document, named after its file name alone.
TEST(Normalisation, BackupBesideADocumentInAFolderNamedLikeJson) {
  TempWorkDir dir;
  // The folder name contains .json too. Replacing the first match in the whole path would point
  // the backup into a folder that does not exist.
  fs::create_directory("wells.json.d");
  const std::string original = std::string(R"({"wellType": "straight well", "totalDepth_m": 10, )") + kTwoLayers + "}";
  auto run = run_data_stage(original, "wells.json.d/well_data.json");
  EXPECT_EQ(read_file("wells.json.d/well_data_backup.json"), original);
  EXPECT_TRUE(contains(run.out, "✓ 已创建备份文件: wells.json.d/well_data_backup.json\n")) << run.out;
  // Confirms that the document itself was rewritten, so the backup was really due.
  EXPECT_NE(read_file("wells.json.d/well_data.json"), original);
}

// The written form is indented: a document that would outgrow what the
// stages read is left as it is, not rewritten into one they refuse.
TEST(Normalisation, ARewriteBeyondTheDocumentLimitIsNotWritten) {
  TempWorkDir dir;
  // 2 MB here; 17 bytes a number when indented seven levels deep.
  std::string notes = R"({"a": {"b": {"c": {"d": {"e": {"f": [1)";
  for (int i = 0; i < 1'000'000; ++i) notes += ",1";
  notes += "]}}}}}}";
  // A straight well without deviationData would normally be rewritten, so the size is the one
  // thing that holds it back. The notes come before the layers and are plain data the stage has to
  // carry along.
  const std::string original =
      std::string(R"({"wellType": "straight well", "totalDepth_m": 10, "notes": )") + notes + ", " + kTwoLayers + "}";
  auto run = run_data_stage(original);
  EXPECT_TRUE(contains(run.out, "⚠️ 保存标准化数据失败: 改写后的文档有 "))
      << run.out.substr(0, 2000);
  EXPECT_TRUE(contains(run.out, " 字节，将超过井数据文档的上限 16 MB，文档未改写\n"));
  EXPECT_EQ(read_file("well_data.json"), original);
  // The size is judged before the backup is made; a refused rewrite leaves nothing behind.
  EXPECT_FALSE(fs::exists("well_data_backup.json"));
}

TEST(Normalisation, OtherWellTypesAreNeverRewritten) {
  TempWorkDir dir;
  // For a straight well, the missing deviationData alone would call for a rewrite. Here the type
  // has to prevent it.
  const std::string original = std::string(R"({"wellType": "horizontal well", "totalDepth_m": 0, )") + kTwoLayers + "}";
  run_data_stage(original);
  EXPECT_EQ(read_file("well_data.json"), original);
  EXPECT_FALSE(fs::exists("well_data_backup.json"));
}

// ---------------------------------------------------------------------------
// Report decision and coordinates

const char* const kTestDetailCode = "zz00000042";

// Settings with the test's own code. Default settings carry none, and then no key can select
// detail mode.
StageSettings with_code() {
  StageSettings s;
  s.detail_code = kTestDetailCode;
  return s;
}

TEST(ReportDecision, ModeFollowsTheKeyAndNeverEchoesTheCode) {
  // The members text is spliced in before the layers, so a non-empty one has to end with a comma.
  // The cases show that the comparison is exact: the right key in capitals does not match, an
  // empty key counts as missing, and the text "null" counts as set.
  struct Case {
    std::string members;
    bool detailed;
    const char* line;
  } cases[] = {
      {"", false, "✓ 检测到简洁报告生成条件，将生成简洁Markdown报告 (Key: 缺失)\n"},
      {R"("legendConfig": {"Key": ""}, )", false, "(Key: 缺失)\n"},
      {R"("legendConfig": {"Key": "null"}, )", false, "(Key: 已设置)\n"},
      {R"("legendConfig": {"Key": "abc"}, )", false, "(Key: 已设置)\n"},
      {R"("legendConfig": {"Key": "ZZ00000042"}, )", false, "(Key: 已设置)\n"},
      {R"("legendConfig": {"Key": "zz00000042"}, )", true, "✓ 检测到详细报告生成条件，将生成详细Markdown报告\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    TempWorkDir dir;
    auto run = run_data_stage("{" + c.members + kTwoLayers + "}", "well_data.json", with_code());
    EXPECT_TRUE(contains(run.out, c.line)) << run.out;
    // The concise line mentions the key's state and the detailed line does not, so the two must
    // differ in each case.
    EXPECT_EQ(c.detailed, !contains(run.out, "Key:"));
    EXPECT_FALSE(contains(run.out, kTestDetailCode));
    EXPECT_FALSE(contains(run.out, "ZZ00000042")) << "a wrong key is not shown either";
    EXPECT_FALSE(contains(run.out, "abc"));
    EXPECT_TRUE(contains(run.out, c.detailed ? "✓ 详细Markdown报告已保存" : "✓ 简洁Markdown报告已保存"));
    EXPECT_TRUE(fs::exists("well_structure_report.md"));
  }
  // Without a configured code the right key is just another key.
  TempWorkDir dir;
  // Runs with default settings and the key that matched above. It must be treated as a wrong one
  // and stay out of the output.
  const std::string unconfigured =
      run_data_stage(std::string(R"({"legendConfig": {"Key": "zz00000042"}, )") + kTwoLayers + "}").out;
  EXPECT_TRUE(contains(unconfigured, "(Key: 已设置)\n"));
  EXPECT_FALSE(contains(unconfigured, "zz00000042"));
  // A legendConfig of the wrong type fails the stage even when no code is configured, because the
  // key is looked up regardless.
  for (const auto& [member, message] :
       {std::pair{R"("legendConfig": [], )", "legendConfig 应为对象，实际为列表"},
        std::pair{R"("legendConfig": null, )", "legendConfig 应为对象，实际为空值 null"}}) {
    auto run = run_data_stage(std::string("{") + member + kTwoLayers + "}");
    EXPECT_EQ(run.result.message, message);
  }
}

// A well in detail mode with the given deviation members (none: no
// deviationData), on a column of 0.01 cm per metre.
test::StageRun detailed_run(const std::string& type, const std::string& deviation) {
  // An empty type or deviation leaves the member out altogether, which is a different case from an
  // empty value. The deviation is passed as the text of a JSON object.
  const std::string type_member = type.empty() ? "" : R"("wellType": ")" + type + "\", ";
  const std::string deviation_member = deviation.empty() ? "" : R"("deviationData": )" + deviation + ", ";
  return run_data_stage("{" + type_member + R"("legendConfig": {"Key": "zz00000042"}, )" + deviation_member +
                            R"("stratigraphy": [{"name": "A", "topDepth_m": 0, "bottomDepth_m": 1000}]})",
                        "well_data.json", with_code());
}

// The section without the blank line that stands above the next rule.
std::string coordinate_section(const std::string& report) {
  // The section ends with a blank line before the rule. Searching for the line break directly in
  // front of the dashes drops that blank line but keeps the end of the last entry. A report
  // without the heading gives an empty string.
  const auto at = report.find("## 关键坐标计算过程");
  return at == std::string::npos ? "" : report.substr(at, report.find("\n---", at) - at);
}

TEST(Coordinates, DeviatedNearVerticalUsesThirtyDegrees) {
  TempWorkDir dir;
  // An angle of 0.5° is replaced by 30°, so R = (4 - 2) / 0.5 = 4 and the centre is at 8.1230 + 4
  // = 12.1230. A is at 12.1230 - 4 cos 30° = 8.6589. The 300 m between the targets are 3 cm along
  // 30°: 1.5 across and 2.5981 down to B. The virtual point is 0.5 cm below B, midway in x.
  auto run = detailed_run("deviated well", R"({"kickoffPoint_m": 200, "deviationAngle_deg": 0.5,
      "targetPointA_m": 600, "targetPointB_m": 900, "targetPointA_verticalDepth_m": 400})");
  EXPECT_EQ(coordinate_section(read_text("well_structure_report.md")),
            "## 关键坐标计算过程\n以下是井眼轨迹关键坐标的计算过程：\n"
            "- 辅助圆半径 R = (4.0000 - 2.0000) / sin(30.0°) = 4.0000cm\n"
            "- 辅助圆圆心坐标 = (12.1230, 2.0000)cm\n- A点坐标 = (8.6589, 4.0000)cm\n"
            "- B点坐标 = (10.1589, 6.5981)cm\n- 虚拟点坐标: (9.4089, 7.0981)cm\n- 造斜点坐标 = (8.1230, 2.0000)cm\n");
  EXPECT_TRUE(contains(run.out, "✓ 定向井模式：检测到井斜角度≤1° (0.5°)，按30°处理\n"));
  EXPECT_TRUE(contains(run.out, "✓ 坐标计算完成并添加到报告中\n"));
}

TEST(Coordinates, ZeroAngleUsesTheFallbackDivisor) {
  TempWorkDir dir;
  // A horizontal well keeps its angle of 0, and the radius is taken over π from the 600 m target,
  // 6 - 2 = 4, not from the vertical depth. Exact π would give 1.2732; the expected 1.2733 pins a
  // slightly smaller divisor such as 3.1415. The virtual point stays at the kickoff x, at 2.0 +
  // 3.0 + 0.5 = 5.5.
  detailed_run("horizontal well", R"({"kickoffPoint_m": 200, "deviationAngle_deg": 0.0,
      "targetPointA_m": 600, "targetPointB_m": 900, "targetPointA_verticalDepth_m": 400})");
  const std::string section = coordinate_section(read_text("well_structure_report.md"));
  EXPECT_TRUE(contains(section, "- 辅助圆半径 R = (6.0000 - 2.0000) / π = 1.2733cm\n")) << section;
  EXPECT_TRUE(contains(section, "- 辅助圆圆心坐标 = (9.3963, 2.0000)cm\n"));
  EXPECT_TRUE(contains(section, "- 虚拟点坐标: (8.1230, 5.5000)cm\n"));
}

TEST(Coordinates, SkippedOrFailedWithoutStoppingTheStage) {
  const std::string all = R"({"kickoffPoint_m": 200, "deviationAngle_deg": 30,
      "targetPointA_m": 600, "targetPointB_m": 900, "targetPointA_verticalDepth_m": 400})";
  // Type, deviation object and expected console line. The first case has complete parameters, so
  // the missing type alone causes the skip; the second lacks both values for A; the third has no
  // deviationData to make a table from.
  const std::string cases[][3] = {
      // A well without a type is straight for the coordinates.
      {"", all, "✓ 直井模式：跳过坐标计算\n"},
      // Neither A nor its vertical depth can be derived.
      {"deviated well", R"({"kickoffPoint_m": 200, "deviationAngle_deg": 30, "targetPointB_m": 900})",
       "⚠️ 缺少必要的井眼轨迹参数，跳过坐标计算\n"},
      // No deviation table of this run to read.
      {"deviated well", "", "⚠️ 坐标计算失败: deviationData.csv 未在本次运行中生成\n"},
  };
  for (const auto& [type, deviation, line] : cases) {
    SCOPED_TRACE(line);
    TempWorkDir dir;
    auto run = detailed_run(type, deviation);
    EXPECT_TRUE(contains(run.out, line)) << run.out;
    // The stage may fail for the files these small documents lack, never for
    // the coordinates.
    EXPECT_FALSE(contains(run.result.message, "坐标")) << run.result.message;
    // The report must exist even so, and without the heading: an empty section would suggest that
    // a calculation took place.
    EXPECT_EQ(coordinate_section(read_text("well_structure_report.md")), "");
  }
}

}  // namespace
}  // namespace well
