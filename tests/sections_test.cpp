// Hole and casing section extraction: raw and mapped files compared byte for
// byte, and the failures a user can run into.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_process/sections_extractor.h"
#include "test_support.h"

namespace well {
namespace {

using test::csv_text;
using test::read_file;
using test::step_failure;
using test::TempWorkDir;
using test::write_file;
using test::write_two_layer_stratigraphy;

// Runs both steps in sequence on one extractor: step 1 sorts the sections by top depth and writes
// the raw file, and step 2 reads that file back and adds lengths, centimetre diameters and mapped
// positions. The expected bytes fix number formatting as well as values, so a change in how a
// double is printed fails here too.
TEST(HoleSections, SortsAndMapsAtOneToTwenty) {
  TempWorkDir dir;
  // Step 2 needs the layers to turn metres into drawing centimetres. The expected values follow
  // two slopes: 0 to 1000 m covers 0 to 4 cm, and 1000 to 3000 m covers 4 to 9 cm.
  write_two_layer_stratigraphy();
  // Document order is shuffled; two sections share a top and must keep it.
  const Json doc = parse_json_text(R"({"wellboreStructure": {"holeSections": [
    {"topDepth_m": 200.3, "bottomDepth_m": 2000, "diameter_mm": 311.1, "note_in": "12-1/4"},
    {"topDepth_m": 200.3, "bottomDepth_m": 2500.0, "diameter_mm": 215.9, "note_in": null},
    {"topDepth_m": 100.1, "bottomDepth_m": 200.3, "diameter_mm": 444.5, "note_in": "17-1/2\", 表层"},
    {"topDepth_m": 0, "bottomDepth_m": 100.1, "diameter_mm": 660, "note_in": "26\""}]}})");
  std::ostringstream out;
  test::DataTold told(out);
  // No well.json exists in this test. The sections come from `doc`, and the name only shows up in
  // the narrated text checked below.
  HoleSectionsExtractor ex("well.json", doc, {{}, told});
  ex.process_step1_extract();
  // Must follow step 1, because its input is the raw CSV and not `doc`.
  ex.process_step2_map();

  // Raw cells keep the document's own spelling: 2000 stays without a decimal while 2500.0 keeps
  // it. A null note becomes an empty cell, and a note holding a quote is wrapped in quotes with
  // the inner one doubled, so 26" is stored as "26""".
  EXPECT_EQ(
      read_file("hole_sections_raw.csv"),
      csv_text({"序号,顶部深度_m,底部深度_m,直径_mm,备注_in", "1,0,100.1,660,\"26\"\"\"",
                "2,100.1,200.3,444.5,\"17-1/2\"\", 表层\"", "3,200.3,2000,311.1,12-1/4", "4,200.3,2500.0,215.9,"}));
  // Depths are now printed as decimals, so the raw 2000 reads 2000.0. A diameter of 660 mm becomes
  // 66.0 cm and, divided by 20, 3.3 cm on the drawing. The bottom at 2000 m lies in the second
  // layer: 4 + (2000 - 1000) × 5 / 2000 = 6.5 cm.
  EXPECT_EQ(read_file("hole_sections.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,长度_m,直径_cm,备注_in,映射顶部_cm,映射底部_cm,映射直径_cm,备注",
                      "1,0.0,100.1,100.1,66.0,\"26\"\"\",0.0,0.4004,3.3,由地层0.0m-100.1m映射，直径缩放比例1:20",
                      "2,100.1,200.3,100.2,44.45,\"17-1/2\"\", 表层\",0.4004,0.8012,2.2225,"
                      "由地层100.1m-200.3m映射，直径缩放比例1:20",
                      "3,200.3,2000.0,1799.7,31.11,12-1/4,0.8012,6.5,1.5555,由地层200.3m-2000.0m映射，直径缩放比例1:20",
                      "4,200.3,2500.0,2299.7,21.59,,0.8012,7.75,1.0795,由地层200.3m-2500.0m映射，直径缩放比例1:20"}));
  // Each fragment is searched for on its own, so neither their order nor the text between them is
  // checked. The third one stops at 开始从 and leaves the rest of that line open.
  for (const char* line :
       {"【第一步】提取原始井眼段数据: well.json\n✓ JSON数据加载成功\n✓ 提取到 4 个井眼段\n",
        "✓ 原始井眼段数据已导出到 hole_sections_raw.csv\n  总共导出 4 个井眼段\n✓ 第一步完成！\n\n",
        "【第二步】映射井眼段数据: hole_sections_raw.csv -> hole_sections.csv\n\n开始从", "✓ 读取到 4 个井眼段\n",
        "✓ 映射后的井眼段数据已导出到 hole_sections.csv\n  总共导出 4 个井眼段\n✓ 第二步完成！\n\n"}) {
    EXPECT_NE(out.str().find(line), std::string::npos) << line;
  }
}

// Both strings start at 0 m, so a sort by top would leave them as given. Expecting the 500 m
// string ahead of the 2000 m one proves that casings are ordered by bottom depth.
TEST(CasingSections, SortByBottomWithOuterDiameterColumns) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  // The first entry has no `note_in` key at all, which must give the same empty cell as an
  // explicit null.
  const Json doc = parse_json_text(R"({"wellboreStructure": {"casingSections": [
    {"topDepth_m": 0, "bottomDepth_m": 2000, "od_mm": 244.5},
    {"topDepth_m": 0, "bottomDepth_m": 500, "od_mm": 339.7, "note_in": "13-3/8"}]}})");
  std::ostringstream out;
  test::DataTold told(out);
  // The generic extractor is given the casing kind, which selects the `casingSections` list, the
  // `od_mm` key, the 外径 column titles and the output file names.
  SectionsExtractor ex(casing_section_kind(), "well.json", doc, {{}, told});
  ex.process_step1_extract();
  ex.process_step2_map();

  EXPECT_EQ(read_file("casing_sections_raw.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,外径_mm,备注_in", "1,0,500,339.7,13-3/8", "2,0,2000,244.5,"}));
  // The outer diameter takes the same route as a hole's: 339.7 mm is 33.97 cm, and a twentieth of
  // that is 1.6985 cm.
  EXPECT_EQ(read_file("casing_sections.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,长度_m,外径_cm,备注_in,映射顶部_cm,映射底部_cm,映射外径_cm,备注",
                      "1,0.0,500.0,500.0,33.97,13-3/8,0.0,2.0,1.6985,由地层0.0m-500.0m映射，外径缩放比例1:20",
                      "2,0.0,2000.0,2000.0,24.45,,0.0,6.5,1.2225,由地层0.0m-2000.0m映射，外径缩放比例1:20"}));
  EXPECT_NE(out.str().find("【第一步】提取原始套管段数据: well.json\n"), std::string::npos);
  EXPECT_NE(out.str().find("✓ 映射后的套管段数据已导出到 casing_sections.csv\n"), std::string::npos);
}

// A list that is present but empty is valid input, unlike a missing one, which fails step 1. Step
// 2 must likewise accept a raw file that has a header and no rows.
TEST(HoleSections, EmptyListGivesHeaderOnlyFiles) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  const Json doc = parse_json_text(R"({"wellboreStructure": {"holeSections": []}})");
  std::ostringstream out;
  test::DataTold told(out);
  HoleSectionsExtractor ex("well.json", doc, {{}, told});
  ex.process_step1_extract();
  ex.process_step2_map();
  EXPECT_EQ(read_file("hole_sections_raw.csv"), csv_text({"序号,顶部深度_m,底部深度_m,直径_mm,备注_in"}));
  EXPECT_EQ(read_file("hole_sections.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,长度_m,直径_cm,备注_in,映射顶部_cm,映射底部_cm,映射直径_cm,备注"}));
}

// Messages are compared whole, so the table also fixes the order of the checks. With tops null, 1
// and absent, the absent one at index 2 is reported before the null at index 0: presence is tested
// across the list before types. A bad top in a later entry also wins over a missing bottom in an
// earlier one.
TEST(HoleSections, Step1FailuresNameTheProblem) {
  struct Case {
    const char* document;
    const char* message;
  };
  // The two missing-container messages include their own double quotes, hence the escaped quotes
  // in those rows. A root that is an array gives the same message as an empty object.
  const std::vector<Case> cases = {
      {R"({})", "\"JSON数据中缺少 'wellboreStructure' 字段\""},
      {R"({"wellboreStructure": {"casingSections": []}})", "\"wellboreStructure中缺少 'holeSections' 字段\""},
      {R"({"wellboreStructure": {"holeSections": {}}})", "holeSections字段应该是一个列表"},
      // Every entry is looked up before any comparison; failures name the entry.
      {R"({"wellboreStructure": {"holeSections": [{"bottomDepth_m": 5, "diameter_mm": 1}]}})",
       "wellboreStructure.holeSections[0] 缺少 'topDepth_m' 字段"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 1}, {"topDepth_m": null}]}})",
       "wellboreStructure.holeSections[1].topDepth_m 应为数字，实际为空值 null"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": null}, {"topDepth_m": 1}, {}]}})",
       "wellboreStructure.holeSections[2] 缺少 'topDepth_m' 字段"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 900.5}, {"topDepth_m": 500}, {"topDepth_m": null}]}})",
       "wellboreStructure.holeSections[2].topDepth_m 应为数字，实际为空值 null"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 0}, {"topDepth_m": 500.0}, {"topDepth_m": 100},
          {"topDepth_m": "abc"}]}})",
       "wellboreStructure.holeSections[3].topDepth_m 应为数字，实际为文本 \"abc\""},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 2}, {"topDepth_m": true}, {"topDepth_m": 0}]}})",
       "wellboreStructure.holeSections[1].topDepth_m 应为数字，实际为布尔值 true"},
      {R"({"wellboreStructure": {"holeSections": [7]}})", "wellboreStructure.holeSections[0] 应为对象，实际为数字 7"},
      // A section lacking a value it needs is named, never left out of the programme.
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 0, "bottomDepth_m": 100, "diameter_mm": 660},
          {"topDepth_m": 150, "bottomDepth_m": 180, "note_in": "无直径"}]}})",
       "wellboreStructure.holeSections[1] 缺少 'diameter_mm' 字段"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 0, "diameter_mm": 660}]}})",
       "wellboreStructure.holeSections[0] 缺少 'bottomDepth_m' 字段"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": null, "bottomDepth_m": 900, "diameter_mm": 311.1}]}})",
       "wellboreStructure.holeSections[0].topDepth_m 应为数字，实际为空值 null"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": "abc", "bottomDepth_m": 900, "diameter_mm": 311.1}]}})",
       "wellboreStructure.holeSections[0].topDepth_m 应为数字，实际为文本 \"abc\""},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 0, "bottomDepth_m": null, "diameter_mm": 660}]}})",
       "wellboreStructure.holeSections[0].bottomDepth_m 应为数字，实际为空值 null"},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 0, "bottomDepth_m": 3955, "diameter_mm": 660},
          {"topDepth_m": 3955, "bottomDepth_m": 4000, "diameter_mm": "311.1mm"}]}})",
       "wellboreStructure.holeSections[1].diameter_mm 应为数字，实际为文本 \"311.1mm\""},
      {R"({"wellboreStructure": {"holeSections": [{"topDepth_m": 0}, null]}})",
       "wellboreStructure.holeSections[1] 应为对象，实际为空值 null"},
      {R"({"wellboreStructure": {"holeSections": [[1]]}})", "wellboreStructure.holeSections[0] 应为对象，实际为列表"},
      // A structure that is no object.
      {R"({"wellboreStructure": null})", "wellboreStructure 应为对象，实际为空值 null"},
      {R"({"wellboreStructure": 3})", "wellboreStructure 应为对象，实际为数字 3"},
      {R"({"wellboreStructure": ["casingSections"]})", "wellboreStructure 应为对象，实际为列表"},
      {R"({"wellboreStructure": "none"})", "wellboreStructure 应为对象，实际为文本 \"none\""},
      {R"([1, 2])", "\"JSON数据中缺少 'wellboreStructure' 字段\""},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    const Json doc = parse_json_text(c.document);
    std::ostringstream out;
    test::DataTold told(out);
    HoleSectionsExtractor ex("well.json", doc, {{}, told});
    // The callable is expected to fail, and the text reported after the given prefix is what gets
    // compared.
    EXPECT_EQ(step_failure(out, "❌ 第一步失败: ", [&] { ex.process_step1_extract(); }), c.message);
    // Validation has to finish before the output is opened, so a rejected document leaves no
    // partial raw file for step 2 to pick up.
    EXPECT_FALSE(std::filesystem::exists("hole_sections_raw.csv"));
  }
}

// Step 1 reads the stage's parsed document, never the file again: a file
// changed or broken since the stage read it makes no difference.
TEST(HoleSections, Step1ReadsTheParsedDocumentNotTheFile) {
  TempWorkDir dir;
  // Cut off in mid-object, so any attempt to parse this file again would fail the step.
  write_file("well.json", "{\"wellboreStructure\": ");
  const Json doc = parse_json_text(R"({"wellboreStructure": {"holeSections": [
    {"topDepth_m": 0, "bottomDepth_m": 100, "diameter_mm": 660}]}})");
  std::ostringstream out;
  test::DataTold told(out);
  HoleSectionsExtractor ex("well.json", doc, {{}, told});
  ex.process_step1_extract();
  EXPECT_EQ(read_file("hole_sections_raw.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,直径_mm,备注_in", "1,0,100,660,"}));
  EXPECT_NE(out.str().find("【第一步】提取原始井眼段数据: well.json\n✓ JSON数据加载成功\n"), std::string::npos);
}

// Values copied as read: texts sort among themselves by code point, and notes
// of any kind are written as read. (A single section is never compared, but
// its values must read as numbers: see Step1FailuresNameTheProblem.)
TEST(HoleSections, RawFileKeepsValuesAsRead) {
  struct Case {
    const char* sections;
    std::vector<std::string> rows;
  };
  // As text, "1000" comes before "500" because the character 1 precedes 5, the reverse of numeric
  // order. In the second case a boolean note is written as True, with a capital.
  const std::vector<Case> cases = {
      {R"([{"topDepth_m": "500", "bottomDepth_m": 900, "diameter_mm": 311.1},
           {"topDepth_m": "1000", "bottomDepth_m": 2000, "diameter_mm": 215.9}])",
       {"1,1000,2000,215.9,", "2,500,900,311.1,"}},
      {R"([{"topDepth_m": 0, "bottomDepth_m": 100, "diameter_mm": 660, "note_in": 26},
           {"topDepth_m": 100, "bottomDepth_m": 200, "diameter_mm": 444.5, "note_in": 17.5},
           {"topDepth_m": 200, "bottomDepth_m": 300, "diameter_mm": 311.1, "note_in": true},
           {"topDepth_m": 300, "bottomDepth_m": 400, "diameter_mm": 215.9, "note_in": "a,\"b\""},
           {"topDepth_m": 400.0, "bottomDepth_m": 500.0, "diameter_mm": 152.4, "note_in": ""}])",
       {"1,0,100,660,26", "2,100,200,444.5,17.5", "3,200,300,311.1,True", "4,300,400,215.9,\"a,\"\"b\"\"\"",
        "5,400.0,500.0,152.4,"}},
  };
  for (const Case& c : cases) {
    TempWorkDir dir;
    const Json doc = parse_json_text(std::string(R"({"wellboreStructure": {"holeSections": )") + c.sections + "}}");
    std::ostringstream out;
    test::DataTold told(out);
    HoleSectionsExtractor ex("well.json", doc, {{}, told});
    ex.process_step1_extract();
    // The header is shared by the cases, so each lists only its data rows.
    std::vector<std::string> lines{"序号,顶部深度_m,底部深度_m,直径_mm,备注_in"};
    lines.insert(lines.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(read_file("hole_sections_raw.csv"), csv_text(lines)) << c.sections;
  }
}

// The mapped file follows the raw file's row order, whatever it is.
TEST(HoleSections, MappedFileKeepsRawRowOrder) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  // Deepest row first, with serials 7, 2, 2 and an exact duplicate: a step that sorted, merged
  // equal rows or copied the serials would be caught.
  write_file("hole_sections_raw.csv", csv_text({"序号,顶部深度_m,底部深度_m,直径_mm,备注_in", "7,1000,3000,215.9,b",
                                                "2,0,1000,311.1,a", "2,0,1000,311.1,a"}));
  // An empty document is enough, since step 2 takes its sections from the raw file alone. Step 1
  // is not run here, as it would look for sections in this document.
  const Json doc = Json::object();
  std::ostringstream out;
  test::DataTold told(out);
  HoleSectionsExtractor ex("well.json", doc, {{}, told});
  ex.process_step2_map();
  // Rows are renumbered from 1 in file order, so serial 7 becomes 1, and the duplicate keeps a row
  // of its own as 3.
  EXPECT_EQ(read_file("hole_sections.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,长度_m,直径_cm,备注_in,映射顶部_cm,映射底部_cm,映射直径_cm,备注",
                      "1,1000.0,3000.0,2000.0,21.59,b,4.0,9.0,1.0795,由地层1000.0m-3000.0m映射，直径缩放比例1:20",
                      "2,0.0,1000.0,1000.0,31.11,a,0.0,4.0,1.5555,由地层0.0m-1000.0m映射，直径缩放比例1:20",
                      "3,0.0,1000.0,1000.0,31.11,a,0.0,4.0,1.5555,由地层0.0m-1000.0m映射，直径缩放比例1:20"}));
}

TEST(HoleSections, Step2FailuresLeaveEarlierMappedFile) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  // Stands in for an earlier result. It is not valid CSV, so a rewrite of any kind would show in
  // the final comparison.
  write_file("hole_sections.csv", "earlier run");
  const Json doc = Json::object();
  std::ostringstream out;
  test::DataTold told(out);
  HoleSectionsExtractor ex("well.json", doc, {{}, told});
  // The layers are in place, which leaves the absent raw file as the cause of this failure.
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "原始数据文件 hole_sections_raw.csv 不存在");

  write_file("hole_sections_raw.csv", csv_text({"序号,顶部深度_m,底部深度_m,直径_mm,备注_in", "1,0,abc,311.1,"}));
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "读取原始CSV文件失败: 第2行 底部深度_m 不是数字: 'abc'");
  // Checked after both failures: neither the absent input nor the unreadable number may truncate
  // or replace the existing mapped file.
  EXPECT_EQ(read_file("hole_sections.csv"), "earlier run");
}

}  // namespace
}  // namespace well
