// Deviation parameters: the raw copy of the given values, and the mapped file
// with defaults, build-arc derivations in drawing cm and the AB row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_process/deviation_extractor.h"
#include "test_support.h"
#include "well_type.h"

namespace well {
namespace {

using test::csv_text;
using test::read_file;
using test::step_failure;
using test::TempWorkDir;
using test::write_file;
using test::write_two_layer_stratigraphy;

// A raw file is the header followed by the rows in the order given, so a test can fix row order
// and duplicates. An empty list gives a file with just the header, which step 2 must accept as
// "nothing was given" and not as an error.
std::string raw_csv(const std::vector<std::string>& rows) {
  std::vector<std::string> lines{"参数名称,数值,单位"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  return csv_text(lines);
}

// A value taken through the strata fills all three number columns: metres, direct mapping, final
// mapping. A value worked out by geometry or set by default fills just the final column and leaves
// the first two null, so the columns show where a number came from.
const std::string kMappedHeader = "参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注";
// Parameters with no value still get a row, with the unit kept and null in the other columns. That
// is how the mapped file stays at seven rows whatever the raw file holds.
const std::string kNullK = "造斜点深度,null,null,null,m,null";
const std::string kNullA = "目标点A深度,null,null,null,m,null";
const std::string kNullB = "目标点B深度,null,null,null,m,null";
const std::string kNullAv = "A点垂深,null,null,null,m,null";
// The real kickoff depth is mapped when given but is not used to fill in other rows: in
// KickoffDerived it is 900 m (3.6 cm), while the kickoff itself is still worked out from A as
// 3.9872 cm.
const std::string kNullReal = "真实造斜点深度,null,null,null,m,null";
const std::string kNullAB = "AB点距离,null,null,null,m,null";
// The depth constants follow the two test layers. They agree with 0.004 cm per metre down to 1000
// m and 0.0025 below it: 2000 m gives 4 + 1000 * 0.0025 = 6.5 and 3000 m gives 9. A change to the
// stratigraphy helper shifts these and every number derived from them.
const std::string kK1000 = "造斜点深度,1000.0,4.0,4.0,m,由地层映射";
const std::string kA2000 = "目标点A深度,2000.0,6.5,6.5,m,由地层映射";
const std::string kB3000 = "目标点B深度,3000.0,9.0,9.0,m,由地层映射";
// The angle is in degrees in all three number columns, since it has no drawing length. A raw 30 is
// written as 30.0.
const std::string kAngle30 = "井斜角度,30.0,30.0,30.0,deg,角度值不作单位转换";
const std::string kAvFromKA = "通过几何关系计算（使用直接映射后的造斜点深度、井斜角度和A点深度）";

TEST(DeviationStep1, CopiesGivenValuesInTheirDocumentForm) {
  TempWorkDir dir;
  // The members stand in a different order from the expected rows, so the row order comes from the
  // extractor and not from the document. The text "2800.50" and the number 30.0 must keep their
  // written digits, and 3000 must gain no decimals. An empty text, "NuLl" in any case and a JSON
  // null all count as not given and produce no row.
  const Json doc = parse_json_text(R"({"deviationData": {
    "DistanceAB_m": 1234.5, "REAL_kickoffPoint_m": "2800.50", "targetPointB_m": "", "targetPointA_m": "NuLl",
    "targetPointA_verticalDepth_m": null, "deviationAngle_deg": 30.0, "kickoffPoint_m": 3000}})");
  std::ostringstream out;
  test::DataTold told(out);
  DeviationDataExtractor ex("well.json", doc, {{}, told});
  ex.process_step1_extract_with_data(doc);
  EXPECT_EQ(read_file("deviationData_raw.csv"),
            raw_csv({"造斜点深度,3000,m", "井斜角度,30.0,deg", "真实造斜点深度,2800.50,m", "AB点距离,1234.5,m"}));
  EXPECT_EQ(out.str(),
            "【第一步】提取原始井斜数据: 使用标准化后的数据\n✓ 数据已提供\n✓ 井斜数据提取成功\n"
            "✓ 原始井斜数据已导出到 deviationData_raw.csv\n  总共导出 4 个参数\n✓ 第一步完成！\n\n");

  out.str("");
  // An empty deviationData object is a valid input: the step succeeds with 0 parameters and
  // replaces the four-row file with a bare header, so values from an earlier run cannot reach step
  // 2.
  ex.process_step1_extract_with_data(parse_json_text(R"({"deviationData": {}})"));
  EXPECT_NE(out.str().find("  总共导出 0 个参数\n"), std::string::npos);
  EXPECT_EQ(read_file("deviationData_raw.csv"), raw_csv({}));
}

TEST(DeviationStep1, FailuresKeepEarlierRawFile) {
  TempWorkDir dir;
  write_file("deviationData_raw.csv", "earlier run");
  std::ostringstream out;
  const Json doc = Json::object();
  test::DataTold told(out);
  DeviationDataExtractor ex("well.json", doc, {{}, told});
  // The double quotes are part of the expected message, unlike in the next failure, where the
  // member exists but is a list.
  EXPECT_EQ(
      step_failure(out, "❌ 第一步失败: ",
                   [&] { ex.process_step1_extract_with_data(parse_json_text(R"({"wellType": "deviated well"})")); }),
      "\"JSON数据中缺少 'deviationData' 字段\"");
  EXPECT_EQ(step_failure(out, "❌ 第一步失败: ",
                         [&] { ex.process_step1_extract_with_data(parse_json_text(R"({"deviationData": [1]})")); }),
            "deviationData字段应该是一个字典");
  // A given value that is no number is named by its member, not later by a row of the raw file.
  EXPECT_EQ(step_failure(out, "❌ 第一步失败: ",
                         [&] {
                           // The kickoff value is good and the next member is bad, so the values
                           // have to be checked before the file is opened for writing; otherwise a
                           // partial file would replace the earlier one.
                           ex.process_step1_extract_with_data(parse_json_text(
                               R"({"deviationData": {"kickoffPoint_m": 1000, "REAL_kickoffPoint_m": "abc"}})"));
                         }),
            "deviationData.REAL_kickoffPoint_m 应为数字，实际为文本 \"abc\"");
  // Checked once after all three failures, so none of them may have touched the file.
  EXPECT_EQ(read_file("deviationData_raw.csv"), "earlier run");
}

struct MappingCase {
  const char* name;
  const char* document;  // nullptr: the document cannot be read
  // Written under the raw header in this order. Names may repeat, be missing or be unknown to the
  // mapping.
  std::vector<std::string> raw_rows;
  // All seven rows in output order, without the header.
  std::vector<std::string> mapped_rows;
};

class DeviationMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(DeviationMapping, WritesTheSevenRows) {
  const MappingCase& c = GetParam();
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  // A nullptr case becomes an empty object. It has no wellType member, which reads as an empty
  // type and not as a failure, so the angle takes the default of 0°.
  const Json doc = c.document ? parse_json_text(c.document) : Json::object();
  write_file("deviationData_raw.csv", raw_csv(c.raw_rows));
  std::ostringstream out;
  test::DataTold told(out);
  DeviationDataExtractor ex("well.json", doc, {{}, told});
  out.str("");
  ex.process_step2_map();
  std::vector<std::string> expected{kMappedHeader};
  expected.insert(expected.end(), c.mapped_rows.begin(), c.mapped_rows.end());
  // The whole file is compared, so row order, number format and remarks are all part of the
  // contract.
  EXPECT_EQ(read_file("deviationData.csv"), csv_text(expected));
  EXPECT_NE(out.str().find("✓ 映射后的井斜数据已导出到 deviationData.csv\n  总共导出 7 个参数\n✓ 第二步完成！\n\n"),
            std::string::npos)
      << out.str();
}

// The spaces and capitals are deliberate: the angle rules for a deviated well apply only if the
// type is stripped and lower-cased before it is compared.
const char* const kDeviated = R"({"wellType": " Deviated Well "})";
const char* const kHorizontal = R"({"wellType": "horizontal well"})";
const char* const kStraight = R"({"wellType": "straight well"})";

// Each case feeds raw rows and expects the mapped ones. A from its vertical depth: 6 - 4 = 2 cm,
// radius 2 / sin 30° = 4, arc 4 * pi/6 = 2.0944, so A is 6.0944. Kickoff K from A 6.095 and
// vertical depth 6 solves (6 - K) / (6.095 - K) = sin 30° / (pi/6) = 0.95493, so K is 3.9872. A
// given AB is scaled by B first (500 * 9 / 3000 = 1.5), else by A (500 * 6.5 / 2000 = 1.625);
// without AB it is B - A, here 9 - 6.5 = 2.5. At 0° nothing is derived.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviationMapping,
    testing::Values(
        MappingCase{"AvDerivedAndAbFromDrawing",
                    kDeviated,
                    {"造斜点深度,1000,m", "井斜角度,30,deg", "目标点A深度,2000,m", "目标点B深度,3000,m"},
                    {kK1000, kAngle30, kA2000, kB3000, "A点垂深,null,null,6.3873,m," + std::string(kAvFromKA),
                     kNullReal, "AB点距离,null,null,2.5,m,由目标点B映射值 - 目标点A映射值计算得到"}},
        MappingCase{"ADerivedAndUsedForAb",
                    kDeviated,
                    {"造斜点深度,1000,m", "井斜角度,30,deg", "目标点B深度,3000,m", "A点垂深,1800,m"},
                    {kK1000, kAngle30,
                     "目标点A深度,null,null,6.0944,m,"
                     "通过几何关系计算（使用直接映射后的造斜点深度、井斜角度和A点垂深）",
                     kB3000, "A点垂深,1800.0,6.0,6.0,m,由地层映射", kNullReal,
                     "AB点距离,null,null,2.9056,m,由目标点B映射值 - 目标点A映射值计算得到"}},
        MappingCase{"KickoffDerived",
                    kDeviated,
                    {"井斜角度,30.0,deg", "目标点A深度,1838,m", "A点垂深,1800,m", "真实造斜点深度,900,m"},
                    {"造斜点深度,null,null,3.9872,m,通过几何关系计算（使用直接映射后的A点深度和A点垂深）", kAngle30,
                     "目标点A深度,1838.0,6.095,6.095,m,由地层映射", kNullB, "A点垂深,1800.0,6.0,6.0,m,由地层映射",
                     "真实造斜点深度,900.0,3.6,3.6,m,由地层映射", kNullAB}},
        MappingCase{"NearVerticalDeviatedDrawnAt30",
                    kDeviated,
                    {"造斜点深度,1000,m", "井斜角度,0.8,deg", "目标点A深度,2000,m"},
                    {kK1000, "井斜角度,30.0,30.0,30.0,deg,原始角度0.8°≤1°，定向井按30°处理", kA2000, kNullB,
                     "A点垂深,null,null,6.3873,m," + std::string(kAvFromKA), kNullReal, kNullAB}},
        MappingCase{"DeviatedWithoutAngle",
                    kDeviated,
                    {"造斜点深度,1000,m"},
                    {kK1000, "井斜角度,null,null,45.0,deg,原始数据缺失，定向井默认设置为45°", kNullA, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        MappingCase{"HorizontalWithoutAngle",
                    kHorizontal,
                    {"造斜点深度,1000,m", "目标点A深度,2000,m"},
                    {kK1000, "井斜角度,null,null,90.0,deg,原始数据缺失，水平井默认设置为90°", kA2000, kNullB,
                     "A点垂深,null,null,5.5915,m," + std::string(kAvFromKA), kNullReal, kNullAB}},
        MappingCase{
            "AbScaledByB",
            kDeviated,
            {"造斜点深度,1000,m", "井斜角度,30,deg", "目标点A深度,2000,m", "目标点B深度,3000.0,m", "AB点距离,500,m"},
            {kK1000, kAngle30, kA2000, kB3000, "A点垂深,null,null,6.3873,m," + std::string(kAvFromKA), kNullReal,
             "AB点距离,500.0,1.5,1.5,m,按目标点B (映射值9.0000cm / 原始值3000.0m)的比例映射"}},
        MappingCase{"AbScaledByA",
                    kDeviated,
                    {"井斜角度,30,deg", "目标点A深度,2000,m", "AB点距离,500,m"},
                    {kNullK, kAngle30, kA2000, kNullB, kNullAv, kNullReal,
                     "AB点距离,500.0,1.625,1.625,m,按目标点A (映射值6.5000cm / 原始值2000.0m)的比例映射"}},
        MappingCase{"AbWithoutAAndB",
                    kDeviated,
                    {"造斜点深度,1000,m", "井斜角度,30,deg", "AB点距离,500,m"},
                    {kK1000, kAngle30, kNullA, kNullB, kNullAv, kNullReal,
                     "AB点距离,500.0,null,null,m,原始数据存在但无法计算映射比例"}},
        MappingCase{"HeaderOnly",
                    kHorizontal,
                    {},
                    {kNullK, "井斜角度,null,null,90.0,deg,原始数据缺失，水平井默认设置为90°", kNullA, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        MappingCase{"NoWellTypeDefaultsToZero",
                    nullptr,
                    {"造斜点深度,1000,m", "目标点A深度,2000,m", "未知参数,5,m"},
                    {kK1000, "井斜角度,null,null,0.0,deg,原始数据缺失，直井默认设置为0°", kA2000, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        // Only a deviated well raises an angle of at most 1° to 30°.
        MappingCase{"DeviatedAngleOne",
                    kDeviated,
                    {"井斜角度,1,deg"},
                    {kNullK, "井斜角度,30.0,30.0,30.0,deg,原始角度1.0°≤1°，定向井按30°处理", kNullA, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        MappingCase{"DeviatedAngleZero",
                    kDeviated,
                    {"井斜角度,0,deg"},
                    {kNullK, "井斜角度,30.0,30.0,30.0,deg,原始角度0.0°≤1°，定向井按30°处理", kNullA, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        MappingCase{
            "DeviatedAngleNinety",
            kDeviated,
            {"井斜角度,90,deg"},
            {kNullK, "井斜角度,90.0,90.0,90.0,deg,角度值不作单位转换", kNullA, kNullB, kNullAv, kNullReal, kNullAB}},
        MappingCase{
            "HorizontalAngleBelowOneKept",
            kHorizontal,
            {"井斜角度,0.8,deg"},
            {kNullK, "井斜角度,0.8,0.8,0.8,deg,角度值不作单位转换", kNullA, kNullB, kNullAv, kNullReal, kNullAB}},
        MappingCase{"StraightWithoutAngle",
                    kStraight,
                    {},
                    {kNullK, "井斜角度,null,null,0.0,deg,原始数据缺失，直井默认设置为0°", kNullA, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        MappingCase{"UnknownTypeWithoutAngle",
                    R"({"wellType": "vertical"})",
                    {},
                    {kNullK, "井斜角度,null,null,0.0,deg,原始数据缺失，直井默认设置为0°", kNullA, kNullB, kNullAv,
                     kNullReal, kNullAB}},
        // Duplicate names: the last row counts; rows in any order.
        MappingCase{"DuplicateRowsLastWins",
                    kDeviated,
                    {"目标点A深度,1500,m", "井斜角度,30,deg", "造斜点深度,1000,m", "目标点A深度,2000,m"},
                    {kK1000, kAngle30, kA2000, kNullB, "A点垂深,null,null,6.3873,m," + std::string(kAvFromKA),
                     kNullReal, kNullAB}},
        MappingCase{"StraightWellAngleZero",
                    kStraight,
                    {"造斜点深度,3000,m", "井斜角度,0,deg"},
                    {"造斜点深度,3000.0,9.0,9.0,m,由地层映射", "井斜角度,0.0,0.0,0.0,deg,角度值不作单位转换", kNullA,
                     kNullB, kNullAv, kNullReal, kNullAB}}),
    [](const testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

TEST(DeviationMappingConsole, ReportsAngleRulesAndWellTypeFailure) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  std::ostringstream out;
  // Not const, because the document is replaced further down while the same extractor stays in
  // use.
  Json doc = parse_json_text(kDeviated);
  test::DataTold told(out);
  DeviationDataExtractor ex("well.json", doc, {{}, told});
  write_file("deviationData_raw.csv", raw_csv({"井斜角度,0.8,deg"}));
  // Drops what was told before, so the search sees the text of this run alone.
  out.str("");
  ex.process_step2_map();
  EXPECT_NE(out.str().find(
                "【第二步】映射井斜数据: deviationData_raw.csv -> deviationData.csv\n\n开始从 deviationData_raw.csv "
                "读取原始数据...\n✓ 读取到 1 个井斜参数\n✓ 定向井模式：检测到井斜角度≤1° (0.8°)，按30°处理\n"),
            std::string::npos)
      << out.str();

  // With no angle row the default has to come from the well type. If an angle were given, this
  // case would not show how a failed type reading is handled.
  write_file("deviationData_raw.csv", raw_csv({}));
  // The extractor must see this assignment, so it reads the caller's document when step 2 runs and
  // not a copy made at construction. The document therefore has to outlive the extractor.
  doc = parse_json_text(R"({"wellType": 7})");
  out.str("");
  // A type that is not text only warns here: the step goes on with 0° and does not throw.
  ex.process_step2_map();
  EXPECT_NE(
      out.str().find(
          "⚠️ 读取井类型失败: wellType 应为文本，实际为数字 7，井斜角度默认为0度\n"),
      std::string::npos)
      << out.str();
}

// The well type as every stage reads it, and the failure texts of the reading.
TEST(WellType, StrippedAndLowerCasedOrFailing) {
  struct Case {
    const char* document;
    const char* type;  // nullptr: the reading fails with `failure`
    const char* failure;
  };
  // Stripping covers Unicode spaces such as U+3000, U+00A0 and U+2003 and the control character
  // U+001C, not just ASCII blanks. A missing member and a blank text both give an empty type,
  // while an explicit null fails like any other value that is not text.
  const std::vector<Case> cases = {
      {R"({"wellType": " Deviated Well "})", "deviated well", ""},
      {"{\"wellType\": \"\\u3000HORIZONTAL WELL\\t\\u00a0\\n\"}", "horizontal well", ""},
      {"{\"wellType\": \"\\u001cStraight Well\\u2003\"}", "straight well", ""},
      {R"({"wellType": "  "})", "", ""},
      {R"({})", "", ""},
      // Only ASCII letters are lowered: the type names to match are ASCII.
      {R"({"wellType": "ÉTÉ Ｗell ΟΔΟΣ"})", "ÉtÉ Ｗell ΟΔΟΣ", ""},
      {R"({"wellType": "定向井"})", "定向井", ""},
      {R"({"wellType": "İŁ"})", "İŁ", ""},
      {R"({"wellType": null})", nullptr, "wellType 应为文本，实际为空值 null"},
      {R"({"wellType": 1.5})", nullptr, "wellType 应为文本，实际为数字 1.5"},
      {R"({"wellType": ["deviated well"]})", nullptr, "wellType 应为文本，实际为列表"},
      {R"({"wellType": {}})", nullptr, "wellType 应为文本，实际为对象"},
      {R"({"wellType": false})", nullptr, "wellType 应为文本，实际为布尔值 false"},
  };
  for (const Case& c : cases) {
    const Json doc = parse_json_text(c.document);
    // Tests the pointer and not the text, because an empty type is a valid result.
    if (c.type) {
      EXPECT_EQ(declared_well_type(doc).text, c.type) << c.document;
      continue;
    }
    try {
      declared_well_type(doc).text;
      // Reached only if the reading did not throw; without it a case that wrongly succeeds would
      // pass unnoticed.
      ADD_FAILURE() << "no failure for " << c.document;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.failure) << c.document;
    }
  }
}

// Where the well type cannot be read, the missing angle defaults to 0° with a
// warning naming the failure, and the angle row says the default was used.
TEST(DeviationMappingConsole, UnreadableWellTypeWarnings) {
  struct Case {
    const char* document;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {R"({"wellType": null})", "wellType 应为文本，实际为空值 null"},
      {R"({"wellType": ["deviated well"]})", "wellType 应为文本，实际为列表"},
  };
  for (const Case& c : cases) {
    // Made anew in each pass, together with the strata and raw file, so a case is not checked
    // against the mapped file of the one before.
    TempWorkDir dir;
    write_two_layer_stratigraphy();
    const Json doc = parse_json_text(c.document);
    write_file("deviationData_raw.csv", raw_csv({"造斜点深度,1000,m"}));
    std::ostringstream out;
    test::DataTold told(out);
    DeviationDataExtractor ex("well.json", doc, {{}, told});
    out.str("");
    ex.process_step2_map();
    EXPECT_NE(out.str().find(std::string("⚠️ 读取井类型失败: ") + c.failure + "，井斜角度默认为0度\n"),
              std::string::npos)
        << out.str();
    // The remark says that a default was used without calling the well straight. A type that is
    // read but empty or unknown also gives 0°, but with the straight-well remark, so the two
    // situations stay distinct in the file.
    EXPECT_EQ(read_file("deviationData.csv"),
              csv_text({kMappedHeader, kK1000, "井斜角度,null,null,0.0,deg,原始数据缺失，使用默认值", kNullA, kNullB,
                        kNullAv, kNullReal, kNullAB}));
  }
}

// The straight-well document as the data stage normalises it goes through both
// steps: kickoff at total depth, angle 0, the other members null.
TEST(DeviationSteps, NormalisedStraightWellEndToEnd) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  const char* doc = R"({"wellType": " Straight Well ", "totalDepth_m": 3000, "deviationData": {
    "kickoffPoint_m": 3000, "deviationAngle_deg": 0, "targetPointA_m": null, "targetPointB_m": null,
    "targetPointA_verticalDepth_m": null, "DistanceAB_m": null}})";
  const Json parsed = parse_json_text(doc);
  std::ostringstream out;
  test::DataTold told(out);
  DeviationDataExtractor ex("well.json", parsed, {{}, told});
  out.str("");
  // Step 1 has to run first, because step 2 takes its values from the raw file that step 1 writes.
  // The null members leave no raw rows and come back as null rows in the mapped file.
  ex.process_step1_extract_with_data(parsed);
  ex.process_step2_map();
  out.str();
  EXPECT_EQ(read_file("deviationData_raw.csv"), raw_csv({"造斜点深度,3000,m", "井斜角度,0,deg"}));
  // The angle is a given 0, not a default, so it fills all three columns. A's vertical depth stays
  // null because A was not given.
  EXPECT_EQ(read_file("deviationData.csv"),
            csv_text({kMappedHeader, "造斜点深度,3000.0,9.0,9.0,m,由地层映射",
                      "井斜角度,0.0,0.0,0.0,deg,角度值不作单位转换", kNullA, kNullB, kNullAv, kNullReal, kNullAB}));
}

TEST(DeviationStep2, FailuresLeaveEarlierMappedFile) {
  TempWorkDir dir;
  write_two_layer_stratigraphy();
  const Json doc = parse_json_text(kDeviated);
  write_file("deviationData.csv", "earlier run");
  std::ostringstream out;
  test::DataTold told(out);
  DeviationDataExtractor ex("well.json", doc, {{}, told});
  // No raw file exists yet, so this must come before the first write below.
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "原始数据文件 deviationData_raw.csv 不存在");

  // The row number in the message counts the header as row 1, so the first data row is row 2.
  write_file("deviationData_raw.csv", raw_csv({"造斜点深度,abc,m"}));
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "读取原始CSV文件失败: 第2行 数值 不是数字: 'abc'");

  // B is the base for scaling AB, and a mapped length divided by 0 m has no ratio, so the step
  // must stop instead of writing an infinite or undefined length. The next input leaves B out to
  // reach the same check for A, with the zero written as 0.0.
  write_file("deviationData_raw.csv", raw_csv({"井斜角度,30,deg", "目标点B深度,0,m", "AB点距离,500,m"}));
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "目标点B深度为0m，无法按比例映射AB点距离");
  write_file("deviationData_raw.csv", raw_csv({"井斜角度,30,deg", "目标点A深度,0.0,m", "AB点距离,500,m"}));
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "目标点A深度为0m，无法按比例映射AB点距离");

  write_file("deviationData_raw.csv", raw_csv({"井斜角度,30,deg"}));
  // Nothing writes the strata file again, so this case stands last. The raw file holds just an
  // angle, which needs no depth mapping, yet the step still requires the strata.
  std::filesystem::remove("stratigraphy.csv");
  EXPECT_EQ(step_failure(out, "❌ 第二步失败: ", [&] { ex.process_step2_map(); }),
            "地层映射文件 stratigraphy.csv 不存在");
  // One check covers the five failures above: whichever point the step stops at, the earlier
  // mapped file must remain whole.
  EXPECT_EQ(read_file("deviationData.csv"), "earlier run");
}

}  // namespace
}  // namespace well
