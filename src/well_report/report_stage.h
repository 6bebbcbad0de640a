// The engineering report, written by the driver after the four stages from
// the files they wrote: well_report.html always, well_report.pdf when the
// settings ask for PDF. Called like a stage (a StageContext in, a
// StageResult out); it reads the document only through report_content.h.
#pragma once

#include "stage.h"

namespace well {
class WellProgramme;
}  // namespace well

namespace well::well_report {

// With the programme the data stage read; null reads the document.
StageResult main_with_programme(const StageContext& context, const WellProgramme* programme);
inline StageResult main(const StageContext& context) { return main_with_programme(context, nullptr); }

}  // namespace well::well_report
