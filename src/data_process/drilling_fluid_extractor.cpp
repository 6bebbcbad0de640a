/*
 * Turns the document's drilling fluid intervals into a raw CSV file, then into one with mapped
 * depths. The two steps meet only on disk: the export checks the list, orders it by top depth and
 * writes the raw file, while the mapping starts from that file and not from the document. The
 * mapping therefore needs the export's file, and the strata file, in the same folder beforehand.
 */
#include "drilling_fluid_extractor.h"

#include "depth_mapping.h"
#include "fluid_file.h"
#include "numfmt.h"
#include "schema.h"
#include "strata_file.h"

namespace well {
namespace {

namespace key = schema::key;

// An interval's value as its raw cell, once it has read as a number: a value
// that is none fails here, naming its entry, not later at a row of the file.
std::string number_cell(const Json& object, const DocPath& path, const char* name) {
  (void)required_number(object, path, name);
  // The number read above is dropped, so the cell keeps the value as the document gives it. The
  // unchecked lookup relies on that call having found the member.
  return raw_cell(object[name]);
}

}  // namespace

DrillingFluidExtractor::DrillingFluidExtractor(std::filesystem::path json_file_path, const Json& document,
                                               ExtractorPlace place)
    : Extractor(std::move(json_file_path), document, std::move(place), "钻井液", fluid_file::kRawFile,
                fluid_file::kFile) {}

const Json& DrillingFluidExtractor::extract_drilling_fluid_data(const Json& data) const {
  return required_list(data, key::kDrillingFluid, "钻井液与压力段", place().told);
}

void DrillingFluidExtractor::export_raw_data(const Json& data) const {
  if (!data.is_array()) fail("drillingFluidAndPressure字段应该是一个列表");
  const DocPath list_path(key::kDrillingFluid);
  // Holds positions in the document list, not the entries themselves. With tops 500, 0 and 200 the
  // order is 1, 2, 0. A failure here lies outside the try block and so goes out without the export
  // prefix.
  const auto order = sorted_entries(data, list_path, key::kTop);
  std::vector<fluid_file::RawInterval> rows;
  try {
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Json& iv = data[order[i]];
      // The path uses the document position, so an error names the entry as its author sees it,
      // whatever its place after sorting.
      const DocPath path = list_path[order[i]];
      // The interval's own values first, then its window's, as a reader meets them.
      std::string top = number_cell(iv, path, key::kTop), bottom = number_cell(iv, path, key::kBottom);
      std::string pore = number_cell(iv, path, key::kPorePressure);
      const DocPath window_path = path / key::kWindow;
      const Json& window = expect_object(required_member(iv, path, key::kWindow), window_path);
      // The number is the place after sorting, counted from 1. Braced initialisers run left to
      // right, so the window's minimum is checked before its maximum.
      rows.push_back({static_cast<int>(i + 1), std::move(top), std::move(bottom), std::move(pore),
                      number_cell(window, window_path, key::kWindowMin),
                      number_cell(window, window_path, key::kWindowMax)});
    }
  } catch (const Error& e) {
    fail(std::string("导出原始CSV文件失败: ") + e.what());
  }
  // Reached only once the whole list has been turned into rows, so a bad interval stops the step
  // before this write.
  fluid_file::write_raw(place().folder, rows, place().durability);
  place().told.raw_exported("钻井液", fluid_file::kRawFile, data.size(), "个深度段");
}

void DrillingFluidExtractor::map_raw_data() const {
  DataNarrator& told = place().told;
  told.reading_raw(fluid_file::kRawFile);
  std::vector<fluid_file::Interval> intervals = fluid_file::read_raw(place().folder);
  told.raw_read(intervals.size(), "个钻井液段");
  const auto mapping = DepthMapping::load_stratigraphy_mapping(place().folder / strata_file::kFile, told.narrator());
  told.mapping_depths();
  for (auto& iv : intervals) {
    // Mapped depths are added to the same records beside the metre values, which stay as read.
    iv.mapped_top_cm = mapping.calculate_mapped_depth(iv.top_m);
    iv.mapped_bottom_cm = mapping.calculate_mapped_depth(iv.bottom_m);
  }
  told.depths_mapped();
  fluid_file::write_mapped(place().folder, intervals, place().durability);
  told.mapped_exported("钻井液", fluid_file::kFile, intervals.size(), "个深度段");
}

}  // namespace well
