/*
 * Draws one well as a single PNG with a stratigraphy column, a drilling-fluid column and a
 * trajectory panel holding the design line, the hole and casing outlines, notes and legends.
 * Control runs from main() to process(), which reads the document, settles the well type and panel
 * width, loads the tables and hands them to create_combined_plot(). Well type, total depth,
 * side-tracking state and panel width are shared members, so they must be settled before drawing
 * starts. Positions are in centimetres with y growing with depth. Missing location, hole or casing
 * tables only thin the drawing out, while other failures end it with a logged message.
 */
#include "plot_well.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>

#include "files.h"
#include "numfmt.h"
#include "process.h"

namespace well::plot_well {

namespace {

// Stands for a missing number. Comparisons with NaN are false, so code that orders or picks values
// has to test for it with isnan first.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string f4(double v) { return fixed(v, 4); }

// A cell as a number for arithmetic: missing gives NaN (it then flows through
// like a missing value would), text that is no number is a failure.
double num(const Cell& cell) {
  // The order matters: a numeric cell is used as it is, a missing one becomes NaN before its text
  // is looked at, and only then is text parsed. Text that fails to parse throws, and the nearest
  // catch decides how much of the drawing is lost.
  if (auto v = cell.number()) return *v;
  if (cell.missing()) return kNaN;
  if (auto v = parse_number(cell.s)) return *v;
  throw std::runtime_error("could not convert string to float: '" + cell.s + "'");
}

double num(const Table& t, std::size_t row, const std::string& column) { return num(t.cell(row, column)); }

// Row order of a table sorted by a numeric column, ascending; equal keys keep
// their order and missing keys go last.
std::vector<std::size_t> sorted_rows(const Table& t, const std::string& column) {
  const std::size_t col = t.column_index(column);
  std::vector<std::pair<double, std::size_t>> keyed;
  for (std::size_t r = 0; r < t.row_count(); ++r) keyed.push_back({num(t.cell(r, col)), r});
  // The two NaN tests keep this a valid ordering. With a plain less-than, NaN would count as equal
  // to every key, which breaks what std::stable_sort requires. Keys 3, NaN, 1 in rows 0, 1, 2 give
  // the order 2, 0, 1.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (std::isnan(a.first)) return false;
    if (std::isnan(b.first)) return true;
    return a.first < b.first;
  });
  std::vector<std::size_t> out;
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

// A presentation switch is on for true, a non-zero number or non-empty text.
bool truthy(const Json& v) {
  // Text is judged by being non-empty, not by its meaning, so the string "false" or "0" switches
  // on while the number 0, null, an empty array and an empty object switch off.
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// Returns a pointer into the given object, usable only while that object lives and keeps the
// member. Null means the key is absent or obj is no object; a member that is present but null
// still gives a pointer, so callers test for that separately.
const Json* member(const Json& obj, const std::string& key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}



// Takes numbers and text that parses as a number. Anything else, including true, false and null,
// throws with the value in the message.
double json_number(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    if (auto d = parse_number(v.get<std::string>())) return *d;
  }
  throw std::runtime_error("could not convert to float: " + py_str(v));
}

// Collects the stroke settings in one call. The width is in points, unlike the coordinates, which
// are in centimetres.
LineStyle line_style(const Color& c, double width, double opacity = 1.0, Dash dash = Dash::Solid) {
  LineStyle s;
  s.color = c;
  s.width_pt = width;
  s.opacity = opacity;
  s.dash = dash;
  return s;
}

TextStyle text_style(double size, bool bold, const Color& c, HAlign h, VAlign v) {
  TextStyle s;
  s.size_pt = size;
  s.bold = bold;
  s.color = c;
  s.halign = h;
  s.valign = v;
  return s;
}

MarkerStyle marker_style(MarkerKind kind, double size, const Color& face, const Color& edge, double edge_width = 1.0) {
  MarkerStyle m;
  m.kind = kind;
  m.size_pt = size;
  m.face = face;
  m.edge = edge;
  m.edge_width_pt = edge_width;
  return m;
}

// An empty list counts as finite, so callers that need at least one point must check that
// themselves.
bool finite_points(const std::vector<Point>& pts) {
  return std::all_of(pts.begin(), pts.end(), [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Shapes with a missing coordinate are left out rather than handed to the
// renderer.
void draw_line(Figure& ax, std::vector<Point> pts, const LineStyle& s) {
  // One missing coordinate drops the whole line and not just the segment touching it, so a gap in
  // the data never shows as a shortcut between its neighbours.
  if (finite_points(pts)) ax.polyline(std::move(pts), s);
}
void draw_text(Figure& ax, Point at, std::string text, const TextStyle& s) {
  if (finite_points({at})) ax.text(at, std::move(text), s);
}
void draw_marker(Figure& ax, Point at, const MarkerStyle& s) {
  if (finite_points({at})) ax.marker(at, s);
}

const Color kBlack = color("black");
const Color kWhite = color("white");
const Color kRed = color("red");
const Color kBlue = color("blue");
const Color kGray = color("gray");
const Color kLightBlue = color("lightblue");
const Color kOrange = color("orange");
const Color kPurple = color("purple");

// Holds twenty entries, the same number get_layer_colors() uses as its limit for indexing this
// list directly. Shortening the list without lowering that limit would read past its end.
const std::vector<std::string> kLayerColors = {
    "#F5F5DC", "#DEB887", "#D2B48C", "#BC8F8F", "#F4A460", "#CD853F", "#D2691E", "#A0522D", "#8B4513", "#696969",
    "#778899", "#708090", "#2F4F4F", "#B0C4DE", "#87CEEB", "#87CEFA", "#ADD8E6", "#E0FFFF", "#F0FFFF", "#F8F8FF"};

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and inputs

StratigraphyPlotter::StratigraphyPlotter(std::string stratigraphy_csv_, std::string drilling_fluid_csv_,
                                         std::string deviation_csv_, std::string hole_sections_csv_,
                                         std::string casing_sections_csv_, std::string well_data_json_,
                                         std::string location_csv_)
    : stratigraphy_csv(std::move(stratigraphy_csv_)),
      drilling_fluid_csv(std::move(drilling_fluid_csv_)),
      deviation_csv(std::move(deviation_csv_)),
      hole_sections_csv(std::move(hole_sections_csv_)),
      casing_sections_csv(std::move(casing_sections_csv_)),
      well_data_json(std::move(well_data_json_)),
      location_csv(std::move(location_csv_)) {
  // Runs in the body because it reads the document through well_data_json, which the initialiser
  // list has to set first. The switches are therefore fixed at construction, before process()
  // reads the document again for everything else.
  legend_config = load_legend_config();
}

// A document that cannot be read becomes an empty object instead of an exception, so callers carry
// on with their defaults and the failure shows only in the log.
Json StratigraphyPlotter::load_well_data() {
  try {
    return load_json_file(well_data_json);
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取井数据失败: " << e.what() << "\n";
    return Json::object();
  }
}

// The document's legendConfig entries win and the defaults fill only the gaps. Any failure on the
// way drops the document's entries altogether and leaves the plain defaults, so the four legends
// are on and the casing fill is off.
Json StratigraphyPlotter::load_legend_config() {
  static const std::vector<std::pair<std::string, bool>> defaults = {{"casingLegend", true},
                                                                     {"holeLegend", true},
                                                                     {"kickoffLegend", true},
                                                                     {"targetPointsLegend", true},
                                                                     {"fill", false}};
  Json config = Json::object();
  try {
    const Json doc = load_well_data();
    if (!doc.is_object()) throw std::runtime_error("井数据顶层不是对象");
    if (const Json* given = member(doc, "legendConfig")) {
      if (!given->is_object()) throw std::runtime_error("legendConfig不是对象");
      // Copies the whole object, so keys outside the default list are kept and switch_on() can see
      // them too.
      config = *given;
    }
    // Only absent keys are filled. A key given as null stays null, and truthy() then reads it as
    // off even where the default is on.
    for (const auto& [key, value] : defaults)
      if (!config.contains(key)) config[key] = value;
    // The access code a user entered is never echoed.
    Json shown = config;
    shown.erase("Key");
    std::cout << "✓ 图例配置加载完成: " << py_str(shown) << "\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 加载图例配置失败，使用默认配置: " << e.what() << "\n";
    // Starts again from an empty object because config may already hold the document's entries
    // when the exception arrives.
    config = Json::object();
    for (const auto& [key, value] : defaults) config[key] = value;
  }
  return config;
}

// A key found neither in the document nor among the defaults counts as off, so a new switch that
// should start on needs an entry in the defaults list.
bool StratigraphyPlotter::switch_on(const std::string& key) const {
  const Json* v = member(legend_config, key);
  return v != nullptr && truthy(*v);
}

// Decides between side-tracking and ordinary kickoff, which changes the kickoff marker and the
// wording of the depth legend. It reads the well_data member, so detect_well_type() calls it only
// after storing the document there. Failures are logged and count as ordinary kickoff.
void StratigraphyPlotter::detect_side_tracking_status() {
  try {
    // An absent member counts as empty; one that is present must be an
    // object, so a null one is a failure like any other non-object.
    const Json* structure = member(well_data, "wellboreStructure");
    if (structure != nullptr && !structure->is_object()) throw std::runtime_error("wellboreStructure不是对象");
    const Json* guide = structure ? member(*structure, "pilotHoleGuideLine") : nullptr;
    // An absent, null, empty or non-object guide line falls to the else branch. Inside this branch
    // a guide without side_tracking also gives false.
    if (guide != nullptr && guide->is_object() && !guide->empty()) {
      const Json* st = member(*guide, "side_tracking");
      is_side_tracking = st != nullptr && truthy(*st);
      std::cout << "✓ 检测到侧钻状态: " << (is_side_tracking ? "侧钻" : "造斜") << "\n";
    } else {
      is_side_tracking = false;
      std::cout << "✓ pilotHoleGuideLine 缺失或 side_tracking 缺失，默认侧钻状态: 造斜\n";
    }
  } catch (const std::exception& e) {
    std::cout << "⚠️ 检测侧钻状态失败: " << e.what() << "，默认侧钻状态: 造斜\n";
    is_side_tracking = false;
  }
}

// Stores the document and total depth in members, sets the side-tracking state and returns the
// type the drawing will use. Types it doesn't know, an empty type and incomplete deviation data
// come back as "straight well", while a top level or deviationData that is not an object throws
// and ends the drawing.
std::string StratigraphyPlotter::detect_well_type(const Json& data) {
  if (!data.is_object()) throw std::runtime_error("井数据顶层应该是一个对象");
  // Works on a copy, since the kickoff fallback below writes into deviationData. Later steps read
  // this member and so see the filled-in value, while the caller's document stays unchanged.
  well_data = data;
  const Json* total = member(well_data, "totalDepth_m");
  total_depth_value = total ? *total : Json(0);
  // Two forms of the depth are kept: the JSON value for printing as it was written, and a double
  // for arithmetic. A depth given as text such as "3500" is printed in full but leaves the double
  // at 0, which later code treats as no depth.
  total_depth_m = total && total->is_number() ? total->get<double>() : 0.0;
  std::cout << "✓ 总井深: " << py_str(total_depth_value) << "m\n";

  detect_side_tracking_status();

  const std::string type = normalized_well_type(well_data);
  if (type.empty()) return "straight well";
  if (type == "horizontal well" || type == "deviated well") {
    // Receives the kickoff fallback when the document has no deviationData. It is dropped on
    // return, but it lets the field check below run the same way; the angle and both targets are
    // then missing and the well is drawn as straight.
    Json detached = Json::object();
    Json* deviation = &detached;
    if (well_data.contains("deviationData")) {
      deviation = &well_data["deviationData"];
      if (!deviation->is_object()) throw std::runtime_error("deviationData字段应该是一个对象");
    }
    // The fallback order is the real kickoff point, then a positive total depth, then 0. Because
    // the chosen value is written back, the check below no longer finds kickoffPoint_m missing.
    if (!is_given(member(*deviation, "kickoffPoint_m"))) {
      Json kickoff;
      if (const Json* real = member(*deviation, "REAL_kickoffPoint_m")) {
        kickoff = *real;
        std::cout << "✓ kickoffPoint_m为空，使用REAL_kickoffPoint_m: " << py_str(kickoff) << "m\n";
      } else if (total_depth_m > 0) {
        // Uses the JSON value and not the double, so the number keeps the document's own form when
        // printed.
        kickoff = total_depth_value;
        std::cout << "✓ kickoffPoint_m为空，使用totalDepth_m: " << py_str(kickoff) << "m\n";
      } else {
        kickoff = 0;
        std::cout << "✓ kickoffPoint_m为空，使用默认值0\n";
      }
      (*deviation)["kickoffPoint_m"] = kickoff;
    }
    Json missing = Json::array();
    // Only the presence of the key counts here; a key holding null passes. Values that are really
    // missing are caught later by design_complete(), from the deviation table.
    for (const char* key : {"kickoffPoint_m", "deviationAngle_deg", "targetPointA_m", "targetPointB_m"})
      if (!deviation->contains(key)) missing.push_back(key);
    if (!missing.empty()) {
      std::cout << "❌ " << type << " 缺少必要的deviationData字段: " << py_str(missing) << "\n";
      // Falling back here has wide effects: load_deviation_data() skips its file, the panel takes
      // the narrow width and the design line becomes a plain vertical.
      return "straight well";
    }
    return type;
  }
  if (type == "straight well") {
    // This branch writes only to the log. The straight design line gets its depth in
    // draw_trajectory_design(), from total_depth_m.
    const std::string t = py_str(total_depth_value);
    std::cout << "✓ 直井模式：设置deviationData默认值\n"
              << "  井斜角度: 0度\n"
              << "  造斜点深度: " << t << "m\n"
              << "  目标点A深度: " << t << "m\n"
              << "  A点垂深: " << t << "m\n"
              << "  真实造斜点深度: " << t << "m\n"
              << "  目标点B深度: " << t << "m\n"
              << "  AB点距离: 0m\n";
    return "straight well";
  }
  std::cout << "⚠️ 未知的井类型: " << type << "，默认为straight well\n";
  return "straight well";
}

// Sets the panel width to 12, 9 or 6 cm and decides is_horizontal_well. It needs well_type and has
// to run before the figure is built, since the panel's background, labels and legends are placed
// from this width.
void StratigraphyPlotter::adjust_trajectory_width() {
  bool treat_as_horizontal = false;
  if (well_type == "deviated well") {
    try {
      const Table t = Table::read(deviation_csv);
      for (std::size_t r = 0; r < t.row_count(); ++r) {
        // The first row with the angle's name settles the question; the break below ends the
        // search whether or not it has a value.
        if (t.cell(r, "参数名称").str() != "井斜角度") continue;
        const Cell& angle = t.cell(r, "映射值_cm");
        // Although the column is named for centimetres, this row holds an angle in degrees. A
        // deviated well at 89 is handled as horizontal and gets 12 cm, while one at 88.9 stays
        // deviated with 9 cm. A missing angle also stays deviated.
        if (!angle.missing() && num(angle) >= 89) {
          treat_as_horizontal = true;
          std::cout << "✓ 检测到deviated well井斜角度≥89° (" << angle.str() << "°)，按horizontal well处理\n";
        }
        break;
      }
    } catch (const std::exception& e) {
      std::cout << "⚠️ 读取井斜角度失败: " << e.what() << "，按常规deviated well处理\n";
    }
  }
  // A steep deviated well sets the horizontal flag but keeps "deviated well" in well_type. Code
  // further down must therefore test the flag for the layout and the type only for telling
  // straight wells apart.
  if (well_type == "horizontal well" || treat_as_horizontal) {
    trajectory_width_cm = 12.0;
    is_horizontal_well = true;
  } else if (well_type == "deviated well") {
    trajectory_width_cm = 9.0;
    is_horizontal_well = false;
  } else {
    trajectory_width_cm = 6.0;
    is_horizontal_well = false;
  }
}

// Without strata there is no figure height, so a read failure is passed on with a prefix and ends
// the drawing in process().
Table StratigraphyPlotter::load_stratigraphy_data() {
  try {
    Table t = Table::read(stratigraphy_csv);
    std::cout << "✓ 成功加载 " << t.row_count() << " 个地层数据\n";
    return t;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取地层数据失败: ") + e.what());
  }
}

// Treated as essential like the strata: the failure is rethrown with its own prefix, so the log
// tells which table was at fault.
Table StratigraphyPlotter::load_drilling_fluid_data() {
  try {
    Table t = Table::read(drilling_fluid_csv);
    std::cout << "✓ 成功加载 " << t.row_count() << " 个钻井液段数据\n";
    return t;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取钻井液数据失败: ") + e.what());
  }
}

// A straight well gets an empty table without touching the file. That is enough, because its
// design line comes from the total depth and draw_depth_legend() simply finds no rows.
Table StratigraphyPlotter::load_deviation_data() {
  if (well_type == "straight well") {
    std::cout << "✓ 直井模式：跳过井眼轨迹数据加载\n";
    return Table();
  }
  try {
    Table t = Table::read(deviation_csv);
    std::cout << "✓ 成功加载井眼轨迹数据\n";
    return t;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取井眼轨迹数据失败: ") + e.what());
  }
}

// A failure here costs only part of the drawing. The empty table makes draw_trajectory_design()
// skip the outlines and, with them, the pilot hole guide line.
Table StratigraphyPlotter::load_location_data() {
  try {
    Table t = Table::read(location_csv);
    std::cout << "✓ 成功加载轨迹点数据，共 " << t.row_count() << " 个点\n";
    return t;
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取轨迹点数据失败: " << e.what() << "\n";
    return Table();
  }
}

// An empty table after a failure means no hole notes; the outlines are unaffected because they
// come from the trajectory points.
Table StratigraphyPlotter::load_hole_sections_data() {
  try {
    Table t = Table::read(hole_sections_csv);
    std::cout << "✓ 成功加载 " << t.row_count() << " 个井筒段数据\n";
    return t;
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取井筒段数据失败: " << e.what() << "\n";
    return Table();
  }
}

// As with the hole sections, a failure only removes the notes, here those of the casings.
Table StratigraphyPlotter::load_casing_sections_data() {
  try {
    Table t = Table::read(casing_sections_csv);
    std::cout << "✓ 成功加载 " << t.row_count() << " 个套管段数据\n";
    return t;
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取套管段数据失败: " << e.what() << "\n";
    return Table();
  }
}

// Returns exactly one colour per layer, so the caller can index the result by layer position. Zero
// or a negative count gives an empty list.
std::vector<Color> StratigraphyPlotter::get_layer_colors(int num_layers) {
  std::vector<Color> out;
  if (num_layers <= 0) return out;
  if (num_layers <= 20) {
    for (int i = 0; i < num_layers; ++i) out.push_back(color(kLayerColors[static_cast<std::size_t>(i)]));
    return out;
  }
  // Beyond the fixed list, Set3 is stretched over all layers.
  for (int i = 0; i < num_layers; ++i) {
    // The share stays below 1, so the index runs from 0 to 11 at most. With 24 layers, layer 3
    // gives 0.125 * 12 = 1.5 and takes entry 1, while layer 23 gives 11.5 and takes entry 11.
    const double share = static_cast<double>(i) / num_layers;
    out.push_back(set3_palette()[static_cast<std::size_t>(share * 12)]);
  }
  return out;
}

// The answer decides only whether the virtual point's marker and label are drawn. The point
// enlarges the figure in either case, so both modes share the same layout.
bool StratigraphyPlotter::decide_detail_mode() const {
  const Json* config = member(well_data, "legendConfig");
  if (config == nullptr) {
    std::cout << "✓ 未找到legendConfig，不绘制虚拟点但使用虚拟点进行窗口调整\n";
    return false;
  }
  const Json* key = member(*config, "Key");
  if (key != nullptr && key->is_string() && is_detail_access_code(key->get<std::string>())) {
    std::cout << "✓ Key验证通过，将绘制虚拟点\n";
    return true;
  }
  std::cout << "✓ Key为'" << (key ? py_str(*key) : std::string("None"))
            << "'，不绘制虚拟点但使用虚拟点进行窗口调整\n";
  return false;
}

// ---------------------------------------------------------------------------
// Combined figure and stratigraphy column

std::unique_ptr<Figure> StratigraphyPlotter::build_combined_figure(const Table& strat_df, const Table& fluid_df,
                                                                   const Table& deviation_df,
                                                                   const Table& hole_sections_df,
                                                                   const Table& casing_sections_df,
                                                                   std::optional<VirtualPoint> virtual_point,
                                                                   bool draw_virtual_point) {
  // Starts as NaN so that a table without a single usable bottom leaves H as NaN. The size check
  // below then refuses it, instead of a figure of height 0 being made.
  double H = kNaN;
  const std::size_t bottom_col = strat_df.column_index("映射底部_cm");
  for (std::size_t r = 0; r < strat_df.row_count(); ++r) {
    const double b = num(strat_df.cell(r, bottom_col));
    if (!std::isnan(b) && (std::isnan(H) || b > H)) H = b;
  }
  if (virtual_point) {
    // Keeps at least 0.5 cm below the virtual point: with strata ending at 20.0 and the point at
    // 19.8, H becomes 20.3. A NaN height is left alone so that the size check still sees it.
    H = std::isnan(H) ? H : std::max(H, virtual_point->y + 0.5);
    const double start = trajectory_start_cm();
    const double end = start + trajectory_width_cm;
    if (virtual_point->x > end) {
      // Moves the right edge to 1 cm beyond the point. With the panel ending at 15.0 and the point
      // at 15.4, extra is 1.4 and the new edge is 16.4.
      const double extra = virtual_point->x - end + 1.0;
      const double old_width = trajectory_width_cm;
      // Changes the shared member and not a local, because backgrounds, titles, notes and legends
      // all work from it. This has to happen before the first shape is drawn, or parts would be
      // placed for different widths.
      trajectory_width_cm += extra;
      std::cout << "✓ 虚拟点超出井身结构绘图区，扩展宽度 " << f4(extra) << "cm\n"
                << "  原宽度: " << f4(old_width) << "cm\n"
                << "  新宽度: " << f4(trajectory_width_cm) << "cm\n"
                << "  虚拟点X坐标: " << f4(virtual_point->x) << "cm\n"
                << "  井身结构绘图区范围: [" << f4(start) << ", " << f4(start + trajectory_width_cm) << "]cm\n";
    }
  }
  const double W = layer_width_cm + drilling_fluid_width_cm + trajectory_width_cm;
  // Adds a margin of one sixtieth on the right, and the next line does the same at the bottom: a
  // width of 24 cm becomes 24.4 cm.
  const double x_max = W + W / 60.0;
  const double y_max = H + H / 60.0;
  // Besides zero and negative sizes, this stops a NaN height from strata without usable depths.
  // The message gives the size in inches, the unit the figure is made in.
  if (!std::isfinite(x_max) || !std::isfinite(y_max) || x_max <= 0 || y_max <= 0) {
    throw std::runtime_error("figure size must be positive finite not (" + real_form(x_max / 2.54) + ", " +
                             real_form(y_max / 2.54) + ")");
  }

  // Kept in a member because create_combined_plot() reports the height after this method has
  // returned, and the virtual point may have raised it above the strata's own depth.
  figure_height_cm_ = H;
  // Centimetres are divided by 2.54 to get inches, so a total width of 25.4 cm gives a figure 10
  // inches wide.
  auto fig = std::make_unique<Figure>(x_max / 2.54, y_max / 2.54);
  fig->set_axes_rect(0, 0, 1, 1);
  fig->set_default_families(font_families);
  Figure& ax = *fig;

  draw_stratigraphy_column(ax, strat_df);
  draw_drilling_fluid_design(ax, fluid_df, H);
  const Table location_df = load_location_data();
  const auto result = draw_trajectory_design(ax, deviation_df, H, virtual_point, &location_df, draw_virtual_point);
  // Throwing here means nothing is saved: an incomplete design line ends the run with a message
  // instead of leaving a half-finished picture.
  if (!result) throw std::runtime_error("井眼轨迹数据不完整，无法生成组合图");
  // Has to follow the trajectory, whose result supplies A's position and the kickoff depth used to
  // place the casing notes.
  draw_hole_and_casing_notes(ax, hole_sections_df, casing_sections_df, H, result->a_y, result->kickoff_depth);
  draw_depth_legend(ax, deviation_df, H);

  // The drawing area starts at 0 on both axes. The column titles at y = -0.5 and the depth labels
  // at x = -0.1 lie outside these limits on purpose of their placement beside the panels.
  ax.set_limits(0, x_max, 0, y_max, true, true);
  if (virtual_point) {
    std::cout << "✓ 使用基础显示区域:\n"
              << "  虚拟点坐标: (" << f4(virtual_point->x) << ", " << f4(virtual_point->y) << ")cm\n"
              << "  显示区域: X[0, " << f4(x_max) << "]cm, Y[0, " << f4(y_max) << "]cm\n";
  }
  const TextStyle title = text_style(12, true, kBlack, HAlign::Center, VAlign::Top);
  draw_text(ax, {layer_width_cm / 2, -0.5}, "地层", title);
  draw_text(ax, {trajectory_start_cm() + trajectory_width_cm / 2, -0.5}, "井身结构", title);
  return fig;
}

void StratigraphyPlotter::create_combined_plot(const Table& strat_df, const Table& fluid_df,
                                               const Table& deviation_df, const Table& hole_sections_df,
                                               const Table& casing_sections_df, const std::string& output_file,
                                               std::optional<VirtualPoint> virtual_point, bool draw_virtual_point) {
  const auto fig = build_combined_figure(strat_df, fluid_df, deviation_df, hole_sections_df, casing_sections_df,
                                         virtual_point, draw_virtual_point);
  fig->save_png(output_file, 300, true, 0.0);
  // The width is added up again only after building, since build_combined_figure() may have
  // widened the trajectory panel.
  const double W = layer_width_cm + drilling_fluid_width_cm + trajectory_width_cm;
  const double H = figure_height_cm_;
  std::cout << "✓ 组合图已保存到 " << output_file << "\n"
            << "  图形尺寸: " << fixed(W + W / 60.0, 3) << "cm × " << fixed(H, 3) << "cm\n";
  // No on-screen display is offered: the saved image is the product.
}

// Layers are handled from top to bottom, so colours follow depth and not the order of rows in the
// file. A layer without a usable top or thickness still takes up its colour but gets no rectangle,
// name or depth label.
void StratigraphyPlotter::draw_stratigraphy_column(Figure& ax, const Table& strat_df) {
  const auto order = sorted_rows(strat_df, "映射顶部_cm");
  const auto colors = get_layer_colors(static_cast<int>(order.size()));
  const TextStyle depth_style = text_style(7, true, kBlack, HAlign::Right, VAlign::Center);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t r = order[i];
    const double top = num(strat_df, r, "映射顶部_cm");
    const double t = num(strat_df, r, "映射厚度_cm");
    AreaStyle area;
    area.fill = colors[i];
    area.edge = kBlack;
    area.edge_width_pt = 1;
    area.opacity = 0.8;
    if (std::isfinite(top) && std::isfinite(t)) ax.rect(0, top, layer_width_cm, t, area);

    // The name's size follows the layer's thickness within 6 to 10 points: 2.5 cm would give 5 and
    // is raised to 6, 4 cm gives 8, and 7 cm would give 14 and is cut to 10.
    const double name_size = std::clamp(2 * t, 6.0, 10.0);
    draw_text(ax, {layer_width_cm / 2, top + t / 2}, strat_df.cell(r, "地层名称").str(),
            text_style(name_size, true, kBlack, HAlign::Center, VAlign::Center));

    const double bottom_m = num(strat_df, r, "底部深度_m");
    // A missing bottom depth ends the whole drawing, unlike missing mapped values, which only drop
    // shapes. The check must come before the cast below, because converting NaN to an integer is
    // undefined.
    if (!std::isfinite(bottom_m)) throw std::runtime_error("cannot convert float NaN to integer");
    // Rounds before the cast, which by itself would cut 1999.7 down to 1999 instead of giving
    // 2000.
    const auto depth = static_cast<long long>(round_half_even(bottom_m));
    draw_text(ax, {-0.1, top + t}, std::to_string(depth) + "m", depth_style);
  }
}

// Draws one band per fluid section: pore pressure as a red line and the mud density window as a
// shaded strip with its two edges. The horizontal position stands for density and the vertical one
// for mapped depth.
void StratigraphyPlotter::draw_drilling_fluid_design(Figure& ax, const Table& fluid_df, double total_height_cm) {
  const double x0 = layer_width_cm;
  const double width = drilling_fluid_width_cm;
  // Maps densities 1.0 to 2.2 onto the column's width: 1.0 is the left edge, 1.6 the middle and
  // 2.2 the right edge. Values outside that range are not clipped and land outside the column.
  auto density_to_x = [&](double density) { return x0 + (density - 1.0) / 1.2 * width; };

  AreaStyle background;
  background.fill = kWhite;
  background.edge = kBlack;
  background.edge_width_pt = 1;
  ax.rect(x0, 0, width, total_height_cm, background);

  const TextStyle scale_style = text_style(8, false, kBlack, HAlign::Center, VAlign::Top);
  // The five labels are 0.3 apart, a quarter of the 1.2 span, so they sit at equal distances. They
  // must be changed together with density_to_x.
  for (const char* label : {"1.0", "1.3", "1.6", "1.9", "2.2"})
    draw_text(ax, {density_to_x(*parse_number(label)), -0.3}, label, scale_style);

  AreaStyle band;
  band.fill = kLightBlue;
  band.opacity = 0.3;
  for (const std::size_t r : sorted_rows(fluid_df, "映射顶部_cm")) {
    const double t = num(fluid_df, r, "映射顶部_cm");
    const double b = num(fluid_df, r, "映射底部_cm");
    const Cell& p_cell = fluid_df.cell(r, "孔隙压力_gcm3");
    const Cell& lo_cell = fluid_df.cell(r, "泥浆密度窗口最小值_gcm3");
    const Cell& hi_cell = fluid_df.cell(r, "泥浆密度窗口最大值_gcm3");
    const double xp = density_to_x(num(p_cell));
    const double xlo = density_to_x(num(lo_cell));
    const double xhi = density_to_x(num(hi_cell));

    draw_line(ax, {{xp, t}, {xp, b}}, line_style(kRed, 2));
    // Rectangles do not pass through the draw_ helpers, so the finite check is made here. The two
    // opposite corners cover the four values the rectangle is built from.
    if (finite_points({{xlo, t}, {xhi, b}})) ax.rect(xlo, t, xhi - xlo, b - t, band);
    draw_line(ax, {{xlo, t}, {xlo, b}}, line_style(kLightBlue, 1));
    draw_line(ax, {{xhi, t}, {xhi, b}}, line_style(kLightBlue, 1));
    const double mid = (t + b) / 2;
    // Labels print the cell's own text and not the parsed number, so the figure shows the digits
    // as the table holds them.
    draw_text(ax, {xp - 0.1, mid}, p_cell.str(), text_style(8, true, kRed, HAlign::Right, VAlign::Center));
    draw_text(ax, {xlo, mid}, lo_cell.str() + "-" + hi_cell.str(), text_style(8, false, kBlack, HAlign::Left, VAlign::Center));
  }
}

// ---------------------------------------------------------------------------
// Design line and virtual point

std::optional<VirtualPoint> StratigraphyPlotter::_calculate_virtual_point_from_location() {
  // Takes the largest x and the largest y over all hole wall columns separately, giving the corner
  // that encloses the walls and not necessarily a point on one: (10, 5) and (8, 12) give (10, 12).
  // Without a result, the figure keeps its ordinary size.
  try {
    const Table t = Table::read(location_csv);
    std::vector<std::string> hole_columns;
    // Chosen by name alone: the column must mention the hole and be a horizontal or vertical
    // coordinate. Casing and direction columns don't count.
    for (const auto& c : t.columns())
      if (c.find("井筒") != std::string::npos &&
          (c.find("横坐标") != std::string::npos || c.find("纵坐标") != std::string::npos))
        hole_columns.push_back(c);
    if (hole_columns.empty()) {
      std::cout << "⚠️ 未找到井筒坐标列\n";
      return std::nullopt;
    }
    std::vector<double> xs, ys;
    for (const auto& c : hole_columns) {
      try {
        // Gathers the column in a local list first. If a cell in the middle fails to convert, none
        // of that column reaches the maxima and the other columns still count.
        std::vector<double> values;
        for (std::size_t r = 0; r < t.row_count(); ++r) {
          const Cell& cell = t.cell(r, c);
          if (!cell.missing()) values.push_back(num(cell));
        }
        auto& target = c.find("横坐标") != std::string::npos ? xs : ys;
        target.insert(target.end(), values.begin(), values.end());
      } catch (const std::exception& e) {
        std::cout << "⚠️ 处理列 " << c << " 时出错: " << e.what() << "\n";
      }
    }
    // Both axes are needed, because a point with only one real coordinate could not size the
    // figure.
    if (xs.empty() || ys.empty()) {
      std::cout << "⚠️ 未找到有效的井筒坐标数据\n";
      return std::nullopt;
    }
    VirtualPoint vp{*std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())};
    std::cout << "✓ 从location.csv计算虚拟点坐标: (" << f4(vp.x) << ", " << f4(vp.y) << ")cm\n";
    return vp;
  } catch (const std::exception& e) {
    std::cout << "⚠️ 计算虚拟点坐标失败: " << e.what() << "\n";
    return std::nullopt;
  }
}

namespace {

// An empty optional means that the row is absent or that its value is missing. angle_text keeps
// the angle as written, for the log only, while the drawing uses the number.
struct DesignParameters {
  std::optional<double> kickoff, angle, a_depth, b_depth, ab_distance, a_vertical, real_kickoff;
  std::string angle_text;
  int required_rows = 0;  // how many of the five required rows the table has
};

// The mapped values by parameter name; a later row replaces an earlier one.
DesignParameters read_design_parameters(const Table& t) {
  DesignParameters p;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::string name = t.cell(r, "参数名称").str();
    const Cell& cell = t.cell(r, "映射值_cm");
    // A missing value becomes an empty optional and not NaN, so presence can be tested directly.
    // Since later rows replace earlier ones, a later row without a value also clears an earlier
    // number.
    const std::optional<double> v = cell.missing() ? std::nullopt : std::optional<double>(num(cell));
    static const std::set<std::string> required = {"造斜点深度", "井斜角度", "目标点A深度", "目标点B深度", "AB点距离"};
    if (required.count(name)) ++p.required_rows;
    if (name == "造斜点深度") p.kickoff = v;
    else if (name == "井斜角度") p.angle = v, p.angle_text = cell.str();
    else if (name == "目标点A深度") p.a_depth = v;
    else if (name == "目标点B深度") p.b_depth = v;
    else if (name == "AB点距离") p.ab_distance = v;
    else if (name == "A点垂深") p.a_vertical = v;
    else if (name == "真实造斜点深度") p.real_kickoff = v;
  }
  return p;
}

// Every required row must be there; a row without a value only matters where
// the construction reads it (B follows from A and the A–B distance, A's depth
// only feeds the fallback radius), so nothing is drawn from a missing value.
bool design_complete(const DesignParameters& p, bool is_horizontal_well) {
  if (p.required_rows < 5 || !p.kickoff || !p.ab_distance) return false;
  if (!is_horizontal_well && !p.angle) return false;
  // The angle is safe to read here because the line above has already returned when a well that is
  // not horizontal has none.
  const double theta = deg_to_rad(is_horizontal_well ? 90.0 : *p.angle);
  // The normal radius divides by sin(angle), which is impossible at 0 degrees. In that case, or
  // without A's vertical depth, the radius comes from the fallback, and only then is A's measured
  // depth required.
  const bool fallback_radius = !p.a_vertical || std::sin(theta) == 0;
  return !fallback_radius || p.a_depth.has_value();
}

// Arc, hold line, extension and the A, B and real kickoff markers of a
// deviated or horizontal well; the vertical part is drawn by the caller.
TrajectoryDesignResult draw_build_and_hold(Figure& ax, const DesignParameters& p, bool is_horizontal_well,
                                           bool is_side_tracking) {
  // Relies on design_complete() having returned true: kickoff, A–B distance and, for a well that
  // is not horizontal, the angle are dereferenced without further checks.
  const double ox = kWellAxisX;
  const LineStyle design = line_style(kRed, 2, 1.0, Dash::Dashed);
  const double angle_deg = is_horizontal_well ? 90.0 : *p.angle;
  const std::string angle_text = is_horizontal_well ? "90.0" : p.angle_text;
  // The 0.0 for a missing A depth never shapes the curve, since design_complete() accepts a
  // missing one only when the radius comes from A's vertical depth.
  const BuildHoldGeometry g =
      build_and_hold(*p.kickoff, angle_deg, p.a_depth.value_or(0.0), p.a_vertical, *p.ab_distance);
  // The logged formula is the vertical drop divided by sin(angle). With A at 12 cm and kickoff at
  // 8 cm, 90 degrees gives a radius of 4 cm and 30 degrees gives 8 cm.
  if (g.radius_from_vertical_depth) {
    std::cout << "✓ 辅助圆半径 R = (" << f4(*p.a_vertical) << " - " << f4(*p.kickoff) << ") / sin(" << angle_text
              << "°) = " << f4(g.radius) << "cm\n";
  } else {
    std::cout << "⚠️  未找到A点垂深，使用降级方法计算半径: " << f4(g.radius) << "cm\n";
  }
  std::cout << "✓ 辅助圆圆心坐标 = (" << f4(g.center_x) << ", " << f4(g.center_y) << ")cm\n"
            << "✓ A点坐标 = (" << f4(g.a_x) << ", " << f4(g.a_y) << ")cm\n";

  std::vector<Point> arc;
  const double pi = std::numbers::pi;
  // Twenty points run from phi = pi, the circle's left edge, to pi minus the angle. For 90 degrees
  // the last one is at pi/2, directly below the centre because y grows downwards. Dividing by 19
  // and not 20 makes the last point fall exactly on the end angle.
  for (int i = 0; i < 20; ++i) {
    const double phi = pi + (static_cast<double>(i) / 19.0) * ((pi - g.theta_rad) - pi);
    arc.push_back({g.center_x + g.radius * std::cos(phi), g.center_y + g.radius * std::sin(phi)});
  }
  draw_line(ax, arc, design);
  draw_line(ax, {{g.a_x, g.a_y}, {g.b_x, g.b_y}}, design);
  // Continues the line past B by a tenth of the A–B distance, so 5 cm gives 0.5 cm. The step (sin,
  // cos) follows the hold direction: straight down at 0 degrees and level to the right at 90.
  const double ext = *p.ab_distance / 10.0;
  const double ex = g.b_x + ext * std::sin(g.theta_rad), ey = g.b_y + ext * std::cos(g.theta_rad);
  draw_line(ax, {{g.b_x, g.b_y}, {ex, ey}}, design);

  const MarkerStyle target = marker_style(MarkerKind::FilledCircle, 6, kRed, kRed);
  const TextStyle label = text_style(8, true, kBlack, HAlign::Left, VAlign::Center);
  draw_marker(ax, {g.a_x, g.a_y}, target);
  draw_text(ax, {g.a_x + 0.1, g.a_y}, "A", label);
  draw_marker(ax, {g.b_x, g.b_y}, target);
  draw_text(ax, {g.b_x + 0.1, g.b_y}, "B", label);
  // The real kickoff is optional and separate from the kickoff that shapes the curve. It only
  // places a marker on the well axis.
  if (p.real_kickoff) {
    const Point at{ox, *p.real_kickoff};
    // Side-tracking gets an orange dot under a black cross, ordinary kickoff a blue dot.
    // draw_depth_legend() makes the same distinction in its wording.
    if (is_side_tracking) {
      draw_marker(ax, at, marker_style(MarkerKind::FilledCircle, 4, kOrange, kOrange));
      draw_marker(ax, at, marker_style(MarkerKind::Cross, 6, kBlack, kBlack, 1));
    } else {
      draw_marker(ax, at, marker_style(MarkerKind::FilledCircle, 4, kBlue, kBlue));
    }
  }
  TrajectoryDesignResult res;
  res.kickoff_depth = *p.kickoff;
  res.aux_x = g.center_x, res.aux_y = g.center_y;
  res.radius = g.radius;
  res.deviation_angle_rad = g.theta_rad;
  res.a_x = g.a_x, res.a_y = g.a_y;
  res.b_x = g.b_x, res.b_y = g.b_y;
  res.extend_x = ex, res.extend_y = ey;
  return res;
}

}  // namespace

// Draws the panel's background, the design line, the optional virtual point and then the outlines.
// The result carries the positions the notes need. An empty result means the deviation table was
// incomplete, and the caller gives up the figure.
std::optional<TrajectoryDesignResult> StratigraphyPlotter::draw_trajectory_design(
    Figure& ax, const Table& deviation_df, double total_height_cm, std::optional<VirtualPoint> virtual_point,
    const Table* location_df, bool draw_virtual_point) {
  AreaStyle background;
  background.fill = kWhite;
  background.edge = kBlack;
  background.edge_width_pt = 1;
  ax.rect(trajectory_start_cm(), 0, trajectory_width_cm, total_height_cm, background);

  TrajectoryDesignResult res;
  const double ox = kWellAxisX, oy = 0;
  const LineStyle design = line_style(kRed, 2, 1.0, Dash::Dashed);

  if (well_type == "straight well") {
    // The total depth is in metres and has to pass through the strata's depth mapping to become a
    // position in the drawing.
    const auto mapping = DepthMappingMixin::load_stratigraphy_mapping(stratigraphy_csv);
    const double kickoff = DepthMappingMixin::calculate_mapped_depth(total_depth_m, mapping);
    std::cout << "✓ 直井模式：造斜点设置为总井深 " << py_str(total_depth_value) << "m (映射深度: " << f4(kickoff)
              << "cm)\n";
    draw_line(ax, {{ox, oy}, {ox, kickoff}}, design);
    // For a straight well the kickoff, A, B, the circle's centre and the extension all collapse
    // onto the bottom of the line. Code that compares depths with A therefore needs no special
    // case.
    res.kickoff_depth = res.a_y = res.b_y = res.aux_y = res.extend_y = kickoff;
    res.a_x = res.b_x = res.aux_x = res.extend_x = ox;
  } else {
    const DesignParameters p = read_design_parameters(deviation_df);
    if (!design_complete(p, is_horizontal_well)) {
      std::cout << "❌ 井眼轨迹数据不完整\n";
      return std::nullopt;
    }
    // Draws the vertical part down to kickoff, which draw_build_and_hold() leaves to this method.
    // Both dereference values that the completeness check above has vouched for.
    draw_line(ax, {{ox, oy}, {ox, *p.kickoff}}, design);
    res = draw_build_and_hold(ax, p, is_horizontal_well, is_side_tracking);
  }
  res.virtual_point = virtual_point;

  if (virtual_point) {
    const double vx = virtual_point->x, vy = virtual_point->y;
    if (draw_virtual_point) {
      draw_marker(ax, {vx, vy}, marker_style(MarkerKind::HollowCircle, 4, kPurple, kPurple, 1));
      draw_text(ax, {vx + 0.1, vy}, "虚拟点", text_style(8, true, kPurple, HAlign::Left, VAlign::Center));
      std::cout << "✓ 绘制虚拟点: (" << f4(vx) << ", " << f4(vy) << ")cm\n";
    } else {
      std::cout << "✓ 虚拟点坐标: (" << f4(vx) << ", " << f4(vy) << ")cm，但Key验证失败，不绘制虚拟点\n";
    }
  }
  // The outlines come after the design line. With no trajectory points this call is skipped, and
  // the pilot hole guide line, which is drawn from within it, goes too.
  if (location_df != nullptr && !location_df->empty()) draw_hole_and_casing(ax, *location_df);
  return res;
}

// ---------------------------------------------------------------------------
// Hole and casing outlines

namespace {

struct LayerEntry {
  LayerColumns hole, casing;
};

// Layer number -> hole and casing wall columns, from the column names alone
// ("第{n}层井筒内侧横坐标" and the like; diameter and fill columns have no side).
std::map<int, LayerEntry> build_layer_map(const std::vector<std::string>& columns) {
  static const std::string kDi = "第", kCeng = "层";
  std::map<int, LayerEntry> layers;
  for (const auto& c : columns) {
    const bool hole = c.find("井筒") != std::string::npos;
    if (!hole && c.find("套管") == std::string::npos) continue;
    // Positions are byte offsets in the text, so the marker's own size is added to step over the
    // whole character. "第2层井筒内侧横坐标" yields the number "2" and fills inner_x of layer 2's hole.
    const auto di = c.find(kDi);
    if (di == std::string::npos) continue;
    const auto ceng = c.find(kCeng, di + kDi.size());
    if (ceng == std::string::npos) continue;
    const std::string number = c.substr(di + kDi.size(), ceng - di - kDi.size());
    // Keeps non-numeric text away from std::stoi, which would throw and end the drawing for one
    // odd column name.
    if (number.empty() || !is_integer_text(number)) continue;
    const bool inner = c.find("内侧") != std::string::npos;
    const bool outer = c.find("外侧") != std::string::npos;
    const bool is_x = c.find("横坐标") != std::string::npos;
    const bool is_y = c.find("纵坐标") != std::string::npos;
    if ((!inner && !outer) || (!is_x && !is_y)) continue;
    // The entry is created only after the name has passed the checks, so columns such as the fill
    // thickness do not add empty layers. The map also puts layers in numeric order, whatever the
    // column order.
    LayerEntry& entry = layers[std::stoi(number)];
    LayerColumns& cols = hole ? entry.hole : entry.casing;
    std::string& target = inner ? (is_x ? cols.inner_x : cols.inner_y) : (is_x ? cols.outer_x : cols.outer_y);
    target = c;
  }
  return layers;
}

// Rows in which every named cell holds a value.
std::vector<std::size_t> rows_with_values(const Table& t, const std::vector<std::string>& columns) {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    bool all = true;
    for (const auto& c : columns) all = all && !t.cell(r, c).missing();
    if (all) out.push_back(r);
  }
  return out;
}

// Stable sort of the given rows by measured depth (path order among equals).
void sort_by_depth(const Table& t, std::vector<std::size_t>& rows) {
  const std::size_t col = t.column_index("实际深度_m");
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    const double da = num(t.cell(a, col)), db = num(t.cell(b, col));
    // Rows without a depth go last, as in sorted_rows(), which keeps the comparison valid for the
    // sort.
    if (std::isnan(da)) return false;
    if (std::isnan(db)) return true;
    return da < db;
  });
}

// The row's direction vector; a vertical stretch's (1, 0) when it is missing.
Point direction_of(const Table& t, std::size_t row) {
  // The vector points across the hole, not along it, so (1, 0) suits a vertical stretch. This
  // fallback lets the casing end marks be drawn even for a table without direction columns.
  if (!t.has_column("方向向量横坐标") || !t.has_column("方向向量纵坐标")) return {1, 0};
  const double dx = num(t.cell(row, "方向向量横坐标")), dy = num(t.cell(row, "方向向量纵坐标"));
  if (std::isnan(dx) || std::isnan(dy)) return {1, 0};
  return {dx, dy};
}

Point unit(double dx, double dy) {
  const double len = std::hypot(dx, dy);
  // Written as a negated comparison so that a NaN length is caught as well as a zero one. Both
  // give (1, 0) instead of a division that would spoil the coordinates.
  if (!(len > 0)) return {1, 0};
  return {dx / len, dy / len};
}

const LineStyle outline_style(const Color& c) { return line_style(c, 1, 0.8); }

}  // namespace

// Goes through the layers in ascending number, drawing each hole in grey and each casing in its
// own colour. A wall set counts only when complete, and the guide line follows once at the end.
void StratigraphyPlotter::draw_hole_and_casing(Figure& ax, const Table& location_df) {
  if (location_df.empty()) {
    std::cout << "⚠️ 没有轨迹点数据，跳过井筒和套管绘制\n";
    return;
  }
  const auto layers = build_layer_map(location_df.columns());
  int casing_count = 0;
  // Counts only complete casings, matching the condition under which k advances below. The two
  // must stay alike, or the colour index could run past the list.
  for (const auto& [n, entry] : layers) casing_count += entry.casing.complete() ? 1 : 0;
  const auto casing_colors = ColorUtils::get_casing_colors(casing_count);

  std::size_t k = 0;
  for (const auto& [n, entry] : layers) {
    if (entry.hole.complete())
      _draw_layer_contour(ax, location_df, entry.hole, n, "井筒", std::nullopt, kGray, nullptr);
    if (entry.casing.complete()) {
      const CasingColor& c = casing_colors[k++];
      const Color edge = color(ColorUtils::darken_color(c));
      // The hole's columns serve as a sign that the casing sits in a drawn hole. Without a
      // complete hole the pointer is null and the casing gets its outline but no fill, end
      // triangles or hanger.
      _draw_layer_contour(ax, location_df, entry.casing, n, "套管", c, edge,
                          entry.hole.complete() ? &entry.hole : nullptr);
    }
  }
  draw_pilot_hole_guide_line(ax, kWellAxisX);
}

void StratigraphyPlotter::_draw_layer_contour(Figure& ax, const Table& location_df, const LayerColumns& layer_data,
                                              int layer_num, const std::string& layer_type,
                                              const std::optional<CasingColor>& fill_color, const Color& edge_color,
                                              const LayerColumns* hole_data) {
  const std::string name = "第" + std::to_string(layer_num) + "层" + layer_type;
  // A row is used only when all four wall coordinates are present, so both walls keep the same
  // number of points and the outline stays paired.
  std::vector<std::size_t> rows = rows_with_values(
      location_df, {layer_data.inner_x, layer_data.inner_y, layer_data.outer_x, layer_data.outer_y});
  if (rows.empty()) {
    std::cout << "⚠️ " << name << "没有有效的坐标数据\n";
    return;
  }
  // Indexed by table row, not by position in rows, so the points stay right after the sort below.
  // Entries for rows that were not selected remain unused.
  std::vector<Point> inner(location_df.row_count()), outer(location_df.row_count());
  try {
    // Converts the whole layer before anything is drawn. Text that is no number skips this layer
    // with a message, and the other layers still appear.
    for (std::size_t r : rows) {
      inner[r] = {num(location_df, r, layer_data.inner_x), num(location_df, r, layer_data.inner_y)};
      outer[r] = {num(location_df, r, layer_data.outer_x), num(location_df, r, layer_data.outer_y)};
    }
  } catch (const std::exception& e) {
    std::cout << "⚠️ " << name << "坐标转换失败: " << e.what() << "\n";
    return;
  }
  sort_by_depth(location_df, rows);

  // Down the outer wall, back up the inner wall, closed across top and bottom.
  std::vector<Point> outline;
  // For rows 0, 1, 2 the path is outer 0, 1, 2, then inner 2, 1, 0, then outer 0 again. Running
  // the inner wall backwards is what keeps the two walls from being joined by a diagonal.
  for (std::size_t r : rows) outline.push_back(outer[r]);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) outline.push_back(inner[*it]);
  outline.push_back(outer[rows.front()]);
  draw_line(ax, outline, outline_style(edge_color));

  if (fill_color && hole_data != nullptr) {
    // The dotted fill appears only with the "fill" switch, which is off unless the document turns
    // it on. The end triangles and the hanger do not depend on it.
    if (switch_on("fill")) _fill_casing_with_scattered_points(ax, location_df, layer_data, layer_num, *fill_color);
    _draw_casing_head_triangle(ax, location_df, rows, layer_data, edge_color, layer_num);
    _draw_casing_hanger(ax, location_df, rows, layer_data, edge_color, layer_num);
  }
  std::cout << "✓ 绘制" << name << "轮廓，共 " << rows.size() << " 个点\n";
}

void StratigraphyPlotter::_draw_casing_head_triangle(Figure& ax, const Table& location_df,
                                                     const std::vector<std::size_t>& rows, const LayerColumns& cols,
                                                     const Color& edge_color, int layer_num) {
  try {
    // The deepest point; among equals the one furthest right.
    std::size_t best = rows.front();
    // Starting at minus infinity lets the first row with a usable depth win. The sum of both x
    // values settles ties, as in a level stretch where several rows share one depth.
    double best_y = -std::numeric_limits<double>::infinity(), best_sum = best_y;
    for (std::size_t r : rows) {
      const double y = num(location_df, r, cols.inner_y);
      const double sum = num(location_df, r, cols.inner_x) + num(location_df, r, cols.outer_x);
      if (y > best_y || (y == best_y && sum > best_sum)) best = r, best_y = y, best_sum = sum;
    }
    // With direction (1, 0) the inner call gets (0, -1) and draws legs of 0.2 cm up and to the
    // right. The outer call gets (-1, 0) and draws legs to the left and up. The two triangles
    // mirror each other, pointing away from the casing.
    const Point d = direction_of(location_df, best);
    _draw_single_casing_head_triangle_with_direction(ax, num(location_df, best, cols.inner_x), best_y, d.y, -d.x,
                                                     0.2, edge_color);
    _draw_single_casing_head_triangle_with_direction(ax, num(location_df, best, cols.outer_x),
                                                     num(location_df, best, cols.outer_y), -d.x, -d.y, 0.2,
                                                     edge_color);
    std::cout << "✓ 绘制第" << layer_num << "层套管头三角形\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 绘制第" << layer_num << "层套管头三角形失败: " << e.what() << "\n";
  }
}

void StratigraphyPlotter::_draw_casing_hanger(Figure& ax, const Table& location_df,
                                              const std::vector<std::size_t>& rows, const LayerColumns& cols,
                                              const Color& edge_color, int layer_num) {
  // The counterpart of the end triangles at the casing's upper end. A failure is logged here, so
  // the outline already drawn stays and later layers go on.
  try {
    // The shallowest point; among equals the one furthest left.
    std::size_t best = rows.front();
    double best_y = std::numeric_limits<double>::infinity(), best_sum = best_y;
    for (std::size_t r : rows) {
      const double y = num(location_df, r, cols.inner_y);
      const double sum = num(location_df, r, cols.inner_x) + num(location_df, r, cols.outer_x);
      if (y < best_y || (y == best_y && sum < best_sum)) best = r, best_y = y, best_sum = sum;
    }
    const double outer_y = num(location_df, best, cols.outer_y);
    // Either wall starting at exactly 0 is enough to leave the hanger out on both sides.
    if (best_y == 0 || outer_y == 0) {
      // A casing hung from the surface has no hanger.
      std::cout << "✓ 第" << layer_num << "层套管起始位置纵坐标为0，跳过悬挂器绘制\n";
      return;
    }
    const Point d = direction_of(location_df, best);
    // With direction (1, 0) the inner square extends 0.2 cm to the right and up. The outer call
    // gets (0, -1), and its square extends to the left and up. The different arguments are what
    // make the pair symmetrical.
    _draw_single_casing_hanger_with_direction(ax, num(location_df, best, cols.inner_x), best_y, d.x, d.y, 0.2,
                                              edge_color);
    _draw_single_casing_hanger_with_direction(ax, num(location_df, best, cols.outer_x), outer_y, d.y, -d.x, 0.2,
                                              edge_color);
    std::cout << "✓ 绘制第" << layer_num << "层悬挂器\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 绘制第" << layer_num << "层悬挂器失败: " << e.what() << "\n";
  }
}

void StratigraphyPlotter::_draw_single_casing_head_triangle_with_direction(Figure& ax, double x, double y,
                                                                          double direction_x, double direction_y,
                                                                          double size, const Color& color) {
  // Builds a right-angled triangle with its corner at the wall point: one leg runs along the
  // direction and the other along that direction turned a quarter, (-u.y, u.x). Normalising first
  // makes both legs exactly size long.
  const Point u = unit(direction_x, direction_y);
  const std::vector<Point> corners = {{x, y}, {x + size * u.x, y + size * u.y}, {x - size * u.y, y + size * u.x}};
  // Checked once for both shapes, as the polygon and its outline are sent to the figure without
  // the draw_ helpers.
  if (!finite_points(corners)) return;
  AreaStyle fill;
  fill.fill = kBlack;
  fill.opacity = 0.8;
  ax.polygon(corners, fill);
  ax.polyline({corners[0], corners[1], corners[2], corners[0]}, outline_style(color));
}

void StratigraphyPlotter::_draw_single_casing_hanger_with_direction(Figure& ax, double x, double y,
                                                                   double direction_x, double direction_y,
                                                                   double size, const Color& color) {
  const Point u = unit(direction_x, direction_y);
  // The second side is turned the opposite way to the triangle's second leg. Swapping the signs
  // would put the square on the other side of the given direction.
  const Point p{u.y, -u.x};
  const Point c0{x, y};
  const Point c1{x + size * u.x, y + size * u.y};
  const Point c2{c1.x + size * p.x, c1.y + size * p.y};
  const Point c3{x + size * p.x, y + size * p.y};
  const LineStyle s = outline_style(color);
  // The hanger is a closed square followed by its two diagonals, drawn as three separate lines.
  draw_line(ax, {c0, c1, c2, c3, c0}, s);
  draw_line(ax, {c0, c2}, s);
  draw_line(ax, {c1, c3}, s);
}

// ---------------------------------------------------------------------------
// Casing scattered-point fill

void StratigraphyPlotter::_fill_casing_with_scattered_points(Figure& ax, const Table& location_df,
                                                             const LayerColumns& casing_data, int layer_num,
                                                             const CasingColor& casing_color) {
  const std::string layer = "第" + std::to_string(layer_num) + "层";
  try {
    // Direction columns are required here, with no (1, 0) fallback as in direction_of(), so rows
    // without a direction get no dots. The rows are selected afresh for that reason instead of
    // reusing the outline's.
    std::vector<std::size_t> rows =
        rows_with_values(location_df, {casing_data.inner_x, casing_data.inner_y, casing_data.outer_x,
                                       casing_data.outer_y, "方向向量横坐标", "方向向量纵坐标"});
    if (rows.empty()) {
      std::cout << "⚠️ " << layer << "套管数据不完整，跳过散装点填充\n";
      return;
    }
    sort_by_depth(location_df, rows);
    std::cout << "✓ " << layer << "套管选中 " << rows.size() << " 个点进行散装点填充\n";
    const Color fill = color(ColorUtils::lighten_color(casing_color, 0.4));
    for (std::size_t r : rows) {
      // The thickness is looked up for each row, so the fill can be wider or narrower along the
      // same casing.
      const double t = _get_casing_fill_thickness_for_point(location_df, r, layer_num);
      const Point u = unit(num(location_df, r, "方向向量横坐标"), num(location_df, r, "方向向量纵坐标"));
      // Inner wall lies towards +u, outer towards -u: both sets run out into the annulus.
      _fill_casing_points_along_direction(ax, num(location_df, r, casing_data.inner_x),
                                          num(location_df, r, casing_data.inner_y), u.x, u.y, t, fill,
                                          layer + "内侧套管点" + std::to_string(r));
      _fill_casing_points_along_direction(ax, num(location_df, r, casing_data.outer_x),
                                          num(location_df, r, casing_data.outer_y), -u.x, -u.y, t, fill,
                                          layer + "外侧套管点" + std::to_string(r));
    }
    std::cout << "✓ " << layer << "套管散装点填充完成\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ " << layer << "套管散装点填充失败: " << e.what() << "\n";
  }
}

void StratigraphyPlotter::_fill_casing_points_along_direction(Figure& ax, double x, double y, double direction_x,
                                                              double direction_y, double thickness,
                                                              const Color& color, const std::string& label) {
  try {
    std::vector<Point> dots;
    // Places four dots from the wall to the full thickness: 0.15 cm gives distances of 0, 0.05,
    // 0.10 and 0.15. The direction must have length 1 for these distances to hold.
    for (int k = 0; k < 4; ++k) {
      const double s = thickness * k / 3.0;
      dots.push_back({x + s * direction_x, y + s * direction_y});
    }
    // The exception is caught just below, so one bad point loses only its own dots and is named in
    // the log by its label.
    if (!finite_points(dots)) throw std::runtime_error("坐标不是有效数值");
    DotStyle style;
    style.area_pt2 = 1.0;
    style.color = color;
    style.edge_width_pt = 1.0;
    style.opacity = 0.6;
    ax.scatter(std::move(dots), style);
  } catch (const std::exception& e) {
    std::cout << "⚠️ 填充套管散装点失败 (" << label << "): " << e.what() << "\n";
  }
}

double StratigraphyPlotter::_get_casing_fill_thickness_for_point(const Table& location_df, std::size_t row,
                                                                 int layer_num) {
  const std::string column = "第" + std::to_string(layer_num) + "层套管填充厚度";
  // A table without a thickness column for this layer falls back to the default for each of its
  // points.
  if (!location_df.has_column(column)) return _get_default_casing_fill_thickness();
  const Cell& cell = location_df.cell(row, column);
  std::optional<double> v = cell.number();
  if (!v && cell.kind == Cell::Kind::Text) v = parse_number(cell.s);
  // The negated comparison also turns away NaN. Zero, negative and tiny values such as 0.0005 get
  // the default too, since their dots would sit almost on top of each other.
  if (!v || !(*v > 0.001)) return _get_default_casing_fill_thickness();
  return *v;
}

// Gives about 0.1333 cm. The 0.2 repeats the size that _draw_casing_head_triangle() passes on, so
// changing one calls for changing the other.
double StratigraphyPlotter::_get_default_casing_fill_thickness() {
  // Two thirds of the casing head triangle's leg.
  const double thickness = 0.2 * 2 / 3;
  std::cout << "✓ 使用默认套管填充厚度: " << f4(thickness) << "cm\n";
  return thickness;
}

// ---------------------------------------------------------------------------
// Notes and depth legend

void StratigraphyPlotter::draw_hole_and_casing_notes(Figure& ax, const Table& hole_sections_df,
                                                     const Table& casing_sections_df, double /*total_height_cm*/,
                                                     std::optional<double> a_y,
                                                     std::optional<double> kickoff_depth) {
  const double start = trajectory_start_cm();
  const double w = trajectory_width_cm;
  // Asks for neither the flag nor either deviated type, so a steep deviated well, which keeps its
  // type but has the flag set, is not taken for straight.
  const bool straight = !is_horizontal_well && well_type != "deviated well" && well_type != "horizontal well";

  if (switch_on("holeLegend") && !hole_sections_df.empty()) {
    // The notes start a sixth of the way across a horizontal panel and a quarter across others: 2
    // cm into a 12 cm panel and 2.25 cm into a 9 cm one.
    const double x = start + (is_horizontal_well ? w / 6 : w / 4);
    const TextStyle style = text_style(8, true, kGray, HAlign::Left, VAlign::Center);
    for (std::size_t r : sorted_rows(hole_sections_df, "映射顶部_cm")) {
      const double t = num(hole_sections_df, r, "映射顶部_cm");
      const double b = num(hole_sections_df, r, "映射底部_cm");
      const Cell& note = hole_sections_df.cell(r, "备注_in");
      if (note.missing()) continue;  // no bare label for a section without a note
      // The note sits at 60 percent of the section's height, so a section from 2 to 12 cm is
      // labelled at 8 cm.
      draw_text(ax, {x, t + (b - t) * 0.6}, "井筒: " + note.str(), style);
    }
  }

  if (switch_on("casingLegend") && !casing_sections_df.empty()) {
    const double x = start + (straight ? w * 3 / 4 : w * 2 / 3);
    const auto order = sorted_rows(casing_sections_df, "映射顶部_cm");
    // One colour per row, taken in order of top depth. Rows without a note are skipped only later,
    // inside the loop, so they still use up their colour and the casings below keep theirs.
    const auto colors = ColorUtils::get_casing_colors(static_cast<int>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::size_t r = order[i];
      const double t = num(casing_sections_df, r, "映射顶部_cm");
      const double b = num(casing_sections_df, r, "映射底部_cm");
      const Cell& note = casing_sections_df.cell(r, "备注_in");
      // A casing running past A is labelled on the vertical part, not on the bend.
      double y = t + (b - t) * 0.6;
      // With A at 10 cm and kickoff at 7 cm, a casing reaching 15 cm is labelled at 7 in a
      // horizontal well and at 10 otherwise. A casing ending at or above A keeps the 60 percent
      // position.
      if (a_y && b > *a_y) y = (is_horizontal_well && kickoff_depth) ? *kickoff_depth : *a_y;
      if (note.missing()) continue;
      draw_text(ax, {x, y}, "套管: " + note.str(),
              text_style(8, true, ColorUtils::to_color(colors[i]), HAlign::Left, VAlign::Center));
    }
  }
}

void StratigraphyPlotter::draw_depth_legend(Figure& ax, const Table& deviation_df, double total_height_cm) {
  // Holds the depths as text from the metre column, so the legend shows them as the table writes
  // them. An empty entry leaves its line out.
  std::optional<std::string> a, b, real_kickoff;
  for (std::size_t r = 0; r < deviation_df.row_count(); ++r) {
    const std::string name = deviation_df.cell(r, "参数名称").str();
    const Cell& value = deviation_df.cell(r, "数值_m");
    std::optional<std::string>* target = name == "目标点A深度"     ? &a
                                         : name == "目标点B深度"   ? &b
                                         : name == "真实造斜点深度" ? &real_kickoff
                                                                    : nullptr;
    if (target == nullptr) continue;
    // Wrapped as JSON because is_given() takes a JSON value. The same test for a given value is
    // thereby used here as for the document's fields.
    const Json as_text = value.str();
    *target = (value.missing() || !is_given(&as_text)) ? std::nullopt : std::optional<std::string>(value.str());
  }
  const bool straight = !is_horizontal_well && well_type != "deviated well" && well_type != "horizontal well";
  const double w = trajectory_width_cm;
  // The text is right-aligned, so x is where the lines end and not where they start. In a 12 cm
  // panel that is 2.5 cm from the panel's left edge.
  const double x = trajectory_start_cm() + (straight ? w / 4 : w / 6) + 0.5;
  // The lines stack upwards from 0.5 cm above the bottom in steps of 0.3. At a height of 20 cm, B
  // is at 19.5, A at 19.2 and the kickoff at 18.9. The step is taken only when a line is drawn, so
  // a missing one leaves no gap.
  double y = total_height_cm - 0.5;
  auto line = [&](const std::string& text, const Color& c) {
    draw_text(ax, {x, y}, text, text_style(9, true, c, HAlign::Right, VAlign::Center));
    y -= 0.3;
  };
  if (switch_on("targetPointsLegend") && b) line("B: " + *b + "m", kRed);
  if (switch_on("targetPointsLegend") && a) line("A: " + *a + "m", kRed);
  if (switch_on("kickoffLegend") && real_kickoff) {
    if (is_side_tracking) line("侧钻点: " + *real_kickoff + "m", kBlack);
    else line("造斜点: " + *real_kickoff + "m", kBlue);
  }
}

// ---------------------------------------------------------------------------
// Pilot hole guide line

namespace {

// Absent and null both mean not given, and the caller then looks for a fallback. A value that is
// present but not numeric throws, and since nothing on the way up to process() catches it, the
// whole drawing fails.
std::optional<GuideValue> given_guide_value(const Json& guide, const std::string& key) {
  const Json* v = member(guide, key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  return GuideValue{json_number(*v), py_str(*v)};
}

}  // namespace

// Top of the pilot hole when the document leaves it out: the kickoff depth,
// or only its drawing position when the data stage derived it there.
std::optional<GuideValue> StratigraphyPlotter::_pilot_top_from_kickoff(std::optional<double>& mapped_kickoff) {
  try {
    const Table t = Table::read(deviation_csv);
    std::optional<std::size_t> row;
    // Stops at the first kickoff row, unlike read_design_parameters(), where the last one counts.
    for (std::size_t r = 0; r < t.row_count() && !row; ++r)
      if (t.cell(r, "参数名称").str() == "造斜点深度") row = r;
    // The mapped value is required even when the depth in metres is there and will be used, so a
    // row without it means no guide line.
    const Cell* mapped = row ? &t.cell(*row, "映射值_cm") : nullptr;
    if (mapped == nullptr || mapped->missing()) {
      std::cout << "⚠️ 导眼辅助线topDepth_m缺失且无法从造斜点获取，跳过绘制\n";
      return std::nullopt;
    }
    const Cell& metres = t.cell(*row, "数值_m");
    // With a depth in metres, mapped_kickoff stays empty and the caller maps the depth itself, as
    // it does for a top given in the document.
    if (!metres.missing()) {
      std::cout << "✓ 导眼辅助线topDepth_m缺失，使用造斜点深度: " << metres.str() << "m\n";
      return GuideValue{num(metres), metres.str()};
    }
    // The section holding 0 m then gives the diameter.
    mapped_kickoff = num(*mapped);
    std::cout << "✓ 导眼辅助线topDepth_m缺失，使用造斜点映射值: " << mapped->str() << "cm\n";
    // The returned 0 serves only the diameter lookup. The line's upper end is drawn at
    // mapped_kickoff, which the caller prefers whenever it is set.
    return GuideValue{0, "0"};
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取造斜点深度失败: " << e.what() << "，跳过导眼辅助线绘制\n";
    return std::nullopt;
  }
}

// Prefers the document's total depth and falls back to the deepest layer. A total depth that is
// not a JSON number counts as 0 here and so leads to the fallback.
std::optional<GuideValue> StratigraphyPlotter::_pilot_bottom_by_default() {
  if (total_depth_m > 0) {
    std::cout << "✓ 导眼辅助线bottomDepth_m缺失，使用totalDepth_m: " << py_str(total_depth_value) << "m\n";
    return GuideValue{total_depth_m, py_str(total_depth_value)};
  }
  try {
    const Table strata = Table::read(stratigraphy_csv);
    // Remembers the row and not just the depth, so that the cell's own text can be returned for
    // the log together with the number.
    std::optional<std::size_t> deepest;
    for (std::size_t r = 0; r < strata.row_count(); ++r) {
      const double v = num(strata, r, "底部深度_m");
      if (!std::isnan(v) && (!deepest || v > num(strata, *deepest, "底部深度_m"))) deepest = r;
    }
    if (!deepest) {
      std::cout << "⚠️ 无法获取导眼辅助线bottomDepth_m的默认值，跳过绘制\n";
      return std::nullopt;
    }
    const Cell& bottom = strata.cell(*deepest, "底部深度_m");
    std::cout << "✓ 导眼辅助线bottomDepth_m和totalDepth_m均缺失，使用地层最大深度: " << bottom.str() << "m\n";
    return GuideValue{num(bottom), bottom.str()};
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取地层最大深度失败: " << e.what() << "，跳过导眼辅助线绘制\n";
    return std::nullopt;
  }
}

// Diameter of the hole section holding the top depth (top <= T < bottom).
std::optional<GuideValue> StratigraphyPlotter::_pilot_diameter_from_sections(const GuideValue& top) {
  try {
    // Reads the raw sections, whose depths are in metres like the top value. The name is fixed and
    // not passed to the constructor, so the file must be in the working directory.
    const Table holes = Table::read("hole_sections_raw.csv");
    for (std::size_t r = 0; r < holes.row_count(); ++r) {
      const double t = num(holes, r, "顶部深度_m"), b = num(holes, r, "底部深度_m");
      // The lower end belongs to the next section: with sections 0 to 500 and 500 to 1500, a top
      // at 500 takes the second one's diameter. The first match is used.
      if (!(t <= top.value && top.value < b)) continue;  // missing depths never match
      const Cell& d = holes.cell(r, "直径_mm");
      std::cout << "✓ 导眼辅助线diameter_mm缺失，从井段数据中获取: " << d.str() << "mm (造斜点深度" << top.text
                << "m所在井段)\n";
      return GuideValue{num(d), d.str()};
    }
    std::cout << "⚠️ 导眼辅助线diameter_mm缺失，且无法从井段数据中找到造斜点深度" << top.text
              << "m对应的井段，跳过绘制\n";
    return std::nullopt;
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取井段数据失败: " << e.what() << "，跳过导眼辅助线绘制\n";
    return std::nullopt;
  }
}

// Fills in the pilot hole's top, bottom and diameter from the document or from fallbacks, then
// maps them to the drawing. An empty result means no line is wanted or a value could not be found,
// and the rest of the figure goes on.
std::optional<PilotHoleGuideLine> StratigraphyPlotter::load_and_map_pilot_hole_guide_line() {
  if (well_type != "horizontal well" && well_type != "deviated well") return std::nullopt;
  const Json* structure = member(well_data, "wellboreStructure");
  const Json* guide = structure ? member(*structure, "pilotHoleGuideLine") : nullptr;
  if (guide == nullptr || guide->is_null() || guide->empty()) {
    std::cout << "✓ 未找到导眼辅助线数据，跳过绘制\n";
    return std::nullopt;
  }
  const Json* display = member(*guide, "display");
  // The guide line has to be asked for: a missing display entry hides it just as a false one does.
  if (display == nullptr || !truthy(*display)) {
    std::cout << "✓ 导眼辅助线display为false，跳过绘制\n";
    return std::nullopt;
  }

  std::optional<double> mapped_kickoff;
  auto top = given_guide_value(*guide, "topDepth_m");
  // The top must be settled first, since the diameter fallback searches for the section that
  // contains it. Each fallback runs only when the document gives no value, and its failure ends
  // the method.
  if (!top && !(top = _pilot_top_from_kickoff(mapped_kickoff))) return std::nullopt;
  auto bottom = given_guide_value(*guide, "bottomDepth_m");
  if (!bottom && !(bottom = _pilot_bottom_by_default())) return std::nullopt;
  auto diameter = given_guide_value(*guide, "diameter_mm");
  if (!diameter && !(diameter = _pilot_diameter_from_sections(*top))) return std::nullopt;

  const auto mapping = DepthMappingMixin::load_stratigraphy_mapping(stratigraphy_csv);
  PilotHoleGuideLine line;
  line.top_depth_m = top->text;
  line.bottom_depth_m = bottom->text;
  line.diameter_mm = diameter->text;
  line.mapped_top_cm =
      mapped_kickoff ? *mapped_kickoff : DepthMappingMixin::calculate_mapped_depth(top->value, mapping);
  line.mapped_bottom_cm = DepthMappingMixin::calculate_mapped_depth(bottom->value, mapping);
  // Millimetres become centimetres and are then reduced twentyfold: 215.9 mm is 21.59 cm and is
  // drawn as 1.0795 cm.
  line.mapped_diameter_cm = diameter->value / 10 / 20;  // the 1:20 diameter scale
  const Json* highlight = member(*guide, "highlight");
  line.highlight = highlight != nullptr && truthy(*highlight);

  std::cout << "✓ 导眼辅助线数据已加载并映射:\n"
            << "  起始深度: " << (mapped_kickoff ? std::string("使用造斜点映射值") : line.top_depth_m + "m")
            << " -> " << f4(line.mapped_top_cm) << "cm\n"
            << "  结束深度: " << line.bottom_depth_m << "m -> " << f4(line.mapped_bottom_cm) << "cm\n"
            << "  直径: " << line.diameter_mm << "mm -> " << f4(line.mapped_diameter_cm) << "cm (映射后)\n"
            << "  高亮显示: " << (line.highlight ? "True" : "False") << "\n";
  return line;
}

// Draws two vertical lines at equal distances from origin_x, half the mapped diameter to each
// side. They stay vertical whatever the design line does, because the pilot hole continues
// straight down.
void StratigraphyPlotter::draw_pilot_hole_guide_line(Figure& ax, double origin_x) {
  const auto line = load_and_map_pilot_hole_guide_line();
  if (!line) return;
  // Both variants use a custom dash, so the pattern set on the next line has to match the choice
  // made here: longer black dashes when highlighted, shorter grey ones otherwise.
  LineStyle style = line->highlight ? line_style(kBlack, 1.2, 1.0, Dash::Custom) : line_style(kGray, 1, 0.7, Dash::Custom);
  style.dash_pattern_pt = line->highlight ? std::vector<double>{6, 4} : std::vector<double>{5, 3};
  const double half = line->mapped_diameter_cm / 2;
  for (const double x : {origin_x - half, origin_x + half})
    draw_line(ax, {{x, line->mapped_top_cm}, {x, line->mapped_bottom_cm}}, style);
  std::cout << "✓ 导眼辅助线已绘制（竖直垂线，" << (line->highlight ? "黑色粗长虚线" : "灰色细虚线") << "）\n";
}

// ---------------------------------------------------------------------------
// Stage

void StratigraphyPlotter::process() {
  // Exceptions derived from std::exception end as a log line and the method returns normally. A
  // caller therefore learns of a failed drawing from the log or from the image not being renewed,
  // not from an exception.
  try {
    std::cout << "开始处理文件:\n"
              << "  地层数据: " << stratigraphy_csv << "\n"
              << "  钻井液数据: " << drilling_fluid_csv << "\n"
              << "  井眼轨迹数据: " << deviation_csv << "\n"
              << "  井筒段数据: " << hole_sections_csv << "\n"
              << "  套管段数据: " << casing_sections_csv << "\n"
              << "  井数据: " << well_data_json << "\n"
              << "  轨迹点数据: " << location_csv << "\n";
    const Json doc = load_well_data();
    // Has to come before the width, the deviation table and the drawing, which all depend on
    // well_type. It also fills well_data, from which decide_detail_mode() and the guide line read.
    well_type = detect_well_type(doc);
    std::cout << "✓ 检测到井类型: " << well_type << "\n";
    adjust_trajectory_width();
    if (is_horizontal_well) {
      std::cout << "✓ horizontal well模式：井身结构绘图区宽度调整为 " << real_form(trajectory_width_cm) << "cm\n";
    } else if (well_type == "deviated well") {
      std::cout << "✓ deviated well模式：井身结构绘图区宽度调整为 " << real_form(trajectory_width_cm) << "cm\n";
    }
    const Table strat_df = load_stratigraphy_data();
    const Table fluid_df = load_drilling_fluid_data();
    const Table deviation_df = load_deviation_data();
    const Table hole_df = load_hole_sections_data();
    const Table casing_df = load_casing_sections_data();
    // Worked out before the figure exists, because the point can enlarge both the height and the
    // trajectory panel.
    const auto virtual_point = _calculate_virtual_point_from_location();
    const bool detail = decide_detail_mode();
    std::cout << "\n生成地层分层图、钻井液设计图、井眼轨迹图、井筒和套管...\n";
    create_combined_plot(strat_df, fluid_df, deviation_df, hole_df, casing_df, "well_structure_plot.png",
                         virtual_point, detail);
    std::cout << "\n绘图完成！\n";
  } catch (const std::exception& e) {
    std::cout << "❌ 绘图失败: " << e.what() << "\n";
  }
  // Flushed on success and failure alike, so the stage's messages are out before control returns
  // to the caller.
  std::cout.flush();
}

// Checks that the document exists before building the plotter, whose constructor already reads it.
// Apart from the document, the input names are fixed and relative, so the stage must run in the
// folder that holds the earlier stages' tables.
void main() {
  const std::string path = document_path_from_args();
  if (!path_exists(path)) {
    std::cout << "错误: 输入文件 '" << path << "' 不存在\n"
              << "使用方法: plot_well <well_data.json>\n"
              << "示例: plot_well well_data.json\n";
    std::cout.flush();
    // Ends the stage with status 1. It is thrown outside process(), so the catch there cannot turn
    // it into a log line.
    throw ProcessExit{1};
  }
  StratigraphyPlotter plotter("stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv",
                              "hole_sections.csv", "casing_sections.csv", path, "location.csv");
  plotter.process();
}

}  // namespace well::plot_well
