// Plot stage: the set-up read from the document, the combined figure and each
// of its drawers (inspected through the items the canvas records), the notes'
// placement, and the stage's failure paths and picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "build_hold.h"
#include "color_utils.h"
#include "numfmt.h"
#include "plot_well/casing_drawer.h"
#include "plot_well/design_drawer.h"
#include "plot_well/guide_line.h"
#include "plot_well/notes_drawer.h"
#include "plot_well/plot_stage.h"
#include "plot_well/strata_drawer.h"
#include "png_io.h"
#include "test_support.h"

namespace well::plot_well {
namespace {

namespace fs = std::filesystem;
using test::TempWorkDir;
using test::write_file;

// Console text checks.
#define EXPECT_CONTAINS(text, part) \
  EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)
// Both arguments of these macros are expanded twice, the second time in the failure message, so
// they should be expressions without side effects.
#define EXPECT_LACKS(text, part) \
  EXPECT_EQ(std::string(text).find(part), std::string::npos) << "unexpected: " << (part) << "\nin:\n" << (text)

// Leaves room for rounding in lengths that go from centimetres to inches and back, and in sums
// such as 12.5 + 1.0 - 5.123.
constexpr double kTol = 1e-6;

// --- input files ---------------------------------------------------------

const std::string kStratHeader =
    "序号,地层名称,顶部深度_m,底部深度_m,厚度_m,映射厚度_cm,映射顶部_cm,映射底部_cm,备注\n";
// Written alone, this header makes a fluid table without rows. The whole-figure tests use it that
// way to keep the pressure line out of the figure, so that the red lines they count belong to the
// trajectory.
const std::string kFluidHeader =
    "序号,顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm,孔隙压力_gcm3,泥浆密度窗口最小值_gcm3,泥浆密度窗口最大值_"
    "gcm3\n";
const std::string kDeviationHeader = "参数名称,数值_m,直接映射_cm,映射值_cm,单位,备注\n";
const std::string kSectionHeader = "序号,顶部深度_m,底部深度_m,映射顶部_cm,映射底部_cm,备注_in\n";

// Three strata mapping 0-2501.5 m onto 0-10.0 cm; thicknesses 4.0, 5.7, 0.3.
const std::string kStrata = kStratHeader +
                            "1,表层,0.0,1500.0,1500.0,4.0,0.0,4.0,x\n"
                            "2,中层,1500.0,2500.5,1000.5,5.7,4.0,9.7,x\n"
                            "3,底层,2500.5,2501.5,1.0,0.3,9.7,10.0,x\n";

// A horizontal design: kickoff 6.0 cm, A vertical depth 7.0 cm, AB 3.0 cm.
std::string horizontal_deviation(const std::string& real_kickoff = "null") {
  // The mapped values fit together: A lies 1.0 cm below the kickoff, so the build arc is a quarter
  // circle of radius 1.0 with length 1.5708, which gives A's mapped measured depth 6.0 + 1.5708 =
  // 7.5708 and B's 10.5708 after 3.0 more. The real kickoff is mapped to a fixed 5.5 whatever
  // depth is passed, so a caller with another depth still gets a marker at 5.5.
  return kDeviationHeader +
         "造斜点深度,1800.0,6.0,6.0,m,x\n"
         "井斜角度,85.0,85.0,85.0,deg,x\n"
         "目标点A深度,2100.0,7.5708,7.5708,m,x\n"
         "目标点B深度,3000.0,10.5708,10.5708,m,x\n"
         "A点垂深,null,null,7.0,m,x\n"
         "真实造斜点深度," +
         real_kickoff + ",null," + (real_kickoff == "null" ? "null" : "5.5") +
         ",m,x\n"
         "AB点距离,900.0,3.0,3.0,m,x\n";
}

// The angle of 90 here differs on purpose-relevant grounds from the 85 in horizontal_deviation:
// load_setup picks the drawn type from the table's angle, so a deviated well with this design
// stays 9.0 cm wide.
const std::string kFullDesign =
    R"({"kickoffPoint_m": 1800, "deviationAngle_deg": 90, "targetPointA_m": 2100, "targetPointB_m": 3000})";

// Builds the programme from memory without a file, so tests can vary the document while the CSV
// tables in the folder stay the same.
WellProgramme doc_of(const std::string& text) { return WellProgramme(parse_json_text(text)); }

// Goes through a real file so that the reader under test parses the text. The file lands in the
// current directory and replaces one of the same name, so a TempWorkDir must be alive in the
// caller.
Table table_from(const std::string& name, const std::string& text) {
  write_file(name, text);
  return Table::read(name);
}
fluid_file::Table fluid_from(const std::string& name, const std::string& text) {
  return fluid_file::table_of(table_from(name, text));
}
deviation_file::Table deviation_from(const std::string& name, const std::string& text) {
  return deviation_file::table_of(table_from(name, text));
}
sections_file::Table sections_from(const std::string& name, const std::string& text, sections_file::Kind kind) {
  return sections_file::table_of(table_from(name, text), kind);
}
// Uses the stage's own file name for the table, so a second call in the same folder overwrites the
// first table.
location_file::PathTable location_from(const std::string& text) {
  return location_file::PathTable::of(table_from(location_file::kFile, text));
}

// --- recorded shapes -------------------------------------------------------

std::vector<const Item*> items_of(const Figure& fig, Item::Kind kind) {
  // The pointers lead into the figure's own list, so the figure must outlive them, and they should
  // be collected after drawing is finished. They keep drawing order, which the tests rely on when
  // they index the result.
  std::vector<const Item*> out;
  for (const auto& it : fig.items())
    if (it.kind == kind) out.push_back(&it);
  return out;
}

const Item* text_item(const Figure& fig, const std::string& text) {
  // Returns the first text that matches in full, or null. A text drawn twice is therefore found at
  // its first place, and a note that was altered, for instance by an added depth, is not found at
  // all.
  for (const auto& it : fig.items())
    if (it.kind == Item::Kind::Text && it.text == text) return &it;
  return nullptr;
}

std::vector<const Item*> lines_in(const Figure& fig, const Color& c) {
  // Colour is how the tests tell strokes apart: red for the trajectory and the pore pressure line,
  // gray for the hole, a darkened palette colour for each casing. A figure holding both red kinds
  // would mix them in one result.
  std::vector<const Item*> out;
  for (const auto& it : fig.items())
    if (it.kind == Item::Kind::Polyline && it.line.color == c) out.push_back(&it);
  return out;
}

void expect_point(Point p, double x, double y) {
  // The tolerance matches coordinates that passed through tables with four decimals; a finer one
  // would fail on the rounding of the input alone.
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
}

// The comparisons are strict, so boxes that merely share an edge do not count as intersecting.
bool intersects(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// --- set-up ----------------------------------------------------------------

// A plotter on the working directory, its console text kept.
struct Plotter {
  // The order of these members matters. Members are initialised as declared, and each later one
  // takes an earlier one: the console writes to the two streams, the context refers to the
  // console, and the plotter is built from the context.
  std::ostringstream out, err;
  ConsoleNarrator console{out, err};
  StageContext context{{}, "well_data.json", {}, console, Interrupt()};
  StratigraphyPlotter plotter{context};
  ConsoleNarrator narrator{out};  // for the drawers, into the same text
};

// The legend switches as the stage fills them in where the document gives none.
LegendSwitches legend(const Json& given = Json::object()) {
  // Wraps the switches in a small document and lets WellProgramme read them, so defaults and odd
  // values such as 0 for false are treated as they are for a real document.
  return WellProgramme(Json{{"legendConfig", given}}).legend();
}

PlotSetup setup_of(WellType type, double width_cm, LegendSwitches legend_switches = legend()) {
  PlotSetup s;
  // Built type and drawn type are set alike here. They differ in real use when a deviated well
  // reaches 89° and is drawn as a horizontal one; a test of that has to go through load_setup.
  s.well_type = s.drawn_type = type;
  s.trajectory_width_cm = width_cm;
  s.legend = std::move(legend_switches);
  return s;
}

PlotSetup straight_setup(double total_depth_m) {
  PlotSetup s = setup_of(WellType::Straight, 6.0);
  s.total_depth_m = total_depth_m;
  // The depth is kept both as a number and as text. The text is made from a JSON number, so it has
  // the form that a depth read from a document would have.
  s.total_depth_text = as_read(Json(total_depth_m));
  return s;
}

// Reads just the two tables that the combined figure needs in these tests. stratigraphy.csv and
// drilling_fluid_pressure.csv must have been written to the current folder first; a test that
// needs the deviation or casing table adds it to the result.
PlotTables tables_in_folder() {
  PlotTables t;
  t.strata = strata_file::read("");
  t.fluid = fluid_file::read("");
  return t;
}

// Checks how the document and the angle in deviationData.csv together settle the type. The type as
// built is kept, while the drawn type and the width follow the angle: 89 turns a deviated well
// into a horizontal drawing of 12.0 cm, 88.9 leaves it at 9.0 cm.
TEST(PlotterSetup, WellTypeAndTrajectoryWidth) {
  struct Case {
    std::string well_type_json;
    std::string deviation_data_json;
    std::string angle_row;
    WellType built, drawn;
    double expected_width;
    std::string message;
  };
  // This design says 45°, yet the first case expects the horizontal form from the table's 89. The
  // table's angle decides, not the document's.
  const std::string full =
      R"({"kickoffPoint_m": 1800, "deviationAngle_deg": 45, "targetPointA_m": 2100, "targetPointB_m": 3000})";
  // The first type is padded and capitalised to show that case and surrounding spaces are ignored.
  // The third leaves the kickoff null with a real kickoff beside it, which is taken instead. The
  // "vertical" case shows that an unknown type falls back to a straight well with a warning
  // listing the accepted names.
  const std::vector<Case> cases = {
      {"\" Deviated Well \"", full, "89", WellType::Deviated, WellType::Horizontal, 12.0,
       "✓ 检测到deviated well井斜角度≥89° (89°)，按horizontal well处理\n"},
      {"\"deviated well\"", full, "88.9", WellType::Deviated, WellType::Deviated, 9.0,
       "✓ deviated well模式：井身结构绘图区宽度调整为 9.0cm\n"},
      {"\"horizontal well\"",
       R"({"kickoffPoint_m": null, "REAL_kickoffPoint_m": 1800, "deviationAngle_deg": 90, "targetPointA_m": 2100, "targetPointB_m": 3000})",
       "90", WellType::Horizontal, WellType::Horizontal, 12.0,
       "✓ kickoffPoint_m为空，使用REAL_kickoffPoint_m: 1800m\n"},
      {"\"vertical\"", "", "0", WellType::Straight, WellType::Straight, 6.0,
       "⚠️ 未知的井类型: vertical（可用的值: straight well、deviated well、horizontal "
       "well、直井、定向井、水平井），"
       "默认为straight well\n"},
      {"\"straight well\"", "", "0", WellType::Straight, WellType::Straight, 6.0, "  造斜点深度: 3000m\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.well_type_json + " " + c.angle_row);
    TempWorkDir dir;
    // The file has to exist before load_setup is called, because the angle is read from it there.
    // It holds no other parameter, which is enough for choosing type and width.
    write_file("deviationData.csv",
               kDeviationHeader + "井斜角度," + c.angle_row + "," + c.angle_row + "," + c.angle_row + ",deg,x\n");
    std::string doc = "{\"wellType\": " + c.well_type_json + ", \"totalDepth_m\": 3000";
    // A case without deviation data leaves the member out altogether, which a straight well
    // allows; the horizontal well after the loop shows that the same gap is an error there.
    if (!c.deviation_data_json.empty()) doc += ", \"deviationData\": " + c.deviation_data_json;
    Plotter p;
    const PlotSetup setup = p.plotter.load_setup(doc_of(doc + "}"));
    EXPECT_EQ(setup.well_type, c.built);
    EXPECT_EQ(setup.drawn_type, c.drawn);
    EXPECT_EQ(setup.trajectory_width_cm, c.expected_width);
    EXPECT_EQ(setup.is_horizontal(), c.drawn == WellType::Horizontal);
    EXPECT_EQ(setup.total_depth_m, 3000.0);
    EXPECT_CONTAINS(p.out.str(), c.message);
    EXPECT_CONTAINS(p.out.str(), std::string("✓ 检测到井类型: ") + well_type_text(c.built) + "\n");
  }
  // A well whose construction the document does not give is refused, as the
  // trajectory stage refuses it, not drawn as a straight one.
  Plotter p;
  // The failure is recorded inside the try so that a call that returns normally is reported. An
  // exception of another type is not caught here and fails the test through the framework.
  try {
    p.plotter.load_setup(doc_of(R"({"wellType": "horizontal well", "totalDepth_m": 3000})"));
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "horizontal well 缺少必要的deviationData字段: ['kickoffPoint_m', 'deviationAngle_deg', "
              "'targetPointA_m', 'targetPointB_m']");
  }
}

// --- the switches and detail mode, as the stage reads them -------------------

void write_straight_inputs(const std::string& strata) {
  // Writes the smallest set of inputs for a whole stage run. The document's 2501.5 m agrees with
  // the last stratum of kStrata, which maps it to 10.0 cm. location.csv is left to the caller, and
  // a caller may overwrite well_data.json afterwards to add a legend.
  write_file("well_data.json", R"({"wellType": "straight well", "totalDepth_m": 2501.5})");
  write_file("stratigraphy.csv", strata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader + "1,0,2501.5,0.0,10.0,1.05,1.1,1.2\n");
  write_file("hole_sections.csv", kSectionHeader + "1,0,900,0.0,9.0,12-1/4\"\"\n");
  write_file("casing_sections.csv", kSectionHeader + "1,0,700,0.0,7.0,9-5/8\"\"\n");
}

// One hole or casing layer over a depth range, given by its drawn diameter in centimetres. A hole
// and a casing with the same n belong together, which is what gives the casing a fill thickness.
struct Layer {
  bool hole;  // else casing
  int n;
  double top_m, bottom_m, diameter_cm;
};

// location.csv of a vertical path at x = 8.6 with y = depth / 100, walls
// where each layer holds the depth, as the trajectory stage writes it.
std::string vertical_location(const std::vector<Layer>& layers, const std::vector<double>& depths) {
  // The column names carry the layer number and kind, and a casing has one column more than a
  // hole, for the fill thickness. The rows below must write their cells in the same order of
  // layers, or the values land under other names.
  std::string header =
      "序号,是否为关键点,详细说明,横坐标,纵坐标,实际深度_m,偏移角,圆心横坐标,圆心纵坐标,方向向量横坐标,方向向量纵坐标";
  for (const auto& l : layers) {
    const std::string base = "第" + std::to_string(l.n) + "层" + (l.hole ? "井筒" : "套管");
    header +=
        "," + base + "," + base + "外侧横坐标," + base + "外侧纵坐标," + base + "内侧横坐标," + base + "内侧纵坐标";
    if (!l.hole) header += "," + base + "填充厚度";
  }
  std::string out = header + "\n";
  int i = 1;
  for (double d : depths) {
    const double y = d / 100;
    out += std::to_string(i++) + ",插入点,直井段插入点,8.6," + fixed(y, 4) + "," + fixed(d, 2) +
           ",0.00,,,1.000000,-0.000000";
    for (const auto& l : layers) {
      // Both ends count as inside, so a row exactly at a layer's top or bottom has its walls. A
      // depth missing from the list gives no row, so the list must contain each top and bottom
      // that an outline is expected to reach.
      const bool present = l.top_m <= d && d <= l.bottom_m;
      const double h = l.diameter_cm / 2;
      // The walls lie half a diameter to each side of the axis: a 0.6 cm hole gets 8.3 and 8.9.
      // Where the layer is absent its five cells stay empty, so the row keeps the header's number
      // of columns.
      out += present ? "," + fixed(l.diameter_cm, 4) + "," + fixed(8.6 - h, 4) + "," + fixed(y, 4) + "," +
                           fixed(8.6 + h, 4) + "," + fixed(y, 4)
                     : std::string(",,,,,");
      if (!l.hole) {
        const Layer* hole = nullptr;
        for (const auto& o : layers)
          if (o.hole && o.n == l.n && o.top_m <= d && d <= o.bottom_m) hole = &o;
        // The thickness is half the difference of the diameters, for example (0.6 - 0.4) / 2 =
        // 0.1000. It needs a hole of the same number at this depth; without one the cell stays
        // empty.
        out += (present && hole) ? "," + fixed((hole->diameter_cm - l.diameter_cm) / 2, 4) : std::string(",");
      }
    }
    out += "\n";
  }
  return out;
}

// The line listing the legend switches.
std::string legend_listing(const std::string& out) {
  // Returns an empty string when the listing is not printed. The presence checks then fail, but a
  // check that something is absent would pass, so use both kinds on the result.
  const auto at = out.find("✓ 图例配置加载完成: ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

// Runs the whole stage with a configured code and a different key in the document. Neither may
// appear in the console text, and the list of switches must show the defaults without the key.
TEST(PlotterSetup, LegendSwitchesAndDetailModeNeverEchoTheCode) {
  TempWorkDir dir;
  write_straight_inputs(kStrata);
  // Replaces the document that write_straight_inputs has just written; the order of the two calls
  // matters.
  write_file(
      "well_data.json",
      R"({"wellType": "straight well", "totalDepth_m": 2501.5, "legendConfig": {"fill": true, "Key": "not-the-code"}})");
  const auto run = test::run_stage(main, "well_data.json", StageSettings{.detail_code = "s3cret-code"});
  ASSERT_TRUE(run.result.ok) << run.out;
  // The defaults fill in what the document leaves out; the entered code is not listed.
  const std::string listing = legend_listing(run.out);
  // The document gives just "fill". The other four come from the defaults, so this loop checks
  // that a partial legendConfig is completed and not taken as the full set.
  for (const char* on : {"fill", "holeLegend", "targetPointsLegend", "casingLegend", "kickoffLegend"})
    EXPECT_CONTAINS(listing, "'" + std::string(on) + "': True");
  EXPECT_LACKS(listing, "Key");
  EXPECT_LACKS(run.out, "s3cret-code");
  EXPECT_CONTAINS(run.out, "✓ Key未通过验证，不绘制虚拟点但使用虚拟点进行窗口调整\n");
  EXPECT_LACKS(run.out, "not-the-code") << "a wrong key is an access code too";
}

// location.csv is read once for the virtual point and the walls; a file that
// cannot be read is reported where each would have used it, and the diagram
// is still drawn.
TEST(PlotterSetup, TrajectoryPointsReadOnceAndFailuresReportedInPlace) {
  // One hole of 9.0 cm down to 900 m. The virtual point expected in the sound case is its right
  // wall at the last row: x = 8.6 + 4.5 = 13.1 and y = 900 / 100 = 9.0.
  const std::string good = vertical_location({{true, 1, 0, 900, 9.0}}, {0, 450, 900});
  const struct {
    const char* name;
    std::optional<std::string> location;
    std::vector<std::string> in_order;
  } cases[] = {
      {"missing",
       std::nullopt,
       {"⚠️ 计算虚拟点坐标失败: [Errno 2] No such file or directory: 'location.csv'", "生成地层分层图",
        "⚠️ 读取轨迹点数据失败: [Errno 2] No such file or directory: 'location.csv'"}},
      {"ragged",
       good + "4,插入点\n",
       {"⚠️ 计算虚拟点坐标失败: ", "生成地层分层图", "⚠️ 读取轨迹点数据失败: "}},
      {"sound",
       good,
       {"从location.csv计算虚拟点坐标: (13.1000, 9.0000)cm", "生成地层分层图", "✓ 成功加载轨迹点数据，共 3 个点"}},
  };
  for (const auto& c : cases) {
    TempWorkDir dir;
    // No location.csv is written here, so the case without text runs with the file absent. The
    // ragged case adds a row with two cells under the full header, which makes the whole file
    // unreadable.
    write_straight_inputs(kStrata);
    if (c.location) write_file("location.csv", *c.location);
    const auto run = test::run_stage(main, "well_data.json", StageSettings{});
    ASSERT_TRUE(run.result.ok) << c.name << "\n" << run.out;
    // The search for each message starts behind the previous one, so the loop checks the order as
    // well as the presence: the virtual point is dealt with before the column is drawn, the walls
    // after it.
    std::size_t at = 0;
    for (const auto& line : c.in_order) {
      const auto found = run.out.find(line, at);
      ASSERT_NE(found, std::string::npos) << c.name << ": missing or out of order: " << line << "\n" << run.out;
      at = found + line.size();
    }
    EXPECT_TRUE(std::filesystem::exists("well_structure_plot.png")) << c.name;
  }
}

// Pairs the key in the document with the configured code. The virtual point is computed in each
// case, since it also sets the size of the window; detail mode decides just whether it is drawn.
TEST(PlotterSetup, DetailModeFromConfiguredCode) {
  struct Case {
    const char* title;
    std::string legend_member;  // appended to the document
    std::optional<std::string> code;
    std::string message;
    std::string virtual_point;
  };
  // Expected point: the 0.6 cm hole's right wall at its bottom, 8.6 + 0.3 = 8.9 and 900 / 100 =
  // 9.0. The casing ends at 700 m and does not move it.
  const std::vector<Case> cases = {
      {"the code", R"(, "legendConfig": {"Key": "s3cret-code"})", "s3cret-code", "✓ Key验证通过，将绘制虚拟点\n",
       "✓ 绘制虚拟点: (8.9000, 9.0000)cm\n"},
      {"no legend", "", "s3cret-code", "✓ 未找到legendConfig，不绘制虚拟点但使用虚拟点进行窗口调整\n",
       "✓ 虚拟点坐标: (8.9000, 9.0000)cm，但Key验证失败，不绘制虚拟点\n"},
      // Without a configured code no key opens detail mode, not even an empty one.
      {"no code configured", R"(, "legendConfig": {"Key": ""})", std::nullopt,
       "✓ Key为''，不绘制虚拟点但使用虚拟点进行窗口调整\n",
       "✓ 虚拟点坐标: (8.9000, 9.0000)cm，但Key验证失败，不绘制虚拟点\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    write_straight_inputs(kStrata);
    write_file("well_data.json", R"({"wellType": "straight well", "totalDepth_m": 2501.5)" + c.legend_member + "}");
    write_file("location.csv",
               vertical_location({{true, 1, 0, 900, 0.6}, {false, 1, 0, 700, 0.4}}, {0, 300, 700, 900}));
    // A case without a code passes an empty optional, which is different from a code that is set.
    // The last case depends on that difference.
    const auto run = test::run_stage(main, "well_data.json", StageSettings{.detail_code = c.code});
    ASSERT_TRUE(run.result.ok) << run.out;
    EXPECT_LACKS(run.out, "s3cret-code");
    EXPECT_CONTAINS(run.out, c.message);
    EXPECT_CONTAINS(run.out, c.virtual_point);
  }
}

// A side_tracking of 0 counts as false and still as given, so its message differs from the one for
// a member left out. A wellboreStructure that is null is reported as a failure, yet the setup is
// returned with the default.
TEST(PlotterSetup, SideTrackingStatus) {
  struct Case {
    std::string structure_json;  // the wellboreStructure member, or "" for none
    bool side_tracking;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"pilotHoleGuideLine": {"side_tracking": true}})", true, "✓ 检测到侧钻状态: 侧钻\n"},
      {R"({"pilotHoleGuideLine": {"display": true, "side_tracking": 0}})", false, "✓ 检测到侧钻状态: 造斜\n"},
      {R"({"pilotHoleGuideLine": {}})", false, "✓ pilotHoleGuideLine 缺失或 side_tracking 缺失，默认侧钻状态: 造斜\n"},
      {"", false, "✓ pilotHoleGuideLine 缺失或 side_tracking 缺失，默认侧钻状态: 造斜\n"},
      {"null", false, "⚠️ 检测侧钻状态失败: wellboreStructure 应为对象，实际为"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.structure_json);
    TempWorkDir dir;
    // The folder is empty, so this also shows that load_setup returns for a document without a
    // well type when there is no deviation table to read.
    Plotter p;
    const PlotSetup setup = p.plotter.load_setup(
        doc_of(c.structure_json.empty() ? "{}" : "{\"wellboreStructure\": " + c.structure_json + "}"));
    EXPECT_EQ(setup.is_side_tracking, c.side_tracking);
    EXPECT_CONTAINS(p.out.str(), c.message);
    // The reason's tail names the actual JSON type and is not compared; this second check covers
    // the end of the same message, which states the default that was taken.
    if (c.structure_json == "null") {
      EXPECT_CONTAINS(p.out.str(), "，默认侧钻状态: 造斜\n");
    }
  }
}

TEST(PlotterSetup, ChineseFontsOfTheFigure) {
  EXPECT_EQ(plot_font_families(), (std::vector<std::string>{"SimHei", "Microsoft YaHei", "DejaVu Sans"}));
  TextStyle cjk;
  cjk.families = plot_font_families();
  // A count of zero means that the listed families between them have a glyph for each character,
  // so labels do not come out as empty boxes on the machine running the test.
  EXPECT_EQ(unknown_glyph_count("井身结构 地层 造斜点 套管: 9-5/8\" 侧钻点", cjk), 0);

  // The figure names its families itself: its texts are laid out in the CJK
  // families, not in a fallback.
  TempWorkDir dir;
  write_file("stratigraphy.csv", kStrata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader);
  Plotter p;
  PlotSetup setup = straight_setup(2501.5);
  const auto fig = p.plotter.build_combined_figure(setup, tables_in_folder(), std::nullopt, false).figure;
  for (const char* label : {"井身结构", "2502m", "1.9"}) {
    SCOPED_TRACE(label);
    const Item* item = text_item(*fig, label);
    ASSERT_NE(item, nullptr);
    // Each label is measured twice at the place where it was drawn, once in the plot's families
    // and once in a serif face. The drawn box must equal the first exactly and differ from the
    // second in size; without the second check, a measurement that ignored the family would pass
    // too.
    TextStyle in_cjk = item->text_style, in_serif = item->text_style;
    in_cjk.families = plot_font_families();
    in_serif.families = {"DejaVu Serif"};
    const Box drawn = fig->text_extent(*item), expected = fig->measure_text(item->points[0], label, in_cjk);
    EXPECT_DOUBLE_EQ(drawn.x0, expected.x0);
    EXPECT_DOUBLE_EQ(drawn.x1, expected.x1);
    EXPECT_DOUBLE_EQ(drawn.y0, expected.y0);
    EXPECT_DOUBLE_EQ(drawn.y1, expected.y1);
    // The comparison tells the families apart.
    const Box serif = fig->measure_text(item->points[0], label, in_serif);
    EXPECT_NE(std::make_pair(serif.x1 - serif.x0, serif.y1 - serif.y0),
              std::make_pair(drawn.x1 - drawn.x0, drawn.y1 - drawn.y0));
  }
}

// Up to twenty layers the fixed list is expected, at 25 the twelve-colour Set3 palette stretched
// over the layers. The last index is 24 / 25 * 12 = 11.52, cut down to 11, so the stretch stays
// inside the palette.
TEST(PlotterSetup, LayerColours) {
  const auto twenty = get_layer_colors(20);
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty.front(), color("#F5F5DC"));
  EXPECT_EQ(twenty.back(), color("#F8F8FF"));
  const auto stretched = get_layer_colors(25);
  ASSERT_EQ(stretched.size(), 25u);
  EXPECT_EQ(stretched.front(), color_utils::set3_palette()[0]);
  EXPECT_EQ(stretched[3], color_utils::set3_palette()[1]);  // 3/25*12 = 1.44
  EXPECT_EQ(stretched.back(), color_utils::set3_palette()[11]);
}

// --- combined figure and stratigraphy column -------------------------------

TEST(CombinedFigure, StraightWellSizeColumnAndTitles) {
  TempWorkDir dir;
  write_file("stratigraphy.csv", kStrata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader);
  Plotter p;
  PlotSetup setup = straight_setup(2501.5);
  const auto combined = p.plotter.build_combined_figure(setup, tables_in_folder(), std::nullopt, false);
  const Figure& fig = *combined.figure;
  EXPECT_DOUBLE_EQ(combined.height_cm, 10.0);
  // The plot area is the 5.123 cm of columns plus the 6.0 cm trajectory area, and the page adds
  // one sixtieth of that. The height follows the same rule from the 10.0 cm column.
  EXPECT_NEAR(fig.width_in() * 2.54, 11.123 + 11.123 / 60, kTol);  // 11.3084
  EXPECT_NEAR(fig.height_in() * 2.54, 10.0 + 10.0 / 60, kTol);     // 10.1667

  // Layer rectangles, names sized by thickness, depth labels at the bottoms.
  const auto rects = items_of(fig, Item::Kind::Rect);
  ASSERT_GE(rects.size(), 3u);
  // points[1] is the corner opposite the origin: the layer column's width of 2.123 and the first
  // stratum's mapped bottom of 4.0.
  expect_point(rects[0]->points[1], 2.123, 4.0);
  EXPECT_EQ(rects[0]->area.fill, color("#F5F5DC"));
  EXPECT_DOUBLE_EQ(rects[0]->area.opacity, 0.8);
  // The size follows the mapped thickness: 4.0 cm gives 8 pt, 5.7 cm gives 10 pt and 0.3 cm gives
  // 6 pt, so a thin layer gets a smaller name.
  EXPECT_DOUBLE_EQ(text_item(fig, "表层")->text_style.size_pt, 8.0);
  EXPECT_DOUBLE_EQ(text_item(fig, "中层")->text_style.size_pt, 10.0);
  EXPECT_DOUBLE_EQ(text_item(fig, "底层")->text_style.size_pt, 6.0);
  // The name stands at the centre of its layer: half of 2.123 across, and (4.0 + 9.7) / 2 = 6.85
  // down.
  expect_point(text_item(fig, "中层")->points[0], 1.0615, 6.85);
  // Depths ending in .5 are rounded to the even number, so 2500.5 is shown as 2500 and 2501.5 as
  // 2502. Rounding halves upwards would give 2501 and fail here.
  for (const char* label : {"1500m", "2500m", "2502m"}) EXPECT_NE(text_item(fig, label), nullptr) << label;
  expect_point(text_item(fig, "2502m")->points[0], -0.1, 10.0);
  EXPECT_EQ(text_item(fig, "2502m")->text_style.halign, HAlign::Right);

  // The straight design: only a red dashed vertical line to the mapped total depth.
  const auto red = lines_in(fig, color("red"));
  ASSERT_EQ(red.size(), 1u);
  EXPECT_EQ(red[0]->line.dash, Dash::Dashed);
  expect_point(red[0]->points[0], 8.6, 0);
  expect_point(red[0]->points[1], 8.6, 10.0);
  EXPECT_TRUE(items_of(fig, Item::Kind::Marker).empty());

  expect_point(text_item(fig, "地层")->points[0], 1.0615, -0.5);
  // The title is centred over the trajectory area: 5.123 + 6.0 / 2 = 8.123. Negative y is above
  // the column, since y grows downwards.
  expect_point(text_item(fig, "井身结构")->points[0], 8.123, -0.5);
  EXPECT_EQ(text_item(fig, "井身结构")->text_style.valign, VAlign::Top);
}

// Covers the two directions in which the point can enlarge the drawing. The figure keeps 0.5 cm
// below the point and 1.0 cm to its right, and build_combined_figure writes the new width back
// into the setup that is passed in.
TEST(CombinedFigure, VirtualPointDeepensAndWidens) {
  TempWorkDir dir;
  write_file("stratigraphy.csv", kStrata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader);
  {
    Plotter p;
    PlotSetup setup = straight_setup(2501.5);
    // At x = 10.0 the margin ends at 11.0, inside the area's edge of 11.123, so the width stays.
    // At y = 10.8 the height grows to 11.3, beyond the 10.0 cm column.
    const auto combined = p.plotter.build_combined_figure(setup, tables_in_folder(), VirtualPoint{10.0, 10.8}, false);
    EXPECT_DOUBLE_EQ(setup.trajectory_width_cm, 6.0);
    EXPECT_NEAR(combined.figure->height_in() * 2.54, 11.3 + 11.3 / 60, kTol);
  }
  Plotter p;
  PlotSetup setup = straight_setup(2501.5);
  // Here 12.5 + 1.0 = 13.5 lies beyond 11.123, so the area grows by 2.377 to 8.377. The title
  // moves with it, because it is centred on the new width.
  const auto fig = p.plotter.build_combined_figure(setup, tables_in_folder(), VirtualPoint{12.5, 4.0}, false).figure;
  EXPECT_NEAR(setup.trajectory_width_cm, 8.377, kTol);
  expect_point(text_item(*fig, "井身结构")->points[0], 5.123 + 8.377 / 2, -0.5);
  EXPECT_EQ(text_item(*fig, "虚拟点"), nullptr);  // not in detail mode
  EXPECT_CONTAINS(p.out.str(), "✓ 虚拟点超出井身结构绘图区，扩展宽度 2.3770cm\n");
  EXPECT_CONTAINS(p.out.str(), "  井身结构绘图区范围: [5.1230, 13.5000]cm\n");
}

// --- drilling fluid column -------------------------------------------------

TEST(DrillingFluid, LineBandAndLabels) {
  TempWorkDir dir;
  const fluid_file::Table fluid = fluid_from("f.csv", kFluidHeader + "1,500,1000,2.0,4.5,1.15,1.2,1.35\n");
  Figure fig(5, 5);
  draw_drilling_fluid_design(fig, fluid, 10.0);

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
  // The band has no edge of its own; the two light blue lines are its limits, drawn as separate
  // strokes.
  EXPECT_EQ(lines_in(fig, color("lightblue")).size(), 2u);

  // The pressure's figure ends 0.1 cm left of its line and the window's begins at the band's left
  // limit, so with these values they go to opposite sides. Both stand at the middle of the
  // interval, (2.0 + 4.5) / 2 = 3.25.
  expect_point(text_item(fig, "1.15")->points[0], 2.398, 3.25);
  EXPECT_EQ(text_item(fig, "1.15")->text_style.halign, HAlign::Right);
  expect_point(text_item(fig, "1.2-1.35")->points[0], 2.623, 3.25);
  for (const char* scale : {"1.0", "1.3", "1.6", "1.9", "2.2"}) EXPECT_NE(text_item(fig, scale), nullptr);
  expect_point(text_item(fig, "1.9")->points[0], 4.373, -0.3);
}

// --- trajectory design -----------------------------------------------------

TEST(TrajectoryDesign, HorizontalWell) {
  TempWorkDir dir;
  const deviation_file::Table deviation = deviation_from("d.csv", horizontal_deviation("1750.0"));
  std::ostringstream out;
  ConsoleNarrator narrator(out);
  Figure fig(5, 5);
  const auto res = draw_trajectory_design(fig, setup_of(WellType::Horizontal, 12.0), deviation, 12.0,
                                          VirtualPoint{13.0, 7.5}, true, narrator);
  ASSERT_TRUE(res.has_value());
  EXPECT_NEAR(res->a_y, 7.0, 1e-9);
  EXPECT_NEAR(res->kickoff_depth, 6.0, 1e-9);

  const auto red = lines_in(fig, color("red"));
  // The strokes are identified by their order in the figure, so a change in the order of drawing
  // has to be followed in the indexes below.
  ASSERT_EQ(red.size(), 4u);  // vertical, arc, hold, extension
  expect_point(red[0]->points[1], 8.6, 6.0);
  ASSERT_EQ(red[1]->points.size(), 20u);
  expect_point(red[1]->points.front(), 8.6, 6.0);
  expect_point(red[1]->points.back(), 9.6, 7.0);
  expect_point(red[2]->points[1], 12.6, 7.0);
  // The extension is 3.0 / 10 = 0.3 cm, so the line ends at 12.9 while B's marker stays at 12.6.
  expect_point(red[3]->points[1], 12.9, 7.0);  // a tenth of A-B beyond B
  expect_point(text_item(fig, "A")->points[0], 9.7, 7.0);
  expect_point(text_item(fig, "B")->points[0], 12.7, 7.0);

  const auto markers = items_of(fig, Item::Kind::Marker);
  // A real kickoff adds a marker of its own at the mapped 5.5, above the design's kickoff at 6.0,
  // and does not move the trajectory. The virtual point is there because the call passes true for
  // detail mode.
  ASSERT_EQ(markers.size(), 4u);  // A, B, real kickoff, virtual point
  expect_point(markers[0]->points[0], 9.6, 7.0);
  expect_point(markers[1]->points[0], 12.6, 7.0);
  EXPECT_EQ(markers[2]->marker.face, color("blue"));
  expect_point(markers[2]->points[0], 8.6, 5.5);
  EXPECT_EQ(markers[3]->marker.kind, MarkerKind::HollowCircle);
  expect_point(text_item(fig, "虚拟点")->points[0], 13.1, 7.5);
  EXPECT_CONTAINS(out.str(), "✓ A点坐标 = (9.6000, 7.0000)cm\n");
}

TEST(TrajectoryDesign, RealKickoffMarkerBySideTracking) {
  struct Case {
    bool side_tracking;
    std::vector<MarkerKind> kinds;  // after the A and B markers
    std::vector<Color> colours;
    std::vector<double> sizes;
  };
  // A side-tracked well marks the real kickoff with two items at one point, an orange dot and a
  // larger black cross; otherwise there is a single blue dot. Their order in the lists is the
  // order of drawing.
  const std::vector<Case> cases = {
      {true, {MarkerKind::FilledCircle, MarkerKind::Cross}, {color("orange"), color("black")}, {4, 6}},
      {false, {MarkerKind::FilledCircle}, {color("blue")}, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side_tracking);
    TempWorkDir dir;
    const deviation_file::Table deviation = deviation_from("d.csv", horizontal_deviation("1750.0"));
    PlotSetup setup = setup_of(WellType::Horizontal, 12.0);
    setup.is_side_tracking = c.side_tracking;
    std::ostringstream out;
    ConsoleNarrator narrator(out);
    Figure fig(5, 5);
    ASSERT_TRUE(draw_trajectory_design(fig, setup, deviation, 12.0, std::nullopt, false, narrator).has_value());
    const auto markers = items_of(fig, Item::Kind::Marker);
    ASSERT_EQ(markers.size(), 2 + c.kinds.size());
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      const auto& m = markers[2 + i]->marker;
      EXPECT_EQ(m.kind, c.kinds[i]);
      // A cross has strokes and no filled face, so its colour is read from the edge, while a
      // circle's is read from the face.
      EXPECT_EQ(m.kind == MarkerKind::Cross ? m.edge : m.face, c.colours[i]);
      EXPECT_DOUBLE_EQ(m.size_pt, c.sizes[i]);
      expect_point(markers[2 + i]->points[0], 8.6, 5.5);
    }
  }
}

TEST(TrajectoryDesign, IncompleteTableDrawsNothingMore) {
  TempWorkDir dir;
  // With just the kickoff row even the vertical part could be drawn, but the checks below ask for
  // no red line at all: the table is judged before the first stroke, so a refusal leaves no half
  // trajectory behind.
  const deviation_file::Table deviation = deviation_from("d.csv", kDeviationHeader + "造斜点深度,1800.0,6.0,6.0,m,x\n");
  std::ostringstream out;
  ConsoleNarrator narrator(out);
  Figure fig(5, 5);
  EXPECT_FALSE(
      draw_trajectory_design(fig, setup_of(WellType::Deviated, 9.0), deviation, 10.0, std::nullopt, false, narrator)
          .has_value());
  EXPECT_TRUE(lines_in(fig, color("red")).empty());
  EXPECT_TRUE(items_of(fig, Item::Kind::Marker).empty());
  EXPECT_CONTAINS(out.str(), "❌ 井眼轨迹数据不完整\n");
}

// Separates values that must be present from values that can be derived or are not read. For a
// horizontal well A follows from the kickoff and A's vertical depth, and B from A and the A-B
// distance, so blanks in the other cells do no harm; a row that is absent does.
TEST(TrajectoryDesign, ValuesAreNeededOnlyWhereTheConstructionReadsThem) {
  struct Case {
    const char* name;
    std::string from, to;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"no B value: B follows from A and AB", "目标点B深度,3000.0,10.5708,10.5708", "目标点B深度,null,null,null", true},
      {"no A value with A's vertical depth", "目标点A深度,2100.0,7.5708,7.5708", "目标点A深度,null,null,null", true},
      {"no angle value in a horizontal well", "井斜角度,85.0,85.0,85.0", "井斜角度,null,null,null", true},
      {"no AB value", "AB点距离,900.0,3.0,3.0", "AB点距离,900.0,null,null", false},
      {"no kickoff value", "造斜点深度,1800.0,6.0,6.0", "造斜点深度,null,null,null", false},
      {"no B row", "目标点B深度,3000.0,10.5708,10.5708,m,x\n", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    std::string text = horizontal_deviation();
    // Each "from" must occur word for word in horizontal_deviation's text. If a row there is
    // changed, find returns npos and replace throws, which shows that the case needs the same
    // change.
    text.replace(text.find(c.from), c.from.size(), c.to);
    const deviation_file::Table deviation = deviation_from("d.csv", text);
    std::ostringstream out;
    ConsoleNarrator narrator(out);
    Figure fig(5, 5);
    const auto res = draw_trajectory_design(fig, setup_of(WellType::Horizontal, 12.0), deviation, 12.0, std::nullopt,
                                            false, narrator);
    EXPECT_EQ(res.has_value(), c.drawn);
    const auto markers = items_of(fig, Item::Kind::Marker);
    if (c.drawn) {
      ASSERT_EQ(markers.size(), 2u);
      // B comes out at 9.6 + 3.0 = 12.6 in each drawn case, the same place as with a full table,
      // so leaving out a value that is not needed does not shift the drawing.
      expect_point(markers[1]->points[0], 12.6, 7.0);  // B
    } else {
      EXPECT_TRUE(markers.empty());
    }
  }
}

// --- hole and casing outlines ----------------------------------------------

std::vector<const Item*> items_in(const Figure& fig, Item::Kind kind, const Color& c) {
  std::vector<const Item*> out;
  // Lines and scatter dots keep their colour in different members. Any kind other than Polyline is
  // read as dots, so this helper is meant for Polyline and Scatter.
  for (const auto* it : items_of(fig, kind))
    if ((kind == Item::Kind::Polyline ? it->line.color : it->dots.color) == c) out.push_back(it);
  return out;
}

Color casing_line_color(int count, int k) {
  // The palette depends on how many casings there are, so count must be the number of casing
  // layers in the table under test. k counts from zero: casing 2 of 2 is (2, 1).
  return color(color_utils::darken_color(color_utils::get_casing_colors(count)[static_cast<std::size_t>(k)]));
}

// One casing inside one hole, both from the surface. The hole's outline runs down one wall and up
// the other; the casing adds a triangle at each wall of its bottom, and no hanger because it
// starts at depth 0.
TEST(HoleAndCasing, StraightWellOutlinesAndHeadTriangles) {
  TempWorkDir dir;
  const location_file::PathTable loc =
      location_from(vertical_location({{true, 1, 0, 1000, 0.6}, {false, 1, 0, 800, 0.4}}, {0, 400, 800, 1000}));
  std::ostringstream out;
  ConsoleNarrator narrator(out);
  Figure fig(5, 5);
  CasingDrawer(straight_setup(1000), narrator).draw_hole_and_casing(fig, loc);

  const auto hole = lines_in(fig, color("gray"));
  ASSERT_EQ(hole.size(), 1u);
  ASSERT_EQ(hole[0]->points.size(), 9u);  // 4 outer, 4 inner, closing point
  expect_point(hole[0]->points[0], 8.3, 0);
  expect_point(hole[0]->points[3], 8.3, 10);
  expect_point(hole[0]->points[4], 8.9, 10);
  expect_point(hole[0]->points[8], 8.3, 0);
  EXPECT_DOUBLE_EQ(hole[0]->line.opacity, 0.8);

  const auto casing = lines_in(fig, casing_line_color(1, 0));
  ASSERT_EQ(casing.size(), 3u);  // outline and two triangle outlines, no hanger
  // The casing ends at 800 m, so three of the four rows hold it: three points for each wall and
  // the closing one make 7.
  EXPECT_EQ(casing[0]->points.size(), 7u);
  const auto triangles = items_of(fig, Item::Kind::Polygon);
  ASSERT_EQ(triangles.size(), 2u);
  EXPECT_EQ(triangles[0]->area.fill, color("black"));
  // Inner wall: above and right of the bottom; outer wall: above and left.
  expect_point(triangles[0]->points[0], 8.8, 8.0);
  // Each triangle has legs of 0.2 cm from the wall at the casing's bottom, y = 8.0. One leg goes
  // up to 7.8 and the other away from the axis, to 9.0 from the wall at 8.8 and to 8.2 from the
  // wall at 8.4.
  expect_point(triangles[0]->points[1], 8.8, 7.8);
  expect_point(triangles[0]->points[2], 9.0, 8.0);
  expect_point(triangles[1]->points[1], 8.2, 8.0);
  expect_point(triangles[1]->points[2], 8.4, 7.8);
  EXPECT_TRUE(items_of(fig, Item::Kind::Scatter).empty());  // fill is off by default
  EXPECT_CONTAINS(out.str(), "✓ 第1层套管起始位置纵坐标为0，跳过悬挂器绘制\n");
}

TEST(HoleAndCasing, LinerHangersAndCasingWithoutHole) {
  struct Case {
    std::string name;
    std::vector<Layer> layers;
    // For the liner the sum is one outline, two head triangles and two squares of three lines
    // each, 9 in all. A casing whose number has no hole layer keeps the outline alone.
    std::size_t casing2_lines;  // outline, triangles, hanger squares (3 lines each)
  };
  const std::vector<Case> cases = {
      {"liner with its hole",
       {{true, 1, 0, 1000, 0.6}, {false, 1, 0, 800, 0.4}, {true, 2, 1000, 1500, 0.5}, {false, 2, 1200, 1500, 0.3}},
       1 + 2 + 6},
      {"casing without hole layer", {{true, 1, 0, 1000, 0.6}, {false, 1, 0, 800, 0.4}, {false, 2, 1200, 1500, 0.3}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    const location_file::PathTable loc =
        location_from(vertical_location(c.layers, {0, 400, 800, 1000, 1200, 1350, 1500}));
    // The depths passed above include 1200 and 1500, the liner's top and bottom, so that rows with
    // its walls exist at both ends; the hanger is placed from the top one.
    std::ostringstream out;
    ConsoleNarrator narrator(out);
    Figure fig(5, 5);
    CasingDrawer(straight_setup(1500), narrator).draw_hole_and_casing(fig, loc);
    const auto casing2 = lines_in(fig, casing_line_color(2, 1));
    ASSERT_EQ(casing2.size(), c.casing2_lines);
    if (c.casing2_lines > 1) {
      // Square at the inner wall of the top row, above and right of it.
      const auto& square = casing2[3]->points;
      ASSERT_EQ(square.size(), 5u);
      expect_point(square[0], 8.75, 12.0);
      expect_point(square[1], 8.95, 12.0);
      expect_point(square[2], 8.95, 11.8);
      expect_point(square[3], 8.75, 11.8);
      EXPECT_CONTAINS(out.str(), "✓ 绘制第2层悬挂器\n");
    } else {
      // A casing outside any hole layer gets neither head nor hanger.
      EXPECT_LACKS(out.str(), "第2层套管头三角形");
      EXPECT_LACKS(out.str(), "第2层悬挂器");
    }
  }
}

Color fill_color_of_first_casing() {
  // Uses the palette for a single casing, so it matches the dots just in figures with one casing
  // layer.
  return color(color_utils::lighten_color(color_utils::get_casing_colors(1)[0], 0.4));
}

// The annulus is (0.6 - 0.4) / 2 = 0.1 cm wide. Each wall gets a row of four dots that includes
// both ends, so they are 0.0333 apart and run from 8.8 to the hole wall at 8.9, and from 8.4 to
// 8.3.
TEST(CasingFill, DotsRunFromBothWallsIntoTheAnnulus) {
  TempWorkDir dir;
  const location_file::PathTable loc =
      location_from(vertical_location({{true, 1, 0, 1000, 0.6}, {false, 1, 0, 800, 0.4}}, {0, 400, 800, 1000}));
  std::ostringstream out;
  ConsoleNarrator narrator(out);
  Figure fig(5, 5);
  // The fill switch is off by default, so it is given here; without it the figure would hold no
  // scatter items to check.
  CasingDrawer(setup_of(WellType::Straight, 6.0, legend(parse_json_text(R"({"fill": true})"))), narrator)
      .draw_hole_and_casing(fig, loc);
  const auto dots = items_in(fig, Item::Kind::Scatter, fill_color_of_first_casing());
  ASSERT_EQ(dots.size(), 6u);  // three casing rows, two walls each
  const double inner[] = {8.8, 8.8333, 8.8667, 8.9}, outer[] = {8.4, 8.3667, 8.3333, 8.3};
  for (int k = 0; k < 4; ++k) {
    expect_point(dots[0]->points[static_cast<std::size_t>(k)], inner[k], 0);
    expect_point(dots[1]->points[static_cast<std::size_t>(k)], outer[k], 0);
  }
  EXPECT_DOUBLE_EQ(dots[0]->dots.opacity, 0.6);
  EXPECT_DOUBLE_EQ(dots[0]->dots.area_pt2, 1.0);
  EXPECT_CONTAINS(out.str(), "✓ 第1层套管选中 3 个点进行散装点填充\n");
}

// The fill runs as deep into the annulus as location.csv's fill thickness
// says; where that is no usable value (none, not above 0.001, not a number,
// or no column at all), two thirds of the head triangle's 0.2 cm leg.
TEST(CasingFill, ThicknessFallsBackToDefault) {
  // 0.2 * 2 / 3 is 0.1333 cm, the figure that the console message names. It is wider than this
  // test's annulus of 0.1 cm, so a row that falls back can be told from the row that uses its own
  // value.
  const double fallback = 0.2 * 2 / 3;
  struct Case {
    const char* title;
    bool column;                     // the file has the fill thickness column
    std::vector<std::string> cells;  // one per row
    std::vector<double> expected;
  };
  // The single usable value, 0.1000, comes first and the four unusable ones follow in the same
  // table, which shows that the fallback is taken row by row and not for the whole casing. In the
  // second case the cell is not written, as there is no column for it.
  const std::vector<Case> cases = {
      {"given and unusable values",
       true,
       {"0.1000", "0.0000", "-0.0500", "", "abc"},
       {0.1, fallback, fallback, fallback, fallback}},
      {"no such column", false, {"0.1000"}, {fallback}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    std::string text =
        "序号,是否为关键点,横坐标,纵坐标,实际深度_m,方向向量横坐标,方向向量纵坐标,"
        "第1层井筒外侧横坐标,第1层井筒外侧纵坐标,第1层井筒内侧横坐标,第1层井筒内侧纵坐标,"
        "第1层套管外侧横坐标,第1层套管外侧纵坐标,第1层套管内侧横坐标,第1层套管内侧纵坐标";
    text += c.column ? ",第1层套管填充厚度\n" : "\n";
    for (std::size_t r = 0; r < c.cells.size(); ++r) {
      const std::string y = std::to_string(r + 1);
      // The walls are the same in each row, 8.3 and 8.9 for the hole, 8.4 and 8.8 for the casing,
      // and y grows by one per row. The fill cell is thus the sole difference that can change a
      // dot's x.
      text += y + ",插入点,8.6," + y + "," + y + "00,1.0,0.0,8.3," + y + ",8.9," + y + ",8.4," + y + ",8.8," + y;
      text += c.column ? "," + c.cells[r] + "\n" : "\n";
    }
    const location_file::PathTable loc = location_from(text);
    std::ostringstream out;
    ConsoleNarrator narrator(out);
    Figure fig(5, 5);
    CasingDrawer(setup_of(WellType::Straight, 6.0, legend(parse_json_text(R"({"fill": true})"))), narrator)
        .draw_hole_and_casing(fig, loc);
    const auto dots = items_in(fig, Item::Kind::Scatter, fill_color_of_first_casing());
    // Two scatter items are expected per row, even where the thickness cell is unusable, so a bad
    // value changes the depth of the fill and does not remove it.
    ASSERT_EQ(dots.size(), 2 * c.cells.size());
    for (std::size_t r = 0; r < c.cells.size(); ++r) {
      SCOPED_TRACE(r);
      // From the inner wall at 8.8 outwards (+x), from the outer at 8.4 inwards.
      EXPECT_NEAR(dots[2 * r]->points[3].x, 8.8 + c.expected[r], 1e-12);
      EXPECT_NEAR(dots[2 * r + 1]->points[3].x, 8.4 - c.expected[r], 1e-12);
    }
    EXPECT_CONTAINS(out.str(), "✓ 使用默认套管填充厚度: 0.1333cm\n");
  }
}

// --- notes and depth legend ------------------------------------------------

// A figure laid out as the plot's: 1 drawing cm to 1 cm of paper, y downwards.
std::unique_ptr<Figure> plot_like_figure(double width_cm, double height_cm) {
  // Text extents depend on the figure's size, limits and font families together, so a test that
  // compares boxes with positions in centimetres needs all three set as the plot sets them.
  auto fig = std::make_unique<Figure>(width_cm / 2.54, height_cm / 2.54);
  fig->set_default_families(plot_font_families());
  fig->set_limits(0, width_cm, 0, height_cm, true, true);
  return fig;
}

// The notes' x is a share of the area's width: holes at a quarter, or a sixth in a horizontal
// well, and casings at three quarters in a straight well and two thirds otherwise. For the
// horizontal one that is 5.123 + 12 / 6 = 7.123 and 5.123 + 8 = 13.123.
TEST(NotesAndLegend, PositionsByWellType) {
  struct Case {
    WellType type;
    double width;
    double hole_x, casing_x;
    double deep_casing_y;  // note of the casing reaching beyond A
    bool legend;
    double legend_x;
  };
  const std::vector<Case> cases = {
      {WellType::Straight, 6.0, 6.623, 9.623, 7.5, false, 0},
      // The key-depth lines would reach left of the area ending at 7.623 / 7.123: they start at its left edge.
      {WellType::Horizontal, 12.0, 7.123, 13.123, 6.0, true, 5.273},
      {WellType::Deviated, 9.0, 7.373, 11.123, 7.5, true, 5.273},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(well_type_text(c.type));
    TempWorkDir dir;
    const sections_file::Table holes = sections_from(
        "h.csv", kSectionHeader + "1,0,500,2.0,4.0,12-1/4in\n2,500,900,4.0,9.0,\n", sections_file::Kind::Hole);
    const sections_file::Table casings = sections_from(
        "c.csv", kSectionHeader + "1,0,400,0.0,5.0,13.375\n2,0,950,0.0,8.2,9.625\n", sections_file::Kind::Casing);
    const deviation_file::Table deviation =
        c.legend ? deviation_from("d.csv", horizontal_deviation("1750.0")) : deviation_file::Table();
    const PlotSetup setup = setup_of(c.type, c.width);
    const auto fig = plot_like_figure(kTrajectoryStartCm + c.width, 10.0);
    // 7.5 and 6.0 stand for A's depth and the kickoff. The second casing ends at 8.2, beyond A, so
    // its note leaves the usual place at 60 % and goes to 7.5, or to 6.0 in a horizontal well.
    draw_hole_and_casing_notes(*fig, setup, holes, casings, 7.5, 6.0);
    draw_depth_legend(*fig, setup, deviation, 10.0);

    ASSERT_NE(text_item(*fig, "井筒: 12-1/4in"), nullptr);
    // 60 % down the section from 2.0 to 4.0 is 3.2; for the casing from 0.0 to 5.0 it is 3.0.
    expect_point(text_item(*fig, "井筒: 12-1/4in")->points[0], c.hole_x, 3.2);
    EXPECT_EQ(items_of(*fig, Item::Kind::Text).size(), c.legend ? 6u : 3u);  // the empty note draws nothing
    ASSERT_NE(text_item(*fig, "套管: 13.375"), nullptr);
    expect_point(text_item(*fig, "套管: 13.375")->points[0], c.casing_x, 3.0);
    EXPECT_EQ(text_item(*fig, "套管: 13.375")->text_style.color, color("#228B22"));
    ASSERT_NE(text_item(*fig, "套管: 9.625"), nullptr);
    expect_point(text_item(*fig, "套管: 9.625")->points[0], c.casing_x, c.deep_casing_y);
    if (c.legend) {
      // The lines are stacked from the bottom: the lowest is 0.5 cm above the 10.0 cm limit, the
      // others 0.3 cm higher each. Their x is 0.15 cm inside the area's left edge at 5.123.
      expect_point(text_item(*fig, "B: 3000.0m")->points[0], c.legend_x, 9.5);
      expect_point(text_item(*fig, "A: 2100.0m")->points[0], c.legend_x, 9.2);
      // The kickoff line shows the real kickoff of 1750.0, not the design's 1800.0, when the table
      // has one, and takes its marker's blue.
      expect_point(text_item(*fig, "造斜点: 1750.0m")->points[0], c.legend_x, 8.9);
      EXPECT_EQ(text_item(*fig, "造斜点: 1750.0m")->text_style.color, color("blue"));
      EXPECT_EQ(text_item(*fig, "B: 3000.0m")->text_style.halign, HAlign::Left);
      for (const char* line : {"B: 3000.0m", "A: 2100.0m", "造斜点: 1750.0m"})
        EXPECT_GT(fig->text_extent(*text_item(*fig, line)).x0, kTrajectoryStartCm) << line;
    }
  }
}

TEST(NotesAndLegend, SwitchesAndSideTracking) {
  TempWorkDir dir;
  const sections_file::Table holes =
      sections_from("h.csv", kSectionHeader + "1,0,500,2.0,4.0,12-1/4in\n", sections_file::Kind::Hole);
  const deviation_file::Table deviation = deviation_from("d.csv", horizontal_deviation("1750.0"));
  // One switch is given as false and the other as 0, so both spellings of "off" are covered. The
  // hole table still has a note that could be drawn, which makes the single remaining text
  // meaningful.
  PlotSetup setup = setup_of(WellType::Horizontal, 12.0,
                             legend(parse_json_text(R"({"targetPointsLegend": false, "holeLegend": 0})")));
  setup.is_side_tracking = true;
  Figure fig(5, 5);
  draw_hole_and_casing_notes(fig, setup, holes, sections_file::Table(), 7.0, 6.0);
  draw_depth_legend(fig, setup, deviation, 10.0);
  const auto texts = items_of(fig, Item::Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "侧钻点: 1750.0m");
  EXPECT_EQ(texts[0]->text_style.color, color("black"));
  // With both target lines switched off, the side-tracking line moves down to the lowest place at
  // 9.5 and leaves no gap where they would have been.
  expect_point(texts[0]->points[0], 7.623, 9.5);
}

// Casing notes that would stand on one line are set one below the other in
// depth order, in the whole figure as the stage draws it; notes that meet
// nothing stay at 60 % down their section.
TEST(NotesAndLegend, CasingNotesNeverOverlap) {
  struct Case {
    const char* title;
    std::string well_type;
    double width;
    std::string casings;             // rows of casing_sections.csv, not in depth order
    std::vector<std::string> notes;  // shallowest first
    std::vector<double> unmoved_y;   // where each note stands unless moved
    bool collide;
  };
  // In the first two cases the casings end below A at 7.0, so their notes start from one common
  // depth and have to be moved apart. In the third both end above A and stand at 2.4 and 5.2, too
  // far apart to meet.
  const std::vector<Case> cases = {
      // All three run beyond A: each is noted level with the kickoff point.
      {"horizontal",
       "horizontal well",
       12.0,
       "3,2000,3000,5.0,9.8,5-1/2\n1,0,2400,0.0,8.0,13-3/8\n2,1000,2800,3.0,9.5,9-5/8\n",
       {"套管: 13-3/8", "套管: 9-5/8", "套管: 5-1/2"},
       {6.0, 6.0, 6.0},
       true},
      // Both run beyond A: each is noted level with A.
      {"deviated",
       "deviated well",
       9.0,
       "2,1000,2800,3.0,9.5,9-5/8\n1,0,2400,0.0,8.0,13-3/8\n",
       {"套管: 13-3/8", "套管: 9-5/8"},
       {7.0, 7.0},
       true},
      {"apart",
       "deviated well",
       9.0,
       "2,1000,1500,4.0,6.0,9-5/8\n1,0,1000,0.0,4.0,13-3/8\n",
       {"套管: 13-3/8", "套管: 9-5/8"},
       {0.0 + 4.0 * 0.6, 4.0 + 2.0 * 0.6},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempWorkDir dir;
    write_file("stratigraphy.csv", kStrata);
    write_file("drilling_fluid_pressure.csv", kFluidHeader);
    write_file("deviationData.csv", horizontal_deviation());
    Plotter p;
    // The setup comes from the document, while the angle of 85 comes from the table written above.
    // This keeps the deviated cases at 9.0 cm, though the design in the document says 90; the
    // width is asserted because the notes' x depends on it.
    PlotSetup setup = p.plotter.load_setup(doc_of(
        R"({"wellType": ")" + c.well_type + R"(", "totalDepth_m": 2501.5, "deviationData": )" + kFullDesign + "}"));
    setup.legend = legend();
    ASSERT_EQ(setup.trajectory_width_cm, c.width);
    PlotTables tables = tables_in_folder();
    tables.deviation = deviation_file::read("");
    tables.casings = sections_from("casing_sections.csv", kSectionHeader + c.casings, sections_file::Kind::Casing);
    const auto fig = p.plotter.build_combined_figure(setup, tables, std::nullopt, false).figure;

    const double x = kTrajectoryStartCm + c.width * 2 / 3;
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      SCOPED_TRACE(c.notes[i]);
      const Item* note = text_item(*fig, c.notes[i]);
      ASSERT_NE(note, nullptr);
      EXPECT_DOUBLE_EQ(note->points[0].x, x);
      // The shallowest note is the one that keeps its place, and the deeper ones give way. Without
      // a collision each note has to stand exactly where it would stand alone.
      if (i == 0 || !c.collide) {
        EXPECT_NEAR(note->points[0].y, c.unmoved_y[i], 1e-9);
      }
      boxes.push_back(fig->text_extent(*note));
    }
    for (std::size_t i = 1; i < boxes.size(); ++i) {
      SCOPED_TRACE(c.notes[i]);
      // Each note is compared with all earlier ones, not just its neighbour, since a note moved
      // away from one could land on another.
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(intersects(boxes[j], boxes[i])) << c.notes[j];
      // The deeper casing's note is the lower one.
      EXPECT_GT(boxes[i].y0, boxes[i - 1].y0);
      // A moved note stands just below the one it met.
      if (c.collide) {
        // The gap is measured between the text boxes, from the bottom of the upper note to the top
        // of the lower one, so it holds whatever the height of the font.
        EXPECT_NEAR(boxes[i].y0 - boxes[i - 1].y1, kNoteGapCm, 1e-9);
      }
    }
  }
}

// --- pilot hole guide line -------------------------------------------------

const std::string kTwoLayerStrata = kStratHeader +
                                    "1,上层,0.0,1000.0,1000.0,3.3333,0.0,3.3333,x\n"
                                    "2,下层,1000.0,3000.0,2000.0,6.6667,3.3333,10.0,x\n";

// The guide line gives no depths and no diameter, so each is filled in: the top from the kickoff
// at 1800 m, the bottom from the end of the column, and the diameter from the hole section around
// the kickoff. "highlight" changes the style and leaves the geometry alone.
TEST(PilotHoleGuideLine, BothStylesFromFilledGaps) {
  struct Case {
    std::string highlight;
    Color color;
    double width, opacity;
    std::vector<double> dashes;
  };
  const std::vector<Case> cases = {
      {R"(, "highlight": true)", color("black"), 1.2, 1.0, {6, 4}},
      {"", color("gray"), 1.0, 0.7, {5, 3}},
  };
  // hole_sections_raw.csv is read for the diameter, since it has the column in millimetres. 1800 m
  // lies in the section from 1500 to 2500, hence 215.9.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highlight);
    TempWorkDir dir;
    write_file("stratigraphy.csv", kTwoLayerStrata);
    write_file("deviationData.csv", horizontal_deviation());
    write_file("hole_sections_raw.csv",
               "序号,顶部深度_m,底部深度_m,直径_mm,备注_in\n1,0,1500,311.1,a\n2,1500,2500,215.9,b\n");
    Plotter p;
    const PlotSetup setup = p.plotter.load_setup(
        doc_of(R"({"wellType": "horizontal well", "totalDepth_m": 3000, "deviationData": )" + kFullDesign + R"(,
      "wellboreStructure": {"pilotHoleGuideLine": {"display": true)" +
               c.highlight + "}}}"));
    Figure fig(5, 5);
    GuideLineDrawer(setup, p.narrator).draw_pilot_hole_guide_line(fig, kWellAxisX);
    const auto lines = items_of(fig, Item::Kind::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    // 215.9 mm is drawn as 1.0795 cm, a scale of 1 to 200, and the two lines stand half of that to
    // each side of the axis.
    EXPECT_NEAR(lines[1]->points[0].x - lines[0]->points[0].x, 1.0795, 1e-9);
    // 1800 m lies 800 of 2000 m into the lower stratum: 3.3333 + 0.4 * 6.6667 = 5.99998. The
    // strata's rounding to four decimals is why this needs the tolerance of expect_point.
    expect_point(lines[0]->points[0], 8.6 - 1.0795 / 2, 6.0);
    expect_point(lines[0]->points[1], 8.6 - 1.0795 / 2, 10.0);
    for (const auto* l : lines) {
      EXPECT_EQ(l->line.color, c.color);
      EXPECT_DOUBLE_EQ(l->line.width_pt, c.width);
      EXPECT_DOUBLE_EQ(l->line.opacity, c.opacity);
      EXPECT_EQ(l->line.dash, Dash::Custom);
      EXPECT_EQ(l->line.dash_pattern_pt, c.dashes);
    }
    EXPECT_CONTAINS(p.out.str(),
                    "✓ 导眼辅助线diameter_mm缺失，从井段数据中获取: 215.9mm (造斜点深度1800.0m所在井段)\n");
  }
}

// The kickoff lies exactly on the boundary between two hole sections. The deeper one is expected,
// as the line starts there and runs downwards: 215.9 mm, not 311.1.
TEST(PilotHoleGuideLine, SectionBoundaryAndStraightWell) {
  TempWorkDir dir;
  write_file("stratigraphy.csv", kTwoLayerStrata);
  write_file("hole_sections_raw.csv",
             "序号,顶部深度_m,底部深度_m,直径_mm,备注_in\n1,0,1800,311.1,a\n2,1800,2500,215.9,b\n");
  Plotter p;
  PlotSetup setup = p.plotter.load_setup(
      doc_of(R"({"wellType": "deviated well", "totalDepth_m": 3000, "deviationData": )" + kFullDesign + R"(,
      "wellboreStructure": {"pilotHoleGuideLine": {"display": true, "topDepth_m": 1800}}})"));
  ASSERT_EQ(setup.well_type, WellType::Deviated);
  const auto line = GuideLineDrawer(setup, p.narrator).load_and_map_pilot_hole_guide_line();
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->mapped_diameter_cm, 1.0795, 1e-12);  // the section below the shared depth
  EXPECT_NEAR(line->mapped_top_cm, 6.0, 1e-4);
  EXPECT_NEAR(line->mapped_bottom_cm, 10.0, 1e-12);
  // Turning the same setup into a straight well is enough to get no line, although "display" is
  // still true; the well type is checked besides the switch.
  setup.well_type = setup.drawn_type = WellType::Straight;
  EXPECT_FALSE(GuideLineDrawer(setup, p.narrator).load_and_map_pilot_hole_guide_line().has_value());
}

// --- stage failures --------------------------------------------------------

void write_horizontal_inputs() {
  // A complete set for a horizontal well, from which each failure case then replaces one file. A
  // case must call this first, or its damaged file would be overwritten by the sound one.
  write_file("well_data.json",
             R"({"wellType": "horizontal well", "totalDepth_m": 3000, "deviationData": )" + kFullDesign + "}");
  write_file("stratigraphy.csv", kStrata);
  write_file("drilling_fluid_pressure.csv", kFluidHeader);
  write_file("deviationData.csv", horizontal_deviation());
}

// Runs each damaged input twice, once in the process to inspect the result and once as the
// executable. The first must not create a picture, the second must keep an existing one and end
// with status 1.
TEST(PlotStage, FailuresLeaveNoImage) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::string message;                // why the stage failed, its beginning
    std::vector<std::string> expected;  // further lines
  };
  // The messages are beginnings, so a reason with a varying tail, such as the column of a JSON
  // error, can be listed. The first case writes no well type and still gets as far as the strata,
  // whose file is the one reported.
  const std::vector<Case> cases = {
      {"missing stratigraphy",
       [] { write_file("well_data.json", R"({"totalDepth_m": 2501.5})"); },
       "读取地层数据失败: [Errno 2] No such file or directory: 'stratigraphy.csv'",
       {}},
      {"incomplete deviation table",
       [] {
         write_horizontal_inputs();
         write_file("deviationData.csv", kDeviationHeader + "造斜点深度,1800.0,6.0,6.0,m,x\n");
       },
       "井眼轨迹数据不完整，无法生成组合图",
       {"❌ 井眼轨迹数据不完整\n"}},
      {"well type not text",
       [] {
         write_horizontal_inputs();
         write_file("well_data.json", R"({"wellType": 5, "totalDepth_m": 3000})");
       },
       "wellType 应为文本，实际为数字 5",
       {}},
      {"deviation data not an object",
       [] {
         write_horizontal_inputs();
         write_file("well_data.json", R"({"wellType": "horizontal well", "deviationData": [1]})");
       },
       "deviationData 应为对象，实际为列表",
       {}},
      // A document that cannot be read describes no well: no straight well is made up.
      {"invalid document",
       [] {
         write_horizontal_inputs();
         write_file("well_data.json", "{\"wellType\": ");
       },
       "读取井数据失败: JSON 格式错误（第1行第",
       {"⚠️ 读取井数据失败: JSON 格式错误（第1行第"}},
      {"document not an object",
       [] {
         write_horizontal_inputs();
         write_file("well_data.json", "[1, 2]");
       },
       "读取井数据失败: 文档顶层应为对象，实际为列表",
       {"⚠️ 读取井数据失败: 文档顶层应为对象，实际为列表\n"}},
      {"document a folder",
       [] {
         // The file has to be removed first, because a folder cannot be created under a name that
         // is in use. Opening it then fails with error 21, a different path from a file that does
         // not exist.
         write_horizontal_inputs();
         fs::remove("well_data.json");
         fs::create_directory("well_data.json");
       },
       "读取井数据失败: [Errno 21] Is a directory: 'well_data.json'",
       {"⚠️ 读取井数据失败: [Errno 21] Is a directory: 'well_data.json'\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    c.prepare();
    const auto run = test::run_stage(main);
    EXPECT_FALSE(run.result.ok);
    EXPECT_EQ(run.result.step, "图形绘制");
    EXPECT_EQ(run.result.message.rfind(c.message, 0), 0u) << run.result.message;
    EXPECT_CONTAINS(run.out, "❌ 绘图失败: " + run.result.message + "\n");
    // find returns npos, the largest value, for a line that is not there, so this single
    // comparison fails both when the line is missing and when it comes after the final message.
    for (const auto& e : c.expected) EXPECT_LT(run.out.find(e), run.out.find("❌ 绘图失败: ")) << e << "\n" << run.out;
    EXPECT_LACKS(run.out, "绘图完成");
    EXPECT_FALSE(fs::exists("well_structure_plot.png"));

    // "old" is no valid picture, just a marker: if the failing executable opened its output for
    // writing before it had succeeded, these three bytes would be gone.
    write_file("well_structure_plot.png", "old");
    const auto exe = test::run_executable("plot_well");
    EXPECT_EQ(exe.status, 1);
    EXPECT_CONTAINS(exe.out, "❌ 绘图失败: " + c.message);
    EXPECT_EQ(test::read_file("well_structure_plot.png"), "old");
  }
}

// The whole output is compared, so nothing may be printed before the usage text: the missing
// document is noticed before the stage announces any work.
TEST(PlotStage, MissingDocumentEndsWithUsage) {
  TempWorkDir dir;
  const auto r = test::run_executable("plot_well", {"absent.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "错误: 输入文件 'absent.json' 不存在\n"
            "使用方法: plot_well <well_data.json>\n"
            "示例: plot_well well_data.json\n");
}

// --- the stage executable ----------------------------------------------------

TEST(PlotStageEndToEnd, WritesTheDiagramAt300Dpi) {
  TempWorkDir dir;
  write_straight_inputs(kStrata);
  write_file("location.csv", vertical_location({{true, 1, 0, 900, 0.6}, {false, 1, 0, 700, 0.4}}, {0, 300, 700, 900}));
  const auto r = test::run_executable("plot_well");
  ASSERT_EQ(r.status, 0) << r.err;
  // 11.308 is 11.123 + 11.123 / 60, the width with its margin, while the height given is that of
  // the column itself, without one.
  EXPECT_CONTAINS(r.out, "✓ 组合图已保存到 well_structure_plot.png\n  图形尺寸: 11.308cm × 10.000cm\n");
  EXPECT_CONTAINS(r.out, "\n绘图完成！\n");
  ASSERT_TRUE(fs::exists("well_structure_plot.png")) << r.out;
  // As the file holds whole pixels per metre, 300 dpi reads back as about 299.9994, which is well
  // inside 0.01.
  const auto [dpi_x, dpi_y] = read_png_dpi("well_structure_plot.png");
  EXPECT_NEAR(dpi_x, 300, 0.01);
  EXPECT_NEAR(dpi_y, 300, 0.01);
  const RgbaImage image = read_png("well_structure_plot.png");
  // True scale: the 11.31 cm plotting rectangle plus the labels beside it.
  EXPECT_GT(image.width, 11.3 / 2.54 * 300);
  // The two limits are about 1335 and 1535 pixels. A picture scaled to a fixed size, or with wide
  // margins, would fall outside them.
  EXPECT_LT(image.width, 13.0 / 2.54 * 300);
}

// A column 4.8 m tall would be a picture of some 57,000 pixels at 300 dpi:
// it is refused with the limit named, and nothing is written.
TEST(PlotStageEndToEnd, VeryTallColumnFailsCleanly) {
  TempWorkDir dir;
  std::string strata = kStratHeader;
  // The depths are the same in each row, as just the mapped columns matter for the height here.
  // Top and bottom are computed from the index and not summed up, so 4000 steps do not gather
  // rounding errors.
  for (int i = 0; i < 4000; ++i)  // 4,000 strata of the 0.24 cm minimum: 960 cm, 113,000 pixels tall
    strata +=
        std::to_string(i + 1) + ",L,0,1,1," + "0.24," + fixed(i * 0.24, 4) + "," + fixed((i + 1) * 0.24, 4) + ",x\n";
  write_straight_inputs(strata);
  const auto r = test::run_executable("plot_well");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_CONTAINS(r.out, "❌ 绘图失败: 图高约 ");
  EXPECT_CONTAINS(r.out, " 像素（地层柱高 ");
  // The limit is taken from kMaxPictureSide, so the test follows a change of the constant; the
  // column would have to stay taller than the new limit for the refusal to occur.
  EXPECT_CONTAINS(r.out,
                  "cm，stratigraphy 共 4000 个地层），超过每边 " + std::to_string(kMaxPictureSide) + " 像素的上限");
  EXPECT_LACKS(r.out, "绘图完成");
  EXPECT_FALSE(fs::exists("well_structure_plot.png"));
}

}  // namespace
}  // namespace well::plot_well
