// The trajectory point stage: reads the document and the mapped deviation,
// hole and casing tables, lays the well path out in drawing cm, samples it
// and writes location.csv, from which the plot draws the hole and casing
// outlines. Any failure ends the stage with its failure line (轨迹点生成失败: {e}) and a
// failed result; location.csv is then left as it was.
#pragma once

#include "stage.h"

namespace well {

class WellTrajectoryGenerator {
 public:
  explicit WellTrajectoryGenerator(const StageContext& context) : context_(context) {}
  StageResult process() const;

 private:
  void generate() const;
  const StageContext& context_;
};

namespace location {

// Stage entry: a missing document prints the usage lines.
StageResult main(const StageContext& context);

}  // namespace location
}  // namespace well
