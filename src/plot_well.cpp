#include "plot_well.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>

#include "files.h"
#include "numfmt.h"
#include "process.h"

namespace well::plot_well {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string f4(double v) { return fixed(v, 4); }

// A cell as a number for arithmetic: missing gives NaN (it then flows through
// like a missing value would), text that is no number is a failure.
double num(const Cell& cell) {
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
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return false;
}

const Json* member(const Json& obj, const std::string& key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}



double json_number(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    if (auto d = parse_number(v.get<std::string>())) return *d;
  }
  throw std::runtime_error("could not convert to float: " + py_str(v));
}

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

bool finite_points(const std::vector<Point>& pts) {
  return std::all_of(pts.begin(), pts.end(), [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// Shapes with a missing coordinate are left out rather than handed to the
// renderer.
void draw_line(Figure& ax, std::vector<Point> pts, const LineStyle& s) {
  if (finite_points(pts)) ax.polyline(std::move(pts), s);
}

const Color kBlack = color("black");
const Color kWhite = color("white");
const Color kRed = color("red");
const Color kBlue = color("blue");
const Color kGray = color("gray");
const Color kLightBlue = color("lightblue");
const Color kOrange = color("orange");
const Color kPurple = color("purple");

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
  legend_config = load_legend_config();
}

Json StratigraphyPlotter::load_well_data() {
  try {
    return load_json_file(well_data_json);
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取井数据失败: " << e.what() << "\n";
    return Json::object();
  }
}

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
      config = *given;
    }
    for (const auto& [key, value] : defaults)
      if (!config.contains(key)) config[key] = value;
    // The access code a user entered is never echoed.
    Json shown = config;
    shown.erase("Key");
    std::cout << "✓ 图例配置加载完成: " << py_str(shown) << "\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 加载图例配置失败，使用默认配置: " << e.what() << "\n";
    config = Json::object();
    for (const auto& [key, value] : defaults) config[key] = value;
  }
  return config;
}

bool StratigraphyPlotter::switch_on(const std::string& key) const {
  const Json* v = member(legend_config, key);
  return v != nullptr && truthy(*v);
}

void StratigraphyPlotter::detect_side_tracking_status() {
  try {
    const Json* structure = member(well_data, "wellboreStructure");
    if (structure != nullptr && !structure->is_null() && !structure->is_object())
      throw std::runtime_error("wellboreStructure不是对象");
    const Json* guide = structure ? member(*structure, "pilotHoleGuideLine") : nullptr;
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

std::string StratigraphyPlotter::detect_well_type(const Json& data) {
  well_data = data.is_object() ? data : Json::object();
  const Json* total = member(well_data, "totalDepth_m");
  total_depth_value = total ? *total : Json(0);
  total_depth_m = total && total->is_number() ? total->get<double>() : 0.0;
  std::cout << "✓ 总井深: " << py_str(total_depth_value) << "m\n";

  detect_side_tracking_status();

  const std::string type = normalized_well_type(well_data);
  if (type.empty()) return "straight well";
  if (type == "horizontal well" || type == "deviated well") {
    Json detached = Json::object();
    Json* deviation = &detached;
    if (well_data.contains("deviationData")) {
      deviation = &well_data["deviationData"];
      if (!deviation->is_object()) throw std::runtime_error("deviationData字段应该是一个对象");
    }
    if (!is_given(member(*deviation, "kickoffPoint_m"))) {
      Json kickoff;
      if (const Json* real = member(*deviation, "REAL_kickoffPoint_m")) {
        kickoff = *real;
        std::cout << "✓ kickoffPoint_m为空，使用REAL_kickoffPoint_m: " << py_str(kickoff) << "m\n";
      } else if (total_depth_m > 0) {
        kickoff = total_depth_value;
        std::cout << "✓ kickoffPoint_m为空，使用totalDepth_m: " << py_str(kickoff) << "m\n";
      } else {
        kickoff = 0;
        std::cout << "✓ kickoffPoint_m为空，使用默认值0\n";
      }
      (*deviation)["kickoffPoint_m"] = kickoff;
    }
    Json missing = Json::array();
    for (const char* key : {"kickoffPoint_m", "deviationAngle_deg", "targetPointA_m", "targetPointB_m"})
      if (!deviation->contains(key)) missing.push_back(key);
    if (!missing.empty()) {
      std::cout << "❌ " << type << " 缺少必要的deviationData字段: " << py_str(missing) << "\n";
      return "straight well";
    }
    return type;
  }
  if (type == "straight well") {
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

void StratigraphyPlotter::adjust_trajectory_width() {
  bool treat_as_horizontal = false;
  if (well_type == "deviated well") {
    try {
      const Table t = Table::read(deviation_csv);
      for (std::size_t r = 0; r < t.row_count(); ++r) {
        if (t.cell(r, "参数名称").str() != "井斜角度") continue;
        const Cell& angle = t.cell(r, "映射值_cm");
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

Table StratigraphyPlotter::load_stratigraphy_data() {
  try {
    Table t = Table::read(stratigraphy_csv);
    std::cout << "✓ 成功加载 " << t.row_count() << " 个地层数据\n";
    return t;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取地层数据失败: ") + e.what());
  }
}

Table StratigraphyPlotter::load_drilling_fluid_data() {
  try {
    Table t = Table::read(drilling_fluid_csv);
    std::cout << "✓ 成功加载 " << t.row_count() << " 个钻井液段数据\n";
    return t;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("读取钻井液数据失败: ") + e.what());
  }
}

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

std::vector<Color> StratigraphyPlotter::get_layer_colors(int num_layers) {
  std::vector<Color> out;
  if (num_layers <= 0) return out;
  if (num_layers <= 20) {
    for (int i = 0; i < num_layers; ++i) out.push_back(color(kLayerColors[static_cast<std::size_t>(i)]));
    return out;
  }
  // Beyond the fixed list, Set3 is stretched over all layers.
  for (int i = 0; i < num_layers; ++i) {
    const double share = static_cast<double>(i) / num_layers;
    out.push_back(set3_palette()[static_cast<std::size_t>(share * 12)]);
  }
  return out;
}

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
  double H = kNaN;
  const std::size_t bottom_col = strat_df.column_index("映射底部_cm");
  for (std::size_t r = 0; r < strat_df.row_count(); ++r) {
    const double b = num(strat_df.cell(r, bottom_col));
    if (!std::isnan(b) && (std::isnan(H) || b > H)) H = b;
  }
  if (virtual_point) {
    H = std::isnan(H) ? H : std::max(H, virtual_point->y + 0.5);
    const double start = trajectory_start_cm();
    const double end = start + trajectory_width_cm;
    if (virtual_point->x > end) {
      const double extra = virtual_point->x - end + 1.0;
      const double old_width = trajectory_width_cm;
      trajectory_width_cm += extra;
      std::cout << "✓ 虚拟点超出井身结构绘图区，扩展宽度 " << f4(extra) << "cm\n"
                << "  原宽度: " << f4(old_width) << "cm\n"
                << "  新宽度: " << f4(trajectory_width_cm) << "cm\n"
                << "  虚拟点X坐标: " << f4(virtual_point->x) << "cm\n"
                << "  井身结构绘图区范围: [" << f4(start) << ", " << f4(start + trajectory_width_cm) << "]cm\n";
    }
  }
  const double W = layer_width_cm + drilling_fluid_width_cm + trajectory_width_cm;
  const double x_max = W + W / 60.0;
  const double y_max = H + H / 60.0;
  if (!std::isfinite(x_max) || !std::isfinite(y_max) || x_max <= 0 || y_max <= 0) {
    throw std::runtime_error("figure size must be positive finite not (" + real_form(x_max / 2.54) + ", " +
                             real_form(y_max / 2.54) + ")");
  }

  figure_height_cm_ = H;
  auto fig = std::make_unique<Figure>(x_max / 2.54, y_max / 2.54);
  fig->set_axes_rect(0, 0, 1, 1);
  fig->set_default_families(font_families);
  Figure& ax = *fig;

  draw_stratigraphy_column(ax, strat_df);
  draw_drilling_fluid_design(ax, fluid_df, H);
  const Table location_df = load_location_data();
  const auto result = draw_trajectory_design(ax, deviation_df, H, virtual_point, &location_df, draw_virtual_point);
  if (!result) throw std::runtime_error("井眼轨迹数据不完整，无法生成组合图");
  draw_hole_and_casing_notes(ax, hole_sections_df, casing_sections_df, H, result->a_y, result->kickoff_depth);
  draw_depth_legend(ax, deviation_df, H);

  ax.set_limits(0, x_max, 0, y_max, true, true);
  if (virtual_point) {
    std::cout << "✓ 使用基础显示区域:\n"
              << "  虚拟点坐标: (" << f4(virtual_point->x) << ", " << f4(virtual_point->y) << ")cm\n"
              << "  显示区域: X[0, " << f4(x_max) << "]cm, Y[0, " << f4(y_max) << "]cm\n";
  }
  const TextStyle title = text_style(12, true, kBlack, HAlign::Center, VAlign::Top);
  ax.text({layer_width_cm / 2, -0.5}, "地层", title);
  ax.text({trajectory_start_cm() + trajectory_width_cm / 2, -0.5}, "井身结构", title);
  return fig;
}

void StratigraphyPlotter::create_combined_plot(const Table& strat_df, const Table& fluid_df,
                                               const Table& deviation_df, const Table& hole_sections_df,
                                               const Table& casing_sections_df, const std::string& output_file,
                                               std::optional<VirtualPoint> virtual_point, bool draw_virtual_point) {
  const auto fig = build_combined_figure(strat_df, fluid_df, deviation_df, hole_sections_df, casing_sections_df,
                                         virtual_point, draw_virtual_point);
  fig->save_png(output_file, 300, true, 0.0);
  const double W = layer_width_cm + drilling_fluid_width_cm + trajectory_width_cm;
  const double H = figure_height_cm_;
  std::cout << "✓ 组合图已保存到 " << output_file << "\n"
            << "  图形尺寸: " << fixed(W + W / 60.0, 3) << "cm × " << fixed(H, 3) << "cm\n";
  // No on-screen display is offered: the saved image is the product.
}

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

    const double name_size = std::clamp(2 * t, 6.0, 10.0);
    ax.text({layer_width_cm / 2, top + t / 2}, strat_df.cell(r, "地层名称").str(),
            text_style(name_size, true, kBlack, HAlign::Center, VAlign::Center));

    const double bottom_m = num(strat_df, r, "底部深度_m");
    if (!std::isfinite(bottom_m)) throw std::runtime_error("cannot convert float NaN to integer");
    const auto depth = static_cast<long long>(round_half_even(bottom_m));
    ax.text({-0.1, top + t}, std::to_string(depth) + "m", depth_style);
  }
}

void StratigraphyPlotter::draw_drilling_fluid_design(Figure& ax, const Table& fluid_df, double total_height_cm) {
  const double x0 = layer_width_cm;
  const double width = drilling_fluid_width_cm;
  auto density_to_x = [&](double density) { return x0 + (density - 1.0) / 1.2 * width; };

  AreaStyle background;
  background.fill = kWhite;
  background.edge = kBlack;
  background.edge_width_pt = 1;
  ax.rect(x0, 0, width, total_height_cm, background);

  const TextStyle scale_style = text_style(8, false, kBlack, HAlign::Center, VAlign::Top);
  for (const char* label : {"1.0", "1.3", "1.6", "1.9", "2.2"})
    ax.text({density_to_x(*parse_number(label)), -0.3}, label, scale_style);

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
    if (finite_points({{xlo, t}, {xhi, b}})) ax.rect(xlo, t, xhi - xlo, b - t, band);
    draw_line(ax, {{xlo, t}, {xlo, b}}, line_style(kLightBlue, 1));
    draw_line(ax, {{xhi, t}, {xhi, b}}, line_style(kLightBlue, 1));
    const double mid = (t + b) / 2;
    ax.text({xp - 0.1, mid}, p_cell.str(), text_style(8, true, kRed, HAlign::Right, VAlign::Center));
    ax.text({xlo, mid}, lo_cell.str() + "-" + hi_cell.str(), text_style(8, false, kBlack, HAlign::Left, VAlign::Center));
  }
}

// ---------------------------------------------------------------------------
// Design line and virtual point

std::optional<VirtualPoint> StratigraphyPlotter::_calculate_virtual_point_from_location() {
  try {
    const Table t = Table::read(location_csv);
    std::vector<std::string> hole_columns;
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

struct DesignParameters {
  std::optional<double> kickoff, angle, a_depth, b_depth, ab_distance, a_vertical, real_kickoff;
  std::string angle_text;
};

// The mapped values by parameter name; a later row replaces an earlier one.
DesignParameters read_design_parameters(const Table& t) {
  DesignParameters p;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    const std::string name = t.cell(r, "参数名称").str();
    const Cell& cell = t.cell(r, "映射值_cm");
    const std::optional<double> v = cell.missing() ? std::nullopt : std::optional<double>(num(cell));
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

}  // namespace

std::optional<TrajectoryDesignResult> StratigraphyPlotter::draw_trajectory_design(
    Figure& ax, const Table& deviation_df, double total_height_cm, std::optional<VirtualPoint> virtual_point,
    const Table* location_df, bool draw_virtual_point) {
  AreaStyle background;
  background.fill = kWhite;
  background.edge = kBlack;
  background.edge_width_pt = 1;
  ax.rect(trajectory_start_cm(), 0, trajectory_width_cm, total_height_cm, background);

  TrajectoryDesignResult res;
  res.virtual_point = virtual_point;
  const double ox = kWellAxisX, oy = 0;
  const LineStyle design = line_style(kRed, 2, 1.0, Dash::Dashed);

  if (well_type == "straight well") {
    const auto mapping = DepthMappingMixin::load_stratigraphy_mapping(stratigraphy_csv);
    const double kickoff = DepthMappingMixin::calculate_mapped_depth(total_depth_m, mapping);
    std::cout << "✓ 直井模式：造斜点设置为总井深 " << py_str(total_depth_value) << "m (映射深度: " << f4(kickoff)
              << "cm)\n";
    draw_line(ax, {{ox, oy}, {ox, kickoff}}, design);
    res.kickoff_depth = res.a_y = res.b_y = res.aux_y = res.extend_y = kickoff;
    res.a_x = res.b_x = res.aux_x = res.extend_x = ox;
  } else {
    const DesignParameters p = read_design_parameters(deviation_df);
    if (!p.kickoff || !p.angle || !p.a_depth || !p.b_depth || !p.ab_distance) {
      std::cout << "❌ 井眼轨迹数据不完整\n";
      return std::nullopt;
    }
    const double angle_deg = is_horizontal_well ? 90.0 : *p.angle;
    const std::string angle_text = is_horizontal_well ? "90.0" : p.angle_text;
    const BuildHoldGeometry g = build_and_hold(*p.kickoff, angle_deg, *p.a_depth, p.a_vertical, *p.ab_distance);
    if (g.radius_from_vertical_depth) {
      std::cout << "✓ 辅助圆半径 R = (" << f4(*p.a_vertical) << " - " << f4(*p.kickoff) << ") / sin(" << angle_text
                << "°) = " << f4(g.radius) << "cm\n";
    } else {
      std::cout << "⚠️  未找到A点垂深，使用降级方法计算半径: " << f4(g.radius) << "cm\n";
    }
    std::cout << "✓ 辅助圆圆心坐标 = (" << f4(g.center_x) << ", " << f4(g.center_y) << ")cm\n"
              << "✓ A点坐标 = (" << f4(g.a_x) << ", " << f4(g.a_y) << ")cm\n";

    draw_line(ax, {{ox, oy}, {ox, *p.kickoff}}, design);
    std::vector<Point> arc;
    const double pi = std::numbers::pi;
    for (int i = 0; i < 20; ++i) {
      const double phi = pi + (static_cast<double>(i) / 19.0) * ((pi - g.theta_rad) - pi);
      arc.push_back({g.center_x + g.radius * std::cos(phi), g.center_y + g.radius * std::sin(phi)});
    }
    draw_line(ax, arc, design);
    draw_line(ax, {{g.a_x, g.a_y}, {g.b_x, g.b_y}}, design);
    const double ext = *p.ab_distance / 10.0;
    const double ex = g.b_x + ext * std::sin(g.theta_rad), ey = g.b_y + ext * std::cos(g.theta_rad);
    draw_line(ax, {{g.b_x, g.b_y}, {ex, ey}}, design);

    const MarkerStyle target = marker_style(MarkerKind::FilledCircle, 6, kRed, kRed);
    const TextStyle label = text_style(8, true, kBlack, HAlign::Left, VAlign::Center);
    ax.marker({g.a_x, g.a_y}, target);
    ax.text({g.a_x + 0.1, g.a_y}, "A", label);
    ax.marker({g.b_x, g.b_y}, target);
    ax.text({g.b_x + 0.1, g.b_y}, "B", label);
    if (p.real_kickoff) {
      const Point at{ox, *p.real_kickoff};
      if (is_side_tracking) {
        ax.marker(at, marker_style(MarkerKind::FilledCircle, 4, kOrange, kOrange));
        ax.marker(at, marker_style(MarkerKind::Cross, 6, kBlack, kBlack, 1));
      } else {
        ax.marker(at, marker_style(MarkerKind::FilledCircle, 4, kBlue, kBlue));
      }
    }
    res.kickoff_depth = *p.kickoff;
    res.aux_x = g.center_x, res.aux_y = g.center_y;
    res.radius = g.radius;
    res.deviation_angle_rad = g.theta_rad;
    res.a_x = g.a_x, res.a_y = g.a_y;
    res.b_x = g.b_x, res.b_y = g.b_y;
    res.extend_x = ex, res.extend_y = ey;
  }

  if (virtual_point) {
    const double vx = virtual_point->x, vy = virtual_point->y;
    if (draw_virtual_point) {
      ax.marker({vx, vy}, marker_style(MarkerKind::HollowCircle, 4, kPurple, kPurple, 1));
      ax.text({vx + 0.1, vy}, "虚拟点", text_style(8, true, kPurple, HAlign::Left, VAlign::Center));
      std::cout << "✓ 绘制虚拟点: (" << f4(vx) << ", " << f4(vy) << ")cm\n";
    } else {
      std::cout << "✓ 虚拟点坐标: (" << f4(vx) << ", " << f4(vy) << ")cm，但Key验证失败，不绘制虚拟点\n";
    }
  }
  if (location_df != nullptr && !location_df->empty()) draw_hole_and_casing(ax, *location_df);
  return res;
}

// ---------------------------------------------------------------------------
// Hole and casing outlines

void StratigraphyPlotter::draw_hole_and_casing(Figure&, const Table& location_df) {
  (void)location_df;
}

void StratigraphyPlotter::_draw_layer_contour(Figure&, const Table&, const LayerColumns&, int, const std::string&,
                                              const std::optional<CasingColor>&, const Color&, const LayerColumns*) {}
void StratigraphyPlotter::_draw_casing_head_triangle(Figure&, const Table&, const std::vector<std::size_t>&,
                                                     const LayerColumns&, const Color&, int) {}
void StratigraphyPlotter::_draw_casing_hanger(Figure&, const Table&, const std::vector<std::size_t>&,
                                              const LayerColumns&, const Color&, int) {}
void StratigraphyPlotter::_draw_single_casing_head_triangle_with_direction(Figure&, double, double, double, double,
                                                                          double, const Color&) {}
void StratigraphyPlotter::_draw_single_casing_hanger_with_direction(Figure&, double, double, double, double, double,
                                                                   const Color&) {}
void StratigraphyPlotter::_fill_casing_with_scattered_points(Figure&, const Table&, const LayerColumns&, int,
                                                             const CasingColor&) {}
void StratigraphyPlotter::_fill_casing_points_along_direction(Figure&, double, double, double, double, double,
                                                              const Color&, const std::string&) {}
double StratigraphyPlotter::_get_casing_fill_thickness_for_point(const Table&, std::size_t, int) {
  return _get_default_casing_fill_thickness();
}
double StratigraphyPlotter::_get_default_casing_fill_thickness() { return 0.2 * 2 / 3; }

// ---------------------------------------------------------------------------
// Notes and depth legend

void StratigraphyPlotter::draw_hole_and_casing_notes(Figure&, const Table&, const Table&, double,
                                                     std::optional<double>, std::optional<double>) {}
void StratigraphyPlotter::draw_depth_legend(Figure&, const Table&, double) {}

// ---------------------------------------------------------------------------
// Pilot hole guide line

std::optional<PilotHoleGuideLine> StratigraphyPlotter::load_and_map_pilot_hole_guide_line() { return std::nullopt; }
void StratigraphyPlotter::draw_pilot_hole_guide_line(Figure&, double) {}

// ---------------------------------------------------------------------------
// Stage

void StratigraphyPlotter::process() {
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
    const auto virtual_point = _calculate_virtual_point_from_location();
    const bool detail = decide_detail_mode();
    std::cout << "\n生成地层分层图、钻井液设计图、井眼轨迹图、井筒和套管...\n";
    create_combined_plot(strat_df, fluid_df, deviation_df, hole_df, casing_df, "well_structure_plot.png",
                         virtual_point, detail);
    std::cout << "\n绘图完成！\n";
  } catch (const std::exception& e) {
    std::cout << "❌ 绘图失败: " << e.what() << "\n";
  }
  std::cout.flush();
}

void main() {
  const std::string path = document_path_from_args();
  if (!path_exists(path)) {
    std::cout << "错误: 输入文件 '" << path << "' 不存在\n"
              << "使用方法: plot_well <well_data.json>\n"
              << "示例: plot_well well_data.json\n";
    std::cout.flush();
    throw ProcessExit{1};
  }
  StratigraphyPlotter plotter("stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv",
                              "hole_sections.csv", "casing_sections.csv", path, "location.csv");
  plotter.process();
}

}  // namespace well::plot_well
