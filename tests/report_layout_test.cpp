// The report layout: the overlap measurement (text boxes against the drawn
// lines, marks and other texts), the label placer, the placing of a text by
// what its drawer tagged it, the report figure of the examples and of
// generated documents (no overlap anywhere), its margin in
// the saved pixels, and the choice of paper.
#include "plot_well/report_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Location/location_stage.h"
#include "data_process/data_stage.h"
#include "document.h"
#include "numfmt.h"
#include "plot_well/drawn_tag.h"
#include "plot_well/ink_map.h"
#include "plot_well/label_placer.h"
#include "plot_well/plot_stage.h"
#include "png_io.h"
#include "test_support.h"
#include "well_programme.h"

namespace well::plot_well {
namespace {

using test::TempWorkDir;

constexpr const char* kDate = "2031-02-03";

std::string describe(const std::vector<Overlap>& overlaps) {
  std::string s;
  for (const auto& o : overlaps) s += "  \"" + o.text + "\" meets " + o.other + "\n";
  return s;
}

// A figure at true scale (1 data unit = 1 cm), 10 × 10 cm, y down.
std::unique_ptr<Figure> true_scale() {
  auto fig = std::make_unique<Figure>(10 / 2.54, 10 / 2.54);
  fig->set_axes_rect(0, 0, 1, 1);
  fig->set_default_families(plot_font_families());
  fig->set_limits(0, 10, 0, 10, true, true);
  return fig;
}

TextStyle centred(double size = 10) {
  TextStyle s;
  s.size_pt = size;
  s.halign = HAlign::Center;
  s.valign = VAlign::Center;
  return s;
}

LineStyle thin() {
  LineStyle s;
  s.width_pt = 1;
  return s;
}

// --- the measurement ---------------------------------------------------------

TEST(OverlapMeasurement, TextAgainstLinesMarksAndTexts) {
  struct Case {
    const char* what;
    std::function<void(Figure&, const Box&)> draw;  // given the box of "测试文字" at (5, 5)
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a line through the box",
       [](Figure& f, const Box& b) {
         f.polyline({{b.x0 - 1, 5}, {b.x1 + 1, 5}}, thin());
       },
       {"line"}},
      {"a line clear of it",
       [](Figure& f, const Box& b) {
         f.polyline({{b.x0, b.y1 + 0.2}, {b.x1, b.y1 + 0.2}}, thin());
       },
       {}},
      {"a thick line whose stroke reaches in",
       [](Figure& f, const Box& b) {
         LineStyle wide = thin();
         wide.width_pt = 20;  // 0.35 cm across
         f.polyline({{b.x0, b.y1 + 0.1}, {b.x1, b.y1 + 0.1}}, wide);
       },
       {"line"}},
      {"a framed rectangle round it: its edges stay clear",
       [](Figure& f, const Box& b) {
         AreaStyle frame;
         frame.edge = color("black");
         f.rect(b.x0 - 0.2, b.y0 - 0.2, b.x1 - b.x0 + 0.4, b.y1 - b.y0 + 0.4, frame);
       },
       {}},
      {"a filled band under it is no line",
       [](Figure& f, const Box& b) {
         AreaStyle band;
         band.fill = color("lightblue");
         f.rect(b.x0 - 1, b.y0 - 1, 3, 3, band);
       },
       {}},
      {"a rectangle's edge across it",
       [](Figure& f, const Box& b) {
         AreaStyle frame;
         frame.edge = color("black");
         f.rect((b.x0 + b.x1) / 2, 0, 3, 9, frame);
       },
       {"line"}},
      {"a marker on it",
       [](Figure& f, const Box& b) {
         MarkerStyle m;
         f.marker({b.x1, 5}, m);
       },
       {"mark"}},
      {"another text on it",
       [](Figure& f, const Box&) {
         f.text({5.2, 5.05}, "另一个", centred());
       },
       {"测试文字"}},
      {"another text just touching it",
       [](Figure& f, const Box& b) {
         TextStyle left = centred();
         left.halign = HAlign::Left;
         f.text({b.x1, 5}, "旁边", left);
       },
       {}},
  };
  for (const Case& c : cases) {
    auto fig = true_scale();
    fig->text({5, 5}, "测试文字", centred());
    const Box box = fig->text_extent(fig->items().back());
    c.draw(*fig, box);
    std::vector<std::string> others;
    for (const auto& o : find_overlaps(*fig)) others.push_back(o.other);
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, c.expected) << c.what;
  }
}

// --- the placer ----------------------------------------------------------------

TEST(LabelPlacer, MovesOffLinesWithinItsHomeElseShrinksElseHalos) {
  auto fig = true_scale();
  // A vertical line through the text's own place, and a frame as its home.
  fig->polyline({{5, 0}, {5, 10}}, thin());
  InkMap map(*fig);
  LabelRequest r{{5, 5}, "井筒: 12 1/4\"", centred(8), {0, 0, 10, 10}, 3, 0};
  const Placement moved = place_label(*fig, map, r);
  EXPECT_TRUE(moved.moved);
  EXPECT_FALSE(moved.haloed);
  EXPECT_EQ(moved.at.y, 5);
  EXPECT_TRUE(moved.box.x0 > 5 || moved.box.x1 < 5) << moved.box.x0 << " " << moved.box.x1;
  // Moves toward the costly side are taken only when the other has no room.
  r.at = {5, 7};
  r.left_cost = 3;
  EXPECT_GT(place_label(*fig, map, r).box.x0, 5);

  // A home too narrow for the text: smaller if allowed, else a halo in place.
  LabelRequest narrow{{5, 2}, "很长的地层名称文字", centred(10), {4.2, 0, 5.8, 10}, 0.5, 0};
  const Placement haloed = place_label(*fig, map, narrow);
  EXPECT_TRUE(haloed.haloed);
  EXPECT_TRUE(haloed.style.halo);
  EXPECT_EQ(haloed.at.x, 5);
  LabelRequest shrinkable{{7.5, 3}, "沙三中亚段", centred(10), {6.8, 0, 8.2, 10}, 0, 0.1};
  shrinkable.may_shrink = true;
  const Placement shrunk = place_label(*fig, map, shrinkable);
  EXPECT_TRUE(shrunk.shrunk);
  EXPECT_FALSE(shrunk.haloed);
  EXPECT_LT(shrunk.style.size_pt, 10);
  EXPECT_GE(shrunk.style.size_pt, kMinLabelPt);
  EXPECT_LE(shrunk.box.x1 - shrunk.box.x0, 1.4);
}

// The last resort keeps the glyphs readable where they cross a line: white
// round each stroke, the line untouched beyond the text.
TEST(LabelPlacer, HaloWhitensTheLineRoundTheGlyphsOnly) {
  auto white_in_band = [](bool halo, int x0, int x1) {
    Figure fig(2, 1);
    fig.set_limits(0, 2, 0, 1, true, false);
    LineStyle thick = thin();
    thick.width_pt = 12;
    fig.polyline({{0, 0.5}, {2, 0.5}}, thick);
    TextStyle style = centred(28);
    style.color = color("red");
    style.halo = halo;
    fig.text({1, 0.5}, "井筒", style);
    const RgbaImage image = fig.render_rgba(100, false, 0);
    int white = 0;
    for (int y = 47; y <= 53; ++y)  // rows inside the line
      for (int x = x0; x < x1; ++x) {
        const auto* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
        white += p[0] > 240 && p[1] > 240 && p[2] > 240 ? 1 : 0;
      }
    return white;
  };
  EXPECT_EQ(white_in_band(false, 60, 140), 0);
  EXPECT_GT(white_in_band(true, 60, 140), 40);
  EXPECT_EQ(white_in_band(true, 0, 40), 0);  // beyond the text the line is whole
}

// A small seeded generator, the same on every platform.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  double real(double lo, double hi) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  int pick(int n) { return static_cast<int>(real(0, n)) % n; }

 private:
  std::uint64_t state_;
};

// The lookup against a map of one thing at a time: whatever the grid makes of
// many things together, a box is clear exactly when no single thing meets it,
// and the thing a search reports meets it.
TEST(InkLookup, FirstHitAndBlocksAgreeWithEachThingAlone) {
  auto fig = true_scale();
  InkMap map(*fig);
  std::vector<std::pair<InkRef, std::function<void(InkMap&)>>> things;
  Dice dice(7);
  for (int k = 0; k < 90; ++k) {
    const Point a{dice.real(0, 10), dice.real(0, 10)};
    const double len = dice.real(0, 3);
    std::function<void(InkMap&)> add;
    InkRef::Kind kind = InkRef::Kind::Segment;
    switch (k % 5) {
      case 0:  // across, down, slanting, and a thick stroke
      case 1: {
        const Point b = k % 2 ? Point{a.x + len, a.y} : Point{a.x + len * 0.3, a.y + len};
        const Segment s{a, k % 10 == 1 ? Point{a.x, a.y + len} : b, half_width_cm(k % 3 ? 1 : 12)};
        add = [s](InkMap& m) { m.add_segment(s); };
        break;
      }
      case 2:
      case 3: {
        const Box b{a.x, a.y, a.x + dice.real(0.02, 1.5), a.y + dice.real(0.02, 0.4)};
        kind = k % 5 == 2 ? InkRef::Kind::Mark : InkRef::Kind::Text;
        add = kind == InkRef::Kind::Mark ? std::function<void(InkMap&)>([b](InkMap& m) { m.add_mark(b); })
                                         : [b](InkMap& m) { m.add_text(b, "字"); };
        break;
      }
      default: {  // a box whose edges lie on the grid's cell edges
        const Box b{std::floor(a.x) + 0.5, std::floor(a.y), std::floor(a.x) + 1, std::floor(a.y) + 0.5};
        kind = InkRef::Kind::Text;
        add = [b](InkMap& m) { m.add_text(b, "格"); };
      }
    }
    std::size_t index = 0;
    for (const auto& [ref, _] : things) index += ref.kind == kind ? 1 : 0;
    add(map);
    things.push_back({{kind, index}, add});
  }
  const auto empty = true_scale();
  int clear = 0, blocked = 0;
  for (int q = 0; q < 400; ++q) {
    // Some boxes start on a cell edge of the grid.
    const double x = q % 7 == 0 ? std::floor(dice.real(0, 10)) : dice.real(-0.5, 10), y = dice.real(-0.5, 10);
    const Box query{x, y, x + dice.real(0.05, 2), y + dice.real(0.05, 0.5)};
    const double clearance = q % 3 == 0 ? 0 : 0.03;
    const Box wide{query.x0 - clearance, query.y0 - clearance, query.x1 + clearance, query.y1 + clearance};
    bool any = false;
    for (const auto& [ref, add] : things) {
      InkMap alone(*empty);
      add(alone);
      const bool meets = !alone.hits(wide, "q").empty();
      any = any || meets;
      EXPECT_EQ(map.blocks(map.obstacle(ref), query, clearance), meets) << "query " << q;
    }
    const std::optional<Obstacle> hit = map.first_hit(query, clearance);
    EXPECT_EQ(hit.has_value(), any) << "query " << q;
    EXPECT_EQ(map.clear(query, clearance), !any) << "query " << q;
    if (hit) {
      EXPECT_TRUE(map.blocks(*hit, query, clearance)) << "query " << q;
    }
    (any ? blocked : clear) += 1;
  }
  EXPECT_GT(clear, 40);
  EXPECT_GT(blocked, 40);
}

// Labels crowding a column of short lines, as the figures of thousands of
// fluid intervals do, then slanting lines and markers: many find no place,
// some move, some are made smaller.
// Where each one lands is pinned: a faster search must choose the very same
// places, nearest first.
TEST(LabelPlacer, CrowdedLabelsLandWhereTheyAlwaysHave) {
  auto fig = true_scale();
  Dice dice(20261217);
  for (int k = 0; k < 400; ++k) {
    const double y = 2 + k * 0.01, x = 2 + 3 * dice.real(0, 1);
    fig->polyline({{x, y}, {x, y + 0.01}}, thin());
  }
  // Below them slanting lines and markers.
  fig->polyline({{2, 6}, {5, 9}, {2.5, 10}}, thin());
  for (int k = 0; k < 8; ++k) fig->marker({3.5, 6.2 + k * 0.5}, MarkerStyle{});
  InkMap map(*fig);
  int moved = 0, shrunk = 0, haloed = 0;
  std::string places;
  LabelPlacer placer(*fig, map);  // its orders of moves, one per reach, serve all the labels
  for (int k = 0; k < 160; ++k) {
    LabelRequest r{
        {2 + 3 * dice.real(0, 1), 2 + k * 0.05}, k % 2 ? "1.23" : "1.05-1.25", centred(8), {2, 0, 5, 10}, 3, 0.4, 3};
    r.may_shrink = k % 3 != 0;
    if (k % 5 == 0) r.left_cost = 3;
    const Placement p = placer.place(r);
    moved += p.moved, shrunk += p.shrunk, haloed += p.haloed;
    places += fixed(p.at.x, 4) + "," + fixed(p.at.y, 4) + "," + fixed(p.style.size_pt, 3) + (p.haloed ? "h" : "") + ";";
  }
  EXPECT_GT(moved, 10);
  EXPECT_GT(shrunk, 5);
  EXPECT_GT(haloed, 10);
  std::uint64_t digest = 14695981039346656037ULL;  // FNV-1a
  for (unsigned char c : places) digest = (digest ^ c) * 1099511628211ULL;
  EXPECT_EQ(digest, 3787785027563187908u) << moved << " moved, " << shrunk << " shrunk, " << haloed << " haloed";
}

// --- what a text is ------------------------------------------------------------

// A standard drawing of 6 cm of trajectory area over a 10 cm column, empty,
// with the report's facts for it.
struct StandardDrawing {
  std::unique_ptr<Figure> figure;
  ReportInfo info;
};

StandardDrawing standard_drawing() {
  StandardDrawing s;
  s.info.well_name = "标签井";
  s.info.type_name = "直井";
  s.info.total_depth = "1000 m";
  s.info.date = kDate;
  s.info.column_height_cm = 10;
  const double width = kTrajectoryStartCm + s.info.trajectory_width_cm;
  s.info.plot_area = {0, 0, width, 10};
  s.info.families = plot_font_families();
  s.figure = std::make_unique<Figure>(width / 2.54, 10 / 2.54);
  s.figure->set_axes_rect(0, 0, 1, 1);
  s.figure->set_default_families(plot_font_families());
  s.figure->set_limits(0, width, 0, 10, true, true);
  return s;
}

const Item* text_item(const Figure& fig, const std::string& text) {
  const auto it = std::find_if(fig.items().begin(), fig.items().end(),
                               [&](const Item& i) { return i.kind == Item::Kind::Text && i.text == text; });
  return it == fig.items().end() ? nullptr : &*it;
}

// A note gives way to the trajectory's labels however it is worded: its
// drawer's tag, not its first words, makes it a note.
TEST(ReportTags, ANoteGivesWayToALabelWhateverItsWording) {
  struct Case {
    Drawn what;
    const char* words;
  };
  for (const Case& c : {Case{Drawn::CasingNote, "套管: 9 5/8\""}, Case{Drawn::CasingNote, "技术套管 9 5/8\""},
                        Case{Drawn::HoleNote, "Φ311.1mm 井眼"}, Case{Drawn::CementNote, "固井水泥至 1200m"}}) {
    SCOPED_TRACE(c.words);
    StandardDrawing s = standard_drawing();
    const Point at{kTrajectoryStartCm + 2, 5};
    const TextStyle style = text_style(8, true, black(), HAlign::Left, VAlign::Center);
    draw_text(*s.figure, at, c.words, style, drawn_tag(c.what, 1));
    draw_text(*s.figure, at, "A", style, drawn_tag(Drawn::TrajectoryLabel));
    const ReportFigure report = build_report_figure(*s.figure, s.info);
    const Item* label = text_item(*report.figure, "A");
    const Item* note = text_item(*report.figure, c.words);
    ASSERT_TRUE(label && note);
    EXPECT_EQ(label->points[0].x, at.x);
    EXPECT_EQ(label->points[0].y, at.y);
    EXPECT_TRUE(note->points[0].x != at.x || note->points[0].y != at.y);
    EXPECT_EQ(report.moved, 1);
  }
}

// A formation name a hair off its column's centre is still a formation name:
// it keeps its place in its layer rather than seeking one in the pressure
// column.
TEST(ReportTags, AFormationNameOffTheCentreKeepsToItsLayer) {
  StandardDrawing s = standard_drawing();
  const Point at{kLayerWidthCm / 2 + 0.01, 5};
  draw_text(*s.figure, at, "沙三段", text_style(10, true, black(), HAlign::Center, VAlign::Center),
            drawn_tag(Drawn::FormationName, 0));
  const ReportFigure report = build_report_figure(*s.figure, s.info);
  EXPECT_TRUE(report.haloed.empty());
  const Item* name = text_item(*report.figure, "沙三段");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->points[0].x, at.x);
  EXPECT_EQ(name->points[0].y, at.y);
  EXPECT_FALSE(name->text_style.halo);
}

// --- whole documents -------------------------------------------------------------

// The data and trajectory stages on the document in the working directory,
// then the plot's drawing in the report layout.
StratigraphyPlotter::Diagram report_of(const std::string& document_text) {
  test::write_file("well_data.json", document_text);
  const auto data = test::run_stage(data_process::main);
  EXPECT_TRUE(data.result.ok) << data.out;
  const auto location = test::run_stage(location::main);
  EXPECT_TRUE(location.result.ok) << location.out;
  std::ostringstream out, err;
  StageSettings settings;
  settings.layout = Layout::Report;
  settings.date = kDate;
  ConsoleNarrator console(out, err);
  const StageContext context{{}, "well_data.json", settings, console, Interrupt()};
  return StratigraphyPlotter(context).draw(WellProgramme::load("well_data.json"));
}

std::vector<std::string> texts_of(const Figure& fig) {
  std::vector<std::string> out;
  for (const auto& it : fig.items())
    if (it.kind == Item::Kind::Text) out.push_back(it.text);
  return out;
}

bool has_text_containing(const Figure& fig, const std::string& part) {
  const auto texts = texts_of(fig);
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class ReportExample : public testing::TestWithParam<const char*> {};

TEST_P(ReportExample, NoTextMeetsALineAMarkOrAnotherText) {
  TempWorkDir dir;
  const auto diagram = report_of(test::read_file(test::source_path(std::string("examples/") + GetParam() + ".json")));
  ASSERT_TRUE(diagram.report.figure);
  const auto overlaps = find_overlaps(*diagram.report.figure);
  EXPECT_TRUE(overlaps.empty()) << describe(overlaps);
  EXPECT_TRUE(diagram.report.haloed.empty());
  // The measurement sees the faults of the standard picture of the same well.
  EXPECT_FALSE(find_overlaps(*diagram.combined.figure).empty());
}

TEST_P(ReportExample, TitleBlockHeadersAndLegend) {
  TempWorkDir dir;
  const auto diagram = report_of(test::read_file(test::source_path(std::string("examples/") + GetParam() + ".json")));
  const Figure& fig = *diagram.report.figure;
  const std::string type = std::string(GetParam()) == "straight_well"   ? "直井"
                           : std::string(GetParam()) == "deviated_well" ? "定向井"
                                                                        : "水平井";
  const Json document = load_json_object("well_data.json");
  const std::string name = document.at("wellName").get<std::string>();
  EXPECT_TRUE(has_text_containing(fig, name + "井身结构图"));
  EXPECT_TRUE(has_text_containing(fig, "井型：" + type));
  EXPECT_TRUE(has_text_containing(fig, "完钻井深：" + as_read(document.at("totalDepth_m")) + " m"));
  EXPECT_TRUE(has_text_containing(fig, std::string("日期：") + kDate));
  // The axis is vertical depth; depths along a deviated hole are measured
  // depths, and the picture says which.
  EXPECT_TRUE(has_text_containing(
      fig, type == "直井" ? "直井：斜深（MD）即垂深（TVD）" : "纵轴为垂深（TVD）；套管、井段及靶点深度为斜深（MD）"));
  for (const char* t :
       {"地层", "压力剖面", "g/cm³", "井身结构", "图例：", "孔隙压力（g/cm³）", "钻井液密度窗口（g/cm³）"})
    EXPECT_TRUE(has_text_containing(fig, t)) << t;
  // Each header once: the standard ones are replaced, not repeated.
  const auto texts = texts_of(fig);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "地层"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "井身结构"), 1);
  // Every standard text is still there.
  for (const auto& it : diagram.combined.figure->items())
    if (it.kind == Item::Kind::Text) EXPECT_NE(std::find(texts.begin(), texts.end(), it.text), texts.end()) << it.text;
}

INSTANTIATE_TEST_SUITE_P(Examples, ReportExample, testing::Values("straight_well", "deviated_well", "horizontal_well"));

// A legend's words stand beside their line sample, however the texts round
// them move.
TEST(ReportLegend, WordsStayBesideTheirSamples) {
  TempWorkDir dir;
  const auto diagram = report_of(test::read_file(test::source_path("examples/surveyed_well.json")));
  const Figure& fig = *diagram.report.figure;
  for (const char* words : {"实钻轨迹", "设计轨迹"}) {
    const auto it =
        std::find_if(fig.items().begin(), fig.items().end(), [&](const Item& i) { return i.text == words; });
    ASSERT_NE(it, fig.items().end()) << words;
    const Point at = it->points[0];
    const bool beside = std::any_of(fig.items().begin(), fig.items().end(), [&](const Item& line) {
      return line.kind == Item::Kind::Polyline && line.points.size() == 2 && line.points[1].y == at.y &&
             line.points[0].y == at.y && std::abs(at.x - line.points[1].x - 0.1) < 1e-9;
    });
    EXPECT_TRUE(beside) << words;
  }
  EXPECT_TRUE(diagram.report.haloed.empty());
}

// A cement top at the surface: its note stands inside the area, off the frame's top line, in both layouts.
TEST(ReportLegend, CementTopAtTheSurfaceClearOfTheFrame) {
  TempWorkDir dir;
  Json doc = parse_json_text(test::read_file(test::source_path("examples/deviated_well.json")));
  doc["wellboreStructure"]["casingSections"][1]["cementTop_m"] = 0;
  const auto diagram = report_of(dump_json_pretty(doc));
  const Figure& fig = *diagram.report.figure;
  const auto it =
      std::find_if(fig.items().begin(), fig.items().end(), [](const Item& i) { return i.text == "水泥返至 0m"; });
  ASSERT_NE(it, fig.items().end());
  EXPECT_GT(fig.text_extent(*it).y0, 0.0);
  for (const Overlap& o : find_overlaps(fig)) EXPECT_NE(o.text, "水泥返至 0m") << o.other;
  // The standard picture too keeps it under the top line.
  const Figure& standard = *diagram.combined.figure;
  const auto note = std::find_if(standard.items().begin(), standard.items().end(),
                                 [](const Item& i) { return i.text == "水泥返至 0m"; });
  ASSERT_NE(note, standard.items().end());
  EXPECT_GT(standard.text_extent(*note).y0, 0.0);
}

// Documents of every type with varying strata, sections, depths and pressures,
// from a fixed seed (our own generator, so every platform makes the same).
class DocumentGenerator {
 public:
  explicit DocumentGenerator(std::uint64_t seed) : state_(seed) {}

  std::string document(int index) {
    const char* types[] = {"straight well", "deviated well", "horizontal well"};
    const std::string type = types[index % 3];
    const int depth = 1200 + 100 * pick(50);  // 1200–6100 m
    std::string doc = "{\"wellName\": \"生成-" + std::to_string(index) + "\", \"wellType\": \"" + type +
                      "\", \"totalDepth_m\": " + std::to_string(depth) + ",\n";
    doc += "\"stratigraphy\": [" + strata(depth) + "],\n";
    doc += "\"drillingFluidAndPressure\": [" + fluid(depth) + "],\n";
    if (type != "straight well") doc += "\"deviationData\": " + deviation(type, depth) + ",\n";
    doc += "\"wellboreStructure\": " + sections(depth) + ",\n";
    doc += "\"legendConfig\": {\"fill\": " + std::string(pick(2) ? "true" : "false") + "}}\n";
    return doc;
  }

 private:
  int pick(int n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }

  // n distinct cut points in (0, depth), ascending, then depth itself.
  std::vector<int> cuts(int n, int depth) {
    std::vector<int> c;
    while (static_cast<int>(c.size()) < n) {
      const int at = 50 * (1 + pick(depth / 50 - 1));
      if (std::find(c.begin(), c.end(), at) == c.end()) c.push_back(at);
    }
    std::sort(c.begin(), c.end());
    c.push_back(depth);
    return c;
  }

  std::string strata(int depth) {
    static const char* names[] = {"第四系",     "平原组",     "明化镇组",   "馆陶组", "东营组", "沙一段", "沙二段",
                                  "沙三上亚段", "沙三中亚段", "沙三下亚段", "沙四段", "孔店组", "中生界", "奥陶系"};
    const auto c = cuts(pick(14), depth);
    std::string s;
    int top = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      s += std::string(i ? ", " : "") + "{\"name\": \"" + names[i % 14] + "\", \"topDepth_m\": " + std::to_string(top) +
           ", \"bottomDepth_m\": " + std::to_string(c[i]) + "}";
      top = c[i];
    }
    return s;
  }

  std::string fluid(int depth) {
    const auto c = cuts(pick(4), depth);
    std::string s;
    int top = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      const double pore = 1.0 + 0.01 * pick(80), lo = pore + 0.01 * (2 + pick(10)), hi = lo + 0.01 * (5 + pick(30));
      s += std::string(i ? ", " : "") + "{\"topDepth_m\": " + std::to_string(top) +
           ", \"bottomDepth_m\": " + std::to_string(c[i]) + ", \"porePressure_gcm3\": " + fixed(pore, 2) +
           ", \"pressureWindow_gcm3\": {\"min\": " + fixed(lo, 2) + ", \"max\": " + fixed(hi, 2) + "}}";
      top = c[i];
    }
    return s;
  }

  std::string deviation(const std::string& type, int depth) {
    const int kickoff = depth * (30 + pick(30)) / 100 / 10 * 10;
    const int a = kickoff + (depth - kickoff) * (30 + pick(40)) / 100 / 10 * 10;
    const int angle = type == "horizontal well" ? 90 : 15 + pick(50);
    return "{\"kickoffPoint_m\": " + std::to_string(kickoff) + ", \"deviationAngle_deg\": " + std::to_string(angle) +
           ", \"targetPointA_m\": " + std::to_string(a) + ", \"targetPointB_m\": " + std::to_string(depth) +
           ", \"REAL_kickoffPoint_m\": " + std::to_string(kickoff) + "}";
  }

  std::string sections(int depth) {
    static const char* holes[] = {"660.4", "444.5", "311.2", "215.9", "152.4"};
    static const char* hole_notes[] = {"26\\\"", "17 1/2\\\"", "12 1/4\\\"", "8 1/2\\\"", "6\\\""};
    static const char* casings[] = {"508", "339.7", "244.5", "139.7", "114.3"};
    static const char* casing_notes[] = {"20\\\"", "13 3/8\\\"", "9 5/8\\\"", "5 1/2\\\"", "4 1/2\\\""};
    const int count = 1 + pick(4), first = pick(6 - count);
    const auto c = cuts(count - 1, depth);
    std::string h, k;
    int top = 0;
    for (int i = 0; i < count; ++i) {
      const int n = first + i;
      const std::string bottom = std::to_string(c[static_cast<std::size_t>(i)]);
      h += std::string(i ? ", " : "") + "{\"topDepth_m\": " + std::to_string(top) + ", \"bottomDepth_m\": " + bottom +
           ", \"diameter_mm\": " + holes[n] + ", \"note_in\": \"" + hole_notes[n] + "\"}";
      k += std::string(i ? ", " : "") + "{\"topDepth_m\": 0, \"bottomDepth_m\": " + bottom +
           ", \"od_mm\": " + casings[n] + ", \"note_in\": \"" + casing_notes[n] + "\"}";
      top = c[static_cast<std::size_t>(i)];
    }
    return "{\"holeSections\": [" + h + "], \"casingSections\": [" + k + "]}";
  }

  std::uint64_t state_;
};

TEST(ReportGenerated, NoTextMeetsALineAMarkOrAnotherText) {
  DocumentGenerator generate(20261216);
  for (int i = 0; i < 36; ++i) {
    TempWorkDir dir;
    const std::string doc = generate.document(i);
    const auto diagram = report_of(doc);
    ASSERT_TRUE(diagram.report.figure) << doc;
    const auto overlaps = find_overlaps(*diagram.report.figure);
    EXPECT_TRUE(overlaps.empty()) << "document " << i << ":\n" << doc << describe(overlaps);
    EXPECT_TRUE(diagram.report.haloed.empty()) << "document " << i << ":\n" << doc;
  }
}

// --- the saved picture -----------------------------------------------------------

// Distances from the picture's edges to the nearest non-white pixel: left,
// top, right, bottom.
std::vector<int> white_margins(const RgbaImage& image) {
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const auto* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return {left, top, image.width - 1 - right, image.height - 1 - bottom};
}

TEST(ReportPicture, WhiteMarginRoundTheInkWhereTheStandardOneHasNone) {
  TempWorkDir dir;
  test::write_file("well_data.json", test::read_file(test::source_path("examples/deviated_well.json")));
  ASSERT_TRUE(test::run_stage(data_process::main).result.ok);
  ASSERT_TRUE(test::run_stage(location::main).result.ok);
  ASSERT_TRUE(test::run_stage(main).result.ok);
  const auto standard = white_margins(read_png("well_structure_plot.png"));
  EXPECT_LE(*std::min_element(standard.begin(), standard.end()), 3);  // its ink meets the edge

  StageSettings report;
  report.layout = Layout::Report;
  report.date = kDate;
  const auto run = test::run_stage(main, "well_data.json", report);
  ASSERT_TRUE(run.result.ok) << run.out;
  EXPECT_NE(run.out.find("（报告版式）"), std::string::npos) << run.out;
  const int margin_px = static_cast<int>(std::lround(kReportMarginCm / 2.54 * 300));
  for (int m : white_margins(read_png("well_structure_plot.png"))) {
    EXPECT_GE(m, margin_px - 3);
    EXPECT_LE(m, margin_px + 3);
  }
}

// --- paper -------------------------------------------------------------------------

TEST(ReportPaper, LargestWholeScaleThenSmallerPaperThenTurnedAsThePicture) {
  struct Case {
    double width_cm, height_cm;
    const char* paper;
    bool landscape;
    int n;
  };
  const Case cases[] = {
      {10, 12, "A4", false, 1},      // fits A4 either way: turned as it stands
      {16, 14, "A4", true, 1},       // a wide one: landscape
      {19, 27.7, "A4", false, 1},    // exactly A4's printable area
      {19.1, 27.7, "A3", false, 1},  // a hair wider: A3 keeps 1:1
      {25, 15, "A4", true, 1},       // only landscape holds it at 1:1
      {12, 35, "A3", false, 1},      // A4 needs 1:2, A3 holds 1:1
      {50, 30, "A4", true, 2},       // 1:2 on A4 landscape as on A3: the smaller paper
      {10, 200, "A3", false, 5},     // very tall: A4 would need 1:8
      {200, 10, "A3", true, 5},
  };
  for (const Case& c : cases) {
    const PaperChoice p = choose_paper(c.width_cm, c.height_cm);
    const std::string label = fixed(c.width_cm, 1) + " x " + fixed(c.height_cm, 1);
    EXPECT_EQ(p.name, c.paper) << label;
    EXPECT_EQ(p.landscape, c.landscape) << label;
    EXPECT_EQ(p.scale_denominator, c.n) << label;
    EXPECT_EQ(p.landscape, p.width_mm > p.height_mm) << label;
    // The picture fits the printable area at the scale chosen.
    EXPECT_LE(c.width_cm * 10 / p.scale_denominator, p.width_mm - 2 * kPaperMarginMm + 1e-9) << label;
    EXPECT_LE(c.height_cm * 10 / p.scale_denominator, p.height_mm - 2 * kPaperMarginMm + 1e-9) << label;
  }
}

}  // namespace
}  // namespace well::plot_well
