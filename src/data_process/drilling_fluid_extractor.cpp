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
      intervals.push_back({row.number(kTop_m), row.number(kBottom_m), row.number(kPorePressure), row.number(kWindowMin),
                           row.number(kWindowMax), 0, 0});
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
                    rounded(iv.mapped_bottom, 4),
                    "由地层" + real_form(iv.top) + "m-" + real_form(iv.bottom) + "m映射"});
  }
  write_csv_file(path, rows, "导出映射CSV文件失败");
}

}  // namespace

DrillingFluidExtractor::DrillingFluidExtractor(std::filesystem::path json_file_path, ExtractorPlace place)
    : Extractor(std::move(json_file_path), std::move(place), "钻井液", schema::kDrillingFluidRaw,
                schema::kDrillingFluid) {}

const Json& DrillingFluidExtractor::extract_drilling_fluid_data(const Json& data) const {
  return required_list(data, key::kDrillingFluid, "钻井液与压力段", place().out);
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
  write_csv_file(place().file(schema::kDrillingFluidRaw), rows, "导出原始CSV文件失败");
  place().out << "✓ 原始钻井液数据已导出到 " << schema::kDrillingFluidRaw << "\n";
  place().out << "  总共导出 " << data.size() << " 个深度段\n";
}

void DrillingFluidExtractor::map_raw_data() const {
  std::ostream& out = place().out;
  out << "\n开始从 " << schema::kDrillingFluidRaw << " 读取原始数据...\n";
  std::vector<FluidInterval> intervals = read_raw_intervals(place());
  out << "✓ 读取到 " << intervals.size() << " 个钻井液段\n";
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().file(schema::kStratigraphy), out);
  out << "计算映射深度...\n";
  for (auto& iv : intervals) {
    iv.mapped_top = mapping.calculate_mapped_depth(iv.top);
    iv.mapped_bottom = mapping.calculate_mapped_depth(iv.bottom);
  }
  out << "✓ 映射深度计算完成\n";
  write_mapped_intervals(intervals, place().file(schema::kDrillingFluid));
  out << "✓ 映射后的钻井液数据已导出到 " << schema::kDrillingFluid << "\n";
  out << "  总共导出 " << intervals.size() << " 个深度段\n";
}

}  // namespace well
