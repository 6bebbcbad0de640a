// What the diagram states and where it puts it: the pressure column's
// density scale (values beyond 1.0–2.2 kept inside the column in both
// layouts, the scale widened by tenths in the report layout, the warning and
// the design check's 提示), the depth meaning (title block, vertical depths
// beside measured ones), the legend block clear of the drawing with the key
// of the finding markers, and the markers clear of the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Location/location_stage.h"
#include "data_process/data_stage.h"
#include "density_scale.h"
#include "document.h"
#include "numfmt.h"
#include "plot_well/finding_markers.h"
#include "plot_well/ink_map.h"
#include "plot_well/legend_block.h"
#include "plot_well/notes_drawer.h"
#include "plot_well/plot_stage.h"
#include "plot_well/report_layout.h"
#include "plot_well/strata_drawer.h"
#include "test_support.h"
#include "well_programme.h"

namespace well::plot_well {
namespace {

using test::TempWorkDir;
using test::write_file;

// A figure at true scale (1 data unit = 1 cm), `w` × `h` cm, y down.
std::unique_ptr<Figure> true_scale(double w, double h) {
  auto fig = std::make_unique<Figure>(w / 2.54, h / 2.54);
  fig->set_axes_rect(0, 0, 1, 1);
  fig->set_default_families(plot_font_families());
  fig->set_limits(0, w, 0, h, true, true);
  return fig;
}

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// The extent of every item: text boxes as laid out, strokes with their width.
Box extent_of(const Figure& fig, const Item& it) {
  if (it.kind == Item::Kind::Text) return fig.text_extent(it);
  Box b{it.points[0].x, it.points[0].y, it.points[0].x, it.points[0].y};
  for (const Point& p : it.points)
    b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
  const double pad = it.kind == Item::Kind::Polyline ? half_width_cm(it.line.width_pt) : 0;
  return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

// --- the density scale -----------------------------------------------------------

TEST(DensityScale, WidensByTenthsToHoldEveryValueWithItsLabels) {
  struct Case {
    double lowest, highest;
    int low, high;
    std::vector<int> labels;
  };
  const Case cases[] = {
      {1.05, 1.9, 10, 22, {10, 13, 16, 19, 22}},                                      // the standard scale
      {1.0, 2.2, 10, 22, {10, 13, 16, 19, 22}},                                       // its ends are on it
      {0.85, 2.4, 8, 24, {8, 12, 16, 20, 24}},   {0.9, 2.2, 9, 22, {9, 13, 17, 22}},  // 2.1 would crowd 2.2
      {1.1, 2.25, 10, 23, {10, 14, 18, 23}},
  };
  for (const Case& c : cases) {
    const DensityScale s = density_scale_covering(c.lowest, c.highest);
    EXPECT_EQ(s.low_tenths, c.low) << c.lowest;
    EXPECT_EQ(s.high_tenths, c.high) << c.highest;
    EXPECT_EQ(s.label_tenths(), c.labels) << c.lowest << "–" << c.highest;
    EXPECT_TRUE(s.holds(c.lowest) && s.holds(c.highest));
  }
  EXPECT_FALSE(kStandardDensityScale.holds(0.85));
  EXPECT_FALSE(kStandardDensityScale.holds(2.25));
  EXPECT_TRUE(kStandardDensityScale.holds(2.2));
}

// The fluid table of one interval from 2.0 to 4.5 cm.
fluid_file::Table one_interval(const std::string& pore, const std::string& lo, const std::string& hi) {
  write_file("f.csv",
             "序号,顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,"
             "泥浆密度窗口最大值_gcm3\n1,500,1000,2.0,4.5," +
                 pore + "," + lo + "," + hi + "\n");
  return fluid_file::table_of(Table::read("f.csv"));
}

// Every stroke, band and label of the column stays inside it, in the
// standard layout (stopped at the edge) and the report's (widened scale).
TEST(DensityScale, NothingOfThePressureColumnLeavesIt) {
  TempWorkDir dir;
  struct Case {
    const char *pore, *lo, *hi;
  };
  for (const Case& c : {Case{"0.8", "0.85", "2.4"}, Case{"0.85", "1.05", "2.4"}, Case{"2.3", "2.35", "2.5"}}) {
    const fluid_file::Table fluid = one_interval(c.pore, c.lo, c.hi);
    for (const bool report : {false, true}) {
      auto fig = true_scale(8, 6);
      const DensityScale scale = report ? density_scale_of(fluid) : kStandardDensityScale;
      const auto off = draw_drilling_fluid_design(*fig, fluid, 5.0, scale, report);
      EXPECT_EQ(off.empty(), report) << c.pore;
      for (const Item& it : fig->items()) {
        if (it.kind == Item::Kind::Text && it.points[0].y < 0) continue;  // the scale above the column
        const Box b = extent_of(*fig, it);
        EXPECT_GE(b.x0, kLayerWidthCm - 1e-9) << it.text << " " << c.pore << (report ? " report" : "");
        EXPECT_LE(b.x1, kTrajectoryStartCm + 1e-9) << it.text << " " << c.pore << (report ? " report" : "");
      }
      // The labels show the values themselves.
      for (const std::string t : {std::string(c.pore), std::string(c.lo) + "-" + c.hi})
        EXPECT_TRUE(std::any_of(fig->items().begin(), fig->items().end(), [&](const Item& it) { return it.text == t; }))
            << t;
    }
  }
}

TEST(DensityScale, StandardColumnNamesWhatItStopsAtTheEdge) {
  TempWorkDir dir;
  auto fig = true_scale(8, 6);
  const auto off = draw_drilling_fluid_design(*fig, one_interval("0.85", "1.0", "2.4"), 5.0);
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(off[0].what, "孔隙压力");
  EXPECT_EQ(off[0].value, "0.85");
  EXPECT_EQ(off[1].what, "密度窗口上限");
  EXPECT_EQ(off[1].value, "2.4");
  // The line of 0.85 stands at the left edge, its stroke inside; 1.0 on the edge as always.
  const Item* pore = nullptr;
  for (const Item& it : fig->items())
    if (it.kind == Item::Kind::Polyline && it.line.color == color("red")) pore = &it;
  ASSERT_NE(pore, nullptr);
  EXPECT_NEAR(pore->points[0].x, kLayerWidthCm + half_width_cm(2), 1e-12);
}

// --- whole runs ----------------------------------------------------------------

// The deviated example with a depleted interval under a wide window.
std::string wide_window_document() {
  Json doc = parse_json_text(test::read_file(test::source_path("examples/deviated_well.json")));
  doc["drillingFluidAndPressure"][1]["porePressure_gcm3"] = 0.8;
  doc["drillingFluidAndPressure"][1]["pressureWindow_gcm3"] = parse_json_text(R"({"min": 0.85, "max": 2.4})");
  return dump_json_pretty(doc);
}

struct Drawn {
  StratigraphyPlotter::Diagram diagram;
  std::string out;
};

Drawn drawn(const std::string& document_text, Layout layout) {
  write_file("well_data.json", document_text);
  EXPECT_TRUE(test::run_stage(data_process::main).result.ok);
  EXPECT_TRUE(test::run_stage(location::main).result.ok);
  std::ostringstream out, err;
  StageSettings settings;
  settings.layout = layout;
  settings.date = "2031-02-03";
  ConsoleNarrator console(out, err);
  const StageContext context{{}, "well_data.json", settings, console, Interrupt()};
  Drawn d{StratigraphyPlotter(context).draw(WellProgramme::load("well_data.json")), ""};
  d.out = out.str();
  return d;
}

bool has_exact_text(const Figure& fig, const std::string& text) {
  return std::any_of(fig.items().begin(), fig.items().end(),
                     [&](const Item& it) { return it.kind == Item::Kind::Text && it.text == text; });
}

bool has_text(const Figure& fig, const std::string& part) {
  return std::any_of(fig.items().begin(), fig.items().end(), [&](const Item& it) {
    return it.kind == Item::Kind::Text && it.text.find(part) != std::string::npos;
  });
}

TEST(PressureWindow, StandardLayoutWarnsFindsAndKeysTheMarker) {
  TempWorkDir dir;
  const Drawn d = drawn(wide_window_document(), Layout::Standard);
  EXPECT_NE(d.out.find("⚠️ 压力剖面刻度 1.0–2.2 g/cm³ 之外的值画在栏边: 第2段孔隙压力 "
                       "0.8、密度窗口下限 "
                       "0.85、"
                       "密度窗口上限 2.4（--layout report 放宽刻度）"),
            std::string::npos)
      << d.out;
  const std::string findings = test::read_file("design_check.csv");
  EXPECT_NE(findings.find("提示,压力剖面刻度,drillingFluidAndPressure[1],钻井液段（200–1200m）的孔隙压力 0.8 g/cm³、"
                          "密度窗口下限 0.85 g/cm³、密度窗口上限 2.4 g/cm³ 超出压力剖面刻度 1.0–2.2 g/cm³"),
            std::string::npos)
      << findings;
  const Figure& fig = *d.diagram.combined.figure;
  for (const char* label : {"1.0", "1.3", "1.6", "1.9", "2.2"}) EXPECT_TRUE(has_exact_text(fig, label)) << label;
  // The finding has its marker, and the legend its key.
  EXPECT_TRUE(has_text(fig, finding_marker_text(1)));
  EXPECT_TRUE(has_text(fig, kFindingMarkerKey));
}

// A high window held at the column's right edge: its figure and the pore
// pressure's stand side by side, neither over the other.
TEST(PressureWindow, HighValuesFiguresStayApart) {
  TempWorkDir dir;
  Json doc = parse_json_text(test::read_file(test::source_path("examples/deviated_well.json")));
  doc["drillingFluidAndPressure"][3]["porePressure_gcm3"] = 2.1;
  doc["drillingFluidAndPressure"][3]["pressureWindow_gcm3"] = parse_json_text(R"({"min": 2.15, "max": 2.4})");
  const Drawn d = drawn(dump_json_pretty(doc), Layout::Standard);
  const Figure& fig = *d.diagram.combined.figure;
  std::optional<Box> pore, window;
  for (const Item& it : fig.items()) {
    if (it.kind != Item::Kind::Text) continue;
    if (it.text == "2.1") pore = fig.text_extent(it);
    if (it.text == "2.15-2.4") window = fig.text_extent(it);
  }
  ASSERT_TRUE(pore && window);
  EXPECT_LE(pore->x1, window->x0) << pore->x1 << " " << window->x0;
  EXPECT_LE(window->x1, kLayerWidthCm + kDrillingFluidWidthCm);
}

TEST(PressureWindow, ReportLayoutWidensTheScaleWithItsLabels) {
  TempWorkDir dir;
  const Drawn d = drawn(wide_window_document(), Layout::Report);
  EXPECT_NE(d.out.find("✓ 压力剖面刻度放宽为 0.8–2.4 g/cm³"), std::string::npos) << d.out;
  EXPECT_EQ(d.out.find("之外的值画在栏边"), std::string::npos);
  const Figure& fig = *d.diagram.report.figure;
  for (const char* label : {"0.8", "1.2", "1.6", "2.0", "2.4"}) EXPECT_TRUE(has_exact_text(fig, label)) << label;
  EXPECT_FALSE(has_exact_text(fig, "1.3"));
  EXPECT_TRUE(find_overlaps(fig).empty());
}

TEST(PressureWindow, NoFindingNoMarkerKey) {
  TempWorkDir dir;
  const Drawn d = drawn(test::read_file(test::source_path("examples/deviated_well.json")), Layout::Standard);
  EXPECT_FALSE(has_text(*d.diagram.combined.figure, kFindingMarkerKey));
  EXPECT_EQ(d.out.find("之外的值画在栏边"), std::string::npos);
}

// --- depth meaning ---------------------------------------------------------------

TEST(DepthMeaning, TitleBlockSaysWhatTheAxisAndTheDepthsAre) {
  ReportInfo info;
  info.measured_depths = false;
  EXPECT_EQ(depth_meaning(info), "直井：斜深（MD）即垂深（TVD）");
  info.measured_depths = true;
  EXPECT_EQ(depth_meaning(info), "纵轴为垂深（TVD）；套管、井段及靶点深度为斜深（MD）");
  EXPECT_NE(report_subject(info).find("；纵轴为垂深（TVD）；套管、井段及靶点深度为斜深（MD）"), std::string::npos);

  // A straight well drawn from a survey alone has deviated depths too.
  TempWorkDir dir;
  Json doc = parse_json_text(test::read_file(test::source_path("examples/straight_well.json")));
  doc["surveyStations"] = parse_json_text(
      R"([{"md_m": 0, "inc_deg": 0, "azi_deg": 0}, {"md_m": 1500, "inc_deg": 10, "azi_deg": 45},
          {"md_m": 3000, "inc_deg": 20, "azi_deg": 45}])");
  doc.erase("wellType");
  const Drawn d = drawn(dump_json_pretty(doc), Layout::Report);
  EXPECT_TRUE(has_text(*d.diagram.report.figure, "纵轴为垂深（TVD）；套管、井段及靶点深度为斜深（MD）"));
}

PlotSetup design_setup(WellType type) {
  PlotSetup setup;
  setup.well_type = setup.drawn_type = type;
  return setup;
}

TEST(DepthMeaning, VerticalDepthBesideAMeasuredDepthWhereTheDesignFixesIt) {
  TempWorkDir dir;
  const std::string header = "参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注\n";
  auto table = [&](const std::string& a_vertical, const std::string& angle) {
    write_file("d.csv", header + "造斜点深度,1800.0,6.0,6.0,m,x\n井斜角度," + angle + "," + angle + "," + angle +
                            ",deg,x\n目标点A深度,2400.0,7.0,7.0,m,x\n目标点B深度,3500.0,9.0,9.0,m,x\nA点垂深," +
                            a_vertical + ",null,7.0,m,x\n");
    return deviation_file::table_of(Table::read("d.csv"));
  };
  struct Case {
    WellType type;
    const char *a_vertical, *angle, *md;
    double md_m;
    const char* shown;
  };
  const Case cases[] = {
      {WellType::Horizontal, "2300.0", "90.0", "3500.0", 3500, "3500.0m (垂深 2300.0m)"},
      {WellType::Deviated, "2300.0", "60.0", "3500.0", 3500, "3500.0m (垂深 2850.0m)"},
      {WellType::Deviated, "2300.0", "60.0", "2400", 2400, "2400m (垂深 2300.0m)"},
      {WellType::Deviated, "2300.0", "60.0", "1200", 1200, "1200m"},    // above the kickoff: vertical
      {WellType::Deviated, "2300.0", "60.0", "2100", 2100, "2100m"},    // on the build arc: not fixed
      {WellType::Deviated, "null", "60.0", "3500.0", 3500, "3500.0m"},  // no vertical depth of A
      {WellType::Straight, "2300.0", "60.0", "3000", 3000, "3000m"},
  };
  for (const Case& c : cases) {
    const PlotSetup setup = design_setup(c.type);
    const VerticalDepths depths(setup, table(c.a_vertical, c.angle));
    EXPECT_EQ(depths.shown(c.md, c.md_m), c.shown) << c.md << " " << c.a_vertical;
  }
}

TEST(DepthMeaning, LegendLinesStayInsideTheAreaWithTheirVerticalDepths) {
  TempWorkDir dir;
  const Drawn d = drawn(test::read_file(test::source_path("examples/horizontal_well.json")), Layout::Standard);
  const Figure& fig = *d.diagram.combined.figure;
  for (const char* line : {"A: 3100.0m (垂深 2880.0m)", "B: 4200.0m (垂深 2880.0m)", "造斜点: 2500.0m"}) {
    const auto it = std::find_if(fig.items().begin(), fig.items().end(), [&](const Item& i) { return i.text == line; });
    ASSERT_NE(it, fig.items().end()) << line;
    EXPECT_GT(fig.text_extent(*it).x0, kTrajectoryStartCm) << line;
  }
}

// A cement top on a surveyed path, where the path has left the vertical,
// gives its vertical depth; one above the kickoff point does not.
TEST(DepthMeaning, CementNotesGiveTheVerticalDepthWhereItDiffers) {
  TempWorkDir dir;
  Json doc = parse_json_text(test::read_file(test::source_path("examples/surveyed_well.json")));
  doc["wellboreStructure"]["casingSections"][2]["cementTop_m"] = 1000;
  doc["wellboreStructure"]["casingSections"][3]["cementTop_m"] = 2300;
  const Drawn d = drawn(dump_json_pretty(doc), Layout::Standard);
  const Figure& fig = *d.diagram.combined.figure;
  EXPECT_TRUE(has_exact_text(fig, "水泥返至 1000m"));
  const std::string tvd = fixed(WellProgramme::load("well_data.json").survey()->at(2300).tvd_m, 1);
  EXPECT_NE(tvd, "2300.0");
  EXPECT_TRUE(has_exact_text(fig, "水泥返至 2300m (垂深 " + tvd + "m)")) << tvd;
}

// --- legend block and markers -----------------------------------------------------------

TEST(LegendBlock, MovesClearOfTheDrawingAndStaysWhereItIsClear) {
  for (const bool crossed : {false, true}) {
    auto ax = true_scale(12, 8);
    LineStyle line;
    if (crossed) ax->polyline({{6, 0}, {6, 8}}, line);  // through the legend's place
    LegendBlock legend(*ax, 12, 8);
    draw_text(legend.scratch(), {5.3, 7.5}, "B: 3500.0m (垂深 3258.9m)",
              text_style(9, true, red(), HAlign::Left, VAlign::Center));
    legend.add_line_on_top({5.3, 7.5}, kFindingMarkerKey, text_style(8, true, red(), HAlign::Left, VAlign::Center));
    const Point moved = legend.place(*ax, {kTrajectoryStartCm, 0, 12, 8});
    EXPECT_EQ(moved.x == 0 && moved.y == 0, !crossed);
    for (const Overlap& o : find_overlaps(*ax)) EXPECT_NE(o.other, "line") << o.text;
    // The key stands over the line it was added to, both moved alike.
    std::vector<Point> at;
    for (const Item& it : ax->items())
      if (it.kind == Item::Kind::Text) at.push_back(it.points[0]);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0].y - at[1].y, 0.3, 1e-9);
    EXPECT_NEAR(at[0].x, at[1].x, 1e-9);
  }
}

// An area drawn full leaves no clear place for the legend: its lines go
// under the area's frame, one below the other, never over the drawing.
TEST(LegendBlock, WithNoRoomInTheAreaItsLinesGoUnderTheFrame) {
  auto ax = true_scale(12, 8);
  LineStyle line;
  for (double y = 0.1; y < 8; y += 0.2) ax->polyline({{kTrajectoryStartCm, y}, {12, y}}, line);
  LegendBlock legend(*ax, 12, 8);
  draw_text(legend.scratch(), {5.3, 7.5}, "B: 3500.0m (垂深 3258.9m)",
            text_style(9, true, red(), HAlign::Left, VAlign::Center));
  legend.add_line_on_top({5.3, 7.5}, kFindingMarkerKey, text_style(8, true, red(), HAlign::Left, VAlign::Center));
  legend.place(*ax, {kTrajectoryStartCm, 0, 12, 8});
  for (const Overlap& o : find_overlaps(*ax)) EXPECT_NE(o.other, "line") << o.text;
  std::vector<double> tops;
  for (const Item& it : ax->items())
    if (it.kind == Item::Kind::Text) tops.push_back(ax->text_extent(it).y0);
  ASSERT_EQ(tops.size(), 2u);
  for (const double top : tops) EXPECT_GT(top, 8.0);
  EXPECT_NE(tops[0], tops[1]);
}

// A horizontal well drilled with its horizontal part near the column's
// bottom: the build section runs through the legend's own place.
TEST(LegendBlock, SurveyedHorizontalWellsLegendStaysOffTheBuildSection) {
  TempWorkDir dir;
  Json doc = parse_json_text(test::read_file(test::source_path("examples/horizontal_well.json")));
  Json strata = Json::array();
  for (const Json& layer : doc["stratigraphy"])
    if (layer["bottomDepth_m"].get<double>() <= 2950) strata.push_back(layer);
  doc["stratigraphy"] = strata;
  doc["drillingFluidAndPressure"].back()["bottomDepth_m"] = 2950;
  Json stations =
      parse_json_text(R"([{"md_m": 0, "inc_deg": 0, "azi_deg": 90}, {"md_m": 2500, "inc_deg": 0, "azi_deg": 90}])");
  for (int i = 1; i <= 6; ++i)
    stations.push_back(parse_json_text("{\"md_m\": " + std::to_string(2500 + 100 * i) +
                                       ", \"inc_deg\": " + std::to_string(15 * i) + ", \"azi_deg\": 90}"));
  stations.push_back(parse_json_text(R"({"md_m": 4200, "inc_deg": 90, "azi_deg": 90})"));
  doc["surveyStations"] = stations;
  const Drawn d = drawn(dump_json_pretty(doc), Layout::Standard);
  const Figure& fig = *d.diagram.combined.figure;
  const std::vector<std::string> legend = {"实钻轨迹", "设计轨迹", "水平比例", "造斜点: ", "A: ", "B: "};
  int seen = 0;
  for (const Item& it : fig.items())
    for (const std::string& line : legend)
      if (it.kind == Item::Kind::Text && it.text.rfind(line, 0) == 0) ++seen;
  EXPECT_EQ(seen, 6);
  for (const Overlap& o : find_overlaps(fig)) {
    const bool in_legend =
        std::any_of(legend.begin(), legend.end(), [&](const std::string& l) { return o.text.rfind(l, 0) == 0; });
    const bool with_legend =
        std::any_of(legend.begin(), legend.end(), [&](const std::string& l) { return o.other.rfind(l, 0) == 0; });
    // Its own lines stand as close as they were drawn; nothing else may meet them.
    EXPECT_FALSE(in_legend && !with_legend) << o.text << " meets " << o.other;
    EXPECT_FALSE(with_legend && !in_legend) << o.text << " meets " << o.other;
  }
}

TEST(FindingMarkers, StandClearOfTheNotes) {
  TempWorkDir dir;
  auto ax = true_scale(17.5, 10);
  PlotSetup setup = design_setup(WellType::Horizontal);
  setup.trajectory_width_cm = 12;
  // A casing note reaching the area's right edge, level with the finding.
  draw_text(*ax, {15.3, 4.0}, "套管: 9 5/8\" 技术套管", text_style(8, true, red(), HAlign::Left, VAlign::Center));
  write_file("c.csv", "序号,级别,校核项,涉及条目,说明,深度_m,映射深度_cm\n1,警告,x,y,z,1200,4.0\n");
  draw_finding_markers(*ax, setup, design_check_file::table_of(Table::read("c.csv")), 10);
  const auto overlaps_found = find_overlaps(*ax);
  EXPECT_TRUE(overlaps_found.empty()) << overlaps_found.front().text << " meets " << overlaps_found.front().other;
  EXPECT_TRUE(has_text(*ax, finding_marker_text(1)));
}

}  // namespace
}  // namespace well::plot_well
