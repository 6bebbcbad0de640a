/*
 * Runs the two-phase pipeline that turns a well document into CSV tables and a Markdown report.
 * WellStructureDataPipeline loads the JSON, fills in straight-well values and writes them back,
 * then has the extractors write raw CSV files first and map them to drawing coordinates
 * afterwards. The phases hand data on through files with fixed relative names, so the order of
 * steps matters: the drilling fluid depths are placed with the mapped stratigraphy. A stratigraphy
 * failure ends the run, while failures of the other extractor steps are logged for the report and
 * the run goes on.
 */
#include "data_process.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <iostream>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "clock.h"
#include "csv.h"
#include "files.h"
#include "numfmt.h"
#include "process.h"

namespace well {
namespace {

// Marked noreturn so that functions such as load_document may end in a call to it without a return
// statement after it.
[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// Gives a std::string, so that callers can join it to a literal with +, which two plain character
// pointers do not allow.
std::string what_of(const std::exception& e) { return e.what(); }

// A member of an object, or nullptr when absent (or when `obj` is no object).
const Json* member(const Json& obj, const std::string& key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// The document's truth test for optional switches and texts: null, false, 0,
// empty text and empty containers count as not set.
bool truthy(const Json* v) {
  if (v == nullptr || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return !v->get_ref<const std::string&>().empty();
  if (v->is_array() || v->is_object()) return !v->empty();
  return true;
}

// The value as a raw CSV cell: as written in the document, null as empty.
std::string cell(const Json& v) { return v.is_null() ? std::string() : py_str(v); }

// A member shown "as read", or the fallback text when absent.
std::string shown(const Json& obj, const std::string& key, const std::string& fallback) {
  const Json* v = member(obj, key);
  return v ? py_str(*v) : fallback;
}

// Compensated (Neumaier) sum, so the column total does not drift with the
// number of layers. The compensation is added only when it is finite, so a
// sum that overflows stays infinite instead of turning into NaN.
double neumaier_sum(const std::vector<double>& values) {
  // Here c collects the low digits lost in each addition, taken from whichever operand is smaller.
  // For 1e16, 1, -1e16 the plain sum loses the 1 and ends at 0; c holds that 1 and the result is
  // 1.
  double sum = 0.0, c = 0.0;
  for (double x : values) {
    double t = sum + x;
    c += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
  }
  if (c != 0 && std::isfinite(c)) sum += c;
  return sum;
}

// A member looked up by name on a value that must be an object holding it:
// the lookup error of a value of another kind, or the quoted missing name.
const Json& keyed(const Json& obj, const std::string& key) {
  // The kinds are told apart before the lookup, so that the message names the real problem: a
  // list, a text, another non-object, or an object without the name.
  if (obj.is_array()) fail("list indices must be integers or slices, not str");
  if (obj.is_string()) fail("string indices must be integers, not 'str'");
  if (!obj.is_object()) fail("'" + py_type_name(obj) + "' object is not subscriptable");
  const Json* v = member(obj, key);
  if (v == nullptr) fail("'" + key + "'");
  return *v;
}

// A path in quotes, as a path is shown inside an error message.
std::string quoted_path(const std::string& path) {
  const bool single = path.find('\'') != std::string::npos, dbl = path.find('"') != std::string::npos;
  // Single quotes are the rule; double quotes are used when the path holds a single quote and no
  // double one. Nothing inside the path is escaped.
  const char q = single && !dbl ? '"' : '\'';
  return q + path + q;
}

bool present_not_null(const Json& obj, const std::string& key) {
  const Json* v = member(obj, key);
  return v != nullptr && !v->is_null();
}

// Reads the document file for an extractor step.
Json load_document(const std::string& path) {
  if (!path_exists(path)) fail("文件 " + path + " 不存在");
  const std::string bytes = read_file_bytes(path);
  try {
    // Parse errors alone get the format message. Any other error passes through unchanged to
    // run_step, which prints it.
    return parse_json_text(bytes);
  } catch (const JsonError& e) {
    fail("JSON文件格式错误: " + what_of(e));
  }
}

// Runs one extractor step: on failure prints the step's failure line and lets
// the error go on to the stage.
void run_step(const char* step_word, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    std::cout << "❌ " << step_word << "失败: " << e.what() << "\n";
    // Rethrows the same exception object, so the pipeline still sees the original type and text
    // and can decide whether the step was essential.
    throw;
  }
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. This matters because a replacement may contain
  // the pattern, as "_backup.json" contains ".json"; searching from the old position would find it
  // again without end. The pattern must not be empty.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// These names must agree with the files the extractors write when called without an output path,
// because the pipeline calls them that way and then checks for these names.
const std::string kStratigraphyRaw = "stratigraphy_raw.csv";
const std::string kStratigraphyMapped = "stratigraphy.csv";
const std::string kReportFile = "well_structure_report.md";
// Lower bound for one layer's height in the drawn column. It is applied after the thickness is
// shared out, so raised layers make the column longer than the requested total.
const double kMinMappedThicknessCm = 0.24;

}  // namespace

// ===========================================================================
// StratigraphyExtractor

StratigraphyExtractor::StratigraphyExtractor(std::string json_file_path) : json_file_path_(std::move(json_file_path)) {}

// Checks the shape of the list and not of its entries; export_raw_data deals with incomplete
// layers. Returns a copy, so the result does not depend on the document's lifetime.
Json StratigraphyExtractor::extract_stratigraphy(const Json& data) {
  const Json* list = member(data, "stratigraphy");
  if (list == nullptr) fail("JSON数据中缺少 'stratigraphy' 字段");
  if (!list->is_array()) fail("stratigraphy字段应该是一个列表");
  std::cout << "✓ 提取到 " << list->size() << " 个地层\n";
  return *list;
}

void StratigraphyExtractor::export_raw_data(const Json& stratigraphy, const std::string& output_file) {
  if (!stratigraphy.is_array()) fail("stratigraphy字段应该是一个列表");
  // Sorted outside the try, so a sorting error keeps its own message instead of being reported as
  // a failed CSV export. The result holds pointers into the given list, which must outlive the
  // loop.
  const auto layers = sorted_by_key(stratigraphy, "topDepth_m");
  try {
    CsvWriter out(output_file);
    out.write_row({"序号", "地层名称", "顶部深度_m", "底部深度_m"});
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const Json& layer = *layers[i];
      // An empty name counts as missing, but a depth of 0 is a proper value, so depths are tested
      // only for absence and null. If the second of three layers lacks its name, the rows are
      // numbered 1 and 3.
      if (!truthy(member(layer, "name")) || !present_not_null(layer, "topDepth_m") ||
          !present_not_null(layer, "bottomDepth_m")) {
        continue;  // not exported, but it keeps its number
      }
      // The tests above guarantee that the three members exist. That is a precondition here, since
      // operator[] on a const object must not be given an absent key.
      out.write_row({std::to_string(i + 1), py_str(layer["name"]), py_str(layer["topDepth_m"]),
                     py_str(layer["bottomDepth_m"])});
    }
    // Closed inside the try, so that an error raised while finishing the file gets the export
    // message as well.
    out.close();
  } catch (const std::exception& e) {
    fail("导出原始CSV文件失败: " + what_of(e));
  }
  std::cout << "✓ 原始地层数据已导出到 " << output_file << "\n";
  std::cout << "  总共导出 " << stratigraphy.size() << " 个地层\n";
}

namespace {

// One layer on its way through step 2. top, bottom and thickness are real metres; the mapped
// fields are drawing centimetres and stay 0 until assign_mapped_thickness and map_raw_data fill
// them. The note tells a reader of the CSV how the mapped thickness came about.
struct MappedLayer {
  std::string name;
  double top = 0, bottom = 0, thickness = 0;
  double mapped = 0, mapped_top = 0, mapped_bottom = 0;
  std::string note;
};

// Keeps the row order of the raw file, which export_raw_data wrote sorted by top depth; the mapped
// column is stacked in this order. An error in one row fails the whole read, so no partial column
// is mapped.
std::vector<MappedLayer> read_raw_layers(const std::string& raw_csv_file) {
  if (!path_exists(raw_csv_file)) fail("原始数据文件 " + raw_csv_file + " 不存在");
  std::vector<MappedLayer> layers;
  try {
    const CsvRecords records = read_csv_records(raw_csv_file);
    for (const auto& row : records.rows()) {
      MappedLayer layer;
      layer.name = row.at("地层名称");
      layer.top = row.number("顶部深度_m");
      layer.bottom = row.number("底部深度_m");
      layers.push_back(std::move(layer));
    }
  } catch (const std::exception& e) {
    fail("读取原始CSV文件失败: " + what_of(e));
  }
  return layers;
}

// Shares out the column by thickness, then raises thin layers to the minimum.
void assign_mapped_thickness(std::vector<MappedLayer>& layers, double total_mapped) {
  // Stores each thickness in its layer and gathers the same values for the compensated sum. The
  // total adds up layer thicknesses, so gaps between layers take no share of the column.
  std::vector<double> thicknesses;
  for (auto& layer : layers) thicknesses.push_back(layer.thickness = layer.bottom - layer.top);
  const double total_actual = neumaier_sum(thicknesses);
  std::cout << "总实际厚度: " << (layers.empty() ? "0" : real_form(total_actual)) << "m\n";
  std::cout << "总映射厚度: " << real_form(total_mapped) << "cm\n";
  // Must come before the division below. An empty list passes, because the loops then do nothing
  // and step 2 writes a table with headers alone.
  if (!layers.empty() && total_actual == 0) fail("总实际厚度为0，无法计算映射厚度");
  for (auto& layer : layers) {
    // Proportional share: with layers of 100, 300 and 9600 m and a total of 10 cm, the shares are
    // 0.1, 0.3 and 9.6 cm.
    layer.mapped = (layer.thickness / total_actual) * total_mapped;
    layer.note = "映射厚度 = " + real_form(layer.thickness) + "m / " + real_form(total_actual) + "m × " +
                 real_form(total_mapped) + "cm = " + fixed(layer.mapped, 4) + "cm";
  }
  std::cout << "初始映射厚度分配完成\n";
  int adjusted = 0;
  const std::string min_text = real_form(kMinMappedThicknessCm);
  for (auto& layer : layers) {
    // A share of exactly the minimum is left alone. In the example above 0.1 becomes 0.24 and the
    // others are not scaled down to make up for it, so the column grows from 10 to 10.14 cm. A
    // layer of zero thickness also ends at the minimum.
    if (layer.mapped >= kMinMappedThicknessCm) continue;
    std::cout << "  调整地层 '" << layer.name << "': " << fixed(layer.mapped, 4) << "cm -> " << min_text << "cm\n";
    // Replaces the proportional formula, which no longer explains the final value. It has to be
    // built before the next line overwrites the original share.
    layer.note = "原映射厚度 = " + fixed(layer.mapped, 4) + "cm，调整至最小值 " + min_text + "cm";
    layer.mapped = kMinMappedThicknessCm;
    ++adjusted;
  }
  if (adjusted > 0) {
    std::cout << "✓ 共调整了 " << adjusted << " 个地层的映射厚度到最小值 " << min_text << "cm\n";
  } else {
    std::cout << "✓ 所有地层映射厚度均大于最小值\n";
  }
}

void write_mapped_layers(const std::vector<MappedLayer>& layers, const std::string& output_file) {
  try {
    CsvWriter out(output_file);
    out.write_row({"序号", "地层名称", "顶部深度_m", "底部深度_m", "厚度_m", "映射厚度_cm", "映射顶部_cm", "映射底部_cm",
                   "备注"});
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const auto& l = layers[i];
      // Rows are numbered afresh from 1, so gaps in the raw file's numbering do not carry over.
      // Rounding happens only on output; the running positions were added up from unrounded
      // values.
      out.write_row({std::to_string(i + 1), l.name, real_form(l.top), real_form(l.bottom), rounded(l.thickness, 2),
                     rounded(l.mapped, 4), rounded(l.mapped_top, 4), rounded(l.mapped_bottom, 4), l.note});
    }
    out.close();
  } catch (const std::exception& e) {
    fail("导出映射CSV文件失败: " + what_of(e));
  }
}

}  // namespace

void StratigraphyExtractor::map_raw_data(const std::string& raw_csv_file, const std::string& output_file,
                                         double total_mapped_thickness) {
  std::cout << "\n开始从 " << raw_csv_file << " 读取原始数据...\n";
  std::vector<MappedLayer> layers = read_raw_layers(raw_csv_file);
  std::cout << "✓ 读取到 " << layers.size() << " 个地层\n";
  assign_mapped_thickness(layers, total_mapped_thickness);

  std::cout << "计算映射顶部和底部深度...\n";
  double current = 0.0;  // the column starts at 0 cm whatever the first real top
  std::vector<double> mapped;
  // Each layer starts where the one above ends, so the drawn column has no gaps or overlaps even
  // where the real depths do. Shares of 0.24, 0.3 and 9.6 give 0 to 0.24, 0.24 to 0.54 and 0.54 to
  // 10.14 cm.
  for (auto& layer : layers) {
    layer.mapped_top = current;
    layer.mapped_bottom = current + layer.mapped;
    current = layer.mapped_bottom;
    mapped.push_back(layer.mapped);
  }
  std::cout << "✓ 映射深度计算完成\n";

  write_mapped_layers(layers, output_file);
  std::cout << "\n✓ 映射后的地层数据已导出到 " << output_file << "\n";
  std::cout << "  总共导出 " << layers.size() << " 个地层\n";
  // Reports the height after the minimum was applied, which can differ from the requested total.
  std::cout << "  实际映射厚度总计: " << fixed(neumaier_sum(mapped), 4) << "cm\n";
}

// Entry for use from a document file. process_step1_extract_with_data does the same work on a
// document already in memory, which is the one the pipeline calls, so that it works on the
// normalised data.
void StratigraphyExtractor::process_step1_extract(const std::string& output_file) {
  std::cout << "【第一步】提取原始地层数据: " << json_file_path_ << "\n";
  run_step("第一步", [&] {
    Json data = load_document(json_file_path_);
    std::cout << "✓ JSON数据加载成功\n";
    export_raw_data(extract_stratigraphy(data), output_file);
    std::cout << "✓ 第一步完成！\n\n";
  });
}

void StratigraphyExtractor::process_step1_extract_with_data(const Json& data, const std::string& output_file) {
  std::cout << "【第一步】提取原始地层数据: 使用标准化后的数据\n";
  std::cout << "✓ 数据已提供\n";
  run_step("第一步", [&] {
    export_raw_data(extract_stratigraphy(data), output_file);
    std::cout << "✓ 第一步完成！\n\n";
  });
}

void StratigraphyExtractor::process_step2_map(const std::string& raw_csv_file, const std::string& output_file) {
  std::cout << "【第二步】映射地层数据: " << raw_csv_file << " -> " << output_file << "\n";
  run_step("第二步", [&] {
    // The column shares out 10 cm before thin layers are raised.
    map_raw_data(raw_csv_file, output_file, 10.0);
    std::cout << "✓ 第二步完成！\n\n";
  });
}

// ===========================================================================
// DrillingFluidExtractor

DrillingFluidExtractor::DrillingFluidExtractor(std::string json_file_path, std::string stratigraphy_csv_path)
    : json_file_path_(std::move(json_file_path)), stratigraphy_csv_path_(std::move(stratigraphy_csv_path)) {}

Json DrillingFluidExtractor::load_json_data() {
  Json data = load_document(json_file_path_);
  std::cout << "✓ JSON数据加载成功\n";
  return data;
}

// Same contract as the stratigraphy extraction: a missing or non-list member fails, while an empty
// list is accepted and leads to a table with headers alone.
Json DrillingFluidExtractor::extract_drilling_fluid_data(const Json& data) {
  const Json* list = member(data, "drillingFluidAndPressure");
  if (list == nullptr) fail("JSON数据中缺少 'drillingFluidAndPressure' 字段");
  if (!list->is_array()) fail("drillingFluidAndPressure字段应该是一个列表");
  std::cout << "✓ 提取到 " << list->size() << " 个钻井液与压力段\n";
  return *list;
}

namespace {

// min or max of a pressure window, which must be an object holding it.
std::string window_bound(const Json& window, const std::string& key) { return cell(keyed(window, key)); }

}  // namespace

void DrillingFluidExtractor::export_raw_data(const Json& drilling_fluid_data, const std::string& output_file) {
  if (!drilling_fluid_data.is_array()) fail("drillingFluidAndPressure字段应该是一个列表");
  const auto intervals = sorted_by_key(drilling_fluid_data, "topDepth_m");
  try {
    CsvWriter out(output_file);
    out.write_row({"序号", "顶部深度_m", "底部深度_m", "孔隙压力_gcm3", "泥浆密度窗口最小值_gcm3",
                   "泥浆密度窗口最大值_gcm3"});
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      const Json& iv = *intervals[i];
      // An interval lacking a depth, the pore pressure or the window is skipped. A window that is
      // present but of the wrong kind, or has no min or max, is handled differently: window_bound
      // raises an error and the whole export fails.
      if (!present_not_null(iv, "topDepth_m") || !present_not_null(iv, "bottomDepth_m") ||
          !present_not_null(iv, "porePressure_gcm3") || !present_not_null(iv, "pressureWindow_gcm3")) {
        continue;  // not exported, but it keeps its number
      }
      const Json& window = iv["pressureWindow_gcm3"];
      out.write_row({std::to_string(i + 1), cell(iv["topDepth_m"]), cell(iv["bottomDepth_m"]),
                     cell(iv["porePressure_gcm3"]), window_bound(window, "min"), window_bound(window, "max")});
    }
    out.close();
  } catch (const std::exception& e) {
    fail("导出原始CSV文件失败: " + what_of(e));
  }
  std::cout << "✓ 原始钻井液数据已导出到 " << output_file << "\n";
  std::cout << "  总共导出 " << drilling_fluid_data.size() << " 个深度段\n";
}

namespace {

// One pressure interval: real depths in metres, densities in g/cm3, mapped depths in drawing
// centimetres. read_raw_intervals fills it by position, so the order of the fields must match the
// order of values there.
struct FluidInterval {
  double top = 0, bottom = 0, pore = 0, window_min = 0, window_max = 0;
  double mapped_top = 0, mapped_bottom = 0;
};

std::vector<FluidInterval> read_raw_intervals(const std::string& raw_csv_file) {
  if (!path_exists(raw_csv_file)) fail("原始数据文件 " + raw_csv_file + " 不存在");
  std::vector<FluidInterval> intervals;
  try {
    const CsvRecords records = read_csv_records(raw_csv_file);
    for (const auto& row : records.rows()) {
      // The two closing zeros are the mapped depths, which map_raw_data sets once the stratigraphy
      // mapping is loaded.
      intervals.push_back({row.number("顶部深度_m"), row.number("底部深度_m"), row.number("孔隙压力_gcm3"),
                           row.number("泥浆密度窗口最小值_gcm3"), row.number("泥浆密度窗口最大值_gcm3"), 0, 0});
    }
  } catch (const std::exception& e) {
    fail("读取原始CSV文件失败: " + what_of(e));
  }
  return intervals;
}

void write_mapped_intervals(const std::vector<FluidInterval>& intervals, const std::string& output_file) {
  try {
    CsvWriter out(output_file);
    out.write_row({"序号", "顶部深度_m", "底部深度_m", "厚度_m", "孔隙压力_gcm3", "泥浆密度窗口最小值_gcm3",
                   "泥浆密度窗口最大值_gcm3", "映射顶部_cm", "映射底部_cm", "备注"});
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      const auto& iv = intervals[i];
      // The thickness is derived here from the real depths, since neither the raw file nor the
      // struct stores it. Real values are written unrounded and mapped ones with 4 decimals.
      out.write_row({std::to_string(i + 1), real_form(iv.top), real_form(iv.bottom), rounded(iv.bottom - iv.top, 2),
                     real_form(iv.pore), real_form(iv.window_min), real_form(iv.window_max),
                     rounded(iv.mapped_top, 4), rounded(iv.mapped_bottom, 4),
                     "由地层" + real_form(iv.top) + "m-" + real_form(iv.bottom) + "m映射"});
    }
    out.close();
  } catch (const std::exception& e) {
    fail("导出映射CSV文件失败: " + what_of(e));
  }
}

}  // namespace

void DrillingFluidExtractor::map_raw_data(const std::string& raw_csv_file, const std::string& stratigraphy_csv_path,
                                          const std::string& output_file) {
  std::cout << "\n开始从 " << raw_csv_file << " 读取原始数据...\n";
  std::vector<FluidInterval> intervals = read_raw_intervals(raw_csv_file);
  std::cout << "✓ 读取到 " << intervals.size() << " 个钻井液段\n";
  // Needs the mapped stratigraphy file, so the stratigraphy's step 2 has to run before this one.
  // The mapping is loaded once and used for all intervals.
  const auto mapping = load_stratigraphy_mapping(stratigraphy_csv_path);
  std::cout << "计算映射深度...\n";
  for (auto& iv : intervals) {
    // Top and bottom go through the same layer mapping instead of a single scale of their own, so
    // intervals stay aligned with the drawn layers, including those raised to the minimum
    // thickness.
    iv.mapped_top = calculate_mapped_depth(iv.top, mapping);
    iv.mapped_bottom = calculate_mapped_depth(iv.bottom, mapping);
  }
  std::cout << "✓ 映射深度计算完成\n";
  write_mapped_intervals(intervals, output_file);
  std::cout << "✓ 映射后的钻井液数据已导出到 " << output_file << "\n";
  std::cout << "  总共导出 " << intervals.size() << " 个深度段\n";
}

void DrillingFluidExtractor::process_step1_extract(const std::string& output_file) {
  std::cout << "【第一步】提取原始钻井液数据: " << json_file_path_ << "\n";
  run_step("第一步", [&] {
    // Reads the file anew. In a pipeline run this is the document as it stands after the
    // normalised data was written back, not the copy in memory.
    Json data = load_json_data();
    export_raw_data(extract_drilling_fluid_data(data), output_file);
    std::cout << "✓ 第一步完成！\n\n";
  });
}

void DrillingFluidExtractor::process_step1_extract_with_data(const Json& data, const std::string& output_file) {
  std::cout << "【第一步】提取原始钻井液数据: 使用标准化后的数据\n";
  std::cout << "✓ 数据已提供\n";
  run_step("第一步", [&] {
    export_raw_data(extract_drilling_fluid_data(data), output_file);
    std::cout << "✓ 第一步完成！\n\n";
  });
}

void DrillingFluidExtractor::process_step2_map(const std::string& raw_csv_file, const std::string& output_file) {
  std::cout << "【第二步】映射钻井液数据: " << raw_csv_file << " -> " << output_file << "\n";
  run_step("第二步", [&] {
    // Uses the stratigraphy path given at construction; the pipeline leaves it at its default.
    map_raw_data(raw_csv_file, stratigraphy_csv_path_, output_file);
    std::cout << "✓ 第二步完成！\n\n";
  });
}

// ===========================================================================
// CasingSectionsExtractor

CasingSectionsExtractor::CasingSectionsExtractor(std::string json_file_path, std::string stratigraphy_csv_path)
    : SectionsExtractor(casing_section_kind(), std::move(json_file_path), std::move(stratigraphy_csv_path)) {}

Json CasingSectionsExtractor::extract_casing_sections_data(const Json& data) { return extract_sections_data(data); }

// ===========================================================================
// MarkdownReportGenerator

MarkdownReportGenerator::MarkdownReportGenerator() : start_time(std::chrono::system_clock::now()) {}

// The other add methods that produce visible lines end up here. Each stored piece carries its own
// line break, so generate_report can join the pieces without a separator.
void MarkdownReportGenerator::add_line(const std::string& line) { report_content.push_back(line + "\n"); }

void MarkdownReportGenerator::add_header(const std::string& title, int level) {
  // A negative level is clamped to 0, because converting it to an unsigned count would ask for an
  // enormous string.
  add_line(std::string(static_cast<std::size_t>(std::max(level, 0)), '#') + " " + title);
}

void MarkdownReportGenerator::add_section(const std::string& title, const std::string& content) {
  add_line("## " + title);
  if (!content.empty()) add_line(content);
}

void MarkdownReportGenerator::add_subsection(const std::string& title, const std::string& content) {
  add_line("### " + title);
  if (!content.empty()) add_line(content);
}

void MarkdownReportGenerator::add_text(const std::string& text) { add_line(text); }

void MarkdownReportGenerator::add_list_item(const std::string& item, int level) {
  // Two blanks of indent per level, so level 2 starts the dash in the fifth column; negative
  // levels count as 0.
  add_line(std::string(static_cast<std::size_t>(2 * std::max(level, 0)), ' ') + "- " + item);
}

void MarkdownReportGenerator::add_code_block(const std::string& code, const std::string& language) {
  add_line("```" + language);
  add_line(code);
  add_line("```");
}

void MarkdownReportGenerator::add_table(const std::vector<std::string>& headers,
                                        const std::vector<std::vector<std::string>>& rows) {
  // Without rows not even the header is written, so an empty list leaves no bare table in the
  // report.
  if (headers.empty() || rows.empty()) return;
  auto table_line = [](const std::vector<std::string>& cells) {
    std::string line = "| ";
    // The separator goes before each cell but the first: cells a and b give "| a | b |". Cells are
    // not escaped, and a row is written with as many cells as it has.
    for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? " | " : "") + cells[i];
    return line + " |";
  };
  add_line(table_line(headers));
  add_line(table_line(std::vector<std::string>(headers.size(), "---")));
  for (const auto& row : rows) add_line(table_line(row));
  // Markdown needs a blank line after a table, otherwise the next text would be read as a further
  // row.
  add_line("");
}

// Records the message twice for different uses. The line in report_content is dropped when
// generate_report starts over, while the entry in success_steps survives and becomes an item of
// the processing steps section.
void MarkdownReportGenerator::add_success(const std::string& message) {
  add_line("✅ **" + message + "**");
  success_steps.push_back(message);
}

void MarkdownReportGenerator::add_warning(const std::string& message) {
  add_line("⚠️ **" + message + "**");
  warnings.push_back(message);
}

void MarkdownReportGenerator::add_error(const std::string& message) {
  add_line("❌ **" + message + "**");
  // This list decides the execution status: a single entry turns it from 成功 into 部分失败.
  errors.push_back(message);
}

// Leaves a line only and no list entry, so nothing of it remains after generate_report clears the
// content.
void MarkdownReportGenerator::add_info(const std::string& message) { add_line("ℹ️ **" + message + "**"); }

void MarkdownReportGenerator::add_separator() { add_line("---"); }

void MarkdownReportGenerator::add_coordinate_calculation(const std::string& calculation) {
  // Only stored here. The lines appear when generate_report is asked for the detailed form, which
  // is why they must be added before the report is saved.
  coordinate_calculations.push_back(calculation);
}

void MarkdownReportGenerator::add_coordinate_calculations_section() {
  if (coordinate_calculations.empty()) return;
  add_section("关键坐标计算过程");
  add_text("以下是井眼轨迹关键坐标的计算过程：");
  for (const auto& c : coordinate_calculations) add_list_item(c);
}

void MarkdownReportGenerator::capture_terminal_output(const std::string& output_line) {
  terminal_output.push_back(output_line);
  captured_output = true;
}

void MarkdownReportGenerator::add_file_list(const std::vector<std::string>& files) {
  add_section("生成文件");
  for (const auto& file : files) {
    // Looks at the disk at the moment of the call, so the list shows what exists when the report
    // is made. An absent file and one whose size cannot be told are both marked 未生成.
    auto size = path_exists(file) ? file_size_of(file) : std::nullopt;
    add_list_item("`" + file + "` " + (size ? "(" + std::to_string(*size) + " bytes)" : std::string("(未生成)")));
  }
}

void MarkdownReportGenerator::add_well_data_summary(const Json& well_data) {
  add_section("井数据摘要");
  add_subsection("基本信息");
  add_table({"属性", "值"}, {{"井名", shown(well_data, "wellName", "N/A")},
                             {"总深度", shown(well_data, "totalDepth_m", "0") + " m"},
                             {"井型", shown(well_data, "wellType", "N/A")}});
  if (const Json* strat = member(well_data, "stratigraphy")) {
    // Unlike absent members, which are left out or shown as fallback text, a member of the wrong
    // kind raises an error here. _save_report catches it, and the report is then not written.
    if (!strat->is_array()) fail("stratigraphy字段应该是一个列表");
    add_subsection("地层信息");
    add_text("共 " + std::to_string(strat->size()) + " 个地层");
    std::vector<std::vector<std::string>> rows;
    // Shows at most five layers, in document order and not sorted by depth. With seven layers the
    // table has five rows and a row of dots, while the line above still gives the count of 7.
    for (std::size_t i = 0; i < strat->size() && i < 5; ++i) {
      const Json& layer = (*strat)[i];
      if (!layer.is_object()) fail("'" + py_type_name(layer) + "' object has no attribute 'get'");
      rows.push_back({std::to_string(i + 1), shown(layer, "name", "N/A"), shown(layer, "topDepth_m", "0"),
                      shown(layer, "bottomDepth_m", "0")});
    }
    if (strat->size() > 5) rows.push_back({"...", "...", "...", "..."});
    add_table({"序号", "地层名称", "顶部深度(m)", "底部深度(m)"}, rows);
  }
  if (const Json* dev = member(well_data, "deviationData")) {
    if (!dev->is_object()) fail("'" + py_type_name(*dev) + "' object has no attribute 'get'");
    add_subsection("井眼轨迹信息");
    add_table({"参数", "值"}, {{"造斜点深度", shown(*dev, "kickoffPoint_m", "N/A") + " m"},
                               {"井斜角度", shown(*dev, "deviationAngle_deg", "N/A") + "°"},
                               {"目标点A深度", shown(*dev, "targetPointA_m", "N/A") + " m"},
                               {"目标点B深度", shown(*dev, "targetPointB_m", "N/A") + " m"}});
  }
}

void MarkdownReportGenerator::add_execution_summary(const Json& well_name, const Json& total_depth,
                                                    const Json& well_type) {
  add_section("执行摘要");
  add_table({"项目", "值"}, {{"井名", py_str(well_name)},
                             {"总深度", py_str(total_depth) + " m"},
                             {"井型", py_str(well_type)},
                             {"执行时间", format_datetime(start_time)},
                             {"执行状态", errors.empty() ? "成功" : "部分失败"}});
}

void MarkdownReportGenerator::add_processing_steps() {
  add_section("处理步骤");
  for (const auto& step : success_steps) add_list_item(step);
}

std::string MarkdownReportGenerator::generate_report(const Json& well_data, bool detailed) {
  // Starting empty makes the method repeatable: a second call builds a complete report again
  // instead of appending to the first. The lists of steps, errors and calculations are kept.
  report_content.clear();
  add_header("井身结构图生成报告", 1);
  add_text("**生成时间:** " + format_datetime(std::chrono::system_clock::now()));
  add_separator();
  // An empty object counts as no data. That is what _load_well_data leaves after a failed load,
  // and the report then goes straight to the processing steps.
  if (truthy(&well_data)) {
    add_well_data_summary(well_data);
    add_separator();
    const Json* name = member(well_data, "wellName");
    const Json* depth = member(well_data, "totalDepth_m");
    const Json* type = member(well_data, "wellType");
    // The fallbacks apply to absent members alone; a member that is present but null is passed on
    // and shown as py_str renders it.
    add_execution_summary(name ? *name : Json("未知"), depth ? *depth : Json(0), type ? *type : Json("未知"));
    add_separator();
  }
  add_processing_steps();
  add_separator();
  if (detailed && !coordinate_calculations.empty()) {
    add_coordinate_calculations_section();
    add_separator();
  }
  add_file_list({"stratigraphy.csv", "drilling_fluid_pressure.csv", "deviationData.csv", "hole_sections.csv",
                 "casing_sections.csv"});
  add_separator();
  add_text("*报告生成完成*");
  std::string text;
  for (const auto& piece : report_content) text += piece;
  return text;
}

// ===========================================================================
// WellStructureDataPipeline

WellStructureDataPipeline::WellStructureDataPipeline(std::string path) : well_data_json(std::move(path)) {}

// Console and report capture are fed together here. Lines sent directly to std::cout elsewhere are
// not captured.
void WellStructureDataPipeline::_print_line(const std::string& line) {
  std::cout << line << "\n";
  _capture_output(line);
}

void WellStructureDataPipeline::_print_banner(const std::string& title, bool first) {
  if (!first) _print_line("");
  _print_line(std::string(70, '='));
  _print_line(title);
  _print_line(std::string(70, '='));
}

void WellStructureDataPipeline::_print_step_header(const std::string& title) {
  _print_line("");
  _print_line(std::string(70, '-'));
  _print_line(title);
  _print_line(std::string(70, '-'));
}

// Puts the same text into the report lists and on the console. A failure recorded here does not
// stop anything by itself; the caller throws if the step was essential.
void WellStructureDataPipeline::_log_step(const std::string& step_name, bool success, const std::string& message) {
  const std::string text = step_name + ": " + message;
  if (success) {
    report_generator.add_success(text);
    std::cout << "✅ " << text << "\n";
  } else {
    report_generator.add_error(text);
    std::cout << "❌ " << text << "\n";
  }
}

void WellStructureDataPipeline::_log_warning(const std::string& message) {
  report_generator.add_warning(message);
  std::cout << "⚠️ " << message << "\n";
}

void WellStructureDataPipeline::_log_info(const std::string& message) {
  report_generator.add_info(message);
  std::cout << "ℹ️ " << message << "\n";
}

void WellStructureDataPipeline::_capture_output(const std::string& message) {
  // The flag is settled by _check_report_requirement, so the capture follows whatever value it has
  // at the moment a line is printed.
  if (should_generate_report) report_generator.capture_terminal_output(message);
}

void WellStructureDataPipeline::run() {
  _print_banner("井身结构数据提取流水线启动（两步处理模式）", true);
  try {
    _run_phases();
  } catch (const std::exception& e) {
    _print_line("");
    _print_line("❌ 流水线执行失败: " + what_of(e));
    // Logged before the report is saved, so that a report written for a failed run lists the error
    // and shows the status 部分失败. _save_report handles its own errors and therefore does not hide
    // this one.
    _log_step("流水线执行", false, e.what());
    _save_report();
    // Flushed before std::cerr is written, so that progress and error appear in the right order
    // when both go to the same place.
    std::cout.flush();
    std::cerr << describe_exception(e) << std::endl;
    // Ends the run with exit code 1 by way of an exception instead of exiting at once, so objects
    // further up the call chain are still destroyed.
    throw ProcessExit{1};
  }
}

void WellStructureDataPipeline::_run_phases() {
  _load_well_data();
  // Order matters for the next steps. Normalising must come before the write-back, and the
  // write-back before phase 1, because three of the extractors read the document file again. The
  // report decision needs the loaded legendConfig.
  _normalize_straight_well_data();
  _save_normalized_data();
  _check_report_requirement();

  // One stratigraphy extractor serves both phases; its step 2 works from the raw file and keeps
  // nothing from step 1.
  StratigraphyExtractor stratigraphy(well_data_json);
  _print_banner("【第一阶段】原始数据提取");
  _phase1_extract(stratigraphy);
  _print_banner("【第一阶段完成】所有原始数据已提取");
  _print_banner("【第二阶段】数据映射");
  _phase2_map(stratigraphy);
  _print_banner("【第二阶段完成】所有数据已映射");

  // Must follow phase 2, whose deviationData.csv it reads, and precede _save_report, which writes
  // out the lines it adds.
  _calculate_and_add_coordinates();
  _save_report();

  _print_banner("流水线执行完成！");
  _print_line("");
  _print_line("生成的文件:");
  _print_line("  - stratigraphy.csv (地层数据)");
  _print_line("  - drilling_fluid_pressure.csv (钻井液数据)");
  _print_line("  - deviationData.csv (井眼轨迹数据)");
  _print_line("  - hole_sections.csv (井筒段数据)");
  _print_line("  - casing_sections.csv (套管段数据)");
  std::cout.flush();
}

namespace {

// One extractor step of a phase besides the stratigraphy.
struct OptionalStep {
  std::string name;
  std::string input_file;  // phase 2 only: the raw file it needs
  std::string output_file;
  std::function<void()> call;
};

}  // namespace

void WellStructureDataPipeline::_phase1_extract(StratigraphyExtractor& stratigraphy) {
  _print_step_header("步骤1.1：提取地层原始数据");
  // Takes the normalised document from memory. An error here is not caught in this method, so it
  // ends the run: without layers there is nothing to map depths with.
  stratigraphy.process_step1_extract_with_data(well_data);
  if (!path_exists(kStratigraphyRaw)) {
    _log_step("地层原始数据提取", false, "文件未生成");
    fail("原始地层数据文件 " + kStratigraphyRaw + " 未生成");
  }
  _log_step("地层原始数据提取", true, "文件生成成功");

  _print_step_header("步骤1.2：提取其他原始数据");
  std::cout << "\n提取井眼轨迹原始数据...\n";
  try {
    DeviationDataExtractor deviation(well_data_json);
    // Also takes the document from memory, so the straight-well values are used even if writing
    // them back to the file failed. An error is logged and the other steps still run.
    deviation.process_step1_extract_with_data(well_data);
    if (!path_exists("deviationData_raw.csv")) {
      _log_warning("井眼轨迹原始数据文件 deviationData_raw.csv 未生成，跳过");
    } else {
      _log_step("井眼轨迹原始数据提取", true, "文件生成成功");
    }
  } catch (const std::exception& e) {
    _log_step("井眼轨迹原始数据提取", false, e.what());
  }

  DrillingFluidExtractor fluid(well_data_json);
  HoleSectionsExtractor holes(well_data_json);
  CasingSectionsExtractor casings(well_data_json);
  // The extractors above must be declared before this list, since the lambdas capture them by
  // reference.
  const std::vector<OptionalStep> steps = {
      {"钻井液原始数据", "", "drilling_fluid_pressure_raw.csv", [&] { fluid.process_step1_extract(); }},
      {"井筒段原始数据", "", "hole_sections_raw.csv", [&] { holes.process_step1_extract(); }},
      {"套管段原始数据", "", "casing_sections_raw.csv", [&] { casings.process_step1_extract(); }},
  };
  for (const auto& step : steps) {
    // Called outside the try, so an exception it raises leaves the loop instead of being logged as
    // a failed step.
    check_interrupt();
    std::cout << "\n提取" << step.name << "...\n";
    try {
      step.call();
      if (!path_exists(step.output_file)) {
        _log_warning(step.name + "文件 " + step.output_file + " 未生成，跳过");
      } else {
        _log_step(step.name + "提取", true, "文件生成成功");
      }
    } catch (const std::exception& e) {
      _log_step(step.name + "提取", false, e.what());
    }
  }
}

void WellStructureDataPipeline::_phase2_map(StratigraphyExtractor& stratigraphy) {
  _print_step_header("步骤2.1：映射地层数据");
  // Comes before the steps below and is not optional, because drilling fluid mapping reads the
  // file it writes.
  stratigraphy.process_step2_map();
  if (!path_exists(kStratigraphyMapped)) {
    _log_step("地层数据映射", false, "文件未生成");
    fail("映射后的地层数据文件 " + kStratigraphyMapped + " 未生成");
  }
  _log_step("地层数据映射", true, "文件生成成功");

  _print_step_header("步骤2.2：映射其他数据");
  DrillingFluidExtractor fluid(well_data_json);
  DeviationDataExtractor deviation(well_data_json);
  HoleSectionsExtractor holes(well_data_json);
  CasingSectionsExtractor casings(well_data_json);
  const std::vector<OptionalStep> steps = {
      {"钻井液数据", "drilling_fluid_pressure_raw.csv", "drilling_fluid_pressure.csv",
       [&] { fluid.process_step2_map(); }},
      {"井眼轨迹数据", "deviationData_raw.csv", "deviationData.csv", [&] { deviation.process_step2_map(); }},
      {"井筒段数据", "hole_sections_raw.csv", "hole_sections.csv", [&] { holes.process_step2_map(); }},
      {"套管段数据", "casing_sections_raw.csv", "casing_sections.csv", [&] { casings.process_step2_map(); }},
  };
  for (const auto& step : steps) {
    check_interrupt();
    std::cout << "\n映射" << step.name << "...\n";
    // A step that produced no raw file in phase 1 ends here with a warning. Without this test it
    // would be logged as an error and change the report's status to 部分失败.
    if (!path_exists(step.input_file)) {
      _log_warning("原始文件 " + step.input_file + " 不存在，跳过" + step.name + "映射");
      continue;
    }
    try {
      step.call();
      if (!path_exists(step.output_file)) {
        _log_warning(step.name + "文件 " + step.output_file + " 未生成");
      } else {
        _log_step(step.name + "映射", true, "文件生成成功");
      }
    } catch (const std::exception& e) {
      _log_step(step.name + "映射", false, e.what());
    }
  }
}

// ---------------------------------------------------------------------------
// Loading, straight-well normalisation and write-back

void WellStructureDataPipeline::_load_well_data() {
  try {
    Json loaded = load_json_file(well_data_json);
    // Checked before the assignment, so that well_data is always an object and later code can look
    // up members without testing its kind.
    if (!loaded.is_object()) fail("'" + py_type_name(loaded) + "' object has no attribute 'get'");
    well_data = std::move(loaded);
    std::cout << "✓ 井数据加载成功: " << shown(well_data, "wellName", "未知井名") << "\n";
  } catch (const std::exception& e) {
    std::cout << "⚠️ 井数据加载失败: " << e.what() << "\n";
    // A failed load does not stop here. The empty object gets through the normalising and the
    // report decision, and the run then ends in phase 1 because the stratigraphy member is
    // missing.
    well_data = Json::object();
  }
}

namespace {

// Asked twice, before normalising and before writing back. Both calls agree because normalising
// does not touch wellType. A type that is not text raises an error that ends the run.
bool is_loaded_straight_well(const Json& doc) {
  if (!truthy(&doc)) return false;
  const Json* type = member(doc, "wellType");
  if (type != nullptr && !type->is_string()) fail("'" + py_type_name(*type) + "' object has no attribute 'strip'");
  return normalized_well_type(doc) == "straight well";
}

// The deepest section bottom of the wellbore structure (holes, then casings),
// kept in its document form; 0 when there is none. Entries or values of the
// wrong kind count as absent: the section extractors report them.
Json deepest_section_bottom(const Json& doc) {
  Json deepest = 0;
  const Json* structure = member(doc, "wellboreStructure");
  for (const char* key : {"holeSections", "casingSections"}) {
    const Json* list = structure ? member(*structure, key) : nullptr;
    if (list == nullptr || !list->is_array()) continue;
    for (const auto& section : *list) {
      const Json* bottom = member(section, "bottomDepth_m");
      // Compared as double but copied as the original value, so an integer such as 3000 is not
      // turned into a floating-point number in the document. With bottoms 500 and 3000 for holes
      // and 2995.5 for a casing the result is 3000. Zero and negative depths are passed over.
      if (bottom && bottom->is_number() && bottom->get<double>() > deepest.get<double>()) deepest = *bottom;
    }
  }
  return deepest;
}

void complete_total_depth(Json& doc) {
  // By the truth test a total depth of 0, null or empty text counts as not set and is replaced
  // when a section depth can be found.
  if (truthy(member(doc, "totalDepth_m"))) {
    std::cout << "  ✓ totalDepth_m 已存在: " << py_str(doc["totalDepth_m"]) << "m\n";
    return;
  }
  const Json deepest = deepest_section_bottom(doc);
  if (deepest.get<double>() > 0) {
    doc["totalDepth_m"] = deepest;
    std::cout << "  ✓ 自动设置 totalDepth_m = " << py_str(deepest) << "m (来自 wellboreStructure 最大深度)\n";
  } else {
    std::cout << "  ⚠️ 无法从 wellboreStructure 获取深度信息，保持原值\n";
  }
}

void set_straight_deviation(Json& doc) {
  // Adds the object when it is absent. An existing member of another kind, null included, is not
  // replaced but refused below.
  if (member(doc, "deviationData") == nullptr) doc["deviationData"] = Json::object();
  Json& deviation = doc["deviationData"];
  if (deviation.is_array()) fail("list indices must be integers or slices, not str");
  if (!deviation.is_object()) fail("'" + py_type_name(deviation) + "' object does not support item assignment");
  const Json* total = member(doc, "totalDepth_m");
  // A kickoff at the total depth means that the well never leaves the vertical. This is why
  // complete_total_depth has to run first; without any total depth the kickoff becomes 0.
  deviation["kickoffPoint_m"] = total ? *total : Json(0);
  std::cout << "  ✓ 设置 kickoffPoint_m = " << py_str(deviation["kickoffPoint_m"]) << "m\n";
  deviation["deviationAngle_deg"] = 0;
  std::cout << "  ✓ 设置 deviationAngle_deg = 0°\n";
  for (const char* key : {"targetPointA_m", "targetPointB_m", "targetPointA_verticalDepth_m", "DistanceAB_m"}) {
    // The members are set to null rather than removed, so they are present for readers that look
    // them up, and values left from another well type are cleared.
    deviation[key] = nullptr;
  }
  std::cout << "  ✓ 设置其他井眼轨迹参数为 null\n";
}

}  // namespace

void WellStructureDataPipeline::_normalize_straight_well_data() {
  if (!is_loaded_straight_well(well_data)) return;
  std::cout << "✓ 检测到直井类型，开始标准化处理...\n";
  // Fills the total depth that the next call copies into the kickoff point.
  complete_total_depth(well_data);
  set_straight_deviation(well_data);
  std::cout << "✓ 直井数据标准化处理完成\n";
}

void WellStructureDataPipeline::_save_normalized_data() {
  if (!is_loaded_straight_well(well_data)) return;
  try {
    // For "data/well.json" this gives "data/well_backup.json". A path without ".json" comes back
    // unchanged, and the test below then stops before anything is written.
    const std::string backup = replace_all(well_data_json, ".json", "_backup.json");
    // Never let the backup take the document's place.
    if (backup == well_data_json) fail(quoted_path(well_data_json) + " and " + quoted_path(backup) + " are the same file");
    // The backup is made before the document is replaced; if copying fails, the catch is reached
    // and the document stays as it was.
    copy_file_with_mtime(well_data_json, backup);
    std::cout << "✓ 已创建备份文件: " << backup << "\n";
    // Replaced by rename, so the document is never left half written.
    replace_file_atomically(well_data_json, to_platform_text(dump_json_pretty(well_data)));
    std::cout << "✓ 标准化后的数据已保存到: " << well_data_json << "\n";
  } catch (const std::exception& e) {
    // The run goes on without the write-back, since the normalised values are still held in
    // well_data.
    std::cout << "⚠️ 保存标准化数据失败: " << e.what() << "\n";
  }
}

// ---------------------------------------------------------------------------
// Report decision, coordinates, report file

void WellStructureDataPipeline::_check_report_requirement() {
  // Without data the flags keep their earlier values. Otherwise a report is always made, and the
  // key decides only between the detailed and the concise form.
  if (!truthy(&well_data)) return;
  const Json* legend = member(well_data, "legendConfig");
  if (legend != nullptr && !legend->is_object()) fail("'" + py_type_name(*legend) + "' object has no attribute 'get'");
  const Json* key = legend ? member(*legend, "Key") : nullptr;
  should_generate_report = true;
  // A key that is missing, not text or not accepted leads to the concise form and is not an error.
  if (key != nullptr && key->is_string() && is_detail_access_code(key->get<std::string>())) {
    detailed_report = true;
    std::cout << "✓ 检测到详细报告生成条件，将生成详细Markdown报告\n";
    return;
  }
  detailed_report = false;
  const std::string shown_key = truthy(key) ? py_str(*key) : "缺失";
  std::cout << "✓ 检测到简洁报告生成条件，将生成简洁Markdown报告 (Key: " << shown_key << ")\n";
}

namespace {

// The report's own placement of the trajectory, in drawing cm.
constexpr double kReportKickoffX = 8.123;

// Builds the trajectory from a vertical part, an arc and a straight part, with y growing
// downwards. The values k, a, b and v are mapped depths in cm: kickoff, target A, target B and the
// vertical depth of A. It returns finished report lines.
std::vector<std::string> coordinate_lines(double k, double angle_deg, double a, double b, double v) {
  const double pi = std::numbers::pi;
  const double theta = deg_to_rad(angle_deg);
  std::vector<std::string> lines;
  double r;
  if (std::sin(theta) != 0) {
    // This radius puts A exactly at depth v. With k = 2, v = 5 and 30°, r = 3 / 0.5 = 6.
    r = (v - k) / std::sin(theta);
    lines.push_back("辅助圆半径 R = (" + fixed(v, 4) + " - " + fixed(k, 4) + ") / sin(" + real_form(angle_deg) +
                    "°) = " + fixed(r, 4) + "cm");
  } else {
    // Used when the sine is exactly zero, where the formula above would divide by zero.
    r = (a - k) / kRadiusFallbackDivisor;
    lines.push_back("辅助圆半径 R = (" + fixed(a, 4) + " - " + fixed(k, 4) + ") / π = " + fixed(r, 4) + "cm");
  }
  auto point = [](double x, double y) { return "(" + fixed(x, 4) + ", " + fixed(y, 4) + ")cm"; };
  // The centre lies level with the kickoff point and one radius to its right, so the arc begins
  // there vertically. In the example it is at (14.123, 2).
  const double cx = kReportKickoffX + r, cy = k;
  // A is reached after turning by theta. In the example ax = 14.123 - 5.196 = 8.927 and ay = 2 + 3
  // = 5, which is v.
  const double ax = cx + r * std::cos(pi - theta), ay = cy + r * std::sin(pi - theta);
  const double l = std::abs(b - a);
  // From A the well runs on along the arc's tangent for the length between the two targets. With a
  // = 5 and b = 9, l is 4, and B lies at about (10.927, 8.464).
  const double bx = ax + l * std::sin(theta), by = ay + l * std::cos(theta);
  lines.push_back("辅助圆圆心坐标 = " + point(cx, cy));
  lines.push_back("A点坐标 = " + point(ax, ay));
  lines.push_back("B点坐标 = " + point(bx, by));
  lines.push_back("虚拟点坐标: " + point((ax + bx) / 2, by + 0.5));
  lines.push_back("造斜点坐标 = " + point(kReportKickoffX, k));
  return lines;
}

}  // namespace

void WellStructureDataPipeline::_calculate_and_add_coordinates() {
  // The calculation feeds a section that only the detailed report prints.
  if (!detailed_report) return;
  try {
    std::map<std::string, double> values;
    const CsvRecords records = read_csv_records("deviationData.csv");
    for (const auto& row : records.rows()) {
      const std::string& name = row.at("参数名称");
      const std::string& cell_text = row.at("映射值_cm");
      // Skipped cells leave their name out of the map, so the test below treats an empty value
      // like a missing row. If a name occurs twice, the later value stays.
      if (cell_text.empty() || cell_text == "null") continue;
      values[name] = row.number("映射值_cm");
    }
    for (const char* name : {"造斜点深度", "井斜角度", "目标点A深度", "目标点B深度", "A点垂深"}) {
      // All five names must be present before values[...] is used further down, because operator[]
      // on a map would quietly insert 0 for an absent one.
      if (!values.count(name)) {
        std::cout << "⚠️ 缺少必要的井眼轨迹参数，跳过坐标计算\n";
        return;
      }
    }
    const Json* type = member(well_data, "wellType");
    // A document without wellType is treated as a straight well and gets no coordinates.
    const Json well_type = type ? *type : Json("straight well");
    if (well_type == "straight well") {
      std::cout << "✓ 直井模式：跳过坐标计算\n";
      return;
    }
    double angle = values["井斜角度"];
    // Such a well is reported at 30°, so the angle printed in the radius formula is then 30 and
    // not the one in the table.
    if (well_type == "deviated well" && angle <= 1.0) {
      std::cout << "✓ 定向井模式：检测到井斜角度≤1° (" << real_form(angle) << "°)，按30°处理\n";
      angle = 30.0;
    }
    for (const auto& line : coordinate_lines(values["造斜点深度"], angle, values["目标点A深度"], values["目标点B深度"],
                                             values["A点垂深"])) {
      report_generator.add_coordinate_calculation(line);
    }
    std::cout << "✓ 坐标计算完成并添加到报告中\n";
  } catch (const std::exception& e) {
    // Errors end here on purpose of the flow: the coordinates are an addition to the report, which
    // is saved without them.
    std::cout << "⚠️ 坐标计算失败: " << e.what() << "\n";
  }
}

void WellStructureDataPipeline::_save_report() {
  if (!should_generate_report) return;
  try {
    const std::string report = report_generator.generate_report(well_data, detailed_report);
    write_text_file(kReportFile, report);
    const std::string report_type = detailed_report ? "详细" : "简洁";
    std::cout << "✓ " << report_type << "Markdown报告已保存: " << kReportFile << "\n";
    // Added after the file is written, so this success is not in the saved report itself; it would
    // show only if a report were generated again.
    report_generator.add_success(report_type + "报告已保存到 " + kReportFile);
  } catch (const std::exception& e) {
    std::cout << "❌ 保存报告失败: " << e.what() << "\n";
    // Errors are recorded and not passed on, so a report that cannot be written fails neither a
    // finished run nor the error handling in run().
    report_generator.add_error("保存报告失败: " + what_of(e));
  }
}

// ===========================================================================

void data_process::main() {
  // The pipeline lives for the whole run; a ProcessExit thrown by run() passes through here to the
  // caller.
  WellStructureDataPipeline pipeline(document_path_from_args());
  pipeline.run();
}

}  // namespace well
