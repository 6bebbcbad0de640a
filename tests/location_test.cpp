// Trajectory point stage: geometry of the sampled path, the per-point hole and
// casing walls, location.csv, and the stage's failure paths. Expected numbers
// are worked out by hand or by tests/data/location/make_expected.py.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "Location/location_stage.h"
#include "Location/trajectory_geometry.h"
#include "Location/trajectory_setup.h"
#include "Location/trajectory_walls.h"
#include "csv.h"
#include "numfmt.h"
#include "plot_layout.h"
#include "test_support.h"
#include "well_programme.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::csv_text;
using test::read_file;
using test::TempWorkDir;
using test::write_file;

// The UTF-8 byte order mark: read_location demands it at the start of location.csv, and the
// hand-written tables in the failure cases begin with it.
const std::string kBom = "\xEF\xBB\xBF";

// Deviation table rows: name, metres value, mapped value ("null" for none).
struct DevRow {
  // The values stay texts so that a case can put "null" or a non-number such as "abc" into the
  // table unchanged.
  std::string name, value_m, mapped;
};

// The mapped text fills both the direct and the final mapping column, so {"AB点距离", "null", "2.0"}
// becomes "AB点距离,null,2.0,2.0,m,x".
std::string deviation_csv(const std::vector<DevRow>& rows) {
  std::vector<std::string> lines = {"参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注"};
  for (const auto& r : rows) lines.push_back(r.name + "," + r.value_m + "," + r.mapped + "," + r.mapped + ",m,x");
  return csv_text(lines);
}

// The table is parsed from memory, so tests that use this need no working directory; the file name
// is just a label here.
deviation_file::Table table_of(const std::string& text) {
  return deviation_file::table_of(Table::from_csv(parse_csv(text), "deviationData.csv"));
}

// Section rows: top, bottom, mapped diameter (metres, metres, cm).
using SectionRow = std::array<std::string, 3>;

// Hole and casing tables differ in the name of their mapped diameter column, hence the parameter.
// Length, plain diameter and mapped depths are left empty, so the code under test has to manage
// without them. A first row of 0.0, 500.0 and 0.6 becomes "1,0.0,500.0,,,7,,,0.6,x".
std::string sections_csv(const std::string& diameter_column, const std::vector<SectionRow>& rows) {
  std::vector<std::string> lines = {"序号,顶部深度_m,底部深度_m,长度_m,直径_cm,备注_in,映射顶部_cm,映射底部_cm," +
                                    diameter_column + ",备注"};
  int n = 0;
  for (const auto& r : rows) lines.push_back(std::to_string(++n) + "," + r[0] + "," + r[1] + ",,,7,,," + r[2] + ",x");
  return csv_text(lines);
}

// Writes into the current directory, so a TempWorkDir must already be in place. An empty list
// still yields a file with its header, which counts as a table without sections, not as a missing
// one.
void write_sections(const std::vector<SectionRow>& holes, const std::vector<SectionRow>& casings) {
  write_file("hole_sections.csv", sections_csv("映射直径_cm", holes));
  write_file("casing_sections.csv", sections_csv("映射外径_cm", casings));
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string cell;
  while (std::getline(ss, cell, ',')) out.push_back(cell);
  // std::getline yields nothing after a final comma, so "a,b," would lose its empty last cell and
  // the row would come out one column short. The cell is put back here.
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

// location.csv as rows of cells (no field of the file is quoted).
std::vector<std::vector<std::string>> read_location(const fs::path& path = "location.csv") {
  // Reading doubles as a check of the file's form: the mark at the start and CR LF after the rows.
  // The checks are EXPECT ones because a fatal gtest assertion cannot be used in a function that
  // returns a value.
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

std::vector<DevRow> build_hold_rows(const std::string& kickoff, const std::string& angle, const std::string& av,
                                    const std::string& ab) {
  std::vector<DevRow> rows = {{"造斜点深度", "1500.0", kickoff},
                              {"井斜角度", angle, angle},
                              {"目标点A深度", "2000.0", "6.1"},
                              {"目标点B深度", "2600.0", "9.0"},
                              {"AB点距离", "null", ab}};
  // An empty av leaves the row out, while "null" keeps a row without a value. The fallback radius
  // must be used in both situations, so callers need to be able to ask for either.
  if (!av.empty()) rows.push_back({"A点垂深", "null", av});
  return rows;
}

// The path of a deviated or horizontal well from its deviation table.
TrajectoryPath build_path(WellType type, const std::vector<DevRow>& rows, const KeyDepths& depths, std::ostream& out) {
  const auto parameters = deviated_well_parameters(table_of(deviation_csv(rows)), type == WellType::Horizontal);
  ConsoleNarrator console(out);
  ConsoleTrajectoryNarrator narrator(console);
  return generate_trajectory_points(parameters, type, depths, narrator);
}

// The path of a straight well whose table gives the kickoff row: the total
// depth is never mapped then.
TrajectoryPath straight_path(const std::string& kickoff_m, const std::string& kickoff_cm, std::ostream& out) {
  // Throwing makes any call fail the test, which proves that the kickoff row was enough. The
  // return type is spelled out because a lambda that only throws would otherwise be deduced as
  // returning void.
  const auto never = []() -> double { throw std::logic_error("the total depth must not be mapped"); };
  ConsoleNarrator console(out);
  ConsoleTrajectoryNarrator narrator(console);
  const auto parameters = straight_well_parameters(table_of(deviation_csv({{"造斜点深度", kickoff_m, kickoff_cm}})),
                                                   never, "0", 20.0, narrator);
  // The real depths run from the start through the kickoff point to A and B; a straight well needs
  // just the second. The metres text must be a number, since the parsed optional is dereferenced
  // unchecked.
  return generate_trajectory_points(parameters, WellType::Straight, {0, *parse_number(kickoff_m), 0, 0}, narrator);
}

// ---------------------------------------------------------------------------
// Geometry

struct GeometryCase {
  // The counts are the inserted points of the vertical, the arc and the hold, without the key
  // points between them. They add up to 320 in the cases below.
  const char* title;
  WellType type;
  std::vector<DevRow> rows;
  std::array<int, 3> counts;
  double a_x, a_y, b_x, b_y, ab_angle;
};

TEST(TrajectoryGeometry, KeyPointsCountsAndHoldAngle) {
  // For the 30 degree well R = (6.0 - 5.0) / sin 30° = 2, which puts the centre at x = 8.6 + 2 =
  // 10.6 and A at x = 10.6 - 2 cos 30° = 8.8679. The lengths are 5, 1.0472 and 2, so the shares of
  // 320 points are 198.8, 41.6 and 79.5. Rounded they make 321, and the vertical gives one up:
  // 198, 42, 80. With an A-B distance of 0 the two points coincide and the expected angle is 0,
  // not 30.
  const std::vector<GeometryCase> cases = {
      // The angle row is ignored for a horizontal well.
      {"horizontal",
       WellType::Horizontal,
       build_hold_rows("6.0", "45.0", "7.0", "3.0"),
       {181, 48, 91},
       9.6,
       7.0,
       12.6,
       7.0,
       90.0},
      {"deviated 30",
       WellType::Deviated,
       build_hold_rows("5.0", "30.0", "6.0", "2.0"),
       {198, 42, 80},
       8.8679,
       6.0,
       9.8679,
       7.7321,
       30.0},
      {"AB distance 0",
       WellType::Deviated,
       build_hold_rows("5.0", "30.0", "6.0", "0.0"),
       {265, 55, 0},
       8.8679,
       6.0,
       8.8679,
       6.0,
       0.0},
      // Kickoff at the surface: the one-point minimum overshoots the budget and
      // the straight section has nothing to give back.
      {"kickoff at surface",
       WellType::Deviated,
       build_hold_rows("0.0", "30.0", "0.0001", "10.0"),
       {0, 1, 319},
       8.6000,
       0.0001,
       13.6,
       8.6604,
       30.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::ostringstream out;
    const TrajectoryPath path = build_path(c.type, c.rows, {0, 1500, 2000, 2600}, out);
    EXPECT_EQ(path.plan.points, c.counts);
    // The 320 inserted points plus the start, the kickoff point, A and B.
    ASSERT_EQ(path.points.size(), 324u);
    // The start and the kickoff point come before A as well, hence the 2. For counts of 198 and 42
    // the start is at 0, the kickoff point at 199 and A at 242.
    const auto& a = path.points[static_cast<std::size_t>(c.counts[0] + c.counts[1] + 2)];
    const auto& b = path.points.back();
    EXPECT_EQ(a.point_type, "A点");
    EXPECT_EQ(b.point_type, "B点");
    EXPECT_NEAR(a.x, c.a_x, 1e-4);
    EXPECT_NEAR(a.y, c.a_y, 1e-4);
    EXPECT_NEAR(b.x, c.b_x, 1e-4);
    EXPECT_NEAR(b.y, c.b_y, 1e-4);
    ASSERT_TRUE(path.ab_deviation_angle);
    EXPECT_NEAR(*path.ab_deviation_angle, c.ab_angle, 1e-9);
  }
}

// The quarter circle of radius 1 has length π/2 = 1.5708, which brings the total to 10.5708. The
// printed total of 320 leaves out the key points. The lines are looked up one by one, so their
// order is not checked.
TEST(TrajectoryGeometry, HorizontalWellPrintsItsConstruction) {
  std::ostringstream out;
  build_path(WellType::Horizontal, build_hold_rows("6.0", "90.0", "7.0", "3.0"), {}, out);
  for (const char* line :
       {"✓ 辅助圆半径 R = (7.0000 - 6.0000) / sin(90.0°) = 1.0000cm\n", "  起始点~造斜点: 6.0000cm, 分配 181 个点\n",
        "  造斜点~A点: 1.5708cm, 分配 48 个点\n", "  A点~B点: 3.0000cm, 分配 91 个点\n",
        "  总长度: 10.5708cm, 总点数: 320\n", "✓ 辅助圆圆心坐标 = (9.6000, 6.0000)cm\n",
        "✓ A点坐标 = (9.6000, 7.0000)cm\n", "✓ B点坐标 = (12.6000, 7.0000)cm\n", "✓ A~B段偏移角预计算完成: 90.00°\n"})
    EXPECT_NE(out.str().find(line), std::string::npos) << line << "\nin:\n" << out.str();
}

TEST(TrajectoryGeometry, StraightWellSamplesTheVerticalEvenly) {
  std::ostringstream out;
  const TrajectoryPath path = straight_path("3000.0", "10.0", out);
  const auto& pts = path.points;
  ASSERT_EQ(pts.size(), 322u);
  EXPECT_EQ(pts.front().point_type, "起始点");
  EXPECT_EQ(pts.back().point_type, "造斜点");
  EXPECT_DOUBLE_EQ(pts.back().y, 10.0);
  EXPECT_DOUBLE_EQ(pts.back().actual_depth_m, 3000.0);
  // Position and depth use different steps. The 320 inserted points cut the drawn length into 321
  // parts, but the real depth starts at 0 on the first inserted point and advances by 1/320. The
  // last one therefore lies at y = 9.9688 with a depth of 2990.625 m, and the kickoff point itself
  // carries the full 3000 m.
  for (std::size_t i = 1; i <= 320; ++i) {
    EXPECT_EQ(pts[i].detailed_type, "直井段插入点");
    EXPECT_DOUBLE_EQ(pts[i].x, 8.6);
    EXPECT_DOUBLE_EQ(pts[i].y, static_cast<double>(i) * 10.0 / 321);
    EXPECT_DOUBLE_EQ(pts[i].actual_depth_m, static_cast<double>(i - 1) / 320 * 3000.0);
  }
  EXPECT_EQ(path.ab_deviation_angle, 0.0);
  EXPECT_NE(out.str().find("✓ 直井模式：造斜点设置为 10.0000cm (来自deviationData.csv)\n"), std::string::npos)
      << out.str();
}

// A straight well whose table has no kickoff row is built down to its mapped
// total depth, or to 0.8 of the 20 cm drawing height where the depth cannot
// be mapped. Run through the stage, which supplies the mapping.
TEST(TrajectoryGeometry, StraightWellKickoffFallbacks) {
  // One layer maps 3000 m onto 10 cm, a scale that the cases below continue past its lower end.
  const std::string one_layer =
      csv_text({"序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注",
                "1,a,0.0,3000.0,3000.0,10.0,0.0,10.0,x"});
  struct Case {
    const char* title;
    std::string deviation;
    std::string stratigraphy;  // empty: no file
    std::string kickoff_y;     // of every point from the kickoff point on
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no stratigraphy", deviation_csv({{"井斜角度", "0.0", "0.0"}}), "", "16.0000",
       "✓ 直井模式：造斜点设置为 16.00cm\n"},
      // 3300 m is below the column: 10.0 × 3300 / 3000.
      {"mapped total depth", deviation_csv({{"井斜角度", "0.0", "0.0"}}), one_layer, "11.0000",
       "✓ 直井模式：造斜点设置为总井深 3300m (映射深度: 11.0000cm)\n"},
      // Without a kickoff row the mapped value column is never looked at.
      {"no mapped column", csv_text({"参数名称,数值_m", "井斜角度,0.0"}), one_layer, "11.0000",
       "✓ 直井模式：造斜点设置为总井深 3300m (映射深度: 11.0000cm)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    write_file("well_data.json", R"({"wellType": "straight well", "totalDepth_m": 3300})");
    write_file("deviationData.csv", c.deviation);
    // The tables may be empty but must exist, because a missing hole table stops the stage before
    // any point is written.
    write_sections({}, {});
    if (!c.stratigraphy.empty()) write_file("stratigraphy.csv", c.stratigraphy);
    const auto run = test::run_stage(location::main);
    ASSERT_TRUE(run.result.ok) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    const auto rows = read_location();
    ASSERT_EQ(rows.size(), 324u);  // header, 322 points, predicted row
    // Row 0 is the header, row 1 the start and rows 2 to 321 the inserted points, so the kickoff
    // point is row 322. Column 4 is the drawn depth.
    EXPECT_EQ(rows[322][1], "造斜点");
    EXPECT_EQ(rows[322][4], c.kickoff_y);
  }
}

// Zero length: every point stays at the origin.
TEST(TrajectoryGeometry, StraightWellOfZeroLength) {
  std::ostringstream out;
  const TrajectoryPath path = straight_path("0.0", "0.0", out);
  ASSERT_EQ(path.points.size(), 322u);
  // An exact comparison also rejects a NaN, which a division by the zero length would produce.
  for (const auto& p : path.points) EXPECT_EQ(p.y, 0.0);
}

TEST(TrajectoryGeometry, RadiusFallsBackWithoutAVerticalDepth) {
  for (const std::string av : {"", "null"}) {  // no row, or a row without a value
    SCOPED_TRACE("A vertical depth '" + av + "'");
    std::ostringstream out;
    const TrajectoryPath path = build_path(WellType::Deviated, build_hold_rows("5.0", "30.0", av, "2.0"), {}, out);
    // The divisor has to stay 3.1415 and not become a more exact π: the difference moves A by
    // about 5e-6, far outside the tolerance of 1e-12 below. Here R = 1.1 / 3.1415 = 0.3502 and A
    // lies at 5.0 + R sin 30° = 5.1751.
    const double r = (6.1 - 5.0) / 3.1415;
    EXPECT_NE(out.str().find("⚠️  未找到A点垂深，使用降级方法计算半径: 0.3502cm\n"),
              std::string::npos)
        << out.str();
    const auto& a = path.points[static_cast<std::size_t>(path.plan.points[0] + path.plan.points[1] + 2)];
    EXPECT_EQ(a.point_type, "A点");
    EXPECT_NEAR(a.y, 5.0 + r * 0.5, 1e-12);
  }
}

// A row without a mapped value stops the stage only where the construction
// reads that value; every row itself must be there.
TEST(TrajectoryGeometry, RowsWithoutAValueFailOnlyWhereTheValueIsRead) {
  struct Case {
    const char* title;
    WellType type;
    std::string null_row;  // the row whose mapped value is "null"
    bool with_av;          // an A vertical depth is given
    std::string error;     // empty: the points are built
  };
  // Depth A matters only when no A vertical depth is given, since the fallback radius is taken
  // from it. The two rows for that depth differ in nothing else, so they pin down exactly this
  // dependency.
  const std::vector<Case> cases = {
      {"B is never read", WellType::Deviated, "目标点B深度", true, ""},
      {"A unread with A vertical depth", WellType::Deviated, "目标点A深度", true, ""},
      {"A read by the fallback radius", WellType::Deviated, "目标点A深度", false, "井斜参数 目标点A深度 没有映射值"},
      {"horizontal builds at 90", WellType::Horizontal, "井斜角度", true, ""},
      {"deviated angle", WellType::Deviated, "井斜角度", true, "井斜参数 井斜角度 没有映射值"},
      {"kickoff", WellType::Horizontal, "造斜点深度", true, "井斜参数 造斜点深度 没有映射值"},
      {"A-B distance", WellType::Deviated, "AB点距离", true, "井斜参数 AB点距离 没有映射值"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto rows = build_hold_rows("5.0", "30.0", c.with_av ? "6.0" : "", "2.0");
    // Blanks the named row but leaves it in the table, because a row that is gone is a different
    // error, covered by the stage's failure cases.
    for (auto& r : rows)
      if (r.name == c.null_row) r.mapped = "null";
    std::ostringstream out;
    std::string error;
    TrajectoryPath path;
    try {
      path = build_path(c.type, rows, {0, 1500, 2000, 2600}, out);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // With an empty expected text this also asserts that nothing was thrown.
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      // The size is asserted first because back() on an empty vector is undefined. For the
      // deviated well the hold adds 2.0 cos 30° = √3 to the depth of A.
      ASSERT_EQ(path.points.size(), 324u);
      // B lies the A-B distance of 2.0 beyond A at (., 6.0), across for a horizontal well.
      EXPECT_NEAR(path.points.back().y, c.type == WellType::Horizontal ? 6.0 : 6.0 + std::sqrt(3.0), 1e-12);
    }
  }
}

TEST(TrajectoryGeometry, SectionLabelsDepthsAnglesAndNormals) {
  std::ostringstream out;
  const TrajectoryPath path =
      build_path(WellType::Deviated, build_hold_rows("5.0", "30.0", "6.0", "2.0"), {0, 1500, 2000, 2600}, out);
  // The indices below rest on the counts 198, 42 and 80 of this well: the arc fills 200 to 241,
  // and the hold starts at 243, right after A.
  const auto& pts = path.points;
  const TrajectoryPoint& first_arc = pts[200];
  EXPECT_EQ(pts[199].point_type, "造斜点");
  EXPECT_EQ(first_arc.detailed_type, "造斜段插入点");
  // The first inserted point of a section repeats the real depth of the key point before it: 1500
  // m here, and 2000 m at the start of the hold.
  EXPECT_DOUBLE_EQ(first_arc.actual_depth_m, 1500.0);
  EXPECT_NEAR(*first_arc.aux_center_x, 10.6, 1e-12);
  // Arc points carry the circle's centre but no deviation angle. A already has no centre, and the
  // hold shares one angle with B.
  EXPECT_FALSE(first_arc.deviation_angle);
  const TrajectoryPoint& first_hold = pts[243];
  EXPECT_EQ(pts[242].point_type, "A点");
  EXPECT_FALSE(pts[242].aux_center_x);
  EXPECT_EQ(first_hold.detailed_type, "稳斜段插入点");
  EXPECT_DOUBLE_EQ(first_hold.actual_depth_m, 2000.0);
  EXPECT_DOUBLE_EQ(*first_hold.deviation_angle, *pts.back().deviation_angle);

  // The normal points right on the vertical (with a negative zero), to the centre on the arc.
  const DirectionVector vertical = calculate_direction_vector(pts[1]);
  EXPECT_EQ(*vertical.x, 1.0);
  // -0.0 equals 0.0, so the sign has to be tested separately. It matters because the file prints
  // this component as -0.000000, which the expected rows compare as text.
  EXPECT_TRUE(*vertical.y == 0.0 && std::signbit(*vertical.y));
  const DirectionVector radial = calculate_direction_vector(first_arc);
  const double dx = *first_arc.aux_center_x - first_arc.x, dy = *first_arc.aux_center_y - first_arc.y;
  const double len = std::hypot(dx, dy);
  EXPECT_NEAR(*radial.x, dx / len, 1e-12);
  EXPECT_NEAR(*radial.y, dy / len, 1e-12);
  // The hold runs along (sin 30°, cos 30°) with y growing downwards. Its normal is that vector
  // turned by a right angle, (cos 30°, -sin 30°), so the y component is negative.
  const DirectionVector hold = calculate_direction_vector(first_hold);
  EXPECT_NEAR(*hold.x, std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(*hold.y, -0.5, 1e-12);
}

// ---------------------------------------------------------------------------
// Set-up

TEST(TrajectorySetup, DetectsTheWellType) {
  struct Case {
    std::string document;
    WellType type;
    double width;
    std::string out;    // the whole console text
    std::string error;  // empty: the type is decided
  };
  // Target B is null on purpose: the check asks whether the member exists, not whether it has a
  // value. The third case leaves the member out and fails.
  const std::string full =
      R"("deviationData": {"kickoffPoint_m": 1, "deviationAngle_deg": 2, "targetPointA_m": 3, "targetPointB_m": null})";
  const std::vector<Case> cases = {
      {R"({"wellType": " Deviated Well ", )" + full + "}", WellType::Deviated, 9.0, "", ""},
      {R"({"wellType": "horizontal well", )" + full + "}", WellType::Horizontal, 12.0, "", ""},
      {R"({"wellType": "horizontal well", "deviationData": {"kickoffPoint_m": 1, "deviationAngle_deg": 2, "targetPointA_m": 3}})",
       WellType::Straight, 6.0, "", "horizontal well 缺少必要的deviationData字段: ['targetPointB_m']"},
      {R"({"wellType": ""})", WellType::Straight, 6.0, "", ""},
      {R"({})", WellType::Straight, 6.0, "", ""},
      {R"({"wellType": "vertical"})", WellType::Straight, 6.0,
       "⚠️ 未知的井类型: vertical（可用的值: straight well、deviated well、horizontal "
       "well、直井、定向井、水平井），"
       "默认为straight well\n",
       ""},
      {R"({"wellType": 5})", WellType::Straight, 6.0, "", "wellType 应为文本，实际为数字 5"},
      {R"({"wellType": "deviated well", "deviationData": [1, 2]})", WellType::Straight, 6.0, "",
       "deviationData 应为对象，实际为列表"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    std::ostringstream out;
    ConsoleNarrator narrator(out);
    std::string error;
    // A case that throws leaves this starting value in place, which is why the failing cases list
    // a straight well and a width of 6.0.
    WellType type = WellType::Straight;
    try {
      type = trajectory_well_type(parse_json_text(c.document), narrator);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(trajectory_width_cm(type), c.width);
    // The whole console text is compared, so a missing or empty well type must become a straight
    // well without a warning; an unknown name gets one.
    EXPECT_EQ(out.str(), c.out);
  }
}

TEST(TrajectorySetup, DerivesAMissingKickoffDepth) {
  struct Case {
    std::string deviation_data;
    std::string a_value;
    double kickoff, target_a;
    std::string message;
  };
  // A real kickoff depth is preferred, even when written as a numeric text. Without one, two
  // thirds of A's depth is taken: 3000 × 2/3 = 2000. If A has no depth either, the kickoff stays
  // at 0. In the last case A's depth of 3000 is valid and is still given up.
  const std::vector<Case> cases = {
      {R"({"REAL_kickoffPoint_m": 1500})", "3000.0", 1500.0, 3000.0, "✓ 使用实际造斜点井深: 1500m"},
      {R"({"REAL_kickoffPoint_m": null})", "3000.0", 2000.0, 3000.0, "✓ 使用A点井深的2/3作为造斜点井深: 2000.00m"},
      {R"({})", "null", 0.0, 0.0, "⚠️ 无法确定造斜点井深"},
      {R"({"REAL_kickoffPoint_m": "1450.5"})", "3000.0", 1450.5, 3000.0, "✓ 使用实际造斜点井深: 1450.5m"},
      // A text that is no number stops the loading: all key depths go back to 0.
      {R"({"REAL_kickoffPoint_m": "abc"})", "3000.0", 0.0, 0.0,
       "⚠️ 加载关键点深度失败: deviationData.REAL_kickoffPoint_m 应为数字，实际为文本 \"abc\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviation_data);
    TempWorkDir dir;
    write_file("deviationData.csv", deviation_csv({{"造斜点深度", "null", "null"}, {"目标点A深度", c.a_value, "6.0"}}));
    std::ostringstream out;
    ConsoleNarrator console(out);
    ConsoleTrajectoryNarrator narrator(console);
    const KeyDepths depths = load_key_depths("", WellProgramme::parse(R"({"deviationData": )" + c.deviation_data + "}"),
                                             WellType::Deviated, narrator);
    EXPECT_EQ(depths.kickoff, c.kickoff);
    EXPECT_EQ(depths.target_a, c.target_a);
    EXPECT_NE(out.str().find(c.message + "\n"), std::string::npos) << out.str();
  }
}

TEST(TrajectorySetup, SectionsDropRowsWithoutTopAndRejectBadCells) {
  TempWorkDir dir;
  write_sections({{"0.0", "500.0", "0.6"}, {"", "", ""}, {"500.0", "900.0", "0.5"}}, {{"0.0", "900.0", "0.4"}});
  std::ostringstream out;
  ConsoleNarrator console(out);
  ConsoleTrajectoryNarrator narrator(console);
  const SectionLayers layers = load_hole_and_casing_data("", narrator);
  // Three hole rows were written and the middle one has no top, so index 1 below is the third row
  // of the table.
  ASSERT_EQ(layers.holes.size(), 2u);
  EXPECT_EQ(layers.holes[1].top_depth_m, 500.0);
  EXPECT_EQ(layers.holes[1].mapped_diameter_cm, 0.5);
  EXPECT_EQ(layers.casings.size(), 1u);

  // One unreadable cell, or a section with a top but nothing to place it by,
  // empties both lists, however good the other table is.
  const std::vector<std::pair<SectionRow, std::string>> bad = {
      {{"0.0", "abc", "0.4"}, "casing_sections.csv 第2行 底部深度_m 不是数字: 'abc'"},
      {{"0.0", "", "0.4"}, "casing_sections.csv 第2行数据缺少底部深度_m"},
      {{"0.0", "900.0", ""}, "casing_sections.csv 第2行数据缺少映射外径_cm"},
  };
  for (const auto& [row, message] : bad) {
    SCOPED_TRACE(message);
    write_sections({{"0.0", "500.0", "0.6"}}, {row});
    out.str("");
    const SectionLayers none = load_hole_and_casing_data("", narrator);
    EXPECT_TRUE(none.holes.empty());
    EXPECT_TRUE(none.casings.empty());
    EXPECT_EQ(out.str(), "⚠️ 加载井筒和套管数据失败: " + message + "\n");
  }
}

// ---------------------------------------------------------------------------
// Walls, fill thickness, the file

TEST(TrajectoryWalls, FillThicknessRules) {
  // Casing 2 runs below hole 2's top; casing 3 has no hole 3 at all.
  const WallLayout walls(SectionLayers{{{0, 100, 0.8, ""}, {100, 300, 0.6, ""}},
                                       {{0, 100, 0.7, ""}, {50, 300, 0.5, ""}, {250, 300, 0.3, ""}}});
  struct Case {
    double depth;
    std::array<std::string, 3> fill;
  };
  // The fill is half the difference between the casing and the wall around it. At 0 m that is (0.8
  // - 0.7) / 2 = 0.05. At 60 m hole 2 has not begun, so casing 2 is measured against casing 1:
  // (0.7 - 0.5) / 2 = 0.1. At 100 m hole 2 takes over and gives (0.6 - 0.5) / 2 = 0.05. At 280 m
  // casing 1 has ended and its cell stays empty.
  const std::vector<Case> cases = {
      {0, {"0.0500", "", ""}},          // casing 2 absent
      {60, {"0.0500", "0.1000", ""}},   // casing 2 takes casing 1 as its outer wall
      {100, {"0.0500", "0.0500", ""}},  // shared boundary: hole 2 present, and counts
      {280, {"", "0.0500", "0.1000"}},  // casing 3 in casing 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const HoleCasingInfo info = walls.get_hole_casing_info(c.depth, 8.6, 1.0, {1.0, -0.0});
    for (int n = 1; n <= 3; ++n) {
      // Casings are numbered from 1, while the expected array starts at 0. No value is shown as an
      // empty text, which keeps it apart from a fill of zero.
      const std::optional<double> fill = WallLayout::calculate_casing_fill_thickness(n, info);
      EXPECT_EQ(fill ? fixed(*fill, 4) : "", c.fill[n - 1]) << n;
    }
  }
  // Casing 1 without hole 1 has nothing to measure against.
  const WallLayout deep_hole(SectionLayers{{{500, 600, 0.8, ""}}, {{0, 100, 0.7, ""}}});
  EXPECT_EQ(WallLayout::calculate_casing_fill_thickness(1, deep_hole.get_hole_casing_info(10, 8.6, 1.0, {})),
            std::nullopt);
  // At a shared depth both layers are present; without a normal, only the diameter is known.
  const HoleCasingInfo at_100 = walls.get_hole_casing_info(100, 8.6, 1.0, {});
  EXPECT_EQ(at_100.holes[0].diameter, 0.8);
  EXPECT_EQ(at_100.holes[1].diameter, 0.6);
  // Wall positions lie half a diameter from the path along the normal, so without a normal they
  // must be missing and not fall back to the path itself.
  EXPECT_EQ(at_100.holes[1].inner_x, std::nullopt);
}

TEST(TrajectoryFile, StartRowHeaderAndPredictedRow) {
  TempWorkDir dir;
  std::ostringstream out;
  const TrajectoryPath path = straight_path("1000.0", "10.0", out);
  // Drops what building the path printed, so that the comparison below covers the saving step
  // alone. The count it reports, 322, leaves out the predicted row.
  out.str("");
  ConsoleNarrator console(out);
  ConsoleTrajectoryNarrator narrator(console);
  save_trajectory_points_to_csv("", path.points, WallLayout(SectionLayers{{{0, 1000, 0.6, ""}}, {{0, 1000, 0.4, ""}}}),
                                narrator);
  EXPECT_EQ(out.str(), "✓ 已添加预测井底数据\n✓ 轨迹点已保存到 location.csv，共 322 个点\n");
  const auto rows = read_location();
  ASSERT_EQ(rows.size(), 324u);  // header, 322 points, predicted row
  // At the start the normal is (1, -0), so the outer wall lies to the left and the inner one to
  // the right. The hole of 0.6 gives 8.6 ∓ 0.3 = 8.3 and 8.9, the casing of 0.4 gives 8.4 and 8.8,
  // and the fill is (0.6 - 0.4) / 2 = 0.1.
  const std::vector<std::string> start = {
      "1",      "起始点", "起始点", "8.6000", "0.0000", "0.00",   "0.00",   "",       "",       "1.000000", "-0.000000",
      "0.6000", "8.3000", "0.0000", "8.9000", "0.0000", "0.4000", "8.4000", "0.0000", "8.8000", "0.0000",   "0.1000"};
  EXPECT_EQ(rows[1], start);
  const auto& predicted = rows.back();
  EXPECT_EQ(predicted[0], "323");
  EXPECT_EQ(predicted[1], "预测井底");
  EXPECT_EQ(predicted[2], "预测井底数据");
  // The predicted bottom continues the path by 12 point steps. The drawn step is 10 / 321, which
  // gives 10.3738; the depth step is 1000 / 320, which gives 1037.50 m.
  EXPECT_EQ(predicted[4], fixed(10.0 + 12 * 10.0 / 321, 4));
  EXPECT_EQ(predicted[5], fixed(1000.0 * (1 + 12.0 / 320), 2));
  EXPECT_EQ(predicted[7], "");
  EXPECT_EQ(predicted[8], "");
}

TEST(TrajectoryFile, HeaderInterleavesLayers) {
  TempWorkDir dir;
  std::ostringstream out;
  const TrajectoryPath path = straight_path("1000.0", "10.0", out);
  ConsoleNarrator console(out);
  ConsoleTrajectoryNarrator narrator(console);
  save_trajectory_points_to_csv("", path.points, WallLayout(SectionLayers{}), narrator);
  // Eleven columns are present even without any layer. A hole adds five more and a casing six, the
  // sixth being its fill thickness.
  EXPECT_EQ(read_location()[0].size(), 11u);

  // With three holes and one casing the layer columns number 3 × 5 + 6 = 21. They are grouped by
  // layer number, so casing 1 stands between hole 1 and hole 2, and layers without a casing get no
  // casing columns.
  const WallLayout walls(SectionLayers{{{0, 1, 0.6, ""}, {0, 1, 0.6, ""}, {0, 1, 0.6, ""}}, {{0, 1, 0.4, ""}}});
  save_trajectory_points_to_csv("", path.points, walls, narrator);
  const auto header = read_location()[0];
  const std::vector<std::string> tail(header.begin() + 11, header.end());
  const std::vector<std::string> expected = {
      "第1层井筒",           "第1层井筒外侧横坐标", "第1层井筒外侧纵坐标", "第1层井筒内侧横坐标", "第1层井筒内侧纵坐标",
      "第1层套管",           "第1层套管外侧横坐标", "第1层套管外侧纵坐标", "第1层套管内侧横坐标", "第1层套管内侧纵坐标",
      "第1层套管填充厚度",   "第2层井筒",           "第2层井筒外侧横坐标", "第2层井筒外侧纵坐标", "第2层井筒内侧横坐标",
      "第2层井筒内侧纵坐标", "第3层井筒",           "第3层井筒外侧横坐标", "第3层井筒外侧纵坐标", "第3层井筒内侧横坐标",
      "第3层井筒内侧纵坐标"};
  EXPECT_EQ(tail, expected);
}

// ---------------------------------------------------------------------------
// The stage: failures and end-to-end runs

struct FailureCase {
  const char* title;
  std::string document;   // empty: the deviated well below
  std::string deviation;  // deviationData.csv content, empty for no file
  bool hole_table;
  // Compared as a prefix, so a case may stop before details that it does not want to fix, such as
  // a column number.
  std::string message;  // why the stage failed, as its result and its failure line give it
  std::string warning;  // a line printed before the failure line, or empty
};

TEST(TrajectoryStage, FailuresKeepAnEarlierFile) {
  const std::string deviated = R"({"wellType": "deviated well", "deviationData": {"kickoffPoint_m": 1,
      "deviationAngle_deg": 30, "targetPointA_m": 3, "targetPointB_m": 4}})";
  // Takes the rows by value, so removing one leaves the shared list intact for the other cases.
  auto without = [](std::vector<DevRow> rows, const std::string& name) {
    std::erase_if(rows, [&](const DevRow& r) { return r.name == name; });
    return deviation_csv(rows);
  };
  const auto rows = build_hold_rows("5.0", "30.0", "6.0", "2.0");
  const auto null_ab = build_hold_rows("5.0", "30.0", "6.0", "null");
  auto bad_value = rows;
  bad_value[0].mapped = "abc";
  const std::vector<FailureCase> cases = {
      {"missing row", "", without(rows, "AB点距离"), true, "井斜数据缺少参数: AB点距离", ""},
      {"null value", "", deviation_csv(null_ab), true, "井斜参数 AB点距离 没有映射值", ""},
      {"text value", "", deviation_csv(bad_value), true,
       "井斜参数 造斜点深度 的映射值无效: deviationData.csv 第2行 映射值_cm 不是数字: 'abc'", ""},
      {"no deviation table", "", "", true,
       "读取井眼轨迹数据失败: [Errno 2] No such file or directory: 'deviationData.csv'", ""},
      {"no hole table", "", deviation_csv(rows), false,
       "读取井筒段数据失败: [Errno 2] No such file or directory: 'hole_sections.csv'", ""},
      {"missing column", "", kBom + "参数名称,数值_m\r\n造斜点深度,1500.0\r\n", true,
       "deviationData.csv 缺少列 映射值_cm", ""},
      {"damaged table", "", kBom + "参数名称,数值_m\r\n\"造斜点深度,1\r\n", true, "读取井眼轨迹数据失败: ", ""},
      {"well type not text", R"({"wellType": 5})", deviation_csv(rows), true, "wellType 应为文本，实际为数字 5", ""},
      {"deviation data not an object", R"({"wellType": "deviated well", "deviationData": [1]})", deviation_csv(rows),
       true, "deviationData 应为对象，实际为列表", ""},
      // A document that cannot be read describes no well: no straight well is made up.
      {"invalid document", "{\"wellType\": ", deviation_csv(rows), true, "读取井数据失败: JSON 格式错误（第1行第",
       "⚠️ 读取井数据失败: JSON 格式错误（第1行第"},
      {"document not an object", "[1, 2]", deviation_csv(rows), true, "读取井数据失败: 文档顶层应为对象，实际为列表",
       "⚠️ 读取井数据失败: 文档顶层应为对象，实际为列表\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    write_file("well_data.json", c.document.empty() ? deviated : c.document);
    write_sections({{"0.0", "100.0", "0.6"}}, {});
    if (!c.hole_table) fs::remove("hole_sections.csv");
    if (!c.deviation.empty()) write_file("deviationData.csv", c.deviation);
    // An earlier result is put in place before both runs. It has to be unchanged at the end, which
    // shows that a failing stage neither empties nor deletes the file.
    write_file("location.csv", "old");

    // The stage runs twice on the same folder. The call in this process gives access to the
    // result's step and message; the executable shows the exit status and what a user sees.
    const auto in_process = test::run_stage(location::main);
    EXPECT_FALSE(in_process.result.ok);
    EXPECT_EQ(in_process.result.step, "轨迹点生成");
    EXPECT_EQ(in_process.result.message.rfind(c.message, 0), 0u) << in_process.result.message;
    EXPECT_NE(in_process.out.find("❌ 轨迹点生成失败: " + in_process.result.message + "\n"), std::string::npos)
        << in_process.out;
    if (!c.warning.empty()) {
      // A warning that was never printed makes find return npos, the largest value, so this
      // comparison checks its presence as well as its order.
      EXPECT_LT(in_process.out.find(c.warning), in_process.out.find("❌ 轨迹点生成失败: ")) << in_process.out;
    }

    const auto run = test::run_executable("location");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("❌ 轨迹点生成失败: " + c.message), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("轨迹点生成完成"), std::string::npos);
    EXPECT_EQ(read_file("location.csv"), "old");
  }
}

TEST(TrajectoryStage, UnreadableDocumentFolderFails) {
  TempWorkDir dir;
  // A folder under the document's name exists but cannot be read as a file, which tests a path
  // other than a missing document.
  fs::create_directory("well_data.json");
  write_file("deviationData.csv", deviation_csv(build_hold_rows("5.0", "30.0", "6.0", "2.0")));
  write_sections({{"0.0", "100.0", "0.6"}}, {});
  const auto run = test::run_executable("location");
  EXPECT_EQ(run.status, 1);
  const std::string why = "[Errno 21] Is a directory: 'well_data.json'\n";
  // The warning and the failure line are searched as one text, so nothing may be printed between
  // them. The check for "straight well" below makes sure that no default well type was assumed.
  EXPECT_NE(run.out.find("⚠️ 读取井数据失败: " + why + "❌ 轨迹点生成失败: 读取井数据失败: " + why),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("straight well"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists("location.csv"));
}

TEST(TrajectoryStage, MissingDocumentEndsWithStatusOne) {
  TempWorkDir dir;
  // The other runs pass no argument and rely on well_data.json in the working directory; here the
  // name is given explicitly. The entire output is compared, so the usage lines are fixed too.
  const auto run = test::run_executable("location", {"nowhere.json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.out,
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
    // Just the inputs are copied. The expected file stays in the fixture folder, so the
    // location.csv compared at the end must come from this run.
    for (const char* file :
         {"well_data.json", "deviationData.csv", "hole_sections.csv", "casing_sections.csv", "stratigraphy.csv"})
      fs::copy_file(fixture / file, file);
    const auto run = test::run_executable("location");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n轨迹点生成完成！\n"), std::string::npos) << run.out;
    // The comparison is byte for byte, so the leading mark, line ends, decimals and the sign of a
    // zero all count. A deliberate change of format means renewing the expected files.
    EXPECT_EQ(read_file("location.csv"), read_file(fixture / "expected_location.csv"));
  }
}

}  // namespace
}  // namespace well
