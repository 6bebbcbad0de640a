// The engineering report, written by the driver after the four stages from
// the files they wrote: well_report.html always, well_report.pdf when the
// settings ask for PDF. Called like a stage (a StageContext in, a
// StageResult out); it reads the document only through report_content.h.
#pragma once

#include "stage.h"

namespace well::well_report {

StageResult main(const StageContext& context);

}  // namespace well::well_report
