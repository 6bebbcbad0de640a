/*
 * Converts between real depth in metres and drawing position in centimetres by linear
 * interpolation inside the layers read from a file. Both directions take the first layer that
 * contains the value, so the order of the layers matters. Below the column they extend the last
 * layer's bottom ratio. The forward direction fails when it has nothing to compute from, while the
 * inverse returns NaN.
 */
#include "depth_mapping.h"

#include <limits>

#include "error.h"
#include "files.h"
#include "strata_file.h"

namespace well {

DepthMapping DepthMapping::read_column(const std::filesystem::path& path) {
  // Checked outside the try block, so a missing file is reported without the read-failure prefix
  // added below.
  if (!path_exists(path)) fail("地层映射文件 " + os::to_utf8(path) + " 不存在");
  std::vector<LayerMapping> layers;
  try {
    for (const auto& l : strata_file::read_depth_scale(path))
      layers.push_back({l.top_m, l.bottom_m, l.mapped_top_cm, l.mapped_bottom_cm});
  } catch (const Error& e) {
    fail(std::string("读取地层映射文件失败: ") + e.what());
  }
  return DepthMapping(std::move(layers));
}

DepthMapping DepthMapping::load_stratigraphy_mapping(const std::filesystem::path& path, Narrator& narrator) {
  DepthMapping mapping = read_column(path);
  narrator.progress("成功加载 " + std::to_string(mapping.layers_.size()) + " 个地层映射数据");
  return mapping;
}

double DepthMapping::calculate_mapped_depth(double d) const {
  if (layers_.empty()) fail("地层映射数据为空，无法计算映射深度");
  for (const auto& layer : layers_) {
    // Both ends are inclusive, so a depth on a shared boundary belongs to the earlier layer.
    if (layer.topDepth_m <= d && d <= layer.bottomDepth_m) {
      const double thickness = layer.bottomDepth_m - layer.topDepth_m;
      if (thickness == 0) return layer.mapped_top_cm;
      return layer.mapped_top_cm +
             ((d - layer.topDepth_m) / thickness) * (layer.mapped_bottom_cm - layer.mapped_top_cm);
    }
  }
  // Depths above the first layer all collapse onto its top.
  if (d < layers_.front().topDepth_m) return layers_.front().mapped_top_cm;
  const LayerMapping& last = layers_.back();
  if (last.bottomDepth_m == 0) fail("最后一个地层底部深度为0，无法按比例计算映射深度");
  // Scales from zero, not from the last layer's own slope: if that layer ends at 3,000 m and 15
  // cm, 3,300 m maps to 16.5 cm.
  return last.mapped_bottom_cm * d / last.bottomDepth_m;
}

double DepthMapping::depth_at(double y) const {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const auto& layer : layers_) {
    if (!(layer.mapped_top_cm <= y && y <= layer.mapped_bottom_cm)) continue;
    const double height = layer.mapped_bottom_cm - layer.mapped_top_cm;
    // A layer with thickness but no drawn height puts many depths on one position, so no single
    // depth can be returned.
    if (height == 0)
      return y == layer.mapped_top_cm && layer.topDepth_m == layer.bottomDepth_m ? layer.topDepth_m : kNaN;
    return layer.topDepth_m + (y - layer.mapped_top_cm) / height * (layer.bottomDepth_m - layer.topDepth_m);
  }
  // The forward mapping clamps here, so a position above the first layer has no depth of its own.
  if (layers_.empty() || y < layers_.front().mapped_top_cm) return kNaN;
  const LayerMapping& last = layers_.back();
  if (last.mapped_bottom_cm == 0) return kNaN;
  return last.bottomDepth_m * y / last.mapped_bottom_cm;
}

double DepthMapping::average_scale() const {
  if (layers_.empty()) fail("地层映射数据为空，无法计算映射深度");
  const LayerMapping& last = layers_.back();
  if (last.bottomDepth_m == 0) fail("最后一个地层底部深度为0，无法按比例计算映射深度");
  // The same ratio that calculate_mapped_depth applies below the column, in cm per metre.
  return last.mapped_bottom_cm / last.bottomDepth_m;
}

}  // namespace well
