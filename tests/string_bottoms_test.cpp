// Every hole section and casing string drawn from its top to its own bottom
// depth, in every kind of well: the drawn geometry of the whole pipeline
// (data, trajectory and plot stages in this process) measured against where
// the depth stands on the path, to a pixel at 300 dpi; and a survey that
// stops short of the well's bottom or runs past it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Location/location_stage.h"
#include "build_hold.h"
#include "color_utils.h"
#include "data_process/data_stage.h"
#include "depth_mapping.h"
#include "design_check_file.h"
#include "json_io.h"
#include "location_file.h"
#include "numfmt.h"
#include "plot_well/plot_stage.h"
#include "survey_drawing.h"
#include "survey_file.h"
#include "table.h"
#include "test_support.h"
#include "well_programme.h"

namespace well {
namespace {

using test::TempWorkDir;
using test::write_file;

constexpr double kPixelCm = 2.54 / 300;

// --- documents ---------------------------------------------------------------

struct Section {
  double top, bottom, size_mm;
};
struct Station {
  double md, inc, azi;
};

Json strata_to(double bottom) {
  // A thin layer makes the column's scale uneven: depths are not proportional to drawing cm.
  const double tops[] = {0, 300, 310, 1500, 2500};
  Json strata = Json::array();
  for (std::size_t i = 0; i < std::size(tops) && tops[i] < bottom; ++i) {
    const double end = i + 1 < std::size(tops) && tops[i + 1] < bottom ? tops[i + 1] : bottom;
    strata.push_back({{"name", "层" + std::to_string(i + 1)}, {"topDepth_m", tops[i]}, {"bottomDepth_m", end}});
  }
  return strata;
}

Json sections(const std::vector<Section>& list, const char* size_key) {
  Json out = Json::array();
  for (const Section& s : list)
    out.push_back({{"topDepth_m", s.top}, {"bottomDepth_m", s.bottom}, {size_key, s.size_mm}, {"note_in", "x"}});
  return out;
}

Json well(double td, double strata_bottom, const std::vector<Section>& holes, const std::vector<Section>& casings) {
  Json doc = Json::object();
  doc["wellName"] = "底部";
  doc["totalDepth_m"] = td;
  doc["stratigraphy"] = strata_to(strata_bottom);
  doc["drillingFluidAndPressure"] = Json::array();
  doc["drillingFluidAndPressure"].push_back({{"topDepth_m", 0},
                                             {"bottomDepth_m", strata_bottom},
                                             {"porePressure_gcm3", 1.1},
                                             {"pressureWindow_gcm3", {{"min", 1.15}, {"max", 1.3}}}});
  doc["wellboreStructure"] = {{"holeSections", sections(holes, "diameter_mm")},
                              {"casingSections", sections(casings, "od_mm")}};
  return doc;
}

Json stations(const std::vector<Station>& list) {
  Json out = Json::array();
  for (const Station& s : list) out.push_back({{"md_m", s.md}, {"inc_deg", s.inc}, {"azi_deg", s.azi}});
  return out;
}

Json straight_well() {
  Json doc = well(3000, 3000, {{0, 300, 444.5}, {300, 1500, 311.1}, {1500, 3000, 215.9}},
                  {{0, 300, 339.7}, {0, 1500, 244.5}, {0, 3000, 139.7}});
  doc["wellType"] = "straight well";
  return doc;
}

Json designed_well(bool horizontal) {
  // Shoes and section ends on the vertical part, the build arc and the hold line.
  Json doc = horizontal ? well(4200, 4200, {{0, 500, 444.5}, {500, 2600, 311.1}, {2600, 4200, 215.9}},
                               {{0, 500, 339.7}, {0, 2600, 244.5}, {2550, 4200, 139.7}})
                        : well(3500, 3500, {{0, 300, 444.5}, {300, 2800, 311.1}, {2800, 3500, 215.9}},
                               {{0, 300, 339.7}, {0, 2000, 244.5}, {1900, 3500, 139.7}});
  doc["wellType"] = horizontal ? "horizontal well" : "deviated well";
  doc["deviationData"] = horizontal ? Json{{"kickoffPoint_m", 2500}, {"deviationAngle_deg", 90},
                                           {"targetPointA_m", 3100}, {"targetPointA_verticalDepth_m", 2880},
                                           {"targetPointB_m", 4200}, {"DistanceAB_m", 1100}}
                                    : Json{{"kickoffPoint_m", 1800}, {"deviationAngle_deg", 35},
                                           {"targetPointA_m", 2400}, {"targetPointA_verticalDepth_m", nullptr},
                                           {"targetPointB_m", 3500}, {"DistanceAB_m", 1100}};
  return doc;
}

// The surveyed example, its stations cut below `last_md` or carried on to `extra_to`.
Json surveyed_example(double last_md, double extra_to = 0) {
  Json doc = parse_json_text(test::read_file(test::source_path("examples/surveyed_well.json")));
  Json kept = Json::array();
  for (const Json& s : doc["surveyStations"])
    if (s["md_m"].get<double>() <= last_md) kept.push_back(s);
  for (double md = 3600; md <= extra_to; md += 100)
    kept.push_back({{"md_m", md}, {"inc_deg", 33.5}, {"azi_deg", 43.6}});
  doc["surveyStations"] = kept;
  return doc;
}

// A survey alone, climbing above 90° after its heel; a liner's shoe at 4200 m
// stands well above the heel's vertical depth.
Json up_dip_well() {
  Json doc = well(4300, 3500, {{0, 500, 444.5}, {500, 3000, 311.1}, {3000, 4300, 215.9}},
                  {{0, 500, 339.7}, {0, 3000, 244.5}, {2900, 4200, 139.7}});
  doc["surveyStations"] =
      stations({{0, 0, 0}, {2000, 0, 90}, {2600, 60, 90}, {3000, 90, 90}, {3400, 95, 90}, {4300, 95, 90}});
  return doc;
}

// --- running and measuring ---------------------------------------------------

struct Drawn {
  plot_well::StratigraphyPlotter::Diagram diagram;
  DepthMapping column;
  std::optional<SurveyPath> survey;
};

Drawn draw(const Json& doc, Layout layout = Layout::Standard) {
  write_file("well_data.json", dump_json_pretty(doc));
  const auto data = test::run_stage(data_process::main);
  EXPECT_TRUE(data.result.ok) << data.out;
  const auto location = test::run_stage(location::main);
  EXPECT_TRUE(location.result.ok) << location.out;
  std::ostringstream out, err;
  StageSettings settings;
  settings.layout = layout;
  settings.date = "2026-12-17";
  ConsoleNarrator console(out, err);
  const StageContext context{{}, "well_data.json", settings, console, Interrupt()};
  const WellProgramme document = WellProgramme::load("well_data.json");
  return {plot_well::StratigraphyPlotter(context).draw(document), DepthMapping::read_column("stratigraphy.csv"),
          document.survey()};
}

// A designed well's kickoff point, A and B as location.csv places them, and the arc's centre.
struct Design {
  Point kickoff, a, b, centre;
  double kickoff_m = 0, a_m = 0, b_m = 0;
};

std::optional<Design> design_in_location() {
  const Table t = Table::read(location_file::kFile);
  Design g;
  int found = 0;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::string type = t.cell(r, "是否为关键点").str();
    const Point at{*t.numeric(r, "横坐标"), *t.numeric(r, "纵坐标")};
    const double md = *t.numeric(r, "实际深度_m");
    if (type == "造斜点") g.kickoff = at, g.kickoff_m = md, ++found;
    if (type == "A点") g.a = at, g.a_m = md, ++found;
    if (type == "B点") g.b = at, g.b_m = md, ++found;
    if (const auto cx = t.numeric(r, "圆心横坐标")) g.centre = {*cx, *t.numeric(r, "圆心纵坐标")};
  }
  if (found != 3) return std::nullopt;
  return g;
}

// Where a depth along the hole stands: on the surveyed path; on a design, on
// the well axis at the column's depth, then evenly along the arc (by angle)
// and the hold line between the key points.
Point expected_at(const Drawn& d, double md) {
  if (d.survey) {
    const DrawnSurveyPoint p = SurveyDrawing(*d.survey, d.column).at(md);
    return {p.x, p.y};
  }
  const std::optional<Design> g = design_in_location();
  if (!g || md <= g->kickoff_m) return {kWellAxisX, d.column.calculate_mapped_depth(md)};
  if (md <= g->a_m) {
    const double from = std::atan2(g->kickoff.y - g->centre.y, g->kickoff.x - g->centre.x);
    const double to = std::atan2(g->a.y - g->centre.y, g->a.x - g->centre.x);
    const double r = std::hypot(g->kickoff.x - g->centre.x, g->kickoff.y - g->centre.y);
    const double phi = from + (md - g->kickoff_m) / (g->a_m - g->kickoff_m) * (to - from);
    return {g->centre.x + r * std::cos(phi), g->centre.y + r * std::sin(phi)};
  }
  const double f = (md - g->a_m) / (g->b_m - g->a_m);
  return {g->a.x + f * (g->b.x - g->a.x), g->a.y + f * (g->b.y - g->a.y)};
}

// The closed outline of a string: its outer wall down, its inner wall up.
struct Outline {
  std::vector<Point> points;
  Point top() const { return mid(points.front(), points[points.size() - 2]); }
  Point bottom() const {
    const std::size_t n = (points.size() - 1) / 2;
    return mid(points[n - 1], points[n]);
  }
  static Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
};

std::vector<Outline> outlines(const Figure& fig, const Color& c) {
  std::vector<Outline> found;
  for (const Item& it : fig.items())
    if (it.kind == Item::Kind::Polyline && it.line.color == c && it.points.size() >= 5 && it.points.size() % 2 == 1)
      found.push_back({it.points});
  return found;
}

// Hole outlines in layer order, then casing outlines in layer order.
std::vector<Outline> strings_of(const Figure& fig, std::size_t casings) {
  std::vector<Outline> all = outlines(fig, color("gray"));
  const auto colors = color_utils::get_casing_colors(static_cast<int>(casings));
  for (const auto& c : colors) {
    const auto found = outlines(fig, color(color_utils::darken_color(c)));
    // The casing's outline is its first line; its triangles and hangers follow.
    if (!found.empty()) all.push_back(found.front());
  }
  return all;
}

struct BottomCase {
  std::string name;
  Json doc;
  std::vector<double> bottoms;  // of the strings, m: holes, then casings
  double last_casing_top;       // m
  double td;
};

// Each case in the standard layout and in the report layout, which draws the same geometry.
std::vector<std::pair<BottomCase, Layout>> with_both_layouts(const std::vector<BottomCase>& cases) {
  std::vector<std::pair<BottomCase, Layout>> runs;
  for (const BottomCase& c : cases)
    for (Layout layout : {Layout::Standard, Layout::Report}) runs.emplace_back(c, layout);
  return runs;
}

void expect_near_point(Point got, Point want, const std::string& what) {
  EXPECT_LE(std::hypot(got.x - want.x, got.y - want.y), kPixelCm)
      << what << ": drawn at (" << got.x << ", " << got.y << "), its depth at (" << want.x << ", " << want.y << ")";
}

TEST(StringBottoms, EachStringEndsAtItsOwnDepthAndNothingBelowTheBottom) {
  const std::vector<BottomCase> cases = {
      {"straight", straight_well(), {300, 1500, 3000, 300, 1500, 3000}, 0, 3000},
      {"deviated", designed_well(false), {300, 2800, 3500, 300, 2000, 3500}, 1900, 3500},
      {"horizontal", designed_well(true), {500, 2600, 4200, 500, 2600, 4200}, 2550, 4200},
      {"surveyed", surveyed_example(3500), {200, 1200, 2300, 3500, 200, 1200, 2300, 3500}, 2200, 3500},
      {"survey short of the bottom",
       surveyed_example(2490),
       {200, 1200, 2300, 3500, 200, 1200, 2300, 3500},
       2200,
       3500},
      {"survey past the hole",
       surveyed_example(3500, 3800),
       {200, 1200, 2300, 3500, 200, 1200, 2300, 3500},
       2200,
       3500},
  };
  for (const auto& [c, layout] : with_both_layouts(cases)) {
    SCOPED_TRACE(c.name + (layout == Layout::Report ? " (report layout)" : ""));
    TempWorkDir dir;
    const Drawn d = draw(c.doc, layout);
    const Figure& fig = d.diagram.picture();
    const std::size_t casings = c.bottoms.size() / 2;
    const std::vector<Outline> drawn = strings_of(fig, casings);
    ASSERT_EQ(drawn.size(), c.bottoms.size());
    const auto table = location_file::PathTable::read(".");
    const std::vector<Point> path = table.path_points();
    expect_near_point(path.back(), expected_at(d, c.td), "path end");
    expect_near_point(drawn.back().top(), expected_at(d, c.last_casing_top), "last casing's top");
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const std::string what = (i < casings ? "hole " : "casing ") + std::to_string(i % casings + 1);
      expect_near_point(drawn[i].bottom(), expected_at(d, c.bottoms[i]), what + " bottom");
      // The lowest ink of the string is its bottom edge: nothing runs on below it.
      const std::size_t n = (drawn[i].points.size() - 1) / 2;
      const double edge = std::max(drawn[i].points[n - 1].y, drawn[i].points[n].y);
      for (const Point& p : drawn[i].points) EXPECT_LE(p.y, edge + kPixelCm) << what;
    }
    // The shoes' triangles: the right-angle corners on both walls at the shoe.
    std::vector<const Item*> triangles;
    for (const Item& it : fig.items())
      if (it.kind == Item::Kind::Polygon && it.area.fill == color("black")) triangles.push_back(&it);
    ASSERT_EQ(triangles.size(), 2 * casings);
    for (std::size_t k = 0; k < casings; ++k) {
      const Point shoe = Outline::mid(triangles[2 * k]->points[0], triangles[2 * k + 1]->points[0]);
      expect_near_point(shoe, drawn[casings + k].bottom(), "casing " + std::to_string(k + 1) + " shoe triangles");
    }
  }
}

// A path that climbs after its heel: the liner's shoe at 4200 m is drawn at
// its measured depth, not where the string is deepest (the heel).
TEST(StringBottoms, UpDipShoeStandsAtItsMeasuredDepth) {
  TempWorkDir dir;
  const Drawn d = draw(up_dip_well());
  const Figure& fig = *d.diagram.combined.figure;
  const std::vector<Outline> drawn = strings_of(fig, 3);
  ASSERT_EQ(drawn.size(), 6u);
  const double bottoms[] = {500, 3000, 4300, 500, 3000, 4200};
  for (std::size_t i = 0; i < 6; ++i)
    expect_near_point(drawn[i].bottom(), expected_at(d, bottoms[i]), "string " + std::to_string(i + 1));
  const Point shoe = expected_at(d, 4200), heel = expected_at(d, 3300);
  ASSERT_LT(shoe.y, heel.y - 0.05) << "the case must climb";
  std::vector<Point> corners;
  for (const Item& it : fig.items())
    if (it.kind == Item::Kind::Polygon && it.area.fill == color("black")) corners.push_back(it.points[0]);
  ASSERT_EQ(corners.size(), 6u);
  expect_near_point(Outline::mid(corners[4], corners[5]), shoe, "liner shoe triangles");
  expect_near_point(drawn[5].top(), expected_at(d, 2900), "liner top");
}

// --- a survey that ends above the well's bottom, or below it -----------------

std::vector<std::vector<std::string>> findings_of(const std::string& check) {
  std::vector<std::vector<std::string>> rows;
  const auto t = design_check_file::read(".");
  using design_check_file::Col;
  for (std::size_t r = 0; r < t.row_count(); ++r)
    if (t.cell(r, Col::Check).str() == check)
      rows.push_back({t.cell(r, Col::Severity).str(), t.cell(r, Col::Entries).str(), t.cell(r, Col::Sentence).str(),
                      t.cell(r, Col::Depth_m).str()});
  return rows;
}

bool has_text(const Figure& fig, const std::string& text) {
  for (const Item& it : fig.items())
    if (it.kind == Item::Kind::Text && it.text == text) return true;
  return false;
}

TEST(SurveyProjection, ShortSurveyIsProjectedToTheBottomDashedAndReported) {
  struct Case {
    const char* name;
    double last_md;
    std::string severity;
    const char* sentence;
  } cases[] = {
      {"1010 m short", 2490, "警告",
       "测斜止于测深 2490m，距井底 3500m 还有 1010m，该段按最后测点的井斜 35.58°、方位 47.94° 直线投影（图上虚线）；"
       "投影段长于 30m，井底位置不确定，宜补测或核对测斜数据"},
      {"20 m short", 3480, "提示", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    Json doc = surveyed_example(3400);
    if (c.last_md == 2490) doc = surveyed_example(2400);
    doc["surveyStations"].push_back({{"md_m", c.last_md}, {"inc_deg", 35.58}, {"azi_deg", 47.94}});
    const Drawn d = draw(doc);
    ASSERT_TRUE(d.survey);
    EXPECT_DOUBLE_EQ(d.survey->bottom_md(), 3500);
    const auto rows = findings_of("测斜投影");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], c.severity);
    EXPECT_EQ(rows[0][1], "surveyStations[" + std::to_string(doc["surveyStations"].size() - 1) + "]");
    if (c.sentence) {
      EXPECT_EQ(rows[0][2], c.sentence);
    }
    // survey.csv keeps the stations given; the report says where the projection ends.
    EXPECT_EQ(survey_file::read(".").row_count(), doc["surveyStations"].size());
    const std::string report = test::read_text("well_structure_report.md");
    EXPECT_NE(report.find("- 最后测点: 测深 " + fixed(c.last_md, 2) + "m，"), std::string::npos) << report;
    EXPECT_NE(report.find("- 投影至井底: 测深 3500.00m，垂深 " + fixed(d.survey->at(3500).tvd_m, 2) + "m（"),
              std::string::npos)
        << report;
    const Figure& fig = *d.diagram.combined.figure;
    // The projected part dashed, from the last station to the bottom; named in the legend.
    const Item* dashed = nullptr;
    for (const Item& it : fig.items())
      if (it.kind == Item::Kind::Polyline && it.line.color == color("#8B0000") && it.line.dash == Dash::Dashed &&
          it.points.size() > 2)
        dashed = &it;
    ASSERT_NE(dashed, nullptr);
    expect_near_point(dashed->points.front(), expected_at(d, c.last_md), "projection start");
    expect_near_point(dashed->points.back(), expected_at(d, 3500), "projection end");
    EXPECT_TRUE(has_text(fig, "投影段"));
    // B in the legend and B's dot on the one path: the projected one.
    const double b_tvd = d.survey->at(3500).tvd_m;
    EXPECT_GT(b_tvd, d.survey->at(c.last_md).tvd_m);
    EXPECT_TRUE(has_text(fig, "B: 3500.0m (垂深 " + fixed(b_tvd, 1) + "m)"));
    const Point b = expected_at(d, 3500);
    bool dot = false;
    for (const Item& it : fig.items())
      if (it.kind == Item::Kind::Text && it.text == "B")
        dot = std::hypot(it.points[0].x - (b.x + 0.1), it.points[0].y - b.y) < kPixelCm;
    EXPECT_TRUE(dot) << "the B label beside the surveyed B";
  }
}

TEST(SurveyProjection, SurveyPastTheHoleIsAWarningAndDrawnToTheBottomOnly) {
  TempWorkDir dir;
  const Drawn d = draw(surveyed_example(3500, 3800));
  const auto rows = findings_of("测斜深于井眼");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "警告");
  EXPECT_EQ(rows[0][1], "surveyStations[38]、wellboreStructure.holeSections[3]");
  EXPECT_EQ(
      rows[0][2],
      "测斜最深测点 3800m 深于最深的第4层井筒底 3500m（深 300m）：测斜数据与井身结构不符，图上轨迹只画到井底 3500m");
  EXPECT_EQ(rows[0][3], "3500.0");
  EXPECT_TRUE(findings_of("测斜投影").empty());
  const std::vector<Point> path = location_file::PathTable::read(".").path_points();
  expect_near_point(path.back(), expected_at(d, 3500), "path end");
  EXPECT_FALSE(has_text(*d.diagram.combined.figure, "投影段"));
}

// A survey that reaches the bottom: no projection, no finding, no legend entry.
TEST(SurveyProjection, CompleteSurveyHasNone) {
  TempWorkDir dir;
  const Drawn d = draw(surveyed_example(3500));
  EXPECT_DOUBLE_EQ(d.survey->projected_m(), 0);
  EXPECT_TRUE(findings_of("测斜投影").empty());
  EXPECT_TRUE(findings_of("测斜深于井眼").empty());
  EXPECT_FALSE(has_text(*d.diagram.combined.figure, "投影段"));
}

}  // namespace
}  // namespace well
