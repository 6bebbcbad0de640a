// Wells as drilled: the minimum curvature computation against published and
// closed-form answers, the document's survey checks, survey.csv, and
// location.csv along the surveyed path.
#include "survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "Location/location_stage.h"
#include "data_process/data_stage.h"
#include "depth_mapping.h"
#include "json_io.h"
#include "location_file.h"
#include "narrator.h"
#include "png_io.h"
#include "strata_file.h"
#include "survey_drawing.h"
#include "survey_file.h"
#include "test_support.h"

namespace well {
namespace {

constexpr double kPi = std::numbers::pi;

SurveyPath path_of(const std::vector<SurveyStation>& stations, std::optional<double> azimuth = std::nullopt) {
  return SurveyPath(stations, azimuth);
}

// The worked example of minimum curvature (SPE 84246), in feet.
TEST(MinimumCurvature, PublishedVector) {
  const CurvatureStep s = minimum_curvature({3500, 15, 20}, {3600, 25, 45});
  EXPECT_NEAR(s.dogleg_rad * 180 / kPi, 12.95, 0.005);
  EXPECT_NEAR(s.ratio_factor, 1.00428, 0.000005);  // (2/β)·tan(β/2) of 12.95°
  EXPECT_NEAR(s.d_north, 27.22, 0.005);
  EXPECT_NEAR(s.d_east, 19.45, 0.005);
  EXPECT_NEAR(s.d_tvd, 94.01, 0.005);
}

// Arcs of a known circle (radius R = length / β): where a ratio factor
// truncated to its first terms is wrong by metres.
TEST(MinimumCurvature, LargeDoglegsFollowTheCircle) {
  struct Case {
    double inc_to, azi;
  };
  for (const Case c : {Case{90, 0}, Case{150, 90}, Case{179, 270}}) {
    const double beta = c.inc_to * kPi / 180, length = 300, r = length / beta;
    const CurvatureStep s = minimum_curvature({1000, 0, c.azi}, {1000 + length, c.inc_to, c.azi});
    const double horizontal = r * (1 - std::cos(beta));
    EXPECT_NEAR(s.d_tvd, r * std::sin(beta), 1e-9) << c.inc_to;
    EXPECT_NEAR(s.d_north, horizontal * std::cos(c.azi * kPi / 180), 1e-9) << c.inc_to;
    EXPECT_NEAR(s.d_east, horizontal * std::sin(c.azi * kPi / 180), 1e-9) << c.inc_to;
  }
}

// Below the series threshold and at no dogleg at all: a straight line, no
// division by zero.
TEST(MinimumCurvature, TinyAndZeroDoglegsAreStraight) {
  for (const double to : {30.0, 30.000001}) {
    const CurvatureStep s = minimum_curvature({0, 30, 60}, {100, to, 60});
    EXPECT_TRUE(std::isfinite(s.ratio_factor));
    EXPECT_NEAR(s.d_tvd, 100 * std::cos(30 * kPi / 180), 1e-6);
    EXPECT_NEAR(std::hypot(s.d_north, s.d_east), 50, 1e-6);
  }
}

// An S-shaped well: vertical to 1000 m, a 300 m build to 30°, 500 m hold,
// a 300 m drop back to vertical and 200 m vertical, all due east.
std::vector<SurveyStation> s_well() {
  return {{0, 0, 0}, {1000, 0, 90}, {1300, 30, 90}, {1800, 30, 90}, {2100, 0, 90}, {2300, 0, 90}};
}

TEST(SurveyPath, SShapedWellHasTheClosedFormAnswer) {
  const SurveyPath path = path_of(s_well());
  const double r = 300 / (kPi / 6), arc_down = r * std::sin(kPi / 6), arc_out = r * (1 - std::cos(kPi / 6));
  const auto& p = path.points();
  ASSERT_EQ(p.size(), 6u);
  EXPECT_NEAR(p[2].tvd_m, 1000 + arc_down, 1e-9);
  EXPECT_NEAR(p[2].east_m, arc_out, 1e-9);
  EXPECT_NEAR(p[5].tvd_m, 1000 + 2 * arc_down + 500 * std::cos(kPi / 6) + 200, 1e-9);
  EXPECT_NEAR(p[5].east_m, 2 * arc_out + 250, 1e-9);
  EXPECT_NEAR(p[5].north_m, 0, 1e-9);
  // The section runs towards the bottom (due east), and equals the displacement there.
  EXPECT_NEAR(path.section_azimuth_deg(), 90, 1e-9);
  EXPECT_NEAR(path.vertical_section(p[5]), path.horizontal_displacement(), 1e-9);
  EXPECT_NEAR(path.dogleg_severity(2), 3.0, 1e-9);  // 30° in 300 m
  EXPECT_NEAR(path.dogleg_severity(3), 0.0, 1e-9);
  EXPECT_NEAR(path.max_dogleg_severity(), 3.0, 1e-9);
  EXPECT_NEAR(path.max_inclination_deg(), 30, 1e-12);
}

// Between stations a point lies on the arc, not on the chord.
TEST(SurveyPath, PointsBetweenStationsLieOnTheArc) {
  const double length = 200, r = length / (kPi / 2);
  const SurveyPath path = path_of({{0, 0, 0}, {length, 90, 0}});
  for (const double f : {0.25, 0.5, 0.9}) {
    const SurveyPoint p = path.at(f * length);
    const double phi = f * kPi / 2;
    EXPECT_NEAR(p.tvd_m, r * std::sin(phi), 1e-9) << f;
    EXPECT_NEAR(p.north_m, r * (1 - std::cos(phi)), 1e-9) << f;
    EXPECT_NEAR(p.inc_deg, f * 90, 1e-9) << f;
  }
  EXPECT_NEAR(path.at(-5).tvd_m, 0, 1e-12);  // clamped to the ends
  EXPECT_NEAR(path.at(length + 5).tvd_m, r, 1e-9);
}

Json document_with(const Json& stations) {
  Json doc = Json::object();
  doc["surveyStations"] = stations;
  return doc;
}

Json station(double md, double inc, double azi) { return Json{{"md_m", md}, {"inc_deg", inc}, {"azi_deg", azi}}; }

// Every bad survey names its entry.
// Below its last station a path runs straight on in the last direction to
// the well's bottom; a bottom above the last station cuts it there; the
// stations themselves never change.
TEST(SurveyPath, ProjectedToTheBottomOrCutThere) {
  const std::vector<SurveyStation> stations = {{0, 0, 0}, {1000, 0, 90}, {1500, 30, 90}};
  const SurveyPath open = path_of(stations);
  const SurveyPoint last = open.points().back();
  const struct {
    const char* name;
    std::optional<double> bottom;
    double expected_bottom, projected;
  } cases[] = {
      {"no bottom given", std::nullopt, 1500, 0},
      {"bottom at the last station", 1500, 1500, 0},
      {"500 m short", 2000, 2000, 500},
      {"survey past the bottom", 1200, 1200, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SurveyPath path(stations, std::nullopt, c.bottom);
    EXPECT_EQ(path.points().size(), 3u);
    EXPECT_DOUBLE_EQ(path.bottom_md(), c.expected_bottom);
    EXPECT_DOUBLE_EQ(path.projected_m(), c.projected);
    EXPECT_DOUBLE_EQ(path.last_station_md(), 1500);
    // Deeper than the path's end: its end.
    const SurveyPoint end = path.at(c.expected_bottom + 100);
    EXPECT_DOUBLE_EQ(end.md_m, c.expected_bottom);
    if (c.projected > 0) {
      // 30° from vertical towards the east: down cos 30°, east sin 30° of each metre.
      EXPECT_NEAR(end.tvd_m, last.tvd_m + c.projected * std::cos(kPi / 6), 1e-9);
      EXPECT_NEAR(end.east_m, last.east_m + c.projected * 0.5, 1e-9);
      EXPECT_NEAR(end.north_m, last.north_m, 1e-9);
      EXPECT_DOUBLE_EQ(end.inc_deg, 30);
      EXPECT_DOUBLE_EQ(end.azi_deg, 90);
    } else {
      const SurveyPoint on_arc = open.at(c.expected_bottom);
      EXPECT_DOUBLE_EQ(end.tvd_m, on_arc.tvd_m);
      EXPECT_DOUBLE_EQ(end.east_m, on_arc.east_m);
    }
  }
}

TEST(SurveyInput, BadSurveysNameTheEntry) {
  const Json ok = station(100, 0, 0);
  struct Case {
    Json doc;
    std::string message;
  };
  Json text_inc = station(200, 5, 0);
  text_inc["inc_deg"] = "5";
  Json no_azi = station(200, 5, 0);
  no_azi.erase("azi_deg");
  Json vs_text = document_with(Json::array({ok, station(200, 5, 0)}));
  vs_text["verticalSectionAzimuth_deg"] = "north";
  const std::vector<Case> cases = {
      {document_with("0,0,0"), "surveyStations 应为列表"},
      {document_with(Json::array({ok})), "surveyStations 至少需要两个测点，实际为 1 个"},
      {document_with(Json::array({ok, text_inc})), "surveyStations[1].inc_deg 应为数字，实际为"},
      {document_with(Json::array({ok, no_azi})), "surveyStations[1] 缺少 'azi_deg' 字段"},
      {document_with(Json::array({ok, 7})), "surveyStations[1] 应为对象"},
      {document_with(Json::array({ok, station(100, 5, 0)})), "surveyStations[1].md_m 应大于上一测点的测深 100.0m"},
      {document_with(Json::array({ok, station(50, 5, 0)})), "surveyStations[1].md_m 应大于上一测点的测深"},
      {document_with(Json::array({station(-1, 0, 0), ok})), "surveyStations[0].md_m 不能为负数: -1.0"},
      {document_with(Json::array({ok, station(200, 180.5, 0)})), "surveyStations[1].inc_deg 应在 0–180° 之间"},
      {document_with(Json::array({ok, station(200, 5, 361)})), "surveyStations[1].azi_deg 应在 0–360° 之间"},
      {document_with(Json::array({ok, station(200, 5, -1)})), "surveyStations[1].azi_deg 应在 0–360° 之间"},
      {vs_text, "verticalSectionAzimuth_deg 应为数字"},
  };
  for (const Case& c : cases) {
    try {
      read_survey(c.doc);
      ADD_FAILURE() << "accepted: " << c.doc.dump();
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SurveyInput, TieInAtTheWellheadAnd360IsNorth) {
  EXPECT_FALSE(read_survey(Json::object()).has_value());
  const auto input = read_survey(document_with(Json::array({station(500, 3, 360), station(600, 4, 10)})));
  ASSERT_TRUE(input);
  EXPECT_EQ(input->given, 2u);
  ASSERT_EQ(input->stations.size(), 3u);
  EXPECT_EQ(input->stations[0].md_m, 0);
  EXPECT_EQ(input->stations[0].inc_deg, 0);
  EXPECT_EQ(input->stations[1].azi_deg, 0);
  // At 0 m the first station is the tie-in itself.
  EXPECT_EQ(read_survey(document_with(Json::array({station(0, 0, 0), station(10, 1, 0)})))->stations.size(), 2u);
}

TEST(SurveyPath, ImpossibleDoglegsAreRefused) {
  EXPECT_THROW(path_of({{0, 0, 0}, {100, 180, 0}}), Error);  // straight back up: no arc
  EXPECT_THROW(path_of({{0, 0, 0}, {10, 120, 0}}), Error);   // 360°/30 m
  EXPECT_NO_THROW(path_of({{0, 0, 0}, {100, 170, 0}}));      // a U-turn over 100 m is an arc
}

// ---------------------------------------------------------------------------
// Through the stages

Json surveyed_document() {
  Json doc = parse_json_text(test::read_file(test::source_path("examples/surveyed_well.json")));
  return doc;
}

void write_document(const Json& doc) { test::write_file("well_data.json", dump_json_pretty(doc)); }

TEST(SurveyStages, SurveyCsvHoldsEveryStationWithItsPosition) {
  test::TempWorkDir dir;
  Json doc = surveyed_document();
  Json stations = Json::array();
  for (const auto& s : s_well()) stations.push_back(station(s.md_m, s.inc_deg, s.azi_deg));
  stations.erase(stations.begin());  // the tie-in at 0 m comes from the program
  doc["surveyStations"] = stations;
  doc.erase("verticalSectionAzimuth_deg");
  write_document(doc);
  const auto run = test::run_stage(data_process::main, "well_data.json");
  ASSERT_TRUE(run.result.ok) << run.out;
  const survey_file::Table t = survey_file::read(".");
  ASSERT_EQ(t.row_count(), 6u);
  const SurveyPath expected = path_of(s_well());
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const SurveyPoint& p = expected.points()[r];
    EXPECT_EQ(*t.numeric(r, survey_file::Col::Md_m), p.md_m);
    EXPECT_NEAR(*t.numeric(r, survey_file::Col::Tvd_m), p.tvd_m, 1e-6);
    EXPECT_NEAR(*t.numeric(r, survey_file::Col::East_m), p.east_m, 1e-6);
    EXPECT_NEAR(*t.numeric(r, survey_file::Col::Section_m), p.east_m, 1e-6);
  }
  EXPECT_EQ(t.cell(2, survey_file::Col::Dogleg).str(), "3.0");
  const std::string head = test::read_file("survey.csv").substr(0, 120);
  EXPECT_NE(head.find("测深_m,井斜角_deg,方位角_deg,垂深_m,北坐标_m,东坐标_m,视平移_m,狗腿度_deg/30m"),
            std::string::npos);
  const std::string report = test::read_text("well_structure_report.md");
  EXPECT_NE(report.find("## 实钻轨迹（测斜数据）\n- 测点数: 5（另在井口 0m 处补一个垂直的连接点）\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("- 最大狗腿度: 3.00°/30m"), std::string::npos);
}

// The data stage refuses a bad survey before writing anything.
TEST(SurveyStages, BadSurveysFailTheDataStageWithoutOutputs) {
  struct Case {
    std::function<void(Json&)> spoil;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[](Json& d) { d["surveyStations"][3]["inc_deg"] = "x"; }, "测斜数据无效: surveyStations[3].inc_deg 应为数字"},
      {[](Json& d) { d["surveyStations"][4]["md_m"] = d["surveyStations"][3]["md_m"]; },
       "surveyStations[4].md_m 应大于上一测点的测深"},
      {[](Json& d) {
         d["surveyStations"][5]["md_m"] = 405;
         d["surveyStations"][5]["inc_deg"] = 95;
       },
       "的狗腿度 570.0°/30m 超过 300.0°/30m"},
      // A column ending at 3000 m leaves the deeper part of the path outside it.
      {[](Json& d) {
         d["stratigraphy"].erase(d["stratigraphy"].size() - 1);
         d["stratigraphy"].back()["bottomDepth_m"] = 3000;
       },
       "超出地层柱底部 3000.0m"},
  };
  for (const Case& c : cases) {
    test::TempWorkDir dir;
    Json doc = surveyed_document();
    c.spoil(doc);
    write_document(doc);
    const auto run = test::run_stage(data_process::main, "well_data.json");
    EXPECT_FALSE(run.result.ok) << c.message;
    EXPECT_NE(run.out.find(c.message), std::string::npos)
        << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_FALSE(std::filesystem::exists("survey.csv")) << c.message;
  }
}

// location.csv follows the surveyed path: each point where the survey puts
// it in the drawing, a point at each section end, walls square to the path.
TEST(SurveyStages, LocationFollowsTheSurveyedPath) {
  test::TempWorkDir dir;
  write_document(surveyed_document());
  ASSERT_TRUE(test::run_stage(data_process::main, "well_data.json").result.ok);
  const auto run = test::run_stage(location::main, "well_data.json");
  ASSERT_TRUE(run.result.ok) << run.out;

  const SurveyInput input = *read_survey(surveyed_document());
  const SurveyPath path(input.stations, input.section_azimuth_deg);
  std::ostringstream said;
  ConsoleNarrator quiet(said);
  const DepthMapping mapping = DepthMapping::load_stratigraphy_mapping(strata_file::kFile, quiet);
  const SurveyDrawing drawing(path, mapping);
  const Table t = Table::read(location_file::kFile);
  ASSERT_GE(t.row_count(), 322u);
  bool shoe_point = false;
  for (std::size_t r = 0; r + 1 < t.row_count(); ++r) {  // the last row is the predicted bottom
    const double md = *t.numeric(r, "实际深度_m");
    const DrawnSurveyPoint d = drawing.at(md);
    // Coordinates are written to 4 places, depths to 2.
    EXPECT_NEAR(*t.numeric(r, "横坐标"), d.x, 1e-4) << md;
    EXPECT_NEAR(*t.numeric(r, "纵坐标"), d.y, 1e-4) << md;
    if (md == 1200) shoe_point = true;
    // The wall direction is square to the drawn path between its neighbours.
    if (r == 0 || r + 2 >= t.row_count()) continue;
    const double tx = *t.numeric(r + 1, "横坐标") - *t.numeric(r - 1, "横坐标");
    const double ty = *t.numeric(r + 1, "纵坐标") - *t.numeric(r - 1, "纵坐标");
    const double dx = *t.numeric(r, "方向向量横坐标"), dy = *t.numeric(r, "方向向量纵坐标");
    EXPECT_LT(std::abs(tx * dx + ty * dy) / std::hypot(tx, ty), 0.02) << md;
  }
  EXPECT_TRUE(shoe_point) << "the 13 3/8\" shoe at 1200 m is a point of the path";
  const double last_md = path.points().back().md_m;
  EXPECT_EQ(*t.numeric(t.row_count() - 2, "实际深度_m"), last_md);
  EXPECT_NEAR(*t.numeric(t.row_count() - 2, "横坐标"),
              8.6 + path.vertical_section(path.points().back()) * mapping.average_scale(), 5.01e-5);
}

// The whole program on the surveyed example: survey.csv among the run's
// files, and the path as drilled drawn in its dark red; the same document
// without its survey draws none of it and makes no survey.csv.
TEST(SurveyStages, TheDiagramDrawsThePathAsDrilled) {
  const auto dark_red_pixels = [] {
    const RgbaImage image = read_png("well_structure_plot.png");
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
      n += image.pixels[i] == 0x8B && image.pixels[i + 1] == 0 && image.pixels[i + 2] == 0;
    return n;
  };
  test::TempWorkDir dir;
  Json doc = surveyed_document();
  write_document(doc);
  const auto run = test::run_executable("well_structure", {"well_data.json"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("  [成功] survey.csv ("), std::string::npos) << run.out;
  EXPECT_GT(dark_red_pixels(), 2000u);

  test::TempWorkDir plain;
  doc.erase("surveyStations");
  write_document(doc);
  ASSERT_EQ(test::run_executable("well_structure", {"well_data.json"}).status, 0);
  EXPECT_EQ(dark_red_pixels(), 0u);
  EXPECT_FALSE(std::filesystem::exists("survey.csv"));
}

// A well given by its survey alone (no type, no design) is drawn as drilled,
// and its document is not rewritten for it.
TEST(SurveyStages, ASurveyAloneNeedsNoDesign) {
  test::TempWorkDir dir;
  Json doc = surveyed_document();
  doc.erase("wellType");
  doc.erase("deviationData");
  write_document(doc);
  const std::string before = test::read_file("well_data.json");
  const auto run = test::run_executable("well_structure", {"well_data.json"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(test::read_file("well_data.json"), before);
  EXPECT_FALSE(std::filesystem::exists("well_data_backup.json"));
  EXPECT_TRUE(std::filesystem::exists("survey.csv"));
}

}  // namespace
}  // namespace well
