// The trajectory point stage: reads the document and the mapped deviation,
// hole and casing tables, lays the well path out in drawing cm, samples it
// and writes location.csv, from which the plot draws the hole and casing
// outlines. Any failure ends the stage with its failure line (轨迹点生成失败: {e}) and a
// failed result; location.csv is then left as it was.
#pragma once

#include "stage.h"
#include "well_programme.h"

namespace well {

class WellTrajectoryGenerator {
 public:
  // `programme`: the run's document as the driver read it; none to read it here.
  explicit WellTrajectoryGenerator(const StageContext& context, const WellProgramme* programme = nullptr)
      : context_(context), programme_(programme) {}
  StageResult process() const;

 private:
  void generate() const;
  const StageContext& context_;
  const WellProgramme* programme_;
};

namespace location {

// Stage entry: a missing document prints the usage lines. The driver hands
// on the programme it read; a standalone run reads the document itself.
StageResult main_with_programme(const StageContext& context, const WellProgramme* programme);
inline StageResult main(const StageContext& context) { return main_with_programme(context, nullptr); }

}  // namespace location
}  // namespace well
