// Trajectory point stage: geometry of the sampled path, the per-point hole and
// casing walls, location.csv, and the stage's failure paths. Expected numbers
// are worked out by hand or by tests/data/location/make_expected.py.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <sstream>

#include "Location.h"
#include "csv.h"
#include "numfmt.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::csv_text;
using test::read_file;
using test::TempWorkDir;
using test::write_file;

const std::string kBom = "\xEF\xBB\xBF";

// Deviation table rows: name, metres value, mapped value ("null" for none).
struct DevRow {
  std::string name, value_m, mapped;
};

std::string deviation_csv(const std::vector<DevRow>& rows) {
  std::vector<std::string> lines = {"参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注"};
  for (const auto& r : rows) lines.push_back(r.name + "," + r.value_m + "," + r.mapped + "," + r.mapped + ",m,x");
  return csv_text(lines);
}

Table table_of(const std::string& text) { return Table::from_csv(parse_csv(text)); }

// Section rows: top, bottom, mapped diameter (metres, metres, cm).
using SectionRow = std::array<std::string, 3>;

std::string sections_csv(const std::string& diameter_column, const std::vector<SectionRow>& rows) {
  std::vector<std::string> lines = {"序号,顶部深度_m,底部深度_m,长度_m,直径_cm,备注_in,映射顶部_cm,映射底部_cm," +
                                    diameter_column + ",备注"};
  int n = 0;
  for (const auto& r : rows)
    lines.push_back(std::to_string(++n) + "," + r[0] + "," + r[1] + ",,,7,,," + r[2] + ",x");
  return csv_text(lines);
}

void write_sections(const std::vector<SectionRow>& holes, const std::vector<SectionRow>& casings) {
  write_file("hole_sections.csv", sections_csv("映射直径_cm", holes));
  write_file("casing_sections.csv", sections_csv("映射外径_cm", casings));
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, ',')) out.push_back(cell);
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

// location.csv as rows of cells (no field of the file is quoted).
std::vector<std::vector<std::string>> read_location(const fs::path& path = "location.csv") {
  std::string text = read_file(path);
  EXPECT_EQ(text.rfind(kBom, 0), 0u);
  text.erase(0, kBom.size());
  std::vector<std::vector<std::string>> rows;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every row ends with CR LF";
    rows.push_back(split(text.substr(pos, end - pos)));
    pos = end + 2;
  }
  return rows;
}

WellTrajectoryGenerator generator_for(const std::string& well_type, KeyDepths depths = {}) {
  WellTrajectoryGenerator g;
  g.well_type = well_type;
  g.is_horizontal_well = well_type == "horizontal well";
  g.key_depths = depths;
  return g;
}

std::vector<DevRow> build_hold_rows(const std::string& kickoff, const std::string& angle, const std::string& av,
                                    const std::string& ab) {
  std::vector<DevRow> rows = {{"造斜点深度", "1500.0", kickoff}, {"井斜角度", angle, angle},
                              {"目标点A深度", "2000.0", "6.1"},   {"目标点B深度", "2600.0", "9.0"},
                              {"AB点距离", "null", ab}};
  if (!av.empty()) rows.push_back({"A点垂深", "null", av});
  return rows;
}

// ---------------------------------------------------------------------------
// Geometry

struct GeometryCase {
  const char* title;
  std::string well_type;
  std::vector<DevRow> rows;
  std::array<int, 3> counts;
  double a_x, a_y, b_x, b_y, ab_angle;
};

TEST(TrajectoryGeometry, KeyPointsCountsAndHoldAngle) {
  const std::vector<GeometryCase> cases = {
      // The angle row is ignored for a horizontal well.
      {"horizontal", "horizontal well", build_hold_rows("6.0", "45.0", "7.0", "3.0"), {181, 48, 91},
       9.6, 7.0, 12.6, 7.0, 90.0},
      {"deviated 30", "deviated well", build_hold_rows("5.0", "30.0", "6.0", "2.0"), {198, 42, 80},
       8.8679, 6.0, 9.8679, 7.7321, 30.0},
      {"AB distance 0", "deviated well", build_hold_rows("5.0", "30.0", "6.0", "0.0"), {265, 55, 0},
       8.8679, 6.0, 8.8679, 6.0, 0.0},
      // Kickoff at the surface: the one-point minimum overshoots the budget and
      // the straight section has nothing to give back.
      {"kickoff at surface", "deviated well", build_hold_rows("0.0", "30.0", "0.0001", "10.0"), {0, 1, 319},
       8.6000, 0.0001, 13.6, 8.6604, 30.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto g = generator_for(c.well_type, {0, 1500, 2000, 2600});
    g.generate_trajectory_points(table_of(deviation_csv(c.rows)));
    EXPECT_EQ(g.segment_points["start_to_kickoff"], c.counts[0]);
    EXPECT_EQ(g.segment_points["kickoff_to_a"], c.counts[1]);
    EXPECT_EQ(g.segment_points["a_to_b"], c.counts[2]);
    ASSERT_EQ(g.trajectory_points.size(), 324u);
    const auto& a = g.trajectory_points[static_cast<std::size_t>(c.counts[0] + c.counts[1] + 2)];
    const auto& b = g.trajectory_points.back();
    EXPECT_EQ(a.point_type, "A点");
    EXPECT_NEAR(a.x, c.a_x, 1e-4);
    EXPECT_NEAR(a.y, c.a_y, 1e-4);
    EXPECT_NEAR(b.x, c.b_x, 1e-4);
    EXPECT_NEAR(b.y, c.b_y, 1e-4);
    ASSERT_TRUE(g.ab_deviation_angle);
    EXPECT_NEAR(*g.ab_deviation_angle, c.ab_angle, 1e-9);
  }
}

TEST(TrajectoryGeometry, HorizontalWellPrintsItsConstruction) {
  auto g = generator_for("horizontal well");
  testing::internal::CaptureStdout();
  g.generate_trajectory_points(table_of(deviation_csv(build_hold_rows("6.0", "90.0", "7.0", "3.0"))));
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char* line : {"✓ 辅助圆半径 R = (7.0000 - 6.0000) / sin(90.0°) = 1.0000cm\n",
                           "  起始点~造斜点: 6.0000cm, 分配 181 个点\n", "  造斜点~A点: 1.5708cm, 分配 48 个点\n",
                           "  A点~B点: 3.0000cm, 分配 91 个点\n", "  总长度: 10.5708cm, 总点数: 320\n",
                           "✓ 辅助圆圆心坐标 = (9.6000, 6.0000)cm\n", "✓ A点坐标 = (9.6000, 7.0000)cm\n",
                           "✓ B点坐标 = (12.6000, 7.0000)cm\n", "✓ A~B段偏移角预计算完成: 90.00°\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST(TrajectoryGeometry, StraightWellSamplesTheVerticalEvenly) {
  auto g = generator_for("straight well", {0, 0, 0, 0});
  g.key_depths.kickoff = 3000.0;
  g.generate_trajectory_points(table_of(deviation_csv({{"造斜点深度", "3000.0", "10.0"}})));
  const auto& pts = g.trajectory_points;
  ASSERT_EQ(pts.size(), 322u);
  EXPECT_EQ(pts.front().point_type, "起始点");
  EXPECT_EQ(pts.back().point_type, "造斜点");
  EXPECT_DOUBLE_EQ(pts.back().y, 10.0);
  EXPECT_DOUBLE_EQ(pts.back().actual_depth_m, 3000.0);
  for (std::size_t i = 1; i <= 320; ++i) {
    EXPECT_EQ(pts[i].detailed_type, "直井段插入点");
    EXPECT_DOUBLE_EQ(pts[i].x, 8.6);
    EXPECT_DOUBLE_EQ(pts[i].y, static_cast<double>(i) * 10.0 / 321);
    EXPECT_DOUBLE_EQ(pts[i].actual_depth_m, static_cast<double>(i - 1) / 320 * 3000.0);
  }
  EXPECT_EQ(g.ab_deviation_angle, 0.0);
}

TEST(TrajectoryGeometry, StraightWellKickoffFallbacks) {
  TempWorkDir dir;
  auto g = generator_for("straight well");
  g.total_depth_m = 3300;
  const Table no_kickoff = table_of(deviation_csv({{"井斜角度", "0.0", "0.0"}}));
  // Without stratigraphy.csv: 0.8 of the drawing height.
  g.generate_trajectory_points(no_kickoff);
  EXPECT_DOUBLE_EQ(g.trajectory_points.back().y, 16.0);
  // With it: the mapped total depth (3300 m is below the column: 10.0 × 3300 / 3000).
  write_file("stratigraphy.csv",
             csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注",
                       "1,a,0.0,3000.0,3000.0,10.0,0.0,10.0,x"}));
  g.generate_trajectory_points(no_kickoff);
  EXPECT_DOUBLE_EQ(g.trajectory_points.back().y, 11.0);
  // Without a kickoff row the mapped value column is never looked at.
  g.generate_trajectory_points(table_of(csv_text({"参数名称,数值_m", "井斜角度,0.0"})));
  EXPECT_DOUBLE_EQ(g.trajectory_points.back().y, 11.0);
  // Zero length: every insertion point stays at the origin.
  g.generate_trajectory_points(table_of(deviation_csv({{"造斜点深度", "0.0", "0.0"}})));
  ASSERT_EQ(g.trajectory_points.size(), 322u);
  for (const auto& p : g.trajectory_points) EXPECT_EQ(p.y, 0.0);
}

TEST(TrajectoryGeometry, RadiusFallsBackWithoutAVerticalDepth) {
  for (const std::string av : {"", "null"}) {  // no row, or a row without a value
    SCOPED_TRACE("A vertical depth '" + av + "'");
    auto g = generator_for("deviated well");
    testing::internal::CaptureStdout();
    g.generate_trajectory_points(table_of(deviation_csv(build_hold_rows("5.0", "30.0", av, "2.0"))));
    const std::string out = testing::internal::GetCapturedStdout();
    const double r = (6.1 - 5.0) / 3.1415;
    EXPECT_NE(out.find("⚠️  未找到A点垂深，使用降级方法计算半径: 0.3502cm"), std::string::npos);
    const auto& a = g.trajectory_points[static_cast<std::size_t>(g.segment_points["start_to_kickoff"] +
                                                                 g.segment_points["kickoff_to_a"] + 2)];
    EXPECT_NEAR(a.y, 5.0 + r * 0.5, 1e-12);
  }
}

// A row without a mapped value stops the stage only where the construction
// reads that value; every row itself must be there.
TEST(TrajectoryGeometry, RowsWithoutAValueFailOnlyWhereTheValueIsRead) {
  struct Case {
    const char* title;
    std::string well_type;
    std::string null_row;  // the row whose mapped value is "null"
    bool with_av;          // an A vertical depth is given
    std::string error;     // empty: the points are built
  };
  const std::vector<Case> cases = {
      {"B is never read", "deviated well", "目标点B深度", true, ""},
      {"A unread with A vertical depth", "deviated well", "目标点A深度", true, ""},
      {"A read by the fallback radius", "deviated well", "目标点A深度", false, "井斜参数 目标点A深度 没有映射值"},
      {"horizontal builds at 90", "horizontal well", "井斜角度", true, ""},
      {"deviated angle", "deviated well", "井斜角度", true, "井斜参数 井斜角度 没有映射值"},
      {"kickoff", "horizontal well", "造斜点深度", true, "井斜参数 造斜点深度 没有映射值"},
      {"A-B distance", "deviated well", "AB点距离", true, "井斜参数 AB点距离 没有映射值"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto rows = build_hold_rows("5.0", "30.0", c.with_av ? "6.0" : "", "2.0");
    for (auto& r : rows)
      if (r.name == c.null_row) r.mapped = "null";
    auto g = generator_for(c.well_type, {0, 1500, 2000, 2600});
    testing::internal::CaptureStdout();
    std::string error;
    try {
      g.generate_trajectory_points(table_of(deviation_csv(rows)));
    } catch (const std::exception& e) {
      error = e.what();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      ASSERT_EQ(g.trajectory_points.size(), 324u);
      // B lies the A-B distance of 2.0 beyond A at (., 6.0), across for a horizontal well.
      EXPECT_NEAR(g.trajectory_points.back().y, c.well_type == "horizontal well" ? 6.0 : 6.0 + std::sqrt(3.0), 1e-12);
    }
  }
}

TEST(TrajectoryGeometry, SectionLabelsDepthsAnglesAndNormals) {
  auto g = generator_for("deviated well", {0, 1500, 2000, 2600});
  g.generate_trajectory_points(table_of(deviation_csv(build_hold_rows("5.0", "30.0", "6.0", "2.0"))));
  g.update_deviation_angles();
  const auto& pts = g.trajectory_points;
  const TrajectoryPoint& first_arc = pts[200];
  EXPECT_EQ(pts[199].point_type, "造斜点");
  EXPECT_EQ(first_arc.detailed_type, "造斜段插入点");
  EXPECT_DOUBLE_EQ(first_arc.actual_depth_m, 1500.0);
  EXPECT_NEAR(*first_arc.aux_center_x, 10.6, 1e-12);
  EXPECT_FALSE(first_arc.deviation_angle);
  const TrajectoryPoint& first_hold = pts[243];
  EXPECT_EQ(pts[242].point_type, "A点");
  EXPECT_FALSE(pts[242].aux_center_x);
  EXPECT_EQ(first_hold.detailed_type, "稳斜段插入点");
  EXPECT_DOUBLE_EQ(first_hold.actual_depth_m, 2000.0);
  EXPECT_DOUBLE_EQ(*first_hold.deviation_angle, *pts.back().deviation_angle);

  // The normal points right on the vertical (with a negative zero), to the centre on the arc.
  const DirectionVector vertical = g.calculate_direction_vector(pts[1]);
  EXPECT_EQ(*vertical.x, 1.0);
  EXPECT_TRUE(*vertical.y == 0.0 && std::signbit(*vertical.y));
  const DirectionVector radial = g.calculate_direction_vector(first_arc);
  const double dx = *first_arc.aux_center_x - first_arc.x, dy = *first_arc.aux_center_y - first_arc.y;
  const double len = std::hypot(dx, dy);
  EXPECT_NEAR(*radial.x, dx / len, 1e-12);
  EXPECT_NEAR(*radial.y, dy / len, 1e-12);
  const DirectionVector hold = g.calculate_direction_vector(first_hold);
  EXPECT_NEAR(*hold.x, std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(*hold.y, -0.5, 1e-12);
}

// ---------------------------------------------------------------------------
// Set-up

TEST(TrajectorySetup, DetectsTheWellType) {
  struct Case {
    std::string document;
    std::string type;
    double width;
    std::string message;  // empty: only the total depth line
  };
  const std::string full = R"("deviationData": {"kickoffPoint_m": 1, "deviationAngle_deg": 2, "targetPointA_m": 3, "targetPointB_m": null})";
  const std::vector<Case> cases = {
      {R"({"wellType": " Deviated Well ", )" + full + "}", "deviated well", 9.0, ""},
      {R"({"wellType": "horizontal well", )" + full + "}", "horizontal well", 12.0, ""},
      {R"({"wellType": "horizontal well", "deviationData": {"kickoffPoint_m": 1, "deviationAngle_deg": 2, "targetPointA_m": 3}})",
       "straight well", 6.0, "❌ horizontal well 缺少必要的deviationData字段: ['targetPointB_m']"},
      {R"({"wellType": ""})", "straight well", 6.0, ""},
      {R"({"wellType": "vertical"})", "straight well", 6.0, "⚠️ 未知的井类型: vertical，默认为straight well"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    WellTrajectoryGenerator g;
    testing::internal::CaptureStdout();
    g.well_type = g.detect_well_type(parse_json_text(c.document));
    g.adjust_trajectory_width();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g.well_type, c.type);
    EXPECT_EQ(g.trajectory_width_cm, c.width);
    EXPECT_EQ(g.is_horizontal_well, c.type == "horizontal well");
    if (c.message.empty()) EXPECT_EQ(out, "✓ 总井深: 0m\n");
    else EXPECT_NE(out.find(c.message + "\n"), std::string::npos) << out;
  }
}

TEST(TrajectorySetup, DerivesAMissingKickoffDepth) {
  struct Case {
    std::string deviation_data;
    std::string a_value;
    double kickoff;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"REAL_kickoffPoint_m": 1500})", "3000.0", 1500.0, "✓ 使用实际造斜点井深: 1500m"},
      {R"({"REAL_kickoffPoint_m": null})", "3000.0", 2000.0, "✓ 使用A点井深的2/3作为造斜点井深: 2000.00m"},
      {R"({})", "null", 0.0, "⚠️ 无法确定造斜点井深"},
      {R"({"REAL_kickoffPoint_m": "1450.5"})", "3000.0", 1450.5, "✓ 使用实际造斜点井深: 1450.5m"},
      // A text that is no number stops the loading: all key depths go back to 0.
      {R"({"REAL_kickoffPoint_m": "abc"})", "3000.0", 0.0,
       "⚠️ 加载关键点深度失败: could not convert string to float: 'abc'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviation_data);
    TempWorkDir dir;
    write_file("deviationData.csv",
               deviation_csv({{"造斜点深度", "null", "null"}, {"目标点A深度", c.a_value, "6.0"}}));
    auto g = generator_for("deviated well");
    g.well_data = parse_json_text(R"({"deviationData": )" + c.deviation_data + "}");
    testing::internal::CaptureStdout();
    g.load_key_depths();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g.key_depths.kickoff, c.kickoff);
    EXPECT_NE(out.find(c.message + "\n"), std::string::npos) << out;
  }
}

TEST(TrajectorySetup, SectionsDropRowsWithoutTopAndRejectBadCells) {
  TempWorkDir dir;
  write_sections({{"0.0", "500.0", "0.6"}, {"", "", ""}, {"500.0", "900.0", "0.5"}}, {{"0.0", "900.0", "0.4"}});
  WellTrajectoryGenerator g;
  g.load_hole_and_casing_data();
  ASSERT_EQ(g.hole_sections.size(), 2u);
  EXPECT_EQ(g.hole_sections[1].top_depth_m, 500.0);
  EXPECT_EQ(g.casing_sections.size(), 1u);

  // One unreadable cell empties both lists, however good the other table is.
  write_sections({{"0.0", "500.0", "0.6"}}, {{"0.0", "abc", "0.4"}});
  testing::internal::CaptureStdout();
  g.load_hole_and_casing_data();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g.hole_sections.empty());
  EXPECT_TRUE(g.casing_sections.empty());
  EXPECT_NE(out.find("⚠️ 加载井筒和套管数据失败: "), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Walls, fill thickness, the file

TEST(TrajectoryWalls, FillThicknessRules) {
  auto g = generator_for("straight well");
  // Casing 2 runs below hole 2's top; casing 3 has no hole 3 at all.
  g.hole_sections = {{0, 100, 0.8, ""}, {100, 300, 0.6, ""}};
  g.casing_sections = {{0, 100, 0.7, ""}, {50, 300, 0.5, ""}, {250, 300, 0.3, ""}};
  struct Case {
    double depth;
    std::array<std::string, 3> fill;
  };
  const std::vector<Case> cases = {
      {0, {"0.0500", "", ""}},              // casing 2 absent
      {60, {"0.0500", "0.1000", ""}},       // casing 2 takes casing 1 as its outer wall
      {100, {"0.0500", "0.0500", ""}},      // shared boundary: hole 2 present, and counts
      {280, {"", "0.0500", "0.1000"}},      // casing 3 in casing 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const HoleCasingInfo info = g.get_hole_casing_info(c.depth, 8.6, 1.0, {1.0, -0.0});
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(g.calculate_casing_fill_thickness(n, info), c.fill[n - 1]) << n;
  }
  // Casing 1 without hole 1 has nothing to measure against.
  g.hole_sections = {{500, 600, 0.8, ""}};
  EXPECT_EQ(g.calculate_casing_fill_thickness(1, g.get_hole_casing_info(10, 8.6, 1.0, {})), "");
  // At a shared depth both layers are present; without a normal, only the diameter is known.
  g.hole_sections = {{0, 100, 0.8, ""}, {100, 300, 0.6, ""}};
  const HoleCasingInfo at_100 = g.get_hole_casing_info(100, 8.6, 1.0, {});
  EXPECT_EQ(at_100.holes[0].diameter, "0.8000");
  EXPECT_EQ(at_100.holes[1].diameter, "0.6000");
  EXPECT_EQ(at_100.holes[1].inner_x, "");
}

TEST(TrajectoryFile, StartRowHeaderAndPredictedRow) {
  TempWorkDir dir;
  auto g = generator_for("straight well", {0, 1000, 0, 0});
  g.hole_sections = {{0, 1000, 0.6, ""}};
  g.casing_sections = {{0, 1000, 0.4, ""}};
  g.generate_trajectory_points(table_of(deviation_csv({{"造斜点深度", "1000.0", "10.0"}})));
  g.save_trajectory_points_to_csv();
  const auto rows = read_location();
  ASSERT_EQ(rows.size(), 324u);  // header, 322 points, predicted row
  const std::vector<std::string> start = {"1",      "起始点", "起始点", "8.6000", "0.0000", "0.00",
                                          "0.00",   "",       "",       "1.000000", "-0.000000", "0.6000",
                                          "8.3000", "0.0000", "8.9000", "0.0000", "0.4000", "8.4000",
                                          "0.0000", "8.8000", "0.0000", "0.1000"};
  EXPECT_EQ(rows[1], start);
  const auto& predicted = rows.back();
  EXPECT_EQ(predicted[0], "323");
  EXPECT_EQ(predicted[1], "预测井底");
  EXPECT_EQ(predicted[2], "预测井底数据");
  EXPECT_EQ(predicted[4], fixed(10.0 + 12 * 10.0 / 321, 4));
  EXPECT_EQ(predicted[5], fixed(1000.0 * (1 + 12.0 / 320), 2));
  EXPECT_EQ(predicted[7], "");
  EXPECT_EQ(predicted[8], "");
}

TEST(TrajectoryFile, HeaderInterleavesLayers) {
  TempWorkDir dir;
  auto g = generator_for("straight well");
  g.generate_trajectory_points(table_of(deviation_csv({{"造斜点深度", "1000.0", "10.0"}})));
  g.save_trajectory_points_to_csv();
  EXPECT_EQ(read_location()[0].size(), 11u);

  g.hole_sections = {{0, 1, 0.6, ""}, {0, 1, 0.6, ""}, {0, 1, 0.6, ""}};
  g.casing_sections = {{0, 1, 0.4, ""}};
  g.save_trajectory_points_to_csv();
  const auto header = read_location()[0];
  const std::vector<std::string> tail(header.begin() + 11, header.end());
  const std::vector<std::string> expected = {
      "第1层井筒", "第1层井筒外侧横坐标", "第1层井筒外侧纵坐标", "第1层井筒内侧横坐标", "第1层井筒内侧纵坐标",
      "第1层套管", "第1层套管外侧横坐标", "第1层套管外侧纵坐标", "第1层套管内侧横坐标", "第1层套管内侧纵坐标",
      "第1层套管填充厚度",
      "第2层井筒", "第2层井筒外侧横坐标", "第2层井筒外侧纵坐标", "第2层井筒内侧横坐标", "第2层井筒内侧纵坐标",
      "第3层井筒", "第3层井筒外侧横坐标", "第3层井筒外侧纵坐标", "第3层井筒内侧横坐标", "第3层井筒内侧纵坐标"};
  EXPECT_EQ(tail, expected);
}

TEST(TrajectoryFile, ManyLayersStayFast) {
  TempWorkDir dir;
  std::vector<SectionRow> holes, casings;
  for (int i = 0; i < 200; ++i) {
    holes.push_back({std::to_string(i * 10) + ".0", std::to_string(i * 10 + 15) + ".0", "0.8"});
    casings.push_back({"0.0", std::to_string(i * 10 + 5) + ".0", "0.5"});
  }
  write_sections(holes, casings);
  write_file("deviationData.csv", deviation_csv(build_hold_rows("5.0", "30.0", "6.0", "2.0")));
  write_file("well_data.json", R"({"wellType": "deviated well", "deviationData": {"kickoffPoint_m": 1,
      "deviationAngle_deg": 30, "targetPointA_m": 3, "targetPointB_m": 4}})");
  WellTrajectoryGenerator g;
  const auto started = std::chrono::steady_clock::now();
  testing::internal::CaptureStdout();
  g.process();
  testing::internal::GetCapturedStdout();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto rows = read_location();
  ASSERT_EQ(rows.size(), 326u);
  EXPECT_EQ(rows[0].size(), 11u + 200 * 11);
  EXPECT_LT(seconds, 5.0);
}

// ---------------------------------------------------------------------------
// The stage: failures and end-to-end runs

struct FailureCase {
  const char* title;
  std::string deviation;  // deviationData.csv content, empty for no file
  bool hole_table;
  std::string message;
};

TEST(TrajectoryStage, FailuresKeepAnEarlierFile) {
  const std::string doc = R"({"wellType": "deviated well", "deviationData": {"kickoffPoint_m": 1,
      "deviationAngle_deg": 30, "targetPointA_m": 3, "targetPointB_m": 4}})";
  auto without = [](std::vector<DevRow> rows, const std::string& name) {
    std::erase_if(rows, [&](const DevRow& r) { return r.name == name; });
    return deviation_csv(rows);
  };
  auto rows = build_hold_rows("5.0", "30.0", "6.0", "2.0");
  auto null_ab = build_hold_rows("5.0", "30.0", "6.0", "null");
  const std::vector<FailureCase> cases = {
      {"missing row", without(rows, "AB点距离"), true, "❌ 轨迹点生成失败: 井斜数据缺少参数: AB点距离\n"},
      {"null value", deviation_csv(null_ab), true, "❌ 轨迹点生成失败: 井斜参数 AB点距离 没有映射值\n"},
      {"no deviation table", "", true,
       "❌ 轨迹点生成失败: 读取井眼轨迹数据失败: [Errno 2] No such file or directory: 'deviationData.csv'\n"},
      {"no hole table", deviation_csv(rows), false,
       "❌ 轨迹点生成失败: 读取井筒段数据失败: [Errno 2] No such file or directory: 'hole_sections.csv'\n"},
      {"missing column", kBom + "参数名称,数值_m\r\n造斜点深度,1500.0\r\n", true,
       "❌ 轨迹点生成失败: deviationData.csv 缺少列 '映射值_cm'\n"},
      {"damaged table", kBom + "参数名称,数值_m\r\n\"造斜点深度,1\r\n", true, "❌ 轨迹点生成失败: 读取井眼轨迹数据失败: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    write_file("well_data.json", doc);
    write_sections({{"0.0", "100.0", "0.6"}}, {});
    if (!c.hole_table) fs::remove("hole_sections.csv");
    if (!c.deviation.empty()) write_file("deviationData.csv", c.deviation);
    write_file("location.csv", "old");
    const auto run = test::run_executable("location");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("轨迹点生成完成"), std::string::npos);
    EXPECT_EQ(read_file("location.csv"), "old");
  }
}

TEST(TrajectoryStage, MissingDocumentEndsWithStatusOne) {
  TempWorkDir dir;
  const auto run = test::run_executable("location", {"nowhere.json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "错误: 输入文件 'nowhere.json' 不存在\n使用方法: location <well_data.json>\n示例: location well_data.json\n");
  EXPECT_FALSE(fs::exists("location.csv"));
}

TEST(TrajectoryStage, EndToEndMatchesTheExpectedFiles) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"straight", "✓ 检测到井类型: straight well\n✓ 关键点深度加载完成:"},
      {"deviated", "✓ deviated well模式：井身结构绘图区宽度调整为 9.0cm\n"},
      {"horizontal", "✓ horizontal well模式：井身结构绘图区宽度调整为 12.0cm\n"},
      // Kickoff only as the real kickoff, no B depth: the hold is built from the
      // A-B distance, and its depths run from A back to 0.
      {"deviated_no_b", "✓ 使用实际造斜点井深: 1450m\n"}};
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    TempWorkDir dir;
    const fs::path fixture = test::source_path("tests/data/location/" + name);
    for (const char* file : {"well_data.json", "deviationData.csv", "hole_sections.csv", "casing_sections.csv",
                             "stratigraphy.csv"})
      fs::copy_file(fixture / file, file);
    const auto run = test::run_executable("location");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n轨迹点生成完成！\n"), std::string::npos) << run.out;
    EXPECT_EQ(read_file("location.csv"), read_file(fixture / "expected_location.csv"));
  }
}

}  // namespace
}  // namespace well
