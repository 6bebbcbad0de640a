#include "plot_well.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core_function.h"
#include "test_support.h"

namespace well::plot_well {
namespace {

using test::TempWorkDir;
using test::write_file;

// Console text checks.
#define EXPECT_CONTAINS(text, part) \
  EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)
#define EXPECT_LACKS(text, part) \
  EXPECT_EQ(std::string(text).find(part), std::string::npos) << "unexpected: " << (part) << "\nin:\n" << (text)

constexpr double kTol = 1e-6;

// --- input files ---------------------------------------------------------

const std::string kStratHeader = "序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注\n";
const std::string kFluidHeader =
    "序号,顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,泥浆密度窗口最大值_gcm3\n";
const std::string kDeviationHeader = "参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注\n";
const std::string kSectionHeader = "序号,顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm,备注_in\n";

// Three strata mapping 0-2501.5 m onto 0-10.0 cm; thicknesses 4.0, 5.7, 0.3.
const std::string kStrata = kStratHeader +
                            "1,表层,0.0,1500.0,1500.0,4.0,0.0,4.0,x\n"
                            "2,中层,1500.0,2500.5,1000.5,5.7,4.0,9.7,x\n"
                            "3,底层,2500.5,2501.5,1.0,0.3,9.7,10.0,x\n";

// A horizontal design: kickoff 6.0 cm, A vertical depth 7.0 cm, AB 3.0 cm.
std::string horizontal_deviation(const std::string& real_kickoff = "null") {
  return kDeviationHeader +
         "造斜点深度,1800.0,6.0,6.0,m,x\n"
         "井斜角度,85.0,85.0,85.0,deg,x\n"
         "目标点A深度,2100.0,7.5708,7.5708,m,x\n"
         "目标点B深度,3000.0,10.5708,10.5708,m,x\n"
         "A点垂深,null,null,7.0,m,x\n"
         "真实造斜点深度," + real_kickoff + ",null," + (real_kickoff == "null" ? "null" : "5.5") + ",m,x\n"
         "AB点距离,900.0,3.0,3.0,m,x\n";
}

Table table_from(const std::string& name, const std::string& text) {
  write_file(name, text);
  return Table::read(name);
}

// --- recorded shapes -------------------------------------------------------

std::vector<const Item*> items_of(const Figure& fig, Item::Kind kind) {
  std::vector<const Item*> out;
  for (const auto& it : fig.items())
    if (it.kind == kind) out.push_back(&it);
  return out;
}

const Item* text_item(const Figure& fig, const std::string& text) {
  for (const auto& it : fig.items())
    if (it.kind == Item::Kind::Text && it.text == text) return &it;
  return nullptr;
}

std::vector<const Item*> lines_in(const Figure& fig, const Color& c) {
  std::vector<const Item*> out;
  for (const auto& it : fig.items())
    if (it.kind == Item::Kind::Polyline && it.line.color == c) out.push_back(&it);
  return out;
}

void expect_point(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
}

// A plotter in a working directory, its console output captured.
struct Quiet {
  Quiet() { testing::internal::CaptureStdout(); }
  std::string out() { return done ? text : (done = true, text = testing::internal::GetCapturedStdout()); }
  ~Quiet() { out(); }
  bool done = false;
  std::string text;
};

StratigraphyPlotter straight_plotter(double total_depth_m) {
  StratigraphyPlotter p;
  p.well_type = "straight well";
  p.total_depth_m = total_depth_m;
  p.total_depth_value = total_depth_m;
  return p;
}

std::unique_ptr<Figure> build(StratigraphyPlotter& p, const Table& deviation,
                              std::optional<VirtualPoint> vp = std::nullopt, bool detail = false) {
  return p.build_combined_figure(Table::read("stratigraphy.csv"), Table::read("drilling_fluid_pressure.csv"),
                                 deviation, Table(), Table(), vp, detail);
}

// --- set-up and inputs -----------------------------------------------------

TEST(PlotterSetup, WellTypeAndTrajectoryWidth) {
  struct Case {
    std::string well_type_json;
    std::string deviation_data_json;
    std::string angle_row;
    std::string expected_type;
    double expected_width;
    bool horizontal;
    std::string message;
  };
  const std::string full = R"({"kickoffPoint_m": 1800, "deviationAngle_deg": 45, "targetPointA_m": 2100, "targetPointB_m": 3000})";
  const std::vector<Case> cases = {
      {"\" Deviated Well \"", full, "89", "deviated well", 12.0, true, "按horizontal well处理"},
      {"\"deviated well\"", full, "88.9", "deviated well", 9.0, false, ""},
      {"\"horizontal well\"", R"({"kickoffPoint_m": null, "REAL_kickoffPoint_m": 1800, "deviationAngle_deg": 90, "targetPointA_m": 2100, "targetPointB_m": 3000})",
       "90", "horizontal well", 12.0, true, "kickoffPoint_m为空，使用REAL_kickoffPoint_m: 1800m"},
      {"\"horizontal well\"", "", "90", "straight well", 6.0, false,
       "缺少必要的deviationData字段: ['deviationAngle_deg', 'targetPointA_m', 'targetPointB_m']"},
      {"\"vertical\"", "", "0", "straight well", 6.0, false, "⚠️ 未知的井类型: vertical，默认为straight well"},
      {"\"straight well\"", "", "0", "straight well", 6.0, false, "  造斜点深度: 3000m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.well_type_json + " " + c.angle_row);
    TempWorkDir dir;
    write_file("deviationData.csv", kDeviationHeader + "井斜角度," + c.angle_row + "," + c.angle_row + "," +
                                        c.angle_row + ",deg,x\n");
    std::string doc = "{\"wellType\": " + c.well_type_json + ", \"totalDepth_m\": 3000";
    if (!c.deviation_data_json.empty()) doc += ", \"deviationData\": " + c.deviation_data_json;
    write_file("well_data.json", doc + "}");
    Quiet q;
    StratigraphyPlotter p;
    p.well_type = p.detect_well_type(load_json_file("well_data.json"));
    p.adjust_trajectory_width();
    EXPECT_EQ(p.well_type, c.expected_type);
    EXPECT_EQ(p.trajectory_width_cm, c.expected_width);
    EXPECT_EQ(p.is_horizontal_well, c.horizontal);
    EXPECT_CONTAINS(q.out(), c.message);
  }
}

TEST(PlotterSetup, LegendSwitchesAndDetailModeNeverEchoTheCode) {
  TempWorkDir dir;
  write_file("well_data.json", R"({"legendConfig": {"fill": true, "Key": "not-the-code"}})");
  Quiet q;
  StratigraphyPlotter p;
  EXPECT_TRUE(p.switch_on("fill"));
  EXPECT_TRUE(p.switch_on("holeLegend"));
  EXPECT_TRUE(p.switch_on("targetPointsLegend"));
  p.well_data = load_json_file("well_data.json");
  EXPECT_FALSE(p.decide_detail_mode());
  const std::string out = q.out();
  const std::string listing = out.substr(out.find("✓ 图例配置加载完成: "));
  EXPECT_LACKS(listing.substr(0, listing.find('\n')), "Key");
  EXPECT_CONTAINS(out, "✓ Key为'not-the-code'，不绘制虚拟点但使用虚拟点进行窗口调整");
}

TEST(PlotterSetup, DetailModeFromConfiguredCode) {
  TempWorkDir dir;
  setenv("WELL_DETAIL_KEY", "s3cret-code", 1);
  write_file("well_data.json", R"({"legendConfig": {"Key": "s3cret-code"}})");
  Quiet q;
  StratigraphyPlotter p;
  p.well_data = load_json_file("well_data.json");
  EXPECT_TRUE(p.decide_detail_mode());
  p.well_data = Json::object();
  EXPECT_FALSE(p.decide_detail_mode());
  unsetenv("WELL_DETAIL_KEY");
  const std::string out = q.out();
  EXPECT_LACKS(out, "s3cret-code");
  EXPECT_CONTAINS(out, "✓ 未找到legendConfig，不绘制虚拟点但使用虚拟点进行窗口调整");
}

TEST(PlotterSetup, LayerColours) {
  const auto twenty = StratigraphyPlotter::get_layer_colors(20);
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty.front(), color("#F5F5DC"));
  EXPECT_EQ(twenty.back(), color("#F8F8FF"));
  const auto stretched = StratigraphyPlotter::get_layer_colors(25);
  EXPECT_EQ(stretched.front(), set3_palette()[0]);
  EXPECT_EQ(stretched[3], set3_palette()[1]);  // 3/25*12 = 1.44
  EXPECT_EQ(stretched.back(), set3_palette()[11]);
}

// --- combined figure and stratigraphy column -------------------------------

TEST(CombinedFigure, StraightWellSizeColumnAndTitles) {
  TempWorkDir dir;
  write_file("stratigraphy.csv", kStrata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader);
  Quiet q;
  auto p = straight_plotter(2501.5);
  const auto fig = build(p, Table());
  EXPECT_NEAR(fig->width_in() * 2.54, 11.123 + 11.123 / 60, kTol);  // 11.3084
  EXPECT_NEAR(fig->height_in() * 2.54, 10.0 + 10.0 / 60, kTol);     // 10.1667

  // Layer rectangles, names sized by thickness, depth labels at the bottoms.
  const auto rects = items_of(*fig, Item::Kind::Rect);
  ASSERT_GE(rects.size(), 3u);
  expect_point(rects[0]->points[1], 2.123, 4.0);
  EXPECT_EQ(rects[0]->area.fill, color("#F5F5DC"));
  EXPECT_DOUBLE_EQ(rects[0]->area.opacity, 0.8);
  EXPECT_DOUBLE_EQ(text_item(*fig, "表层")->text_style.size_pt, 8.0);
  EXPECT_DOUBLE_EQ(text_item(*fig, "中层")->text_style.size_pt, 10.0);
  EXPECT_DOUBLE_EQ(text_item(*fig, "底层")->text_style.size_pt, 6.0);
  expect_point(text_item(*fig, "中层")->points[0], 1.0615, 6.85);
  for (const char* label : {"1500m", "2500m", "2502m"}) EXPECT_NE(text_item(*fig, label), nullptr) << label;
  expect_point(text_item(*fig, "2502m")->points[0], -0.1, 10.0);
  EXPECT_EQ(text_item(*fig, "2502m")->text_style.halign, HAlign::Right);

  // The straight design: only a red dashed vertical line to the mapped total depth.
  const auto red = lines_in(*fig, color("red"));
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0]->line.dash, Dash::Dashed);
  expect_point(red[0]->points[0], 8.6, 0);
  expect_point(red[0]->points[1], 8.6, 10.0);
  EXPECT_TRUE(items_of(*fig, Item::Kind::Marker).empty());

  expect_point(text_item(*fig, "地层")->points[0], 1.0615, -0.5);
  expect_point(text_item(*fig, "井身结构")->points[0], 8.123, -0.5);
  EXPECT_EQ(text_item(*fig, "井身结构")->text_style.valign, VAlign::Top);
}

TEST(CombinedFigure, VirtualPointDeepensAndWidens) {
  TempWorkDir dir;
  write_file("stratigraphy.csv", kStrata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader);
  Quiet q;
  {
    auto p = straight_plotter(2501.5);
    const auto fig = build(p, Table(), VirtualPoint{10.0, 10.8});
    EXPECT_DOUBLE_EQ(p.trajectory_width_cm, 6.0);
    EXPECT_NEAR(fig->height_in() * 2.54, 11.3 + 11.3 / 60, kTol);
  }
  auto p = straight_plotter(2501.5);
  const auto fig = build(p, Table(), VirtualPoint{12.5, 4.0});
  EXPECT_NEAR(p.trajectory_width_cm, 8.377, kTol);
  expect_point(text_item(*fig, "井身结构")->points[0], 5.123 + 8.377 / 2, -0.5);
  EXPECT_EQ(text_item(*fig, "虚拟点"), nullptr);  // not in detail mode
  const std::string out = q.out();
  EXPECT_CONTAINS(out, "✓ 虚拟点超出井身结构绘图区，扩展宽度 2.3770cm");
  EXPECT_CONTAINS(out, "  井身结构绘图区范围: [5.1230, 13.5000]cm");
}

// --- drilling fluid column -------------------------------------------------

TEST(DrillingFluid, LineBandAndLabels) {
  TempWorkDir dir;
  const Table fluid = table_from("f.csv", kFluidHeader + "1,500,1000,2.0,4.5,1.15,1.2,1.35\n");
  StratigraphyPlotter p;
  Figure fig(5, 5);
  p.draw_drilling_fluid_design(fig, fluid, 10.0);

  const auto red = lines_in(fig, color("red"));
  ASSERT_EQ(red.size(), 1u);
  expect_point(red[0]->points[0], 2.498, 2.0);
  expect_point(red[0]->points[1], 2.498, 4.5);
  EXPECT_DOUBLE_EQ(red[0]->line.width_pt, 2);

  const auto rects = items_of(fig, Item::Kind::Rect);
  ASSERT_EQ(rects.size(), 2u);  // background, band
  expect_point(rects[1]->points[0], 2.623, 2.0);
  expect_point(rects[1]->points[1], 2.998, 4.5);
  EXPECT_FALSE(rects[1]->area.edge.has_value());
  EXPECT_DOUBLE_EQ(rects[1]->area.opacity, 0.3);
  EXPECT_EQ(lines_in(fig, color("lightblue")).size(), 2u);

  expect_point(text_item(fig, "1.15")->points[0], 2.398, 3.25);
  EXPECT_EQ(text_item(fig, "1.15")->text_style.halign, HAlign::Right);
  expect_point(text_item(fig, "1.2-1.35")->points[0], 2.623, 3.25);
  for (const char* scale : {"1.0", "1.3", "1.6", "1.9", "2.2"}) EXPECT_NE(text_item(fig, scale), nullptr);
  expect_point(text_item(fig, "1.9")->points[0], 4.373, -0.3);
}

// --- trajectory design -----------------------------------------------------

TEST(TrajectoryDesign, HorizontalWell) {
  TempWorkDir dir;
  const Table deviation = table_from("d.csv", horizontal_deviation("1750.0"));
  Quiet q;
  StratigraphyPlotter p;
  p.well_type = "horizontal well";
  p.is_horizontal_well = true;
  p.trajectory_width_cm = 12.0;
  Figure fig(5, 5);
  const auto res = p.draw_trajectory_design(fig, deviation, 12.0, VirtualPoint{13.0, 7.5}, nullptr, true);
  ASSERT_TRUE(res.has_value());
  EXPECT_NEAR(res->a_x, 9.6, 1e-9);
  EXPECT_NEAR(res->a_y, 7.0, 1e-9);
  EXPECT_NEAR(res->b_x, 12.6, 1e-9);
  EXPECT_NEAR(res->extend_x, 12.9, 1e-9);
  EXPECT_NEAR(res->extend_y, 7.0, 1e-9);

  const auto red = lines_in(fig, color("red"));
  ASSERT_EQ(red.size(), 4u);  // vertical, arc, hold, extension
  ASSERT_EQ(red[1]->points.size(), 20u);
  expect_point(red[1]->points.front(), 8.6, 6.0);
  expect_point(red[1]->points.back(), 9.6, 7.0);
  expect_point(red[2]->points[1], 12.6, 7.0);
  expect_point(red[3]->points[1], 12.9, 7.0);
  expect_point(text_item(fig, "A")->points[0], 9.7, 7.0);
  expect_point(text_item(fig, "B")->points[0], 12.7, 7.0);

  const auto markers = items_of(fig, Item::Kind::Marker);
  ASSERT_EQ(markers.size(), 4u);  // A, B, real kickoff, virtual point
  EXPECT_EQ(markers[2]->marker.face, color("blue"));
  expect_point(markers[2]->points[0], 8.6, 5.5);
  EXPECT_EQ(markers[3]->marker.kind, MarkerKind::HollowCircle);
  expect_point(text_item(fig, "虚拟点")->points[0], 13.1, 7.5);
  EXPECT_CONTAINS(q.out(), "✓ A点坐标 = (9.6000, 7.0000)cm");
}

TEST(TrajectoryDesign, IncompleteTableDrawsNothingMore) {
  TempWorkDir dir;
  const Table deviation = table_from("d.csv", kDeviationHeader + "造斜点深度,1800.0,6.0,6.0,m,x\n");
  Quiet q;
  StratigraphyPlotter p;
  p.well_type = "deviated well";
  Figure fig(5, 5);
  EXPECT_FALSE(p.draw_trajectory_design(fig, deviation, 10.0, std::nullopt, nullptr).has_value());
  EXPECT_TRUE(lines_in(fig, color("red")).empty());
  EXPECT_CONTAINS(q.out(), "❌ 井眼轨迹数据不完整");
}

// --- stage failures --------------------------------------------------------

TEST(PlotStage, FailuresLeaveNoImage) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"missing stratigraphy",
       [] { write_file("well_data.json", R"({"totalDepth_m": 2501.5})"); },
       {"❌ 绘图失败: 读取地层数据失败: "}},
      {"incomplete deviation table",
       [] {
         write_file("well_data.json", R"({"wellType": "horizontal well", "totalDepth_m": 3000, "deviationData":
           {"kickoffPoint_m": 1800, "deviationAngle_deg": 90, "targetPointA_m": 2100, "targetPointB_m": 3000}})");
         write_file("stratigraphy.csv", kStrata);
         write_file("drilling_fluid_pressure.csv", kFluidHeader);
         write_file("deviationData.csv", kDeviationHeader + "造斜点深度,1800.0,6.0,6.0,m,x\n");
       },
       {"❌ 井眼轨迹数据不完整", "❌ 绘图失败: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    c.prepare();
    Quiet q;
    StratigraphyPlotter p;
    p.process();
    for (const auto& e : c.expected) EXPECT_CONTAINS(q.out(), e);
    EXPECT_FALSE(std::filesystem::exists("well_structure_plot.png"));
  }
}

TEST(PlotStage, MissingDocumentEndsWithUsage) {
  TempWorkDir dir;
  const auto r = test::run_executable("plot_well", {"absent.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "错误: 输入文件 'absent.json' 不存在\n"
            "使用方法: plot_well <well_data.json>\n"
            "示例: plot_well well_data.json\n");
}

}  // namespace
}  // namespace well::plot_well
