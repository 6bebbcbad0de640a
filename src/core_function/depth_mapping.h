// The one depth mapping rule: a depth in metres becomes a drawing position in
// cm by interpolating inside the stratigraphy layer that holds it, as the
// rounded values of stratigraphy.csv give the layers. Above the first layer a
// depth maps to its top; below the last, the last layer's ratio of drawing cm
// to metres extends the column proportionally.
#pragma once

#include <filesystem>
#include <vector>

#include "narrator.h"

namespace well {

struct LayerMapping {
  double topDepth_m = 0;
  double bottomDepth_m = 0;
  double mapped_top_cm = 0;
  double mapped_bottom_cm = 0;
};

class DepthMapping {
 public:
  explicit DepthMapping(std::vector<LayerMapping> layers) : layers_(std::move(layers)) {}

  // Reads stratigraphy.csv and tells its progress "成功加载 {n} 个地层映射数据". Fails
  // with "地层映射文件 {name} 不存在" or "读取地层映射文件失败: {e}".
  static DepthMapping load_stratigraphy_mapping(const std::filesystem::path& stratigraphy_csv, Narrator& narrator);
  // The same, without a word.
  static DepthMapping read_column(const std::filesystem::path& stratigraphy_csv);

  // Drawing position in cm of a depth in m (unrounded). Fails for an empty
  // layer list or, below the column, a last bottom of 0 m.
  double calculate_mapped_depth(double actual_depth_m) const;
  // The depth in m drawn at a position (the inverse of the above, inside the
  // first layer that holds the position; below the column by its extension).
  // NaN where no depth is drawn there: above the column, in a layer of no
  // height, or with no layers.
  double depth_at(double mapped_cm) const;

  // The column's average scale in drawing cm per metre: the last layer's
  // mapped bottom over its bottom (the rule of the column's extension).
  double average_scale() const;

  const std::vector<LayerMapping>& layers() const { return layers_; }

 private:
  std::vector<LayerMapping> layers_;
};

}  // namespace well
