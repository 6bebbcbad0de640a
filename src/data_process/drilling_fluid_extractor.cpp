#include "drilling_fluid_extractor.h"

#include "depth_mapping.h"
#include "numfmt.h"
#include "schema.h"

namespace well {
namespace {

using namespace schema::col;
namespace key = schema::key;

struct FluidInterval {
  double top = 0, bottom = 0, pore = 0, window_min = 0, window_max = 0;
  double mapped_top = 0, mapped_bottom = 0;
};

bool present_not_null(const Json& obj, const char* name) {
  const Json* v = member(obj, name);
  return v != nullptr && !v->is_null();
}

// The min or max of a pressure window, which must be an object holding it.
std::string window_bound(const Json& window, const DocPath& path, const char* bound) {
  return raw_cell(required_member(window, path, bound));
}

std::vector<FluidInterval> read_raw_intervals(const ExtractorPlace& place) {
  const CsvRecords records = read_raw_records(place.file(schema::kDrillingFluidRaw), schema::kDrillingFluidRaw);
  return convert_raw_records([&] {
    std::vector<FluidInterval> intervals;
    for (const auto& row : records.rows()) {
      intervals.push_back({row.number(kTop_m), row.number(kBottom_m), row.number(kPorePressure),
                           row.number(kWindowMin), row.number(kWindowMax), 0, 0});
    }
    return intervals;
  });
}

void write_mapped_intervals(const std::vector<FluidInterval>& intervals, const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows{{kNumber, kTop_m, kBottom_m, kThickness_m, kPorePressure, kWindowMin,
                                              kWindowMax, kMappedTop_cm, kMappedBottom_cm, kNote}};
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const auto& iv = intervals[i];
    rows.push_back({std::to_string(i + 1), real_form(iv.top), real_form(iv.bottom), rounded(iv.bottom - iv.top, 2),
                    real_form(iv.pore), real_form(iv.window_min), real_form(iv.window_max), rounded(iv.mapped_top, 4),
                    rounded(iv.mapped_bottom, 4), "由地层" + real_form(iv.top) + "m-" + real_form(iv.bottom) + "m映射"});
  }
  write_csv_file(path, rows, "导出映射CSV文件失败");
}

}  // namespace

DrillingFluidExtractor::DrillingFluidExtractor(std::filesystem::path json_file_path, ExtractorPlace place)
    : json_file_path_(std::move(json_file_path)), place_(std::move(place)) {}

const Json& DrillingFluidExtractor::extract_drilling_fluid_data(const Json& data) const {
  const Json* list = member(data, key::kDrillingFluid);
  if (list == nullptr) fail("JSON数据中缺少 'drillingFluidAndPressure' 字段");
  if (!list->is_array()) fail("drillingFluidAndPressure字段应该是一个列表");
  place_.out << "✓ 提取到 " << list->size() << " 个钻井液与压力段\n";
  return *list;
}

void DrillingFluidExtractor::export_raw_data(const Json& data) const {
  if (!data.is_array()) fail("drillingFluidAndPressure字段应该是一个列表");
  const DocPath list_path(key::kDrillingFluid);
  const auto order = sorted_entries(data, list_path, key::kTop);
  std::vector<std::vector<std::string>> rows{{kNumber, kTop_m, kBottom_m, kPorePressure, kWindowMin, kWindowMax}};
  try {
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Json& iv = data[order[i]];
      if (!present_not_null(iv, key::kTop) || !present_not_null(iv, key::kBottom) ||
          !present_not_null(iv, key::kPorePressure) || !present_not_null(iv, key::kWindow)) {
        continue;  // not exported, but it keeps its number
      }
      const DocPath window_path = list_path[order[i]] / key::kWindow;
      const Json& window = iv[key::kWindow];
      rows.push_back({std::to_string(i + 1), raw_cell(iv[key::kTop]), raw_cell(iv[key::kBottom]),
                      raw_cell(iv[key::kPorePressure]), window_bound(window, window_path, "min"),
                      window_bound(window, window_path, "max")});
    }
  } catch (const Error& e) {
    fail(std::string("导出原始CSV文件失败: ") + e.what());
  }
  write_csv_file(place_.file(schema::kDrillingFluidRaw), rows, "导出原始CSV文件失败");
  place_.out << "✓ 原始钻井液数据已导出到 " << schema::kDrillingFluidRaw << "\n";
  place_.out << "  总共导出 " << data.size() << " 个深度段\n";
}

void DrillingFluidExtractor::map_raw_data() const {
  std::ostream& out = place_.out;
  out << "\n开始从 " << schema::kDrillingFluidRaw << " 读取原始数据...\n";
  std::vector<FluidInterval> intervals = read_raw_intervals(place_);
  out << "✓ 读取到 " << intervals.size() << " 个钻井液段\n";
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place_.file(schema::kStratigraphy), out);
  out << "计算映射深度...\n";
  for (auto& iv : intervals) {
    iv.mapped_top = mapping.calculate_mapped_depth(iv.top);
    iv.mapped_bottom = mapping.calculate_mapped_depth(iv.bottom);
  }
  out << "✓ 映射深度计算完成\n";
  write_mapped_intervals(intervals, place_.file(schema::kDrillingFluid));
  out << "✓ 映射后的钻井液数据已导出到 " << schema::kDrillingFluid << "\n";
  out << "  总共导出 " << intervals.size() << " 个深度段\n";
}

void DrillingFluidExtractor::process_step1_extract() const {
  place_.out << "【第一步】提取原始钻井液数据: " << os::to_utf8(json_file_path_) << "\n";
  run_extractor_step(place_.out, "第一步", [&] {
    const Json data = load_document_for_step(json_file_path_);
    place_.out << "✓ JSON数据加载成功\n";
    export_raw_data(extract_drilling_fluid_data(data));
    place_.out << "✓ 第一步完成！\n\n";
  });
}

void DrillingFluidExtractor::process_step1_extract_with_data(const Json& data) const {
  place_.out << "【第一步】提取原始钻井液数据: 使用标准化后的数据\n";
  place_.out << "✓ 数据已提供\n";
  run_extractor_step(place_.out, "第一步", [&] {
    export_raw_data(extract_drilling_fluid_data(data));
    place_.out << "✓ 第一步完成！\n\n";
  });
}

void DrillingFluidExtractor::process_step2_map() const {
  place_.out << "【第二步】映射钻井液数据: " << schema::kDrillingFluidRaw << " -> " << schema::kDrillingFluid << "\n";
  run_extractor_step(place_.out, "第二步", [&] {
    map_raw_data();
    place_.out << "✓ 第二步完成！\n\n";
  });
}

}  // namespace well
