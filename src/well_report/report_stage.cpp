/*
 * Runs the report stage: takes the well's facts, gathers the content once, and makes both the HTML
 * page and, if the settings ask for it, the PDF from that same content. Parts that could not be
 * read are warnings; a std::exception from loading, gathering or writing becomes a failure result.
 */
#include "report_stage.h"

#include "files.h"
#include "narrator.h"
#include "report_html.h"
#include "report_pdf.h"
#include "schema.h"
#include "well_programme.h"

namespace well::well_report {

StageResult main_with_programme(const StageContext& context, const WellProgramme* programme) {
  Narrator& narrator = context.narrator;
  try {
    const WellFacts well = well_facts(programme != nullptr ? *programme : WellProgramme::load(context.document_path()));
    const ReportContent content = gather(context.folder, well, context.settings);
    for (const auto& part : content.unread) narrator.warning("工程报告缺少" + part);
    // LF on every platform: a browser does not care, and the page is then
    // the same bytes on Windows as on Linux.
    write_file_atomically(context.file(schema::kEngineeringReport), html_page(content, context.folder),
                          context.settings.durability);
    std::string said = std::string("工程报告已保存: ") + schema::kEngineeringReport;
    if (context.settings.pdf) {
      // The HTML page is already written at this point, so an exception here fails the stage but
      // leaves that page in the folder.
      const int pages = write_pdf(content, context.folder, os::to_utf8(context.file(schema::kEngineeringReportPdf)));
      said += std::string("，") + schema::kEngineeringReportPdf + "（A4，" + std::to_string(pages) + " 页）";
    }
    narrator.progress(said);
    return StageResult::success();
  } catch (const std::exception& e) {
    narrator.flush();
    return StageResult::failure("工程报告", e.what());
  }
}

}  // namespace well::well_report
