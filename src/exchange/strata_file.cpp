/*
 * Writes the layer rows to the raw and mapped CSV files and reads them back. Writers and readers
 * share the headings defined at the top, so a renamed column changes on both sides at once. Both
 * writers build text rows first and hand them over in one call with a matching heading list. read
 * and table_of give a table addressed by Col, while read_depth_scale takes a full file path and
 * returns plain structs.
 */
#include "strata_file.h"

#include "csv.h"
#include "exchange_support.h"
#include "numfmt.h"

namespace well::strata_file {
namespace {

constexpr const char* kNumber = "序号";
constexpr const char* kName = "地层名称";
constexpr const char* kTop = "顶部深度_m";
constexpr const char* kBottom = "底部深度_m";
constexpr const char* kThickness = "厚度_m";
constexpr const char* kMappedThickness = "映射厚度_cm";
constexpr const char* kMappedTop = "映射顶部_cm";
constexpr const char* kMappedBottom = "映射底部_cm";
constexpr const char* kNote = "备注";

// Indexed by the value of Col, so the order must follow that enum and not the columns of the file:
// Thickness_m is 6 and picks the last entry, although the file has it as the fifth column.
// TypedTable keeps a pointer to this array, which must therefore outlive the tables.
const Table::Names kNames = {kName, kTop, kBottom, kMappedThickness, kMappedTop, kMappedBottom, kThickness};

}  // namespace

void write_raw(const std::filesystem::path& folder, const std::vector<RawLayer>& layers, Durability durability) {
  std::vector<exchange::Row> rows;
  for (const auto& l : layers) rows.push_back({std::to_string(l.number), l.name, l.top_m, l.bottom_m});
  exchange::write_rows(folder / kRawFile, exchange::Kind::Raw, {kNumber, kName, kTop, kBottom}, rows, durability);
}

std::vector<RawLayerValues> read_raw(const std::filesystem::path& folder) {
  const well::Table t = exchange::read_raw(folder / kRawFile, kRawFile);
  std::vector<RawLayerValues> layers;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    layers.push_back(
        {exchange::raw_text(t, r, kName), exchange::raw_number(t, r, kTop), exchange::raw_number(t, r, kBottom)});
  }
  return layers;
}

void write_mapped(const std::filesystem::path& folder, const std::vector<MappedLayer>& layers, Durability durability) {
  std::vector<exchange::Row> rows;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& l = layers[i];
    // The cells must stand in the order of the heading list below. The number comes from the
    // position, so the first layer, i = 0, gets "1".
    rows.push_back({std::to_string(i + 1), l.name, real_form(l.top_m), real_form(l.bottom_m), rounded(l.thickness_m, 2),
                    rounded(l.mapped_thickness_cm, 4), rounded(l.mapped_top_cm, 4), rounded(l.mapped_bottom_cm, 4),
                    l.note});
  }
  exchange::write_rows(folder / kFile, exchange::Kind::Mapped,
                       {kNumber, kName, kTop, kBottom, kThickness, kMappedThickness, kMappedTop, kMappedBottom, kNote},
                       rows, durability);
}

Table read(const std::filesystem::path& folder) { return Table(well::Table::read(folder / kFile), kNames); }

Table table_of(well::Table table) { return Table(std::move(table), kNames); }

std::vector<ScaleLayer> read_depth_scale(const std::filesystem::path& file) {
  const well::Table t = well::Table::from_csv(read_csv(file));
  auto required = [&](std::size_t r, const char* column) { return exchange::required_number(t, r, column); };
  std::vector<ScaleLayer> layers;
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    layers.push_back({required(r, kTop), required(r, kBottom), required(r, kMappedTop), required(r, kMappedBottom)});
  }
  return layers;
}

}  // namespace well::strata_file
