// The design check: one planted fault per rule, each giving its finding and
// nothing else, sound documents giving none; design_check.csv, the report
// section and the console lines of the data stage; the numbered markers of
// the plot; --strict in the driver and the program.
#include "design_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "Location/location_stage.h"
#include "data_process/data_stage.h"
#include "depth_mapping.h"
#include "design_check_file.h"
#include "files.h"
#include "main/pipeline.h"
#include "numfmt.h"
#include "plot_well/finding_markers.h"
#include "plot_well/ink_map.h"
#include "plot_well/plot_stage.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using design_check::Finding;
using design_check::Severity;
using test::csv_text;
using test::read_file;
using test::read_text;
using test::TempWorkDir;
using test::write_file;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A sound deviated well: every rule passes. Casing n stands in hole n; the
// 5 1/2" liner hangs 100 m inside the 9 5/8" casing.
const char* const kSound = R"({"wellName": "校核井", "wellType": "deviated well", "totalDepth_m": 3500,
  "stratigraphy": [{"name": "平原组", "topDepth_m": 0, "bottomDepth_m": 1000},
                   {"name": "馆陶组", "topDepth_m": 1000, "bottomDepth_m": 2300},
                   {"name": "沙河街组", "topDepth_m": 2300, "bottomDepth_m": 3500}],
  "drillingFluidAndPressure": [
    {"topDepth_m": 0, "bottomDepth_m": 1200, "porePressure_gcm3": 1.05, "pressureWindow_gcm3": {"min": 1.1, "max": 1.2}},
    {"topDepth_m": 1200, "bottomDepth_m": 3500, "porePressure_gcm3": 1.2, "pressureWindow_gcm3": {"min": 1.25, "max": 1.4}}],
  "deviationData": {"kickoffPoint_m": 1800, "deviationAngle_deg": 35, "targetPointA_m": 2400,
                    "targetPointA_verticalDepth_m": 2300, "targetPointB_m": 3500, "DistanceAB_m": 1100},
  "wellboreStructure": {
    "holeSections": [{"topDepth_m": 0, "bottomDepth_m": 200, "diameter_mm": 660},
                     {"topDepth_m": 200, "bottomDepth_m": 1200, "diameter_mm": 444.5},
                     {"topDepth_m": 1200, "bottomDepth_m": 2300, "diameter_mm": 311.1},
                     {"topDepth_m": 2300, "bottomDepth_m": 3500, "diameter_mm": 215.9}],
    "casingSections": [{"topDepth_m": 0, "bottomDepth_m": 200, "od_mm": 508},
                       {"topDepth_m": 0, "bottomDepth_m": 1200, "od_mm": 339.7},
                       {"topDepth_m": 0, "bottomDepth_m": 2300, "od_mm": 244.5},
                       {"topDepth_m": 2200, "bottomDepth_m": 3500, "od_mm": 139.7}]}})";

// Parses the text afresh on each call, so a test can damage its copy without touching another's.
// Some margins are thin: 244.5 mm casing less two 10 mm walls leaves 224.5 mm for the 215.9 mm
// bit, so a small change to a size can break a second rule.
Json sound() { return parse_json_text(kSound); }
// These accessors return references into the document, so assigning through them edits it. Their
// index counts from 0, as the entry paths do, while the sentences count from 1: `hole(d, 2)` is
// 第3层井筒.
Json& hole(Json& doc, int i) { return doc["wellboreStructure"]["holeSections"][i]; }
Json& casing(Json& doc, int i) { return doc["wellboreStructure"]["casingSections"][i]; }
Json& fluid(Json& doc, int i) { return doc["drillingFluidAndPressure"][i]; }
Json& deviation(Json& doc) { return doc["deviationData"]; }

// Writes one line per finding and an empty string for none. Comparing with "" therefore asserts
// that nothing was found and, on failure, prints what was. Depths come from `std::to_string` with
// six decimals, so 1000 m reads @1000.000000, and a finding without a depth gets a dash.
std::string describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const auto& f : findings) {
    text += std::string(design_check_file::severity_text(f.severity)) + " " + f.check + " @" +
            (f.depth_m ? std::to_string(*f.depth_m) : "-") + ": " + f.sentence + "\n";
  }
  return text;
}

// One damaged document and the single finding it must give. `plant` changes a fresh sound document
// in place, and the fields after it are compared with the finding one by one.
struct RuleCase {
  const char* name;
  std::function<void(Json&)> plant;
  Severity severity;
  const char* check;
  std::vector<std::string> entries;
  // Empty for a fault that lies at no depth, such as an angle out of range. The comparison then
  // also requires the finding to have none.
  std::optional<double> depth_m;
  const char* sentence;
};

// Each change has to break one rule and leave the rest satisfied, because the test accepts exactly
// one finding. Limits are approached from the failing side: a 298.5 mm casing in a 311.1 mm hole
// leaves (311.1 - 298.5) / 2 = 6.3 mm a side, under 19, while a 228.6 mm casing leaves a bore of
// 228.6 - 2 * 10 = 208.6 mm, too small for the 215.9 mm bit.
const RuleCase kRuleCases[] = {
    {"a layer without thickness",
     [](Json& d) { d["stratigraphy"][2]["bottomDepth_m"] = 2300; },
     Severity::Error,
     "顶深小于底深",
     {"stratigraphy[2]"},
     2300,
     "地层“沙河街组”顶深 2300m 不小于底深 2300m"},
    {"a gap in the strata",
     [](Json& d) { d["stratigraphy"][1]["topDepth_m"] = 1050; },
     Severity::Error,
     "地层连续",
     {"stratigraphy[0]", "stratigraphy[1]"},
     1000,
     "地层“平原组”与地层“馆陶组”之间缺失 50m（1000–1050m），该段深度在图上无法按地层标定"},
    {"overlapping strata",
     [](Json& d) { d["stratigraphy"][1]["bottomDepth_m"] = 2400; },
     Severity::Error,
     "地层连续",
     {"stratigraphy[1]", "stratigraphy[2]"},
     2300,
     "地层“馆陶组”与地层“沙河街组”重叠 100m（2300–2400m），重叠段的深度在图上位置不定"},
    {"a gap between hole sections",
     [](Json& d) { hole(d, 2)["topDepth_m"] = 1250; },
     Severity::Error,
     "井筒连续",
     {"wellboreStructure.holeSections[1]", "wellboreStructure.holeSections[2]"},
     1200,
     "第2层井筒与第3层井筒之间缺失 50m（1200–1250m），该段没有井眼"},
    {"overlapping hole sections",
     [](Json& d) { hole(d, 2)["topDepth_m"] = 1150; },
     Severity::Warning,
     "井筒连续",
     {"wellboreStructure.holeSections[1]", "wellboreStructure.holeSections[2]"},
     1150,
     "第2层井筒与第3层井筒重叠 50m（1150–1200m），同一深度有两种钻头尺寸"},
    {"a casing as wide as its hole (size as text)",
     [](Json& d) { casing(d, 1)["od_mm"] = "444.5"; },
     Severity::Error,
     "套管与井筒间隙",
     {"wellboreStructure.casingSections[1]", "wellboreStructure.holeSections[1]"},
     1200,
     "第2层套管外径 444.5mm 不小于第2层井筒直径 444.5mm，套管下不进井眼"},
    {"a tight annulus",
     [](Json& d) { casing(d, 2)["od_mm"] = 298.5; },
     Severity::Warning,
     "套管与井筒间隙",
     {"wellboreStructure.casingSections[2]", "wellboreStructure.holeSections[2]"},
     2300,
     "第3层套管（外径 298.5mm）在第3层井筒（直径 311.1mm）中单边环空间隙 6.3mm，小于 19mm：下套管阻力大，水泥环薄，"
     "固井质量难保证"},
    {"a casing without its hole",
     [](Json& d) { d["wellboreStructure"]["holeSections"].erase(3); },
     Severity::Warning,
     "套管与井筒间隙",
     {"wellboreStructure.casingSections[3]"},
     3500,
     "第4层套管（下深 3500m）没有对应的第4层井筒，图上画不出它所在的井眼"},
    {"a bit wider than the casing above",
     [](Json& d) { casing(d, 2)["od_mm"] = 228.6; },
     Severity::Error,
     "钻头通过上层套管",
     {"wellboreStructure.holeSections[3]", "wellboreStructure.casingSections[2]"},
     2300,
     "第4层井筒钻头直径 215.9mm 通不过第3层套管：外径 228.6mm 按名义壁厚 10mm 计内径约 208.6mm"},
    {"a shoe below its hole",
     [](Json& d) { casing(d, 1)["bottomDepth_m"] = 1250; },
     Severity::Error,
     "套管鞋位置",
     {"wellboreStructure.casingSections[1]", "wellboreStructure.holeSections[1]"},
     1250,
     "第2层套管下深 1250m 超出第2层井筒底 1200m，套管鞋在未钻开的地层中"},
    {"a shoe above its hole",
     [](Json& d) { casing(d, 1)["bottomDepth_m"] = 200; },
     Severity::Error,
     "套管鞋位置",
     {"wellboreStructure.casingSections[1]", "wellboreStructure.holeSections[1]"},
     200,
     "第2层套管下深 200m 未进入第2层井筒（200–1200m），与所在井眼不对应"},
    {"a liner below the casing above",
     [](Json& d) { casing(d, 3)["topDepth_m"] = 2350; },
     Severity::Error,
     "尾管重叠段",
     {"wellboreStructure.casingSections[3]", "wellboreStructure.casingSections[2]"},
     2350,
     "第4层套管为尾管，顶深 2350m 不在第3层套管（0–2300m）内，没有重叠段可悬挂和封固"},
    {"a short liner lap",
     [](Json& d) { casing(d, 3)["topDepth_m"] = 2280; },
     Severity::Warning,
     "尾管重叠段",
     {"wellboreStructure.casingSections[3]", "wellboreStructure.casingSections[2]"},
     2280,
     "第4层套管为尾管，顶深 2280m，与第3层套管的重叠段仅 20m（2280–2300m），短于 30m，悬挂和封固不可靠"},
    {"a first casing below the surface",
     [](Json& d) { casing(d, 0)["topDepth_m"] = 50; },
     Severity::Hint,
     "尾管重叠段",
     {"wellboreStructure.casingSections[0]"},
     50,
     "第1层套管顶深 50m，不在井口，也没有上层套管可悬挂"},
    {"an inverted density window",
     [](Json& d) {
       // Both limits stay above this interval's pore pressure of 1.05, so swapping them upsets the
       // window rule but not the pore pressure rule.
       fluid(d, 0)["pressureWindow_gcm3"] = {{"min", 1.2}, {"max", 1.1}};
     },
     Severity::Error,
     "钻井液密度窗口",
     {"drillingFluidAndPressure[0]"},
     0,
     "钻井液段（0–1200m）的密度窗口下限 1.2 g/cm³ 高于上限 1.1 g/cm³"},
    {"pore pressure above the window",
     [](Json& d) { fluid(d, 1)["porePressure_gcm3"] = "1.3"; },
     Severity::Error,
     "孔隙压力与密度窗口",
     {"drillingFluidAndPressure[1]"},
     1200,
     "钻井液段（1200–3500m）的孔隙压力 1.3 g/cm³ 高于密度窗口下限 1.25 g/cm³：按窗口下限配制的钻井液压不住地层，"
     "有溢流风险"},
    {"pore pressure above the window's upper limit",
     [](Json& d) { fluid(d, 1)["porePressure_gcm3"] = 1.5; },
     Severity::Error,
     "孔隙压力与密度窗口",
     {"drillingFluidAndPressure[1]"},
     1200,
     "钻井液段（1200–3500m）的孔隙压力 1.5 g/cm³ 高于密度窗口上限 1.4 g/cm³：窗口内任何密度的钻井液都压不住地层，"
     "有溢流风险"},
    {"a gap in the fluid design",
     [](Json& d) { fluid(d, 1)["topDepth_m"] = 1300; },
     Severity::Warning,
     "钻井液覆盖井段",
     {"drillingFluidAndPressure[0]", "drillingFluidAndPressure[1]"},
     1200,
     "钻井液段（0–1200m）与钻井液段（1300–3500m）之间缺失 100m（1200–1300m），该段没有钻井液设计"},
    {"overlapping fluid intervals",
     [](Json& d) { fluid(d, 0)["bottomDepth_m"] = 1300; },
     Severity::Warning,
     "钻井液覆盖井段",
     {"drillingFluidAndPressure[0]", "drillingFluidAndPressure[1]"},
     1200,
     "钻井液段（0–1300m）与钻井液段（1200–3500m）重叠 100m（1200–1300m），该段有两个密度设计"},
    {"a fluid design short of the hole",
     [](Json& d) { fluid(d, 1)["bottomDepth_m"] = 3000; },
     Severity::Warning,
     "钻井液覆盖井段",
     {"drillingFluidAndPressure"},
     3000,
     "钻井液设计只到 3000m，井眼钻到 3500m，3000–3500m 没有钻井液设计"},
    {"a fluid design starting below the surface",
     [](Json& d) { fluid(d, 0)["topDepth_m"] = 100; },
     Severity::Warning,
     "钻井液覆盖井段",
     {"drillingFluidAndPressure[0]"},
     0,
     "钻井液设计从 100m 开始，井眼 0–100m 没有钻井液设计"},
    {"no fluid design at all",
     [](Json& d) { d["drillingFluidAndPressure"] = Json::array(); },
     Severity::Warning,
     "钻井液覆盖井段",
     {"drillingFluidAndPressure"},
     0,
     "井眼 0–3500m 没有钻井液设计"},
    {"a kickoff below A",
     [](Json& d) {
       // 2500 lies below A at 2400, which leaves a build section of negative length.
       deviation(d)["kickoffPoint_m"] = 2500;
       // A's vertical depth of 2300 would now lie above the kickoff and give a second finding, so
       // it is taken out.
       deviation(d)["targetPointA_verticalDepth_m"] = nullptr;
     },
     Severity::Error,
     "轨迹关键点顺序",
     {"deviationData.kickoffPoint_m", "deviationData.targetPointA_m"},
     2500,
     "造斜点 2500m 不浅于目标点A 2400m：造斜段长度不为正，轨迹无法构造"},
    {"A below B",
     [](Json& d) {
       // B moves above A, and the finding is placed at the shallower of the two, 2300.
       deviation(d)["targetPointB_m"] = 2300;
       // The stated distance of 1100 would no longer match B minus A, now -100, and would give a
       // finding of its own. The text "null" must count as no value here, or the case would report
       // two findings.
       deviation(d)["DistanceAB_m"] = "null";
     },
     Severity::Error,
     "轨迹关键点顺序",
     {"deviationData.targetPointA_m", "deviationData.targetPointB_m"},
     2300,
     "目标点A 2400m 深于目标点B 2300m"},
    {"A's vertical depth below its measured depth",
     [](Json& d) { deviation(d)["targetPointA_verticalDepth_m"] = 2450; },
     Severity::Error,
     "A点垂深",
     {"deviationData.targetPointA_verticalDepth_m", "deviationData.targetPointA_m"},
     2400,
     "A点垂深 2450m 大于A点斜深 2400m：垂深不会超过沿井眼的深度"},
    {"A's vertical depth above the kickoff",
     [](Json& d) { deviation(d)["targetPointA_verticalDepth_m"] = 1700; },
     Severity::Error,
     "A点垂深",
     {"deviationData.targetPointA_verticalDepth_m", "deviationData.kickoffPoint_m"},
     1800,
     "A点垂深 1700m 浅于造斜点 1800m：造斜点以上是直井段，A点不会更浅"},
    {"an angle beyond 90°",
     [](Json& d) { deviation(d)["deviationAngle_deg"] = 95; },
     Severity::Error,
     "井斜角范围",
     {"deviationData.deviationAngle_deg"},
     std::nullopt,
     "井斜角 95° 超出 0–90° 的范围"},
    {"a negative angle",
     [](Json& d) { deviation(d)["deviationAngle_deg"] = -5.5; },
     Severity::Error,
     "井斜角范围",
     {"deviationData.deviationAngle_deg"},
     std::nullopt,
     "井斜角 -5.5° 超出 0–90° 的范围"},
    {"DistanceAB against B − A",
     [](Json& d) { deviation(d)["DistanceAB_m"] = 1000; },
     Severity::Warning,
     "AB点距离",
     {"deviationData.DistanceAB_m", "deviationData.targetPointA_m", "deviationData.targetPointB_m"},
     3500,
     "AB点距离 1000m 与目标点B、A的深度差 1100m 不符（相差 100m）"},
    {"a total depth beyond the deepest section",
     [](Json& d) { d["totalDepth_m"] = 3600; },
     Severity::Warning,
     "总深度",
     {"totalDepth_m", "wellboreStructure.holeSections[3]"},
     3500,
     "总深度 3600m 与最深的第4层井筒底 3500m 不一致（相差 100m）"},
    {"a survey with a sharp build",
     [](Json& d) {
       // Two neighbouring legs each turn 10° in 30 m and must be merged into one finding from
       // station 1 to station 3. Both reach the same maximum, and the first, at 1030 m, is the one
       // named. The survey runs to 3500 m so that no projection finding joins in.
       d["surveyStations"] = parse_json_text(
           R"([{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 1000, "inc_deg": 0, "azi_deg": 0},
               {"md_m": 1030, "inc_deg": 10, "azi_deg": 0}, {"md_m": 1060, "inc_deg": 20, "azi_deg": 0},
               {"md_m": 3500, "inc_deg": 20, "azi_deg": 0}])");
     },
     Severity::Warning,
     "狗腿度",
     {"surveyStations[1]", "surveyStations[3]"},
     1030,
     "测深 1000–1060m 的狗腿度最大 10°/30m（测深 1030m 处），超过 6°/30m：下套管和钻具疲劳需要校核"},
    {"a survey from its first build, counted as the document counts it",
     [](Json& d) {
       // The first station is at 1000 m instead of the surface. The entries must still be numbered
       // 0 and 1 as in the document, whatever the check assumes about the hole above. The turn of
       // 7° in 30 m is just over the limit of 6.
       d["surveyStations"] = parse_json_text(
           R"([{"md_m": 1000, "inc_deg": 0, "azi_deg": 0}, {"md_m": 1030, "inc_deg": 7, "azi_deg": 0},
               {"md_m": 3500, "inc_deg": 7, "azi_deg": 0}])");
     },
     Severity::Warning,
     "狗腿度",
     {"surveyStations[0]", "surveyStations[1]"},
     1030,
     "测深 1000–1030m 的狗腿度最大 7°/30m（测深 1030m 处），超过 6°/30m：下套管和钻具疲劳需要校核"},
    {"a survey 30 m short of the bottom",
     [](Json& d) {
       // 3500 - 3470 is exactly 30 m, and the limit itself still counts as a hint. The turn of 2°
       // over the whole length is far too gentle for the dogleg rule.
       d["surveyStations"] =
           parse_json_text(R"([{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 3470, "inc_deg": 2, "azi_deg": 45}])");
     },
     Severity::Hint,
     "测斜投影",
     {"surveyStations[1]"},
     3470,
     "测斜止于测深 3470m，距井底 3500m 还有 30m，该段按最后测点的井斜 2°、方位 45° 直线投影（图上虚线）"},
    {"a survey more than 30 m short of the bottom",
     [](Json& d) {
       // Half a metre less survey makes the projection 30.5 m, which turns the hint into a warning
       // and adds the advice at the end of the sentence.
       d["surveyStations"] = parse_json_text(
           R"([{"md_m": 1000, "inc_deg": 0, "azi_deg": 0}, {"md_m": 3469.5, "inc_deg": 2, "azi_deg": 45}])");
     },
     Severity::Warning,
     "测斜投影",
     {"surveyStations[1]"},
     3469.5,
     "测斜止于测深 3469.5m，距井底 3500m 还有 30.5m，该段按最后测点的井斜 2°、方位 45° 直线投影（图上虚线）；"
     "投影段长于 30m，井底位置不确定，宜补测或核对测斜数据"},
    {"a survey past the deepest hole",
     [](Json& d) {
       // The finding is placed at the hole's bottom, 3500, and not at the deepest station, 3600,
       // because the drawn path stops at the bottom. The total depth is left at 3500, so its own
       // rule stays quiet.
       d["surveyStations"] =
           parse_json_text(R"([{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 3600, "inc_deg": 2, "azi_deg": 45}])");
     },
     Severity::Warning,
     "测斜深于井眼",
     {"surveyStations[1]", "wellboreStructure.holeSections[3]"},
     3500,
     "测斜最深测点 3600m 深于最深的第4层井筒底 3500m（深 100m）：测斜数据与井身结构不符，图上轨迹只画到井底 3500m"},
};

// Holds no state of its own; it only turns each entry of the table into a separate test, so one
// failing rule doesn't hide the others.
class PlantedFault : public testing::TestWithParam<RuleCase> {};

// Runs the whole standard rule list over the damaged document, not just the rule under test. The
// count of one therefore proves two things: the rule fires, and every other rule stays silent.
TEST_P(PlantedFault, GivesItsFindingAndNoOther) {
  const RuleCase& c = GetParam();
  Json doc = sound();
  c.plant(doc);
  const auto findings = design_check::check_design(WellProgramme(doc));
  // This has to stop the test, since taking the front of an empty list below would be undefined.
  // The message lists whatever was found instead.
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  const Finding& f = findings.front();
  EXPECT_EQ(f.severity, c.severity);
  EXPECT_EQ(f.check, c.check);
  EXPECT_EQ(f.entries, c.entries);
  EXPECT_EQ(f.depth_m, c.depth_m);
  EXPECT_EQ(f.sentence, c.sentence);
}

INSTANTIATE_TEST_SUITE_P(DesignCheck, PlantedFault, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the readable names can't be used. The index counts from 0
                           // in the table, so case0 is the layer without thickness, and a case
                           // inserted in the middle renumbers those after it.
                           return "case" + std::to_string(info.index);
                         });

// The counterpart of the planted faults: a rule that fires too readily would pass its own case
// above but fail here. The example documents add well types and a survey that the built-in
// document lacks.
TEST(DesignCheck, SoundDocumentsHaveNoFinding) {
  EXPECT_EQ(describe(design_check::check_design(WellProgramme(sound()))), "");
  for (const char* example : {"straight_well", "deviated_well", "horizontal_well", "surveyed_well"}) {
    SCOPED_TRACE(example);
    const auto doc = WellProgramme::load(test::source_path(std::string("examples/") + example + ".json"));
    EXPECT_EQ(describe(design_check::check_design(doc)), "");
  }
  // A straight well's trajectory members are not its design: no trajectory rule reads them.
  Json straight = sound();
  straight["wellType"] = "straight well";
  // Replaces the whole member, so B and the distance go too. The kickoff at the bottom of the hole
  // and the missing A would matter only if a trajectory rule looked at them.
  deviation(straight) = {{"kickoffPoint_m", 3500}, {"deviationAngle_deg", 0}, {"targetPointA_m", nullptr}};
  EXPECT_EQ(describe(design_check::check_design(WellProgramme(straight))), "");
}

// With a survey the column is in vertical depth: the fluid design must reach
// the hole's vertical depth, not its measured one.
TEST(DesignCheck, WithASurveyTheFluidDesignCoversTheHolesVerticalDepth) {
  Json doc = parse_json_text(read_file(test::source_path("examples/surveyed_well.json")));
  // 3300 is past the vertical bottom but short of the measured one, so only a comparison in
  // vertical depth lets it through.
  fluid(doc, 3)["bottomDepth_m"] = 3300;  // the hole ends at 3500 m measured, 3258.94 m vertical
  EXPECT_EQ(describe(design_check::check_design(WellProgramme(doc))), "");
  fluid(doc, 3)["bottomDepth_m"] = 3200;
  auto findings = design_check::check_design(WellProgramme(doc));
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  EXPECT_EQ(findings[0].sentence, "钻井液设计只到 3200m，井眼钻到垂深 3258.94m，3200–3258.94m 没有钻井液设计");
  // The scale tells the later stages how to read the finding's depth: this one is already a depth
  // in the column and must not be taken as a length along the hole.
  EXPECT_EQ(findings[0].scale, design_check::DepthScale::Column);
  // Without the survey, the same 3300 m that was enough above falls 200 m short, because the
  // hole's bottom is now taken as 3500 m.
  doc.erase("surveyStations");
  fluid(doc, 3)["bottomDepth_m"] = 3300;
  findings = design_check::check_design(WellProgramme(doc));
  ASSERT_EQ(findings.size(), 1u) << describe(findings);
  EXPECT_EQ(findings[0].sentence, "钻井液设计只到 3300m，井眼钻到 3500m，3300–3500m 没有钻井液设计");
}

// Entries the data stage leaves out, or whose values are no numbers, are not
// judged: the extractors name those themselves.
TEST(DesignCheck, UnreadableEntriesAreLeftToTheExtractors) {
  Json doc = sound();
  casing(doc, 3)["od_mm"] = nullptr;                 // left out, as the drawing leaves it out
  // Read leniently as 1.3, this would exceed the window's lower limit of 1.25 and give a finding.
  // None may appear, so the text has to be rejected as a whole.
  fluid(doc, 1)["porePressure_gcm3"] = "1.3 g/cm3";  // the fluid extractor fails on it
  doc["stratigraphy"][1].erase("name");              // left out of the column: a gap in it
  doc["wellType"] = Json::array();                   // no text: no trajectory rules
  deviation(doc)["kickoffPoint_m"] = 9999;           // would be a fault of a deviated well
  // Only the missing layer shows. 平原组 ends at 1000 and the next readable layer begins at 2300, so
  // the gap is 1300 m, reported between the two layers that remain.
  EXPECT_EQ(describe(design_check::check_design(WellProgramme(doc))),
            "错误 地层连续 @1000.000000: 地层“平原组”与地层“沙河街组”之间缺失 1300m（1000–2300m），"
            "该段深度在图上无法按地层标定\n");
}

// Findings are ordered by depth, those without one last; the rules are a list
// the caller may extend (a rule over a survey, say), each finding named after its rule.
TEST(DesignCheck, FindingsByDepthFromAnExtensibleRuleList) {
  // The faults are planted out of depth order, so the order checked below can't come from the
  // order of planting. By depth they are the pore pressure at 0 m, the added rule at 2000 m, the
  // total depth at the hole's bottom of 3500 m, and the angle with no depth.
  Json doc = sound();
  deviation(doc)["deviationAngle_deg"] = 120;
  doc["totalDepth_m"] = 3400;
  fluid(doc, 0)["porePressure_gcm3"] = 1.15;
  std::vector<design_check::Rule> rules = design_check::standard_rules();
  // The added rule leaves the finding's check name empty. The order expected below contains the
  // rule's own name, so `check_design` has to fill it in.
  rules.push_back({"测斜狗腿度", [](const design_check::Programme& p, std::vector<Finding>& out) {
                     EXPECT_EQ(p.document->shown_name(), "校核井");
                     out.push_back({Severity::Hint, "", {"surveyStations[3]"}, "狗腿度 4°/30m", 2000.0});
                   }});
  const auto findings = design_check::check_design(WellProgramme(doc), rules);
  std::vector<std::string> order;
  for (const auto& f : findings) order.push_back(f.check);
  EXPECT_EQ(order, (std::vector<std::string>{"孔隙压力与密度窗口", "测斜狗腿度", "总深度", "井斜角范围"}));
}

// ---------------------------------------------------------------------------
// design_check.csv

TEST(DesignCheckFile, WrittenReadAndCounted) {
  TempWorkDir dir;
  using design_check_file::Row;
  // The empty path means the current directory, which is the temporary one. The rows carry no
  // number of their own; `write` numbers them from 1 in the order given.
  design_check_file::write(fs::path(), {{Severity::Error, "A点垂深", "a、b", "第一句, 带逗号", 2400.0, 6.85716},
                                        {Severity::Hint, "井斜角范围", "c", "第二句", std::nullopt, std::nullopt}});
  // Shows the cell formats together: the drawn depth is rounded to four decimals (6.85716 becomes
  // 6.8572), a whole depth keeps its .0, and a missing value is an empty cell. The sentence with
  // an ASCII comma is quoted, while the 、 between entries needs no quotes.
  EXPECT_EQ(read_file("design_check.csv"),
            csv_text({"序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm",
                      "1,错误,A点垂深,a、b,\"第一句, 带逗号\",2400.0,6.8572", "2,提示,井斜角范围,c,第二句,,"}));
  // Counts from the file as read back, the same way round as a later step that has only the file
  // to go by.
  const auto counts = design_check_file::count(design_check_file::read(fs::path()));
  EXPECT_EQ(counts.errors, 1);
  EXPECT_EQ(counts.warnings, 0);
  EXPECT_EQ(counts.hints, 1);
  // A severity the system never writes is not taken lightly.
  write_file("design_check.csv", csv_text({"序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm", "1,严重,x,y,z,,"}));
  // The unknown level 严重 counts as an error, so a file with a strange severity can't slip through
  // as if it held no problem.
  EXPECT_EQ(design_check_file::count(design_check_file::read(fs::path())).errors, 1);
  // A depth no cell can hold fails before anything is written.
  EXPECT_THROW(design_check_file::cells_of(1, {Severity::Error, "x", "", "", HUGE_VAL, std::nullopt}), Error);
}

// ---------------------------------------------------------------------------
// The data stage

// Three faults: an error with a depth, a warning and an error without one.
Json faulty() {
  // 1.3 is above the window's lower limit of 1.25 but below its upper limit of 1.4, which gives
  // the milder of the two pore pressure sentences. Several tests below depend on these three
  // faults and their numbers: 1 at 1200 m, 2 at 3500 m and 3 without a depth.
  Json doc = sound();
  fluid(doc, 1)["porePressure_gcm3"] = 1.3;
  deviation(doc)["DistanceAB_m"] = 1000;
  deviation(doc)["deviationAngle_deg"] = 95;
  return doc;
}

// Follows the same three findings through every output of the stage. Number, order and wording
// must agree in all of them, since the number is what links a marker on the plot to its row and
// its report line.
TEST(DataStageDesignCheck, FindingsInTheFileTheReportAndOneConsoleLineEach) {
  TempWorkDir dir;
  write_file("well_data.json", dump_json_pretty(faulty()));
  const auto run = test::run_stage(data_process::main);
  ASSERT_TRUE(run.result.ok) << run.out;  // findings are advice
  EXPECT_EQ(read_file("design_check.csv"),
            csv_text({"序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm",
                      "1,错误,孔隙压力与密度窗口,drillingFluidAndPressure[1],钻井液段（1200–3500m）的孔隙压力 1.3 "
                      "g/cm³ 高于密度窗口下限 1.25 g/cm³：按窗口下限配制的钻井液压不住地层，有溢流风险,1200.0,3.4285",
                      "2,警告,AB点距离,deviationData.DistanceAB_m、deviationData.targetPointA_m、deviationData."
                      "targetPointB_m,AB点距离 1000m 与目标点B、A的深度差 1100m 不符（相差 100m）,3500.0,10.0",
                      "3,错误,井斜角范围,deviationData.deviationAngle_deg,井斜角 95° 超出 0–90° 的范围,,"}));
  const std::string report = read_text("well_structure_report.md");
  // The section is matched as one block, rules above and below included, so its place in the
  // report is checked along with its text. Depths are shown without the .0 of the CSV, and a
  // missing one as a dash.
  EXPECT_TRUE(contains(
      report,
      "---\n## 设计校核\n共 3 项（错误 2，警告 1，提示 "
      "0）；有深度的各项在井身结构图绘图区右缘以同一序号的红色标记标出\n"
      "| 序号 | 级别 | 校核项 | 深度(m) | 说明 | 涉及条目 |\n| --- | --- | --- | --- | --- | --- |\n"
      "| 1 | 错误 | 孔隙压力与密度窗口 | 1200 | 钻井液段（1200–3500m）的孔隙压力 1.3 g/cm³ 高于密度窗口下限 1.25 "
      "g/cm³：按窗口下限配制的钻井液压不住地层，有溢流风险 | `drillingFluidAndPressure[1]` |\n"
      "| 2 | 警告 | AB点距离 | 3500 | AB点距离 1000m 与目标点B、A的深度差 1100m 不符（相差 100m） | "
      "`deviationData.DistanceAB_m、deviationData.targetPointA_m、deviationData.targetPointB_m` |\n"
      "| 3 | 错误 | 井斜角范围 | — | 井斜角 95° 超出 0–90° 的范围 | `deviationData.deviationAngle_deg` |\n\n---\n"))
      << report;
  EXPECT_TRUE(contains(report, "- 设计校核: 文件生成成功\n"));
  EXPECT_TRUE(contains(report, "- `design_check.csv` ("));
  // Matching one unbroken run of lines also proves that nothing is printed between the findings
  // and that the summary follows them directly.
  EXPECT_TRUE(
      contains(run.out,
               "⚠️ 设计校核 1（错误，1200m）: 钻井液段（1200–3500m）的孔隙压力 1.3 g/cm³ "
               "高于密度窗口下限 "
               "1.25 g/cm³：按窗口下限配制的钻井液压不住地层，有溢流风险\n"
               "⚠️ 设计校核 2（警告，3500m）: AB点距离 1000m 与目标点B、A的深度差 1100m "
               "不符（相差 "
               "100m）\n"
               "⚠️ 设计校核 3（错误）: 井斜角 95° 超出 0–90° 的范围\n"
               "✓ 设计校核: 发现 3 个问题（错误 2，警告 1，提示 0），已写入 design_check.csv\n"))
      << run.out;
}

TEST(DataStageDesignCheck, SoundDocumentGetsTheHeaderAndOneReportLine) {
  TempWorkDir dir;
  Json doc = sound();
  // The first casing has no casing above it to hang from, so starting 20 m down gives a hint and
  // no more. The hint is printed with the information sign instead of the warning sign.
  casing(doc, 0)["topDepth_m"] = 20;  // a hint is a finding too, told as information
  write_file("well_data.json", dump_json_pretty(doc));
  auto run = test::run_stage(data_process::main);
  ASSERT_TRUE(run.result.ok) << run.out;
  EXPECT_TRUE(contains(run.out,
                       "ℹ️ 设计校核 1（提示，20m）: 第1层套管顶深 "
                       "20m，不在井口，也没有上层套管可悬挂\n"));

  // The second run works in the same directory, so the hint's row from the first run must be gone:
  // the file is rewritten down to its header even when there is nothing to report.
  write_file("well_data.json", kSound);
  run = test::run_stage(data_process::main);
  ASSERT_TRUE(run.result.ok) << run.out;
  EXPECT_EQ(read_file("design_check.csv"), csv_text({"序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm"}));
  const std::string report = read_text("well_structure_report.md");
  // With no finding, a single line takes the place of the section, between the same two rules. The
  // heading is checked separately below, as it must not appear at all.
  EXPECT_TRUE(contains(report, "| 执行状态 | 成功 |\n\n---\n设计校核: 未发现问题\n\n---\n## 处理步骤\n")) << report;
  EXPECT_FALSE(contains(report, "## 设计校核"));
  EXPECT_TRUE(contains(run.out, "✓ 设计校核: 未发现问题\n"));
  // Covers the whole output of the stage, so a warning from any other part of it would fail this
  // too.
  EXPECT_FALSE(contains(run.out, "⚠️"));
}

// A surveyed well's finding at a measured depth is drawn where the surveyed
// path passes it (its vertical depth through the column); one of the strata
// at its own depth.
TEST(DataStageDesignCheck, WithASurveyDepthsAlongTheHoleAreDrawnAtTheirVerticalDepth) {
  // The two findings differ in how their depth is read. The casing shoe at 2300 m is measured
  // along the hole and must go through the survey before it is mapped, while the gap at 1000 m is
  // already vertical and must be mapped as it is.
  TempWorkDir dir;
  Json doc = parse_json_text(read_file(test::source_path("examples/surveyed_well.json")));
  casing(doc, 2)["od_mm"] = 298.5;              // a tight annulus down to the shoe at 2300 m measured
  doc["stratigraphy"][2]["topDepth_m"] = 1050;  // a gap in the column at 1000 m vertical
  write_file("well_data.json", dump_json_pretty(doc));
  const auto run = test::run_stage(data_process::main);
  ASSERT_TRUE(run.result.ok) << run.out;
  std::ostringstream unused;
  ConsoleNarrator narrator(unused);
  // The expected positions come from the layer table the stage has just written, so they use the
  // same scale as the stage's own drawn depths.
  const auto mapping = DepthMapping::load_stratigraphy_mapping("stratigraphy.csv", narrator);
  const double shoe_tvd = WellProgramme(doc).survey()->at(2300).tvd_m;
  // Guards the test itself: if the shoe's vertical depth were close to 2300 m, mapping either
  // depth would give nearly the same position and the check below would prove little.
  ASSERT_LT(shoe_tvd, 2290.0);
  const auto table = design_check_file::read(fs::path());
  ASSERT_EQ(table.row_count(), 2u);
  EXPECT_EQ(table.text(0, design_check_file::Col::Check), "地层连续");
  EXPECT_EQ(table.text(0, design_check_file::Col::MappedDepth_cm), rounded(mapping.calculate_mapped_depth(1000), 4));
  EXPECT_EQ(table.text(1, design_check_file::Col::Check), "套管与井筒间隙");
  // The depth column keeps the measured 2300 m; only the drawn position is converted.
  EXPECT_EQ(table.text(1, design_check_file::Col::Depth_m), "2300.0");
  EXPECT_EQ(table.text(1, design_check_file::Col::MappedDepth_cm),
            rounded(mapping.calculate_mapped_depth(shoe_tvd), 4));
}

// design_check.csv is an output of the stage: one it cannot write fails it.
TEST(DataStageDesignCheck, AFileThatCannotBeWrittenFailsTheStage) {
  TempWorkDir dir;
  write_file("well_data.json", kSound);
  // A directory under the file's name makes the write fail whatever rights the user running the
  // tests has.
  fs::create_directory("design_check.csv");
  const auto run = test::run_stage(data_process::main);
  EXPECT_FALSE(run.result.ok);
  EXPECT_TRUE(contains(run.result.message, "设计校核: 导出结果CSV文件失败: ")) << run.result.message;
  // The output is also listed as not produced, so the directory of that name must not be taken for
  // the file.
  EXPECT_TRUE(contains(run.result.message, "未生成: design_check.csv")) << run.result.message;
}

// ---------------------------------------------------------------------------
// The plot's markers

using plot_well::StratigraphyPlotter;

// The data and trajectory stages on the document, then the plot's drawing.
StratigraphyPlotter::Diagram diagram_of(const Json& doc, Layout layout = Layout::Standard) {
  // Runs the stages for real, in the order their files depend on each other, inside the caller's
  // temporary directory, so a `TempWorkDir` must exist first. Failures are recorded with EXPECT
  // because a function that returns a value can't use ASSERT.
  write_file("well_data.json", dump_json_pretty(doc));
  const auto data = test::run_stage(data_process::main);
  EXPECT_TRUE(data.result.ok) << data.out;
  EXPECT_TRUE(test::run_stage(location::main).result.ok);
  std::ostringstream out, err;
  StageSettings settings;
  settings.layout = layout;
  // A fixed date keeps the drawing independent of the day the test runs.
  settings.date = "2026-12-16";
  ConsoleNarrator console(out, err);
  const StageContext context{{}, "well_data.json", settings, console, Interrupt()};
  // The programme, the context and the console end with this function, so the returned diagram has
  // to stand without them.
  return StratigraphyPlotter(context).draw(WellProgramme::load("well_data.json"));
}

// Finds the markers by their text alone, in the order they were added to the figure, which the
// tests use to match them to finding numbers. The pointers lead into the figure's own items and
// are valid only while the figure lives unchanged.
std::vector<const Item*> markers_of(const Figure& fig) {
  std::vector<const Item*> markers;
  for (const Item& it : fig.items())
    if (it.kind == Item::Kind::Text && plot_well::is_finding_marker_text(it.text)) markers.push_back(&it);
  return markers;
}

TEST(FindingMarkers, NumberedRedAtTheRightEdgeLevelWithTheirDepth) {
  TempWorkDir dir;
  const auto diagram = diagram_of(faulty());
  const Figure& fig = *diagram.combined.figure;
  const auto markers = markers_of(fig);
  ASSERT_EQ(markers.size(), 2u) << "the finding without a depth has no marker";
  EXPECT_EQ(markers[0]->text, "①");
  EXPECT_EQ(markers[1]->text, "②");
  // The drawing area reaches 1/60 of its width past the trajectory area's right edge.
  const double edge = diagram.combined.width_cm * 60 / 61;
  const double column = diagram.combined.height_cm;
  for (const Item* m : markers) {
    SCOPED_TRACE(m->text);
    EXPECT_EQ(m->text_style.color, color("red"));
    // Measures the drawn glyph, not its anchor point, since a marker whose anchor lies inside
    // could still stick out.
    const Box box = fig.text_extent(*m);
    // The right side must fall in the last 0.1 cm before the edge. In a diagram 12.2 cm wide the
    // edge is at 12.2 * 60 / 61 = 12, so the box has to end between 11.9 and 12.
    EXPECT_LT(box.x1, edge);
    EXPECT_GT(box.x1, edge - 0.1) << "at the right edge";
    EXPECT_GE(box.y0, 0);
    EXPECT_LE(box.y1, column + 1e-9) << "inside the column";
  }
  EXPECT_NEAR(markers[0]->points[0].y, 3.4285, 1e-9) << "level with the drawn depth of design_check.csv";
  // The finding at 3500 m maps to the column's very foot, where a centred marker would reach below
  // it. It may therefore be moved up a little, by less than 0.3 cm.
  EXPECT_GT(markers[1]->points[0].y, column - 0.3) << "the deepest finding at the column's foot";
}

TEST(FindingMarkers, ASoundDocumentGetsNone) {
  TempWorkDir dir;
  // The temporary diagram lives to the end of this statement, long enough for `empty()`; the
  // pointers must not be kept beyond it.
  EXPECT_TRUE(markers_of(*diagram_of(sound()).combined.figure).empty());
}

// In the report layout the markers stay in the trajectory area, clear of
// every line and text like every other label.
TEST(FindingMarkers, ReportLayoutKeepsThemClear) {
  TempWorkDir dir;
  const auto diagram = diagram_of(faulty(), Layout::Report);
  // The report layout's figure is separate from the combined one and is dereferenced below, so the
  // test stops here if it is missing.
  ASSERT_TRUE(diagram.report.figure);
  EXPECT_EQ(markers_of(*diagram.report.figure).size(), 2u);
  const auto overlaps = plot_well::find_overlaps(*diagram.report.figure);
  // The message calls `front()` on the list, which is valid because the message is built only when
  // the check fails, and then the list isn't empty.
  EXPECT_TRUE(overlaps.empty()) << overlaps.front().text << " / " << overlaps.front().other;
  EXPECT_TRUE(diagram.report.haloed.empty());
}

// Markers of findings at one depth step left instead of covering each
// other; depths beyond the column stay inside it.
TEST(FindingMarkers, CrowdedMarkersStepLeftAndStayInTheColumn) {
  // The size is given in inches. With the axes filling the figure and limits of 12 by 10, one unit
  // of the axes is one centimetre, so the positions below can be read as centimetres.
  Figure fig(12 / 2.54, 10 / 2.54);
  fig.set_axes_rect(0, 0, 1, 1);
  fig.set_default_families(plot_well::plot_font_families());
  fig.set_limits(0, 12, 0, 10, true, true);
  plot_well::PlotSetup setup;
  setup.trajectory_width_cm = 6;
  // Seven rows give five markers. The first three share one depth, the fourth has none, the fifth
  // and sixth lie below and above the column, and the last has a number far too large for an int
  // and must be passed over.
  const auto table = design_check_file::table_of(Table::from_csv(
      parse_csv("序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm\n1,错误,a,b,c,100,4.0\n2,警告,a,b,c,100,4.0\n"
                "3,错误,a,b,c,100,4.0\n4,错误,a,b,c,,\n5,提示,a,b,c,9000,25.0\n6,提示,a,b,c,-5,-1.0\n"
                "1e300,错误,a,b,c,1,1.0\n")));
  // The column is 9.5 high while the axes go to 10, so a marker held only by the axes would still
  // fail the check at the foot.
  plot_well::draw_finding_markers(fig, setup, table, 9.5);
  const auto markers = markers_of(fig);
  ASSERT_EQ(markers.size(), 5u);
  std::vector<Box> boxes;
  for (const Item* m : markers) boxes.push_back(fig.text_extent(*m));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(markers[i]->points[0].y, 4.0) << "level with the depth";
  // Comparing one box's left side with the next one's right side demands a real gap, not just
  // different anchors.
  EXPECT_GT(boxes[0].x0, boxes[1].x1) << "② stands left of ①";
  EXPECT_GT(boxes[1].x0, boxes[2].x1) << "③ stands left of ②";
  // The fourth row has no depth but keeps its number, so the marker after ③ is ⑤. Renumbering the
  // drawn markers would break their link to the table.
  EXPECT_EQ(markers[3]->text, "⑤");
  // The drawn depths of 25.0 and -1.0 are both pulled back inside the column. The tiny margin only
  // absorbs rounding.
  EXPECT_LE(boxes[3].y1, 9.5 + 1e-9);
  EXPECT_GE(boxes[4].y0, -1e-9);
}

// The values tested sit on both sides of each break, because Unicode keeps the circled numbers in
// three separate runs: 1 to 20, 21 to 35 and 36 to 50. A single offset from ① would go wrong at
// 21.
TEST(FindingMarkers, CircledNumbersToFiftyThenInBrackets) {
  EXPECT_EQ(plot_well::finding_marker_text(1), "①");
  EXPECT_EQ(plot_well::finding_marker_text(20), "⑳");
  EXPECT_EQ(plot_well::finding_marker_text(21), "㉑");
  EXPECT_EQ(plot_well::finding_marker_text(35), "㉟");
  EXPECT_EQ(plot_well::finding_marker_text(36), "㊱");
  EXPECT_EQ(plot_well::finding_marker_text(50), "㊿");
  EXPECT_EQ(plot_well::finding_marker_text(51), "(51)");
  EXPECT_TRUE(plot_well::is_finding_marker_text("(51)"));
  // The drawing's other labels contain digits and brackets too. If they were taken for markers,
  // the counts in the tests above would be wrong.
  EXPECT_FALSE(plot_well::is_finding_marker_text("(a)"));
  EXPECT_FALSE(plot_well::is_finding_marker_text("套管: 9 5/8\""));
  TextStyle style;
  style.bold = true;
  style.families = plot_well::plot_font_families();
  // Goes one past 50 so that the bracketed form is covered as well. A font without one of these
  // glyphs would draw a placeholder that no longer tells the findings apart.
  for (int n = 1; n <= 51; ++n) EXPECT_EQ(unknown_glyph_count(plot_well::finding_marker_text(n), style), 0) << n;
}

// ---------------------------------------------------------------------------
// --strict

// Stand-in stages that pass, the data stage writing design_check.csv as given.
void stand_in_stages(WellStructurePipeline& p, const std::string& design_check) {
  // The text is captured by value because the stage runs later, inside `run_pipeline`. Every other
  // file is just "x", so the outcome of the run rests on the content of design_check.csv alone.
  p.set_stage_entry("data_process", [design_check](const StageContext& c) {
    for (const char* f : {"stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv", "hole_sections.csv",
                          "casing_sections.csv", "hole_sections_raw.csv", "casing_sections_raw.csv"})
      write_file_atomically(c.file(f), "x");
    write_file_atomically(c.file("design_check.csv"), design_check);
    return StageResult::success();
  });
  using Files = std::vector<const char*>;
  // Pairs each remaining step with the files it leaves behind. The list is copied into the stage's
  // function below, since this table is gone by the time the pipeline runs.
  for (const auto& [step, files] :
       {std::pair{"print_inf", Files{"well_info.png"}},
        {"location", Files{"location.csv"}},
        {"plot", Files{"well_structure_plot.png", "well_plan_view.png", "well_vertical_section.png"}},
        {"report", Files{"well_report.html"}}}) {
    p.set_stage_entry(step, [files](const StageContext& c) {
      for (const char* file : files) write_file_atomically(c.file(file), "x");
      return StageResult::success();
    });
  }
}

TEST(StrictRun, AnErrorFindingFailsARunWhoseStepsPassed) {
  const std::string header = "序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm";
  // The first of `rows` is the header line, which lets a case spoil the header itself. A null
  // `failure` means the run has to succeed.
  struct Case {
    const char* name;
    bool strict;
    std::vector<std::string> rows;
    const char* failure;  // none: the run succeeds
  };
  const Case cases[] = {
      {"two errors, strict",
       true,
       {header, "1,错误,a,b,c,,", "2,警告,a,b,c,,", "3,错误,a,b,c,,"},
       "设计校核发现 2 个错误级问题（--strict），见 design_check.csv"},
      {"errors, not strict", false, {header, "1,错误,a,b,c,,"}, nullptr},
      {"warnings and hints, strict", true, {header, "1,警告,a,b,c,,", "2,提示,a,b,c,,"}, nullptr},
      {"no finding, strict", true, {header}, nullptr},
      {"unreadable, strict", true, {"x", "1"}, "无法读取设计校核结果（--strict）: design_check.csv 缺少列 级别"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so no file from the previous run can stand in for one this
    // run should write.
    TempWorkDir dir;
    write_file("doc.json", "{}");
    std::ostringstream out, err;
    StageSettings settings;
    settings.strict = c.strict;
    ConsoleNarrator console(out, err);
    const StageContext context{{}, "doc.json", settings, console, Interrupt()};
    WellStructurePipeline p(context);
    stand_in_stages(p, csv_text(c.rows));
    // Every stage passes in every case, so a failed run can only come from the strict check. A
    // table without the 级别 column fails as well: a result that can't be read must not count as
    // free of errors.
    EXPECT_EQ(p.run_pipeline(), c.failure == nullptr) << out.str();
    // The cases that succeed end here, as there is no failure to look into.
    if (c.failure == nullptr) continue;
    ASSERT_TRUE(p.failure().has_value());
    // The failure is put down to the design check, not to the data stage that wrote the file,
    // since that stage did its work.
    EXPECT_EQ(p.failure()->step, "设计校核");
    EXPECT_EQ(p.failure()->message, c.failure);
    EXPECT_TRUE(contains(out.str(), "执行状态: 失败")) << out.str();
  }
}

// Returns the last line with its newline. The search starts before the final newline, which would
// otherwise leave an empty line: in "a\nb\n" it finds the break after a and returns "b\n". With no
// earlier break, `rfind` gives npos, adding 1 wraps it to 0, and the whole text is returned.
std::string last_line(const std::string& text) {
  const std::size_t end = text.size() - (text.ends_with("\n") ? 1 : 0);
  return text.substr(text.rfind('\n', end - 1) + 1);
}

TEST(StrictRun, TheProgramEndsWithStatusOneAndSaysWhyLast) {
  TempWorkDir dir;
  write_file("well_data.json", dump_json_pretty(faulty()));
  auto r = test::run_executable("well_structure", {"--strict", "well_data.json"});
  EXPECT_EQ(r.status, 1) << r.out;
  // Of the three faults two are errors; the warning about the distance is left out of the count.
  EXPECT_EQ(last_line(r.out), "失败原因（设计校核）: 设计校核发现 2 个错误级问题（--strict），见 design_check.csv\n");
  EXPECT_TRUE(contains(r.out, "\n井身结构图已生成，但设计校核未通过\n")) << r.out;
  EXPECT_TRUE(fs::exists("well_structure_plot.png")) << "the diagram shows the findings all the same";

  // The same document and directory as before, so the option alone makes the difference between
  // status 1 and 0.
  r = test::run_executable("well_structure", {"well_data.json"});
  EXPECT_EQ(r.status, 0) << "findings are advice without --strict\n" << r.out;

  // A distance of 1000 against 1100 is only a warning, and strict mode lets it pass while still
  // saying that the check was made.
  Json warned = sound();
  deviation(warned)["DistanceAB_m"] = 1000;
  write_file("well_data.json", dump_json_pretty(warned));
  r = test::run_executable("well_structure", {"--strict", "well_data.json"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "[成功] 设计校核（--strict）: 没有错误级问题\n")) << r.out;

  EXPECT_TRUE(contains(test::run_executable("well_structure", {"--help"}).out, "--strict"));
  // The stage's own program must refuse the option instead of ignoring it, or a user could believe
  // that the strict check had been applied.
  EXPECT_EQ(test::run_executable("data_process", {"--strict"}).status, 1) << "an option of the driver alone";
}

}  // namespace
}  // namespace well
