/*
 * Builds the stacked column that gives other depths their place on the drawing. export_raw_data
 * validates the layers and writes them sorted by top; map_raw_data reads that file back, has
 * assign_mapped_thickness turn real thicknesses into centimetres, and then stacks the results.
 * Stacking must come last, since raising one thin layer moves every layer below it.
 */
#include "stratigraphy_extractor.h"

#include "narrator.h"
#include "numfmt.h"
#include "schema.h"
#include "strata_file.h"

namespace well {
namespace {

constexpr double kMinMappedThicknessCm = 0.24;

using strata_file::MappedLayer;

// Fills in names and real depths only; thicknesses come from assign_mapped_thickness and mapped
// depths from the stacking loop in map_raw_data.
std::vector<MappedLayer> read_raw_layers(const ExtractorPlace& place) {
  std::vector<MappedLayer> layers;
  for (auto& raw : strata_file::read_raw(place.folder)) {
    MappedLayer layer;
    layer.name = std::move(raw.name);
    layer.top_m = raw.top_m;
    layer.bottom_m = raw.bottom_m;
    layers.push_back(std::move(layer));
  }
  return layers;
}

// Shares out the column by thickness, then raises thin layers to the minimum.
void assign_mapped_thickness(std::vector<MappedLayer>& layers, double total_mapped, DataNarrator& told) {
  std::vector<double> thicknesses;
  for (auto& layer : layers) thicknesses.push_back(layer.thickness_m = layer.bottom_m - layer.top_m);
  const double total_actual = compensated_sum(thicknesses);
  told.thickness_totals(layers.empty() ? std::string("0") : real_form(total_actual), total_mapped);
  // Guards the division below. An empty list passes, since the loops then have nothing to divide.
  if (!layers.empty() && total_actual == 0) fail("总实际厚度为0，无法计算映射厚度");
  for (auto& layer : layers) {
    // A layer of 300 m in a total of 1200 m gets 300 / 1200 × 10 = 2.5 cm, and its note shows
    // 2.5000.
    layer.mapped_thickness_cm = (layer.thickness_m / total_actual) * total_mapped;
    layer.note = "映射厚度 = " + real_form(layer.thickness_m) + "m / " + real_form(total_actual) + "m × " +
                 real_form(total_mapped) + "cm = " + fixed(layer.mapped_thickness_cm, 4) + "cm";
  }
  told.thickness_shared();
  int adjusted = 0;
  const std::string min_text = real_form(kMinMappedThicknessCm);
  // Raising a layer takes nothing from the others, so the column can grow past its nominal total.
  // Layers of 10 m and 990 m share out as 0.1 and 9.9 cm; the first becomes 0.24 and the column
  // 10.14 cm.
  for (auto& layer : layers) {
    // A share of exactly the minimum stays as it is and keeps its first note.
    if (layer.mapped_thickness_cm >= kMinMappedThicknessCm) continue;
    told.layer_raised(layer.name, layer.mapped_thickness_cm, min_text);
    // The note quotes the original share, so it must be built before the next line overwrites that
    // value.
    layer.note = "原映射厚度 = " + fixed(layer.mapped_thickness_cm, 4) + "cm，调整至最小值 " + min_text + "cm";
    layer.mapped_thickness_cm = kMinMappedThicknessCm;
    ++adjusted;
  }
  told.layers_raised(adjusted, min_text);
}

// A layer needs its name and both depths (numbers, or texts that read as
// one): a layer left out would shift every depth below it on the drawing.
void check_layer(const Json& layer, const DocPath& path) {
  // Two separate failures: the member may be absent, or present but without usable text.
  const Json& name = required_member(layer, path, schema::key::kName);
  if (!is_set(name)) fail_expected(path / schema::key::kName, "非空文本", name);
  (void)required_number(layer, path, schema::key::kTop);
  (void)required_number(layer, path, schema::key::kBottom);
}

}  // namespace

StratigraphyExtractor::StratigraphyExtractor(std::filesystem::path json_file_path, const Json& document,
                                             ExtractorPlace place)
    : Extractor(std::move(json_file_path), document, std::move(place), "地层", strata_file::kRawFile,
                strata_file::kFile) {}

const Json& StratigraphyExtractor::extract_stratigraphy(const Json& data) const {
  return required_list(data, schema::key::kStratigraphy, "地层", place().told);
}

void StratigraphyExtractor::export_raw_data(const Json& stratigraphy) const {
  if (!stratigraphy.is_array()) fail("stratigraphy字段应该是一个列表");
  const auto order = sorted_entries(stratigraphy, DocPath(schema::key::kStratigraphy), schema::key::kTop);
  std::vector<strata_file::RawLayer> rows;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Json& layer = stratigraphy[order[i]];
    // The path uses the position in the document, not the sorted one, so a message points at the
    // entry the user wrote.
    check_layer(layer, DocPath(schema::key::kStratigraphy)[order[i]]);
    rows.push_back({static_cast<int>(i + 1), as_read(layer[schema::key::kName]), as_read(layer[schema::key::kTop]),
                    as_read(layer[schema::key::kBottom])});
  }
  strata_file::write_raw(place().folder, rows, place().durability);
  place().told.raw_exported("地层", strata_file::kRawFile, stratigraphy.size(), "个地层");
}

void StratigraphyExtractor::map_raw_data() const {
  // The nominal length before thin layers are raised, not a limit on the finished column.
  constexpr double total_mapped_thickness = 10.0;
  DataNarrator& told = place().told;
  told.reading_raw(strata_file::kRawFile);
  std::vector<MappedLayer> layers = read_raw_layers(place());
  told.raw_read(layers.size(), "个地层");
  assign_mapped_thickness(layers, total_mapped_thickness, told);

  told.mapping_layer_depths();
  double current = 0.0;  // the column starts at 0 cm whatever the first real top
  std::vector<double> mapped;
  // Each top is the previous bottom, so the drawn column has no gaps even where the real depths
  // do. In the 10 m and 990 m example the second layer runs from 0.24 to 10.14 cm.
  for (auto& layer : layers) {
    layer.mapped_top_cm = current;
    layer.mapped_bottom_cm = current + layer.mapped_thickness_cm;
    current = layer.mapped_bottom_cm;
    mapped.push_back(layer.mapped_thickness_cm);
  }
  told.depths_mapped();

  strata_file::write_mapped(place().folder, layers, place().durability);
  // Sums the thicknesses after raising, so the reported total is the real length of the column,
  // 10.14 cm in that example.
  told.strata_mapped_exported(strata_file::kFile, layers.size(), compensated_sum(mapped));
}

}  // namespace well
