/*
 * Computes the points of a well path and writes them to location.csv with their depth, angle and
 * the walls of the holes and casings around them. One run settles the well type, loads real depths
 * and sections into members, builds the points and saves them. Two scales run side by side: mapped
 * centimetres shape the path, while real metres decide which layers exist at a point. Insertion
 * points take their label and depth from their position in trajectory_points, so segment_points
 * must be set first and points added from the top down. Angles are filled in just before writing.
 */
#include "Location.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <stdexcept>

#include "core_function.h"
#include "csv.h"
#include "files.h"
#include "numfmt.h"
#include "process.h"

namespace well {
namespace {

// Insertion points shared out over the sections, key points not counted: a straight well ends up
// with 322 points (start and kickoff added), a deviated or horizontal one with 324.
constexpr int kInsertionPointBudget = 320;
constexpr double kOriginY = 0.0;
// The predicted bottom lies this many sampling steps beyond the last point.
constexpr double kPredictionSteps = 12.0;

// Keys of the length and point maps. They must stay distinct, and insertion_slot and
// calculate_segment_lengths both list them in down-hole order.
const std::string kStartToKickoff = "start_to_kickoff";
const std::string kKickoffToA = "kickoff_to_a";
const std::string kAToB = "a_to_b";

// Indexed by InsertionSlot::section. get_deviation_angle_for_point compares against the same
// entries, so a changed order would give points the wrong angle.
const char* const kSectionLabels[] = {"直井段插入点", "造斜段插入点", "稳斜段插入点"};

// Fixed columns of location.csv before the per-layer ones.
enum BaseColumn : std::size_t {
  // The order must match kBaseColumns and the list in _build_row, because _get_numeric_values and
  // the predicted row address columns by these numbers. The layer columns start at
  // kBaseColumnCount.
  kColIndex, kColType, kColLabel, kColX, kColY, kColDepth, kColAngle,
  kColCenterX, kColCenterY, kColDirX, kColDirY, kBaseColumnCount
};
const char* const kBaseColumns[kBaseColumnCount] = {
    "序号", "是否为关键点", "详细说明", "横坐标", "纵坐标", "实际深度_m", "偏移角",
    "圆心横坐标", "圆心纵坐标", "方向向量横坐标", "方向向量纵坐标"};

double rad_to_deg(double rad) { return rad * (180.0 / std::numbers::pi); }

// A cell as a number: absent when empty or "null"; text that is no number is a failure.
std::optional<double> cell_number(const Cell& cell) {
  if (cell.missing()) return std::nullopt;
  if (auto v = cell.number()) return v;
  // A number can also sit in a cell held as text, for instance in a column that has other words in
  // it, so the text is tried before failing.
  if (auto v = parse_number(cell.s)) return v;
  throw std::runtime_error("could not convert string to float: '" + cell.s + "'");
}

// Tests for a missing cell first because str() would give "nan" for it, which would then pass for
// a name or a note.
std::string cell_text(const Cell& cell) { return cell.missing() ? "" : cell.str(); }

// Unlike cell_number this does not throw on text that is no number: the caller gets no value and
// decides what that means.
std::optional<double> parse_cell(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return parse_number(text);
}

// A document value read as a number of metres: a JSON number, or a text that
// reads as one (the data stage accepts both).
double document_number(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (auto v = parse_number(text)) return *v;
    throw std::runtime_error("could not convert string to float: '" + text + "'");
  }
  // Null, booleans, arrays and objects end up here.
  throw std::runtime_error("不是数字: " + py_str(value));
}

std::string fixed_or_empty(std::optional<double> v, int decimals) { return v ? fixed(*v, decimals) : ""; }

// The pointer refers into the given object and lasts only as long as that object is alive and
// unchanged. A key whose value is null still gives a pointer, so callers that care must test
// is_null themselves.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Index of a column the stage cannot do without, with a message naming the file.
std::size_t required_column(const Table& table, const std::string& column, const std::string& file) {
  if (!table.has_column(column)) throw std::runtime_error(file + " 缺少列 '" + column + "'");
  return table.column_index(column);
}

// Puts the stage's own words before the reader's message and throws on, so that a file that cannot
// be read ends the run in process.
Table read_table(const std::string& path, const std::string& failure_prefix) {
  try {
    return Table::read(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(failure_prefix + e.what());
  }
}

// Turns table rows into sections in file order. That order later becomes the layer number in the
// column names, so a skipped row moves the following sections up by one layer.
std::vector<SectionRecord> read_sections(const Table& table, const std::string& diameter_column,
                                         const std::string& file) {
  const std::size_t top_col = required_column(table, "顶部深度_m", file);
  const std::size_t bottom_col = required_column(table, "底部深度_m", file);
  const std::size_t diameter_col = required_column(table, diameter_column, file);
  const std::size_t note_col = required_column(table, "备注_in", file);
  std::vector<SectionRecord> sections;
  for (std::size_t r = 0; r < table.row_count(); ++r) {
    const auto top = cell_number(table.cell(r, top_col));
    // A row without a top depth is passed over as no section, while a row with a top but no bottom
    // or size is an error.
    if (!top) continue;
    const auto bottom = cell_number(table.cell(r, bottom_col));
    const auto diameter = cell_number(table.cell(r, diameter_col));
    // A section without a bottom or a size cannot be placed; never draw it from a guess.
    if (!bottom || !diameter) {
      // The number counts data rows from 1, leaving out the header but including rows that were
      // skipped.
      throw std::runtime_error(file + " 第" + std::to_string(r + 1) + "行数据缺少" +
                               (bottom ? diameter_column : std::string("底部深度_m")));
    }
    sections.push_back({*top, *bottom, *diameter, cell_text(table.cell(r, note_col))});
  }
  return sections;
}

// Where the insertion point at a list position lies: its section (0 straight,
// 1 build, 2 hold, −1 none), its rank from 1 and the section's count.
struct InsertionSlot {
  int section = -1;
  long rank = 0;
  long count = 0;
};

// Works out a point's place purely from its list position. With 200, 70 and 50 points, index 0 is
// the start, 1 to 200 are straight, 201 is the kickoff, 202 to 271 build, 272 is A, 273 to 322
// hold and 323 is B; index 202 gives section 1, rank 1 of 70. Key points and positions past the
// end give section −1.
InsertionSlot insertion_slot(const std::map<std::string, int>& segment_points, std::size_t index) {
  auto count_of = [&](const std::string& name) {
    auto it = segment_points.find(name);
    return it == segment_points.end() ? 0L : static_cast<long>(it->second);
  };
  const long counts[3] = {count_of(kStartToKickoff), count_of(kKickoffToA), count_of(kAToB)};
  // Each section follows a key point: the start, the kickoff point, A.
  long offset = static_cast<long>(index);
  for (int s = 0; s < 3; ++s) {
    if (offset >= 1 && offset <= counts[s]) return {s, offset, counts[s]};
    // The extra one steps over the key point that closes the section, leaving offset 0 for that
    // key point and 1 for the first insertion point after it.
    offset -= counts[s] + 1;
  }
  return {};
}

// Two names give ['a', 'b'] and an empty list gives [].
std::string quoted_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", '" : "'") + names[i] + "'";
  return out + "]";
}

}  // namespace

// Only stores the paths; no file is opened before process or one of the load methods runs.
WellTrajectoryGenerator::WellTrajectoryGenerator(std::string deviation_csv_, std::string hole_sections_csv_,
                                                 std::string casing_sections_csv_, std::string well_data_json_)
    : deviation_csv(std::move(deviation_csv_)),
      hole_sections_csv(std::move(hole_sections_csv_)),
      casing_sections_csv(std::move(casing_sections_csv_)),
      well_data_json(std::move(well_data_json_)) {}

// ---------------------------------------------------------------------------
// Set-up and key depths

Json WellTrajectoryGenerator::load_well_data() {
  // A document that cannot be loaded becomes an empty object, which detect_well_type then handles
  // like one without a total depth or a deviationData entry.
  try {
    return load_json_object(well_data_json);
  } catch (const std::exception& e) {
    std::cout << "⚠️ 读取井数据失败: " << e.what() << "\n";
    return Json::object();
  }
}

// Besides returning the type, this keeps the document in well_data and the total depth in
// total_depth_m, which the later fallbacks for the kickoff depth read. The caller must store the
// result in well_type itself.
std::string WellTrajectoryGenerator::detect_well_type(const Json& data) {
  well_data = data.is_object() ? data : Json::object();
  const Json* depth = member(well_data, "totalDepth_m");
  // Kept as JSON, so it may hold something other than a number; _straight_well_parameters tests
  // for that before using it.
  total_depth_m = depth ? *depth : Json(0);
  std::cout << "✓ 总井深: " << py_str(total_depth_m) << "m\n";

  const std::string type = normalized_well_type(well_data);
  if (type.empty()) return "straight well";
  if (type == "horizontal well" || type == "deviated well") {
    const Json* deviation = member(well_data, "deviationData");
    std::vector<std::string> missing;
    for (const char* key : {"kickoffPoint_m", "deviationAngle_deg", "targetPointA_m", "targetPointB_m"}) {
      // Tests presence only, so a field that is there with a null value is not reported as
      // missing.
      if (!deviation || !member(*deviation, key)) missing.push_back(key);
    }
    if (!missing.empty()) {
      std::cout << "❌ " << type << " 缺少必要的deviationData字段: " << quoted_list(missing) << "\n";
      // Without these fields the curved path has no basis, so the well is drawn as a straight one
      // and the run goes on.
      return "straight well";
    }
    is_horizontal_well = type == "horizontal well";
    return type;
  }
  is_horizontal_well = false;
  if (type == "straight well") return type;
  std::cout << "⚠️ 未知的井类型: " << type << "，默认为straight well\n";
  return "straight well";
}

// Needs well_type to be set already. It derives the horizontal flag again from that final type,
// which also covers the returns in detect_well_type that leave the flag untouched.
void WellTrajectoryGenerator::adjust_trajectory_width() {
  is_horizontal_well = well_type == "horizontal well";
  if (well_type == "horizontal well") trajectory_width_cm = 12.0;
  else if (well_type == "deviated well") trajectory_width_cm = 9.0;
  else trajectory_width_cm = 6.0;
}

double WellTrajectoryGenerator::calculate_trajectory_start_x() const {
  return layer_width_cm + drilling_fluid_width_cm;
}

// Collects the real depths in metres that are written as a point's depth and matched against the
// sections. They come from the 数值_m column, while the shape of the path uses the mapped values of
// the same file. Needs well_type and well_data, so it runs after detect_well_type.
void WellTrajectoryGenerator::load_key_depths() {
  key_depths = KeyDepths{};
  try {
    const Table table = Table::read(deviation_csv);
    const std::size_t name_col = required_column(table, "参数名称", deviation_csv);
    const std::size_t value_col = required_column(table, "数值_m", deviation_csv);
    bool kickoff_found = false;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
      const Cell& cell = table.cell(r, value_col);
      // Text that is no number gives no value here, so the row is skipped and does not fail the
      // load. If a name occurs twice, the last row with a value wins.
      const std::optional<double> value = cell.is_number() ? cell.number() : parse_cell(cell_text(cell));
      if (!value) continue;
      const std::string name = cell_text(table.cell(r, name_col));
      if (name == "造斜点深度") {
        key_depths.kickoff = *value;
        kickoff_found = true;
      } else if (name == "目标点A深度") {
        key_depths.target_a = *value;
      } else if (name == "目标点B深度") {
        key_depths.target_b = *value;
      }
    }
    // Fallbacks in order for a curved well without a kickoff row: the real kickoff depth in the
    // document, then two thirds of A's depth, so 3000 m gives 2000 m. A straight well keeps the
    // default value.
    if (!kickoff_found && well_type != "straight well") {
      const Json* deviation = member(well_data, "deviationData");
      const Json* real = deviation ? member(*deviation, "REAL_kickoffPoint_m") : nullptr;
      if (real && !real->is_null()) {
        key_depths.kickoff = document_number(*real);
        std::cout << "✓ 使用实际造斜点井深: " << py_str(*real) << "m\n";
      } else if (key_depths.target_a > 0) {
        key_depths.kickoff = key_depths.target_a * 2 / 3;
        std::cout << "✓ 使用A点井深的2/3作为造斜点井深: " << fixed(key_depths.kickoff, 2) << "m\n";
      } else {
        std::cout << "⚠️ 无法确定造斜点井深\n";
      }
    }
    std::cout << "✓ 关键点深度加载完成:\n"
              << "  起始点: " << real_form(key_depths.start) << "m\n"
              << "  造斜点: " << real_form(key_depths.kickoff) << "m\n"
              << "  A点: " << real_form(key_depths.target_a) << "m\n"
              << "  B点: " << real_form(key_depths.target_b) << "m\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 加载关键点深度失败: " << e.what() << "\n";
    // Drops depths that were already read before the failure, so that points are not interpolated
    // between a mix of read and default depths.
    key_depths = KeyDepths{};
  }
}

// Reads both tables with the same rules and keeps both or neither: after a failure the two lists
// are empty and the CSV has only its base columns. A file that cannot be read at all still ends
// the run later, when process loads it again.
void WellTrajectoryGenerator::load_hole_and_casing_data() {
  try {
    auto holes = read_sections(Table::read(hole_sections_csv), "映射直径_cm", hole_sections_csv);
    auto casings = read_sections(Table::read(casing_sections_csv), "映射外径_cm", casing_sections_csv);
    hole_sections = std::move(holes);
    casing_sections = std::move(casings);
    std::cout << "✓ 井筒数据加载完成: " << hole_sections.size() << " 个井筒段\n"
              << "✓ 套管数据加载完成: " << casing_sections.size() << " 个套管段\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 加载井筒和套管数据失败: " << e.what() << "\n";
    hole_sections.clear();
    casing_sections.clear();
  }
}

// Reads the same file as load_key_depths, but a failure here is thrown on to process, because the
// path cannot be built without the mapped values.
Table WellTrajectoryGenerator::load_deviation_data() {
  Table table = read_table(deviation_csv, "读取井眼轨迹数据失败: ");
  std::cout << (well_type == "straight well" ? "✓ 直井模式：加载井眼轨迹数据用于获取造斜点映射值\n"
                                             : "✓ 成功加载井眼轨迹数据\n");
  return table;
}

Table WellTrajectoryGenerator::load_hole_sections_data() {
  Table table = read_table(hole_sections_csv, "读取井筒段数据失败: ");
  // Counts table rows, including those without a top depth that read_sections passes over, so it
  // can exceed the number of sections printed earlier.
  std::cout << "✓ 成功加载 " << table.row_count() << " 个井筒段数据\n";
  return table;
}

Table WellTrajectoryGenerator::load_casing_sections_data() {
  Table table = read_table(casing_sections_csv, "读取套管段数据失败: ");
  std::cout << "✓ 成功加载 " << table.row_count() << " 个套管段数据\n";
  return table;
}

// ---------------------------------------------------------------------------
// Deviation parameters

// A straight well needs only its kickoff depth; the table's row wins over the
// mapped total depth, which wins over a share of the drawing height.
DeviationParameters WellTrajectoryGenerator::_straight_well_parameters(const Table& df,
                                                                      double total_height_cm) const {
  const std::size_t name_col = required_column(df, "参数名称", deviation_csv);
  DeviationParameters p;
  std::optional<std::size_t> kickoff_row;
  // Stops at the first row of that name, whereas _deviated_well_parameters lets a later row
  // replace an earlier one.
  for (std::size_t r = 0; r < df.row_count() && !kickoff_row; ++r)
    if (cell_text(df.cell(r, name_col)) == "造斜点深度") kickoff_row = r;

  if (kickoff_row) {
    const std::size_t value_col = required_column(df, "映射值_cm", deviation_csv);
    const auto value = cell_number(df.cell(*kickoff_row, value_col));
    // A row that exists without a mapped value is an error; the fallbacks below apply only when
    // there is no such row.
    if (!value) throw std::runtime_error("井斜参数 造斜点深度 没有映射值");
    p.kickoff_depth = *value;
    std::cout << "✓ 直井模式：造斜点设置为 " << fixed(p.kickoff_depth, 4) << "cm (来自deviationData.csv)\n";
  } else {
    try {
      // Everything that can go wrong in the mapping, a missing file or a total depth that is no
      // number included, leads to the share of the drawing height: a height of 20 cm gives 16 cm.
      const auto mapping = DepthMappingMixin::load_stratigraphy_mapping("stratigraphy.csv");
      if (!total_depth_m.is_number()) throw std::runtime_error("totalDepth_m 不是数字");
      p.kickoff_depth = DepthMappingMixin::calculate_mapped_depth(total_depth_m.get<double>(), mapping);
      std::cout << "✓ 直井模式：造斜点设置为总井深 " << py_str(total_depth_m) << "m (映射深度: "
                << fixed(p.kickoff_depth, 4) << "cm)\n";
    } catch (const std::exception&) {
      p.kickoff_depth = 0.8 * total_height_cm;
      std::cout << "✓ 直井模式：造斜点设置为 " << fixed(p.kickoff_depth, 2) << "cm\n";
    }
  }
  p.deviation_angle = 0.0;
  // A and B collapse onto the kickoff point, so the struct describes a path without build or hold
  // sections.
  p.target_a_depth = p.kickoff_depth;
  p.target_b_depth = p.kickoff_depth;
  p.ab_distance = 0.0;
  return p;
}

// The five rows the construction names must all be there. A value is demanded
// only where the construction reads it, since an undefined value would only
// give undefined coordinates: the kickoff depth and the A–B distance always,
// the angle unless the well is horizontal (built at 90° whatever the row says),
// A's depth only when the radius falls back on it. B's mapped depth is never
// read: B lies the A–B distance beyond A. A null A vertical depth counts as no
// A vertical depth, which the radius rule already covers.
DeviationParameters WellTrajectoryGenerator::_deviated_well_parameters(const Table& df) const {
  const std::size_t name_col = required_column(df, "参数名称", deviation_csv);
  const std::size_t value_col = required_column(df, "映射值_cm", deviation_csv);
  static const std::vector<std::string> kNames = {"造斜点深度", "井斜角度", "目标点A深度",
                                                  "目标点B深度", "AB点距离", "A点垂深"};
  std::map<std::string, std::optional<double>> found;
  for (std::size_t r = 0; r < df.row_count(); ++r) {
    const std::string name = cell_text(df.cell(r, name_col));
    // Only rows with one of the six names are converted, so words in the value column of other
    // rows do no harm.
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) continue;
    try {
      // A row with an empty value is stored as well, as a name without a value. That keeps "row
      // missing" and "value missing" apart, which give different messages below.
      found[name] = cell_number(df.cell(r, value_col));
    } catch (const std::exception& e) {
      throw std::runtime_error("井斜参数 " + name + " 的映射值无效: " + e.what());
    }
  }
  // Covers the first five names; the sixth, A's vertical depth, is optional.
  for (std::size_t i = 0; i < 5; ++i)
    if (!found.count(kNames[i])) throw std::runtime_error("井斜数据缺少参数: " + kNames[i]);
  auto needed = [&](const std::string& name) {
    const std::optional<double>& v = found.at(name);
    if (!v) throw std::runtime_error("井斜参数 " + name + " 没有映射值");
    return *v;
  };
  DeviationParameters p;
  p.kickoff_depth = needed("造斜点深度");
  p.deviation_angle = is_horizontal_well ? 90.0 : needed("井斜角度");
  if (auto it = found.find("A点垂深"); it != found.end()) p.target_a_vertical_depth = it->second;
  // The vertical-depth rule divides by the sine of the angle, so at 0° it cannot be used even if
  // A's vertical depth is known, and A's depth is then demanded.
  const bool radius_from_a_depth =
      !p.target_a_vertical_depth || std::sin(deg_to_rad(p.deviation_angle)) == 0;
  // Unread placeholders (0.0) where the row has no value and nothing needs it.
  p.target_a_depth = radius_from_a_depth ? needed("目标点A深度") : found.at("目标点A深度").value_or(0.0);
  p.target_b_depth = found.at("目标点B深度").value_or(0.0);
  p.ab_distance = needed("AB点距离");
  return p;
}

// ---------------------------------------------------------------------------
// Points

void WellTrajectoryGenerator::generate_trajectory_points(const Table& deviation_df, double total_height_cm) {
  // Points left from an earlier call would shift the positions and so mislabel the new ones.
  trajectory_points.clear();
  segment_points.clear();
  ab_deviation_angle.reset();
  const bool straight = well_type == "straight well";
  const DeviationParameters p =
      straight ? _straight_well_parameters(deviation_df, total_height_cm) : _deviated_well_parameters(deviation_df);

  std::optional<BuildHoldGeometry> geometry;
  if (!straight) {
    // With A's vertical depth the radius is (A − kickoff) / sin(angle): 12 cm and 8 cm at 90° give
    // 4 cm. The flag in the result says which rule was used.
    geometry = build_and_hold(p.kickoff_depth, p.deviation_angle, p.target_a_depth, p.target_a_vertical_depth,
                              p.ab_distance);
    if (geometry->radius_from_vertical_depth) {
      std::cout << "✓ 辅助圆半径 R = (" << fixed(*p.target_a_vertical_depth, 4) << " - " << fixed(p.kickoff_depth, 4)
                << ") / sin(" << real_form(p.deviation_angle) << "°) = " << fixed(geometry->radius, 4) << "cm\n";
    } else {
      std::cout << "⚠️  未找到A点垂深，使用降级方法计算半径: " << fixed(geometry->radius, 4) << "cm\n";
    }
  }

  // Must come before the first add_trajectory_point, because insertion_slot reads these counts
  // while points are being added.
  segment_points = calculate_segment_lengths(p, kWellAxisX, kOriginY).points;

  add_trajectory_point("起始点", kWellAxisX, kOriginY);
  const int n_straight = segment_points[kStartToKickoff];
  for (int i = 1; i <= n_straight; ++i) {
    // Dividing by n + 1 keeps insertion points off both key points: three of them lie at 0.25, 0.5
    // and 0.75 of the section.
    const double t = static_cast<double>(i) / (n_straight + 1);
    add_trajectory_point("插入点", kWellAxisX, t * p.kickoff_depth);
  }
  add_trajectory_point("造斜点", kWellAxisX, p.kickoff_depth);
  if (straight) {
    ab_deviation_angle = 0.0;
    std::cout << "✓ 直井模式：A~B段偏移角设置为 0.0°\n";
    // A straight path ends at the kickoff point; geometry is empty here and must not be read.
    return;
  }

  const BuildHoldGeometry& g = *geometry;
  std::cout << "✓ 辅助圆圆心坐标 = (" << fixed(g.center_x, 4) << ", " << fixed(g.center_y, 4) << ")cm\n"
            << "✓ A点坐标 = (" << fixed(g.a_x, 4) << ", " << fixed(g.a_y, 4) << ")cm\n"
            << "✓ B点坐标 = (" << fixed(g.b_x, 4) << ", " << fixed(g.b_y, 4) << ")cm\n";
  ab_deviation_angle = calculate_ab_deviation_angle(g.a_x, g.a_y, g.b_x, g.b_y);
  std::cout << "✓ A~B段偏移角预计算完成: " << fixed(*ab_deviation_angle, 2) << "°\n";

  const int n_arc = segment_points[kKickoffToA];
  for (int j = 1; j <= n_arc; ++j) {
    const double t = static_cast<double>(j) / (n_arc + 1);
    // On the circle, π is the point level with the centre on its left, where the path is vertical.
    // Lowering the angle moves right and, as y grows downward, deeper: a 90° build ends at π/2,
    // straight below the centre.
    const double phi = std::numbers::pi - t * g.theta_rad;
    // The two empty arguments leave depth and label to be derived from the position. Passing the
    // centre is what marks a point as lying on the arc for calculate_direction_vector.
    add_trajectory_point("插入点", g.center_x + g.radius * std::cos(phi), g.center_y + g.radius * std::sin(phi),
                         std::nullopt, std::nullopt, g.center_x, g.center_y);
  }
  add_trajectory_point("A点", g.a_x, g.a_y);
  const int n_hold = segment_points[kAToB];
  for (int k = 1; k <= n_hold; ++k) {
    const double t = static_cast<double>(k) / (n_hold + 1);
    add_trajectory_point("插入点", g.a_x + t * (g.b_x - g.a_x), g.a_y + t * (g.b_y - g.a_y));
  }
  add_trajectory_point("B点", g.b_x, g.b_y);
}

// Splits the insertion points over the sections in proportion to their drawn length, with counts
// that add up to the budget. Lengths of 8, 4 and 4 cm get 160, 80 and 80 points.
SegmentPlan WellTrajectoryGenerator::calculate_segment_lengths(const DeviationParameters& d,
                                                               [[maybe_unused]] double origin_x,
                                                               double origin_y) const {
  SegmentPlan plan;
  double arc = 0, hold = 0;
  if (well_type != "straight well") {
    const double theta = deg_to_rad(d.deviation_angle);
    // Arc length is radius times angle in radians. The radius comes from the same inputs that
    // build_and_hold receives, so the counts fit the curve that is drawn.
    arc = build_radius(d.kickoff_depth, theta, d.target_a_depth, d.target_a_vertical_depth) * theta;
    hold = d.ab_distance;
  }
  plan.lengths = {{kStartToKickoff, std::abs(d.kickoff_depth - origin_y)}, {kKickoffToA, arc}, {kAToB, hold}};
  // Going through the map itself would visit the names alphabetically, with the hold section
  // first.
  const std::string order[3] = {kStartToKickoff, kKickoffToA, kAToB};
  const double total = plan.lengths[kStartToKickoff] + arc + hold;

  int assigned = 0;
  for (const auto& name : order) {
    const double length = plan.lengths[name];
    int n = 0;
    // With no length at all there is nothing to divide by, so the straight section takes the whole
    // budget.
    if (total <= 0) n = name == kStartToKickoff ? kInsertionPointBudget : 0;
    else if (length > 0) n = std::max(1, static_cast<int>(round_half_even(length / total * kInsertionPointBudget)));
    plan.points[name] = n;
    assigned += n;
  }
  // The straight section absorbs the rounding difference. Three equal lengths round to 107 each,
  // 321 in total, so it drops to 106.
  plan.points[kStartToKickoff] += kInsertionPointBudget - assigned;
  // Rounding and the one-point minimum can overshoot the budget by a point or
  // two; when the straight section cannot give them back (a kickoff at the
  // surface), the section with the most points does.
  if (plan.points[kStartToKickoff] < 0) {
    // Example: no straight section, an arc of 0.01 cm and a hold of 99.99 cm give 0, 1 and 320
    // points; the straight count becomes −1, is reset to 0, and the hold section drops to 319.
    const int excess = -plan.points[kStartToKickoff];
    plan.points[kStartToKickoff] = 0;
    const std::string& largest = plan.points[kKickoffToA] >= plan.points[kAToB] ? kKickoffToA : kAToB;
    plan.points[largest] -= excess;
  }

  std::cout << "✓ 各段长度计算完成:\n";
  const char* titles[3] = {"起始点~造斜点", "造斜点~A点", "A点~B点"};
  int count = 0;
  for (int s = 0; s < 3; ++s) {
    std::cout << "  " << titles[s] << ": " << fixed(plan.lengths[order[s]], 4) << "cm, 分配 "
              << plan.points[order[s]] << " 个点\n";
    count += plan.points[order[s]];
  }
  std::cout << "  总长度: " << fixed(total, 4) << "cm, 总点数: " << count << "\n";
  return plan;
}

// Appends one point, deriving whatever the caller leaves out. The derived label and depth must be
// worked out before push_back, while the list size still equals the index of the new point.
void WellTrajectoryGenerator::add_trajectory_point(const std::string& point_type, double x, double y,
                                                   std::optional<double> actual_depth_m,
                                                   std::optional<std::string> detailed_type,
                                                   std::optional<double> aux_center_x,
                                                   std::optional<double> aux_center_y) {
  TrajectoryPoint point;
  point.point_type = point_type;
  point.detailed_type = detailed_type ? *detailed_type : get_detailed_type(point_type);
  point.x = x;
  point.y = y;
  point.actual_depth_m = actual_depth_m ? *actual_depth_m : calculate_actual_depth(point_type);
  point.aux_center_x = aux_center_x;
  point.aux_center_y = aux_center_y;
  trajectory_points.push_back(std::move(point));
}

// Depth of the point about to be appended.
double WellTrajectoryGenerator::calculate_actual_depth(const std::string& point_type) const {
  if (point_type == "起始点") return key_depths.start;
  if (point_type == "造斜点") return key_depths.kickoff;
  if (point_type == "A点") return key_depths.target_a;
  if (point_type == "B点") return key_depths.target_b;
  if (point_type == "插入点") return calculate_insertion_point_depth();
  // A type outside the five names gets depth 0.
  return 0.0;
}

// Interpolated between the key depths at the section's ends, so the first
// insertion point of a section has the depth of the key point before it.
double WellTrajectoryGenerator::calculate_insertion_point_depth() const {
  const InsertionSlot slot = insertion_slot(segment_points, trajectory_points.size());
  if (slot.section < 0) return 0.0;
  const double ends[4] = {key_depths.start, key_depths.kickoff, key_depths.target_a, key_depths.target_b};
  const double from = ends[slot.section], to = ends[slot.section + 1];
  // With four points between 1000 m and 2000 m the depths are 1000, 1250, 1500 and 1750; the key
  // point that follows has 2000. The count cannot be zero here, since a slot was found.
  return from + (static_cast<double>(slot.rank - 1) / slot.count) * (to - from);
}

std::string WellTrajectoryGenerator::get_detailed_type(const std::string& point_type) const {
  if (point_type != "插入点") return point_type;
  const InsertionSlot slot = insertion_slot(segment_points, trajectory_points.size());
  return slot.section < 0 ? point_type : kSectionLabels[slot.section];
}

// Angle of the hold line from the downward vertical, in degrees.
double WellTrajectoryGenerator::calculate_ab_deviation_angle(double a_x, double a_y, double b_x, double b_y) const {
  // Covers a vertical hold line as well as A and B in the same place.
  if (b_x == a_x) return 0.0;
  // The horizontal difference goes first because the angle is measured from the vertical: equal
  // differences give 45°, and a B level with A on its right gives 90°.
  return rad_to_deg(std::atan2(b_x - a_x, b_y - a_y));
}

// Points on the build section get no angle, as it changes along the arc; their angle cell stays
// empty and their direction comes from the circle's centre.
std::optional<double> WellTrajectoryGenerator::get_deviation_angle_for_point(const std::string& point_type,
                                                                             const std::string& detailed_type) const {
  if (point_type == "起始点" || point_type == "造斜点") return 0.0;
  if (point_type == "A点" || point_type == "B点") return ab_deviation_angle;
  if (point_type == "插入点") {
    if (detailed_type == kSectionLabels[0]) return 0.0;
    if (detailed_type == kSectionLabels[2]) return ab_deviation_angle;
  }
  return std::nullopt;
}

void WellTrajectoryGenerator::update_deviation_angles() {
  // Has to run after the points exist and before rows are built. Without an angle, points off the
  // arc would have no direction and therefore no wall coordinates.
  for (auto& point : trajectory_points)
    point.deviation_angle = get_deviation_angle_for_point(point.point_type, point.detailed_type);
}

// Unit normal pointing to the inner side of the bend: towards the centre on
// the arc, (cos α, −sin α) where the path runs at angle α.
DirectionVector WellTrajectoryGenerator::calculate_direction_vector(const TrajectoryPoint& point) const {
  // The two rules meet at the ends of the arc: at the kickoff both give (1, 0), and at the end of
  // a 90° build both give (0, −1), pointing up at the centre.
  if (point.aux_center_x && point.aux_center_y) {
    const double dx = point.x - *point.aux_center_x;
    const double dy = point.y - *point.aux_center_y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A point lying on its own centre has no direction; an empty vector is returned and no
    // division by zero takes place.
    if (length > 0) return {-dx / length, -dy / length};
    return {};
  }
  if (point.deviation_angle) {
    const double alpha = deg_to_rad(*point.deviation_angle);
    return {std::cos(alpha), -std::sin(alpha)};
  }
  return {};
}

// ---------------------------------------------------------------------------
// Walls, fill thickness and the file

HoleCasingInfo WellTrajectoryGenerator::get_hole_casing_info(double actual_depth_m, double point_x, double point_y,
                                                             const DirectionVector& direction) const {
  auto place = [&](const std::vector<SectionRecord>& sections, std::vector<LayerCells>& cells) {
    // One entry per section, also for those that do not reach this depth. Their cells stay empty,
    // which keeps the row in step with the columns.
    cells.assign(sections.size(), LayerCells{});
    for (std::size_t i = 0; i < sections.size(); ++i) {
      const SectionRecord& s = sections[i];
      // Both ends count as inside, so a point exactly where one section stops and the next starts
      // gets cells for both.
      if (!(s.top_depth_m <= actual_depth_m && actual_depth_m <= s.bottom_depth_m)) continue;
      const double d = s.mapped_diameter_cm;
      cells[i].diameter = fixed(d, 4);
      // The diameter is kept even when the walls cannot be placed for lack of a direction.
      if (!direction.x || !direction.y) continue;
      const double dx = *direction.x, dy = *direction.y;
      // Inner is the side the direction points to, half a diameter from the axis. For a point at x
      // = 10, direction (1, 0) and diameter 4, the inner wall is at 12 and the outer at 8.
      cells[i].inner_x = fixed(point_x + dx * d / 2, 4);
      cells[i].inner_y = fixed(point_y + dy * d / 2, 4);
      cells[i].outer_x = fixed(point_x - dx * d / 2, 4);
      cells[i].outer_y = fixed(point_y - dy * d / 2, 4);
    }
  };
  HoleCasingInfo info;
  place(hole_sections, info.holes);
  place(casing_sections, info.casings);
  return info;
}

// Annulus around casing n: to hole n where that is drilled here, else to the
// casing it hangs in.
std::string WellTrajectoryGenerator::calculate_casing_fill_thickness(int casing_layer,
                                                                     const HoleCasingInfo& info) const {
  // Layers are numbered from 1; a number outside the casings gives an empty cell.
  if (casing_layer < 1 || static_cast<std::size_t>(casing_layer) > info.casings.size()) return "";
  const std::size_t i = static_cast<std::size_t>(casing_layer) - 1;
  const auto casing = parse_cell(info.casings[i].diameter);
  if (info.casings[i].diameter.empty()) return "";
  std::optional<double> outer;
  // An empty diameter means the layer does not reach this depth. The first casing has no casing
  // before it, so without its hole the thickness stays empty.
  if (i < info.holes.size() && !info.holes[i].diameter.empty()) outer = parse_cell(info.holes[i].diameter);
  else if (i > 0 && !info.casings[i - 1].diameter.empty()) outer = parse_cell(info.casings[i - 1].diameter);
  if (!casing || !outer) return "";
  // Half the difference, as the gap lies on both sides: a 3 cm hole around a 2 cm casing gives 0.5
  // cm. It is computed from the diameters as already rounded to four decimals.
  return fixed((*outer - *casing) / 2, 4);
}

// Names the columns from the number of loaded sections, hole before casing within a layer. Two
// holes and one casing give 11 base columns, then 5 + 6 for layer one and 5 for layer two, 22 in
// all. Any change here must be repeated in _layer_cells.
std::vector<std::string> WellTrajectoryGenerator::_build_columns() const {
  std::vector<std::string> columns(std::begin(kBaseColumns), std::end(kBaseColumns));
  const std::size_t layers = std::max(hole_sections.size(), casing_sections.size());
  for (std::size_t n = 1; n <= layers; ++n) {
    const std::string layer = "第" + std::to_string(n) + "层";
    if (n <= hole_sections.size()) {
      for (const char* suffix : {"井筒", "井筒外侧横坐标", "井筒外侧纵坐标", "井筒内侧横坐标", "井筒内侧纵坐标"})
        columns.push_back(layer + suffix);
    }
    if (n <= casing_sections.size()) {
      for (const char* suffix : {"套管", "套管外侧横坐标", "套管外侧纵坐标", "套管内侧横坐标", "套管内侧纵坐标",
                                 "套管填充厚度"})
        columns.push_back(layer + suffix);
    }
  }
  return columns;
}

// The per-layer cells of one point, in the order of _build_columns.
std::vector<std::string> WellTrajectoryGenerator::_layer_cells(const HoleCasingInfo& info) const {
  std::vector<std::string> cells;
  // These sizes equal those of the section lists, because get_hole_casing_info makes an entry for
  // each section.
  const std::size_t layers = std::max(info.holes.size(), info.casings.size());
  for (std::size_t n = 1; n <= layers; ++n) {
    if (n <= info.holes.size()) {
      const LayerCells& h = info.holes[n - 1];
      // Outer comes before inner here, as in the column names.
      cells.insert(cells.end(), {h.diameter, h.outer_x, h.outer_y, h.inner_x, h.inner_y});
    }
    if (n <= info.casings.size()) {
      const LayerCells& c = info.casings[n - 1];
      cells.insert(cells.end(), {c.diameter, c.outer_x, c.outer_y, c.inner_x, c.inner_y,
                                 calculate_casing_fill_thickness(static_cast<int>(n), info)});
    }
  }
  return cells;
}

// Builds one line of the file in the order of BaseColumn, followed by the layer cells. The point's
// angle must be set by then, as it decides the direction off the arc.
std::vector<std::string> WellTrajectoryGenerator::_build_row(std::size_t index, const TrajectoryPoint& point) const {
  const DirectionVector direction = calculate_direction_vector(point);
  const bool has_center = point.aux_center_x && point.aux_center_y;
  const bool has_direction = direction.x && direction.y;
  std::vector<std::string> row = {
      int_form(static_cast<std::int64_t>(index) + 1),
      point.point_type,
      point.detailed_type,
      fixed(point.x, 4),
      fixed(point.y, 4),
      fixed(point.actual_depth_m, 2),
      fixed_or_empty(point.deviation_angle, 2),
      has_center ? fixed(*point.aux_center_x, 4) : "",
      has_center ? fixed(*point.aux_center_y, 4) : "",
      has_direction ? fixed(*direction.x, 6) : "",
      has_direction ? fixed(*direction.y, 6) : ""};
  // Layers are looked up and walls placed with the unrounded depth and coordinates; rounding
  // touches only the text.
  const auto layers = _layer_cells(get_hole_casing_info(point.actual_depth_m, point.x, point.y, direction));
  row.insert(row.end(), layers.begin(), layers.end());
  return row;
}

// A point's numeric values by column: unrounded for its own fields, the
// written 4-decimal texts for the layer columns.
std::vector<std::optional<double>> WellTrajectoryGenerator::_get_numeric_values(const TrajectoryPoint& point) const {
  const DirectionVector direction = calculate_direction_vector(point);
  // Number, type and label keep no value because they are no quantities. The layer values are
  // appended right after, so positions match those in _build_columns.
  std::vector<std::optional<double>> values(kBaseColumnCount);
  values[kColX] = point.x;
  values[kColY] = point.y;
  values[kColDepth] = point.actual_depth_m;
  values[kColAngle] = point.deviation_angle;
  values[kColCenterX] = point.aux_center_x;
  values[kColCenterY] = point.aux_center_y;
  values[kColDirX] = direction.x;
  values[kColDirY] = direction.y;
  for (const auto& cell : _layer_cells(get_hole_casing_info(point.actual_depth_m, point.x, point.y, direction)))
    values.push_back(parse_cell(cell));
  return values;
}

void WellTrajectoryGenerator::_add_predicted_bottom_data(CsvWriter& writer, const std::vector<std::string>& columns) {
  // The extrapolation needs the step between the last two points.
  if (trajectory_points.size() < 2) {
    std::cout << "⚠️ 轨迹点数据不足，无法进行预测\n";
    return;
  }
  const auto last = _get_numeric_values(trajectory_points.back());
  const auto prev = _get_numeric_values(trajectory_points[trajectory_points.size() - 2]);
  // Starts as empty cells in full width, so columns skipped below stay empty without shifting the
  // rest.
  std::vector<std::string> row(columns.size());
  row[kColIndex] = int_form(static_cast<std::int64_t>(trajectory_points.size()) + 1);
  row[kColType] = "预测井底";
  row[kColLabel] = "预测井底数据";
  for (std::size_t c = kColX; c < columns.size() && c < last.size(); ++c) {
    // A value is predicted only if both points have it; a casing that reaches just one of them is
    // left out.
    if (!last[c] || !prev[c]) continue;
    const int decimals = (c == kColDepth || c == kColAngle) ? 2 : (c == kColDirX || c == kColDirY) ? 6 : 4;
    // Extends the last step in a straight line, column by column: depths of 2990 and 3000 give
    // 3120. Columns that are equal at both points, such as the angle along the hold line, keep
    // their value.
    row[c] = fixed(*last[c] + kPredictionSteps * (*last[c] - *prev[c]), decimals);
  }
  writer.write_row(row);
  std::cout << "✓ 已添加预测井底数据\n";
}

void WellTrajectoryGenerator::save_trajectory_points_to_csv(const std::string& filename) {
  // Returns before the writer is created, so no file is written for an empty list.
  if (trajectory_points.empty()) {
    std::cout << "⚠️ 没有轨迹点数据可保存\n";
    return;
  }
  // Must come before the rows and the predicted bottom, which both take directions from these
  // angles.
  update_deviation_angles();
  const std::vector<std::string> columns = _build_columns();
  CsvWriter writer(filename);
  writer.write_row(columns);
  for (std::size_t i = 0; i < trajectory_points.size(); ++i) writer.write_row(_build_row(i, trajectory_points[i]));
  // Written last, with the next running number; the count printed below does not include it.
  _add_predicted_bottom_data(writer, columns);
  writer.close();
  std::cout << "✓ 轨迹点已保存到 " << filename << "，共 " << trajectory_points.size() << " 个点\n";
}

// Runs the stage from the document to location.csv. The type has to be known before the key
// depths, whose fallback depends on it, and key depths before the points, which copy or
// interpolate them.
void WellTrajectoryGenerator::process() {
  std::cout << "开始处理轨迹点生成:\n"
            << "  井眼轨迹数据: " << deviation_csv << "\n"
            << "  井筒段数据: " << hole_sections_csv << "\n"
            << "  套管段数据: " << casing_sections_csv << "\n"
            << "  井数据: " << well_data_json << "\n";
  try {
    const Json data = load_well_data();
    well_type = detect_well_type(data);
    std::cout << "✓ 检测到井类型: " << well_type << "\n";
    adjust_trajectory_width();
    if (well_type == "horizontal well" || well_type == "deviated well") {
      std::cout << "✓ " << well_type << "模式：井身结构绘图区宽度调整为 " << real_form(trajectory_width_cm) << "cm\n";
    }
    load_key_depths();
    load_hole_and_casing_data();
    const Table deviation_df = load_deviation_data();
    // The returned tables are not kept. The calls count the rows and stop the run before anything
    // is written if one of the files cannot be read.
    load_hole_sections_data();
    load_casing_sections_data();
    std::cout << "\n生成轨迹点...\n";
    generate_trajectory_points(deviation_df);
    save_trajectory_points_to_csv("location.csv");
    std::cout << "\n轨迹点生成完成！\n";
  } catch (const std::exception& e) {
    // Failures end here as a console message and process returns normally, so the caller gets no
    // sign of them.
    std::cout << "❌ 轨迹点生成失败: " << e.what() << "\n";
  }
}

}  // namespace well

namespace well::location {

void main() {
  const std::string path = document_path_from_args();
  if (!path_exists(path)) {
    std::cout << "错误: 输入文件 '" << path << "' 不存在\n"
              << "使用方法: location <well_data.json>\n"
              << "示例: location well_data.json\n";
    // Leaves by exception, with 1 as its value, before a generator is created.
    throw ProcessExit{1};
  }
  // The CSV names are relative, so they are looked up in the working directory, wherever the
  // document itself lies.
  WellTrajectoryGenerator generator("deviationData.csv", "hole_sections.csv", "casing_sections.csv", path);
  generator.process();
}

}  // namespace well::location
