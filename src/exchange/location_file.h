// location.csv: the sampled well path with the hole and casing walls at
// every point. Eleven fixed columns, then per layer n (counted from 1) the
// hole's five columns ("第{n}层井筒", its outer and inner wall) where there is
// a hole n and the casing's six (the same, and the annulus fill thickness)
// where there is a casing n. The last row may be the predicted bottom.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canvas.h"
#include "files.h"
#include "table.h"

namespace well::location_file {

inline constexpr const char* kFile = "location.csv";
// The point type of the predicted bottom row, which is no point of the path.
inline constexpr const char* kPredictedBottom = "预测井底";

// One layer at one point: its drawn diameter and walls (cm); none where the
// layer is not drilled here or the path has no direction.
struct LayerWalls {
  std::optional<double> diameter, outer_x, outer_y, inner_x, inner_y;
  std::optional<double> fill;  // casings only: the annulus thickness
};

struct PathRow {
  std::string point_type, label;
  std::optional<double> x, y, depth_m, angle_deg, center_x, center_y, direction_x, direction_y;
  std::vector<LayerWalls> holes, casings;  // by layer number − 1
};

// Writes the file: a header for this many hole and casing layers, then the
// rows numbered from 1. Coordinates to 4 places, depth and angle to 2,
// direction to 6.
void write(const std::filesystem::path& folder, std::size_t hole_layers, std::size_t casing_layers,
           const std::vector<PathRow>& rows, Durability durability = Durability::EachFile);

enum class Side { Hole, Casing };

// The file as the drawing reads it.
class PathTable {
 public:
  static PathTable read(const std::filesystem::path& folder);
  // The file's table read otherwise (from text, in tests).
  static PathTable of(Table table) { return PathTable(std::move(table)); }

  std::size_t row_count() const { return table_.row_count(); }
  bool empty() const { return table_.empty(); }
  // Layers with all four wall columns for the side, ascending.
  std::vector<int> layers(Side side) const;
  // All four wall cells of the layer hold a value in the row.
  bool walls_given(std::size_t row, int layer, Side side) const;
  bool direction_given(std::size_t row) const;  // fails when the file has no direction columns
  // Wall points of a layer (NaN where missing; a text fails, naming the cell).
  Point inner(std::size_t row, int layer, Side side) const;
  Point outer(std::size_t row, int layer, Side side) const;
  double depth_m(std::size_t row) const;  // NaN when missing
  // The path's own points, the predicted bottom left out; rows without both
  // coordinates are skipped.
  std::vector<Point> path_points() const;
  // The rows of those points, in path order.
  std::vector<std::size_t> path_rows() const;
  // A row's point on the path; NaN where missing.
  Point point(std::size_t row) const;
  // A row's point type ("起始点", "插入点", "造斜点", "A点", "B点", …).
  std::string point_type(std::size_t row) const;
  // The direction vector; none when the file or the row has none.
  std::optional<Point> direction(std::size_t row) const;
  // A casing's annulus thickness; none when missing, not above 0.001 or not a number.
  std::optional<double> fill(std::size_t row, int layer) const;
  // Every value of the hole wall columns, x and y apart; a column that fails
  // is reported to on_error (its name and why) and left out.
  std::pair<std::vector<double>, std::vector<double>> hole_wall_values(
      const std::function<void(const std::string&, const std::string&)>& on_error) const;

 private:
  explicit PathTable(Table table) : table_(std::move(table)) {}
  Table table_;
};

}  // namespace well::location_file
