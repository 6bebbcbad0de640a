// Cement tops (cementTop_m of a casing): carried into the casing files only
// when some casing has one, refused with the entry named when they cannot
// be, and drawn as the annulus fill from the cement top down to the shoe,
// with the note "水泥返至 {depth}m" beside the top of that fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Location/location_stage.h"
#include "color_utils.h"
#include "data_process/data_stage.h"
#include "data_process/sections_extractor.h"
#include "plot_well/plot_stage.h"
#include "sections_file.h"
#include "test_support.h"

namespace well {
namespace {

namespace fs = std::filesystem;
using test::csv_text;
using test::read_file;
using test::TempWorkDir;
using test::write_file;

// Checks the optional cementTop_m member from the input document through to the figure. The first
// tests drive the casing extractor, the data stage and the built program, comparing CSV files and
// failure texts word for word. The drawing tests go through diagram_of, which runs the data and
// location stages and then plots, and they pick items out of the figure by colour or by leading
// text. Stages pass their results on as files under relative names, so each test creates a
// TempWorkDir before anything else and keeps it until its last check.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Json deviated_example() { return parse_json_text(read_file(test::source_path("examples/deviated_well.json"))); }
// Returns a reference into doc, so assigning through it edits the document itself. The index
// counts from 0 in document order, which need not be the row order of the casing files.
Json& casing(Json& doc, int i) { return doc["wellboreStructure"]["casingSections"][i]; }

TEST(CementTop, CasingFilesGainTheColumnsOnlyWhenACasingHasOne) {
  TempWorkDir dir;
  test::write_two_layer_stratigraphy();
  const Json doc = parse_json_text(R"({"wellboreStructure": {"casingSections": [
    {"topDepth_m": 0, "bottomDepth_m": 2000, "od_mm": 244.5, "cementTop_m": "1200"},
    {"topDepth_m": 1900, "bottomDepth_m": 2500, "od_mm": 139.7, "cementTop_m": null},
    {"topDepth_m": 0, "bottomDepth_m": 500, "od_mm": 339.7, "note_in": "13-3/8", "cementTop_m": 0}]}})");
  std::ostringstream out;
  test::DataTold told(out);
  CasingSectionsExtractor ex("well.json", doc, {{}, told});
  // Step 1 writes the raw file and step 2 the mapped one. The mapping also needs the stratigraphy
  // written above.
  ex.process_step1_extract();
  ex.process_step2_map();
  // Rows are numbered with the shallowest shoe first (500, 2000, 2500 m), not in document order.
  // The text "1200" counts as a number, null leaves its cell empty, and 0 is a real cement top,
  // not a missing one.
  EXPECT_EQ(read_file("casing_sections_raw.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,外径_mm,备注_in,水泥返高_m", "1,0,500,339.7,13-3/8,0",
                      "2,0,2000,244.5,,1200", "3,1900,2500,139.7,,"}));
  // The mapped cement top follows the same scale as the casing ends. In these rows 1900 m maps to
  // 6.25 cm and 2000 m to 6.5 cm, which is 0.0025 cm per metre, so 1200 m lies 800 × 0.0025 = 2.0
  // cm above the 2000 m shoe, at 4.5 cm. The diameter is 339.7 mm = 33.97 cm, and a twentieth of
  // that is 1.6985.
  EXPECT_EQ(read_file("casing_sections.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,长度_m,外径_cm,备注_in,映射顶部_cm,映射底部_cm,映射外径_cm,备注,"
                      "水泥返高_m,映射水泥返高_cm",
                      "1,0.0,500.0,500.0,33.97,13-3/8,0.0,2.0,1.6985,由地层0.0m-500.0m映射，外径缩放比例1:20,0.0,0.0",
                      "2,0.0,2000.0,2000.0,24.45,,0.0,6.5,1.2225,由地层0.0m-2000.0m映射，外径缩放比例1:20,1200.0,4.5",
                      "3,1900.0,2500.0,600.0,13.97,,6.25,7.75,0.6985,由地层1900.0m-2500.0m映射，外径缩放比例1:20,,"}));

  // Cement tops of null only: the files as they always were.
  const Json without = parse_json_text(R"({"wellboreStructure": {"casingSections": [
    {"topDepth_m": 0, "bottomDepth_m": 500, "od_mm": 339.7, "cementTop_m": null}]}})");
  // This run writes over the files of the first one in the same directory, so the checks below
  // also show that the two extra columns disappear again.
  CasingSectionsExtractor plain("well.json", without, {{}, told});
  plain.process_step1_extract();
  plain.process_step2_map();
  EXPECT_EQ(read_file("casing_sections_raw.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,外径_mm,备注_in", "1,0,500,339.7,"}));
  EXPECT_EQ(read_file("casing_sections.csv"),
            csv_text({"序号,顶部深度_m,底部深度_m,长度_m,外径_cm,备注_in,映射顶部_cm,映射底部_cm,映射外径_cm,备注",
                      "1,0.0,500.0,500.0,33.97,,0.0,2.0,1.6985,由地层0.0m-500.0m映射，外径缩放比例1:20"}));
}

// A cement top that is no number, or lies above the casing's top or below
// its shoe, fails the data stage naming the entry; no casing file is made.
TEST(CementTop, BadValuesFailTheStageNamingTheEntry) {
  // One bad value, the index of the casing that receives it, and the cause expected in the failure
  // text.
  struct Case {
    int casing;
    Json value;
    const char* message;
  };
  // The first three values have the wrong type and the others are out of range. 1200.5 is just
  // past the shoe at 1200 m. 2100 would fit a casing that starts at the surface, but entry 3
  // starts at 2200 m, so the limits are those of the entry itself.
  const Case cases[] = {
      {1, "abc", "wellboreStructure.casingSections[1].cementTop_m 应为数字，实际为文本 \"abc\""},
      {1, true, "wellboreStructure.casingSections[1].cementTop_m 应为数字，实际为布尔值 true"},
      {1, Json::object(), "wellboreStructure.casingSections[1].cementTop_m 应为数字，实际为对象"},
      {1, -10, "wellboreStructure.casingSections[1].cementTop_m 应在套管顶 0m 与套管鞋 1200m 之间，实际为 -10"},
      {1, 1200.5, "wellboreStructure.casingSections[1].cementTop_m 应在套管顶 0m 与套管鞋 1200m 之间，实际为 1200.5"},
      {3, 2100, "wellboreStructure.casingSections[3].cementTop_m 应在套管顶 2200m 与套管鞋 3500m 之间，实际为 2100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new directory for each case keeps files of an earlier case from deciding the existence
    // checks at the end of the loop.
    TempWorkDir dir;
    Json doc = deviated_example();
    casing(doc, c.casing)["cementTop_m"] = c.value;
    write_file("well_data.json", dump_json_pretty(doc));
    const auto run = test::run_stage(data_process::main);
    EXPECT_FALSE(run.result.ok);
    EXPECT_TRUE(run.result.ends_run);
    // The message is built from the step that failed, the cause, and the outputs that are
    // therefore not made.
    EXPECT_EQ(run.result.message,
              std::string("套管段原始数据提取: ") + c.message + "；未生成: casing_sections.csv, design_check.csv");
    EXPECT_TRUE(contains(run.out, std::string("❌ 第一步失败: ") + c.message + "\n")) << run.out;
    // Even the raw file is absent, so the value is refused before step 1 writes its output.
    EXPECT_FALSE(fs::exists("casing_sections_raw.csv"));
    EXPECT_FALSE(fs::exists("casing_sections.csv"));
  }
}

TEST(CementTop, TheProgramEndsWithTheCauseAndStatusOne) {
  TempWorkDir dir;
  Json doc = deviated_example();
  // Numeric text is accepted, as "1200" is in the first test, but a unit after the digits makes it
  // plain text.
  casing(doc, 2)["cementTop_m"] = "2300m";
  write_file("well_data.json", dump_json_pretty(doc));
  const auto r = test::run_executable("well_structure", {"well_data.json"});
  EXPECT_EQ(r.status, 1);
  const std::string cause =
      "套管段原始数据提取: wellboreStructure.casingSections[2].cementTop_m 应为数字，实际为文本 "
      "\"2300m\"；未生成: casing_sections.csv, design_check.csv\n";
  // The same cause has to appear twice: where the data stage reports it, and again as the very
  // last line, where a user looks first.
  EXPECT_TRUE(r.out.find("❌ 数据处理未完成: " + cause) != std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n失败原因（data_process）: " + cause)) << r.out;
  EXPECT_FALSE(fs::exists("well_structure_plot.png"));
}

// ---------------------------------------------------------------------------
// The drawing

plot_well::StratigraphyPlotter::Diagram diagram_of(const Json& doc) {
  // The order matters: the data stage reads this file, the location stage runs on what it
  // produced, and the plotter draws from the results of both. The failed expectations here do not
  // stop the function, so a broken stage also shows up in the checks of the caller.
  write_file("well_data.json", dump_json_pretty(doc));
  const auto data = test::run_stage(data_process::main);
  EXPECT_TRUE(data.result.ok) << data.out;
  EXPECT_TRUE(test::run_stage(location::main).result.ok);
  std::ostringstream out, err;
  ConsoleNarrator console(out, err);
  const StageContext context{{}, "well_data.json", {}, console, Interrupt()};
  return plot_well::StratigraphyPlotter(context).draw(WellProgramme::load("well_data.json"));
}

// The dots of a colour's fill, all of them.
std::vector<Point> fill_dots(const Figure& fig, const Color& fill) {
  // Dots are gathered in drawing order, which the point-by-point comparison of two figures relies
  // on. A casing is recognised only by the exact colour of its fill.
  std::vector<Point> dots;
  for (const Item& it : fig.items())
    if (it.kind == Item::Kind::Scatter && it.dots.color == fill)
      dots.insert(dots.end(), it.points.begin(), it.points.end());
  return dots;
}

std::vector<const Item*> texts_starting(const Figure& fig, const std::string& start) {
  std::vector<const Item*> texts;
  // rfind with position 0 tests for a prefix. The pointers refer to items inside the figure, so it
  // must outlive the result.
  for (const Item& it : fig.items())
    if (it.kind == Item::Kind::Text && it.text.rfind(start, 0) == 0) texts.push_back(&it);
  return texts;
}

double mapped_cement_top(int row) {
  const auto t = sections_file::read(fs::path(), sections_file::Kind::Casing);
  // The cell is dereferenced without a check, so the row, counted from 0 in file order, must be
  // one that has a cement top.
  return *t.numeric(static_cast<std::size_t>(row), sections_file::Col::MappedCementTop_cm);
}

TEST(CementTopDrawing, FillFromTheCementTopToTheShoeWithItsNote) {
  TempWorkDir dir;
  const auto colors = color_utils::get_casing_colors(4);
  // Fills use the casing's colour lightened by 0.4, so this value singles out the dots of casing
  // 1.
  const Color fill = color(color_utils::lighten_color(colors[1], 0.4));
  Json doc = deviated_example();
  doc["legendConfig"]["fill"] = false;
  casing(doc, 1)["cementTop_m"] = 700;  // the 13 3/8" casing, 0–1200 m, on the vertical part
  const auto diagram = diagram_of(doc);
  const Figure& fig = *diagram.combined.figure;
  const double top = mapped_cement_top(1);
  const double shoe =
      *sections_file::read(fs::path(), sections_file::Kind::Casing).numeric(1, sections_file::Col::MappedBottom_cm);

  const auto dots = fill_dots(fig, fill);
  ASSERT_FALSE(dots.empty()) << "filled although the fill switch is off";
  // y grows downwards with depth, so "lowest" is the smallest y, the shallowest dot, and "highest"
  // is the one nearest the shoe.
  const auto [lowest, highest] =
      std::minmax_element(dots.begin(), dots.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
  // The drawing maps through stratigraphy.csv's values, written to 4 places: 1e-4 cm is 0.01 px.
  EXPECT_GE(lowest->y, top - 1e-4) << "nothing above the cement top";
  // 2.54 / 300 is one pixel in centimetres at 300 dots per inch, about 0.0085 cm.
  EXPECT_NEAR(lowest->y, top, 2.54 / 300) << "from the cement top, to a pixel";
  EXPECT_GT(highest->y, shoe - 0.1) << "down to the shoe";
  EXPECT_EQ(fill_dots(fig, color(color_utils::lighten_color(colors[2], 0.4))).size(), 0u)
      << "others as the switch says";

  const auto notes = texts_starting(fig, "水泥返至");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->text, "水泥返至 700m");
  EXPECT_EQ(notes[0]->text_style.color, color_utils::to_color(colors[1])) << "in the casing's colour";
  EXPECT_NEAR(notes[0]->points[0].y, lowest->y, 0.05) << "level with the top of the fill";
  // The rightmost dot marks the edge of the fill, and the left edge of the note's text box must
  // lie beyond it.
  const double right_of_fill =
      std::max_element(dots.begin(), dots.end(), [](const Point& a, const Point& b) { return a.x < b.x; })->x;
  EXPECT_GT(fig.text_extent(*notes[0]).x0, right_of_fill) << "beside the fill, not on it";

  // With the fill switch on, the cemented casing keeps its cement top and the others fill whole.
  doc["legendConfig"]["fill"] = true;
  const auto switched = diagram_of(doc);
  const auto again = fill_dots(*switched.combined.figure, fill);
  // The sizes must match before the comparison, because std::equal takes no end for the second
  // range and would read past it.
  ASSERT_EQ(again.size(), dots.size());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), dots.begin(),
                         [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }));
  EXPECT_FALSE(fill_dots(*switched.combined.figure, color(color_utils::lighten_color(colors[2], 0.4))).empty());
}

TEST(CementTopDrawing, WithoutCementTopsNothingChanges) {
  TempWorkDir dir;
  Json doc = deviated_example();
  doc["legendConfig"]["fill"] = false;
  const auto diagram = diagram_of(doc);
  // With the switch off and no cement top, the figure may hold no scatter item of any colour.
  for (const Item& it : diagram.combined.figure->items()) EXPECT_NE(it.kind, Item::Kind::Scatter);
  EXPECT_TRUE(texts_starting(*diagram.combined.figure, "水泥返至").empty());
}

}  // namespace
}  // namespace well
