// The plan view and the vertical section: the paths at their computed
// coordinates on the sheet at one scale across and down, the round scale,
// and the pictures a run writes (files, sizes, pixels at the wellhead and
// the shoes).
#include "plot_well/path_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "json_io.h"
#include "png_io.h"
#include "schema.h"
#include "test_support.h"

namespace well {
namespace {

using plot_well::DesignDepths;
using plot_well::DesignPath;
using plot_well::PathPosition;
using plot_well::ViewKind;
using plot_well::ViewLayout;

constexpr double kTol = 1e-9;

// A view of a surveyed path alone, laid out as the pictures lay it out.
ViewLayout layout_of(ViewKind kind, const SurveyPath& path) {
  std::vector<Point> world;
  for (const PathPosition& p : plot_well::survey_line(path).points)
    world.push_back(ViewLayout::world_of(kind, p, path.section_azimuth_deg()));
  return ViewLayout::fit(kind, world);
}

// Picture cm per metre, read off the layout at the wellhead, across and down.
void expect_equal_scales(const ViewLayout& v) {
  const Point o = v.to_picture({0, 0}), across = v.to_picture({1, 0}), down = v.to_picture({0, 1});
  const double per_m = 100.0 / v.denominator();
  EXPECT_NEAR(across.x - o.x, per_m, kTol);
  EXPECT_NEAR(std::abs(down.y - o.y), per_m, kTol);
  EXPECT_NEAR(across.y, o.y, kTol);
  EXPECT_NEAR(down.x, o.x, kTol);
}

struct SurveyCase {
  const char* name;
  std::vector<SurveyStation> stations;
};

// Three paths: straight north (a build to 60° at azimuth 0), a turn through
// north (azimuth 340° to 20°), an S (build to 30°, hold, drop to vertical).
std::vector<SurveyCase> survey_cases() {
  return {
      {"north", {{0, 0, 0}, {1000, 0, 0}, {1600, 60, 0}, {2400, 60, 0}}},
      {"through_north", {{0, 0, 0}, {800, 0, 340}, {1200, 40, 340}, {1600, 40, 0}, {2000, 40, 20}}},
      {"s_shape", {{0, 0, 90}, {500, 0, 90}, {1100, 30, 90}, {1800, 30, 90}, {2400, 0, 90}, {3000, 0, 90}}},
  };
}

TEST(PathViewGeometry, PointsStandAtTheirComputedCoordinatesInBothViews) {
  for (const SurveyCase& c : survey_cases()) {
    SCOPED_TRACE(c.name);
    const SurveyPath path(c.stations, std::nullopt);
    for (ViewKind kind : {ViewKind::Plan, ViewKind::Section}) {
      const ViewLayout v = layout_of(kind, path);
      expect_equal_scales(v);
      const double per_m = 100.0 / v.denominator();
      const Point head = v.to_picture({0, 0});
      for (double md : {300.0, 1150.0, 1700.0, path.bottom_md()}) {
        const SurveyPoint s = path.at(md);
        const Point p = v.to_picture(ViewLayout::world_of(kind, plot_well::survey_position(path, md), 0.0));
        if (kind == ViewKind::Plan) {
          EXPECT_NEAR(p.x - head.x, s.east_m * per_m, 1e-9);
          EXPECT_NEAR(head.y - p.y, s.north_m * per_m, 1e-9);  // north is up
        } else {
          EXPECT_NEAR(p.x - head.x, s.north_m * per_m, 1e-9);  // the section along azimuth 0
          EXPECT_NEAR(p.y - head.y, s.tvd_m * per_m, 1e-9);    // depth is down
        }
        const Box a = v.plot_area();
        EXPECT_TRUE(p.x > a.x0 && p.x < a.x1 && p.y >= a.y0 && p.y < a.y1) << md;
      }
    }
  }
}

TEST(PathViewGeometry, ShapesOfTheThreePaths) {
  const auto cases = survey_cases();
  // Straight north: every point on the wellhead's vertical line in plan, above it.
  const SurveyPath north(cases[0].stations, std::nullopt);
  const ViewLayout plan = layout_of(ViewKind::Plan, north);
  const Point head = plan.to_picture({0, 0});
  for (const PathPosition& p : plot_well::survey_line(north).points) {
    const Point q = plan.to_picture(ViewLayout::world_of(ViewKind::Plan, p, 0));
    EXPECT_NEAR(q.x, head.x, 1e-9);
    EXPECT_LE(q.y, head.y + 1e-12);
  }
  // Through north: heading north-west before, north-east after, without a
  // jump where the azimuth passes 360°.
  const SurveyPath turn(cases[1].stations, std::nullopt);
  const ViewLayout turn_plan = layout_of(ViewKind::Plan, turn);
  const double head_x = turn_plan.to_picture({0, 0}).x;
  const auto x_at = [&](double md) {
    return turn_plan.to_picture(ViewLayout::world_of(ViewKind::Plan, plot_well::survey_position(turn, md), 0)).x;
  };
  EXPECT_LT(x_at(1200), head_x);
  EXPECT_LT(x_at(1250), x_at(1200));
  EXPECT_GT(x_at(2000), x_at(1950));
  const auto line = plot_well::survey_line(turn).points;
  for (std::size_t i = 1; i < line.size(); ++i)
    EXPECT_LE(std::hypot(line[i].north_m - line[i - 1].north_m, line[i].east_m - line[i - 1].east_m),
              line[i].md_m - line[i - 1].md_m + 1e-9);
  // The S: the section's bottom part is vertical, east of the wellhead.
  const SurveyPath s(cases[2].stations, std::nullopt);
  EXPECT_NEAR(s.section_azimuth_deg(), 90, 1e-6);
  const ViewLayout section = layout_of(ViewKind::Section, s);
  const auto at = [&](double md) {
    return section.to_picture(
        ViewLayout::world_of(ViewKind::Section, plot_well::survey_position(s, md), s.section_azimuth_deg()));
  };
  EXPECT_NEAR(at(2400).x, at(3000).x, 1e-9);
  EXPECT_GT(at(2400).x, at(0).x);
  EXPECT_NEAR(at(300).x, at(0).x, 1e-9);
}

// The design in metres: the build arc of radius (Av − K) / sin θ from K, the
// hold on to B; without Av, R = (A − K) / θ.
TEST(PathViewGeometry, DesignByBuildAndHold) {
  struct Case {
    const char* name;
    DesignDepths d;
    double radius;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {"vertical_depth_given", {1000.0, 90, 1000 + 500 * pi / 2, 1000 + 500 * pi / 2 + 800, 1500.0, 800.0}, 500},
      {"vertical_depth_derived", {1000.0, 90, 1000 + 500 * pi / 2, 1000 + 500 * pi / 2 + 800, {}, {}}, 500},
      {"thirty_degrees", {800.0, 30, 800 + 600 * pi / 6, 2000.0, 1100.0, {}}, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignPath design(c.d, 90.0, 5000);  // drilled east
    const double theta = c.d.angle_deg * pi / 180;
    const PathPosition a = design.at(*c.d.target_a_m);
    EXPECT_NEAR(a.east_m, c.radius * (1 - std::cos(theta)), 1e-6);
    EXPECT_NEAR(a.tvd_m, *c.d.kickoff_m + c.radius * std::sin(theta), 1e-6);
    EXPECT_NEAR(a.north_m, 0, 1e-9);
    const PathPosition b = design.at(*c.d.target_b_m);
    const double ab = *c.d.target_b_m - *c.d.target_a_m;
    EXPECT_NEAR(b.east_m - a.east_m, ab * std::sin(theta), 1e-6);
    EXPECT_NEAR(b.tvd_m - a.tvd_m, ab * std::cos(theta), 1e-6);
    const PathPosition k = design.at(*c.d.kickoff_m);
    EXPECT_NEAR(k.east_m, 0, 1e-9);
    EXPECT_NEAR(k.tvd_m, *c.d.kickoff_m, 1e-9);
    EXPECT_TRUE(design.builds());
  }
}

TEST(PathViewGeometry, RoundScaleFitsTheSheet) {
  struct Case {
    ViewKind kind;
    std::vector<Point> world;
    int denominator;
    double grid_m;
  };
  const Case cases[] = {
      {ViewKind::Section, {{0, 3000}}, 20000, 500},  // 1:10000 would be 30 cm tall
      {ViewKind::Plan, {{500, 800}}, 5000, 100},
      {ViewKind::Plan, {{-60, 40}}, 1000, 20},
      {ViewKind::Plan, {}, 1000, 20},  // a straight well: its wellhead, 50 m round it
      {ViewKind::Section, {{1500, 2000}}, 10000, 200},
  };
  for (const Case& c : cases) {
    const ViewLayout v = ViewLayout::fit(c.kind, c.world);
    EXPECT_EQ(v.denominator(), c.denominator);
    EXPECT_DOUBLE_EQ(v.grid_m(), c.grid_m);
    const Box a = v.plot_area();
    EXPECT_LE(a.x1 - a.x0, ViewLayout::kMaxPlotWidthCm + kTol);
    EXPECT_LE(a.y1 - a.y0, ViewLayout::kMaxPlotHeightCm + kTol);
    expect_equal_scales(v);
  }
}

// ---------------------------------------------------------------------------
// Whole runs

bool dark(const RgbaImage& image, Point cm) {
  const int x = static_cast<int>(std::lround(cm.x / 2.54 * 300)), y = static_cast<int>(std::lround(cm.y / 2.54 * 300));
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return p[0] + p[1] + p[2] < 3 * 100;
}

// A point inside a shoe's triangle drawn at `at`, clear of a path through it.
Point inside_shoe(Point at) { return {at.x - 0.06, at.y - 0.08}; }

struct RunFolder {
  test::TempWorkDir dir;
  test::RunResult run;
};

std::unique_ptr<RunFolder> run_document(const Json& doc, const std::vector<std::string>& options = {}) {
  auto r = std::make_unique<RunFolder>();
  test::write_file("well_data.json", dump_json_pretty(doc));
  std::vector<std::string> args = options;
  args.push_back("well_data.json");
  r->run = test::run_executable("well_structure", args);
  return r;
}

Json example(const char* name) { return parse_json_text(test::read_file(test::source_path(name))); }

TEST(PathViewPictures, SurveyedWellShowsWellheadAndShoesWhereComputed) {
  const auto r = run_document(example("examples/surveyed_well.json"), {"--svg", "--pdf"});
  ASSERT_EQ(r->run.status, 0) << r->run.out;
  for (const char* f : {schema::kPlanView, schema::kSectionView, schema::kPlanViewSvg, schema::kPlanViewPdf,
                        schema::kSectionViewSvg, schema::kSectionViewPdf}) {
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_GT(std::filesystem::file_size(f), 5000u) << f;
  }
  // The console's lines come after the plot stage's own, one per file.
  const std::string& out = r->run.out;
  const auto done = out.find("绘图完成！");
  const auto plan = out.find("✓ 水平投影图已保存到 well_plan_view.png（比例 1:");
  const auto section = out.find("✓ 垂直剖面图已保存到 well_vertical_section.png（比例 1:");
  ASSERT_NE(plan, std::string::npos) << out;
  EXPECT_LT(done, plan);
  EXPECT_LT(plan, section);
  EXPECT_NE(out.find("[成功] well_plan_view.pdf"), std::string::npos);

  const WellProgramme document = WellProgramme::load("well_data.json");
  std::ostringstream console;
  ConsoleNarrator quiet(console);
  plot_well::PlotSetup setup;
  setup.folder = ".";
  setup.well_type = WellType::Deviated;
  setup.has_design = true;
  const plot_well::PathViews views = plot_well::gather_path_views(setup, document, quiet);
  ASSERT_EQ(views.shoes.size(), 4u);
  const SurveyPath path = *document.survey();
  EXPECT_NEAR(views.section_azimuth_deg, 45, kTol);  // verticalSectionAzimuth_deg
  const auto plan_fig = plot_well::draw_plan_view(views, "x");
  const auto section_fig = plot_well::draw_section_view(views, "x");
  ASSERT_TRUE(plan_fig.layout);
  for (const auto& [file, layout, kind] : {std::tuple{schema::kPlanView, *plan_fig.layout, ViewKind::Plan},
                                           std::tuple{schema::kSectionView, *section_fig.layout, ViewKind::Section}}) {
    SCOPED_TRACE(file);
    const RgbaImage image = read_png(file);
    EXPECT_NEAR(image.width, layout.picture_width_cm() / 2.54 * 300, 1);
    EXPECT_NEAR(image.height, layout.picture_height_cm() / 2.54 * 300, 1);
    // The wellhead's ring, left of its centre; each shoe's triangle at its
    // measured depth on the survey.
    const Point head = layout.to_picture({0, 0});
    EXPECT_TRUE(dark(image, {head.x - 0.12, head.y}));
    for (double shoe_md : {200.0, 1200.0, 2300.0, 3500.0}) {
      const SurveyPoint s = path.at(shoe_md);
      const PathPosition p{s.md_m, s.north_m, s.east_m, s.tvd_m};
      const Point at = layout.to_picture(ViewLayout::world_of(kind, p, 45.0));
      EXPECT_TRUE(dark(image, inside_shoe(at))) << shoe_md;
    }
  }
}

TEST(PathViewPictures, DesignWithAndWithoutAzimuth) {
  Json doc = example("examples/horizontal_well.json");
  {
    const auto r = run_document(doc);
    ASSERT_EQ(r->run.status, 0) << r->run.out;
    EXPECT_NE(
        r->run.out.find("ℹ️ 设计轨迹没有方位: 水平投影图需要 surveyStations 或 designAzimuth_deg"),
        std::string::npos);
    // The notice is a short sheet; the section is a view of its own.
    const RgbaImage notice = read_png(schema::kPlanView);
    EXPECT_NEAR(notice.height, 5 / 2.54 * 300, 1);
    EXPECT_GT(read_png(schema::kSectionView).height, notice.height);
  }
  doc["designAzimuth_deg"] = 135;
  const auto r = run_document(doc);
  ASSERT_EQ(r->run.status, 0) << r->run.out;
  EXPECT_EQ(r->run.out.find("ℹ️ 设计轨迹没有方位"), std::string::npos);
  EXPECT_EQ(r->run.out.find("不是已知字段"), std::string::npos);
  const WellProgramme document = WellProgramme::load("well_data.json");
  std::ostringstream console;
  ConsoleNarrator quiet(console);
  plot_well::PlotSetup setup;
  setup.folder = ".";
  setup.well_type = WellType::Horizontal;
  const plot_well::PathViews views = plot_well::gather_path_views(setup, document, quiet);
  const auto plan = plot_well::draw_plan_view(views, "x");
  ASSERT_TRUE(plan.layout);
  // Drilled south-east: B lies right of and below the wellhead, on the diagonal.
  const PathPosition b = views.key_points.back().at;
  EXPECT_NEAR(b.east_m, -b.north_m, 1e-6);
  EXPECT_GT(b.east_m, 100);
  const RgbaImage image = read_png(schema::kPlanView);
  const Point at = plan.layout->to_picture({b.east_m, b.north_m});
  EXPECT_TRUE(dark(image, {at.x + 0.05, at.y - 0.05}));  // the key point's dot, beside the design line
}

TEST(PathViewPictures, StraightWellGetsItsWellheadAndVerticalSection) {
  const auto r = run_document(example("examples/straight_well.json"));
  ASSERT_EQ(r->run.status, 0) << r->run.out;
  const WellProgramme document = WellProgramme::load("well_data.json");
  std::ostringstream console;
  ConsoleNarrator quiet(console);
  plot_well::PlotSetup setup;
  setup.folder = ".";
  setup.total_depth_m = document.total_depth_m();
  const plot_well::PathViews views = plot_well::gather_path_views(setup, document, quiet);
  ASSERT_TRUE(views.plan_possible());
  EXPECT_EQ(plot_well::closure_of(views.bottom).distance_m, 0);
  const auto section = plot_well::draw_section_view(views, "x");
  const RgbaImage image = read_png(schema::kSectionView);
  for (const auto& shoe : views.shoes) {
    EXPECT_EQ(shoe.at.east_m, 0);
    const Point at = section.layout->to_picture({0, shoe.at.tvd_m});
    EXPECT_TRUE(dark(image, inside_shoe(at))) << shoe.label;
  }
}

TEST(PathViewDocument, DesignAzimuthMustBeANumberWithinACircle) {
  struct Case {
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {"east", "designAzimuth_deg 应为数字"},
      {400, "designAzimuth_deg 应在 0–360° 之间，实际为 400"},
      {-1, "designAzimuth_deg 应在 0–360° 之间，实际为 -1"},
  };
  for (const Case& c : cases) {
    Json doc = example("examples/deviated_well.json");
    doc["designAzimuth_deg"] = c.value;
    const auto r = run_document(doc);
    EXPECT_EQ(r->run.status, 1);
    EXPECT_NE(r->run.out.find(c.message), std::string::npos) << r->run.out;
  }
  Json doc = example("examples/deviated_well.json");
  doc["designAzimuth_deg"] = 360;
  EXPECT_EQ(WellProgramme(doc).design_azimuth_deg(), 0.0);
}

// A survey's section lies along the design azimuth when no section azimuth is given.
TEST(PathViewDocument, DesignAzimuthSetsTheSurveySection) {
  Json doc = example("examples/surveyed_well.json");
  doc.erase("verticalSectionAzimuth_deg");
  EXPECT_NE(WellProgramme(doc).survey()->section_azimuth_deg(), 30.0);
  doc["designAzimuth_deg"] = 30;
  EXPECT_EQ(WellProgramme(doc).survey()->section_azimuth_deg(), 30.0);
  doc["verticalSectionAzimuth_deg"] = 45;
  EXPECT_EQ(WellProgramme(doc).survey()->section_azimuth_deg(), 45.0);
}

}  // namespace
}  // namespace well
