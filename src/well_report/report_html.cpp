/*
 * Builds the report's HTML in one pass over a string stream and hands it back as a string; nothing
 * is saved here. html_page writes the head and title block itself, then goes through the sections
 * in order, passing tables to write_table and pictures to write_picture. The pictures are read
 * from disk on the way and their bytes go into the markup. Texts from the content pass through
 * html_escaped, while kStyle goes in raw, so the class names written in the code must match its
 * selectors.
 */
#include "report_html.h"

#include <sstream>

#include "files.h"
#include "html_text.h"

namespace well::well_report {
namespace {

// Screen and A4 print; the fonts are the reader's own Chinese ones.
const char* const kStyle =
    R"(body{font-family:"SimSun","Songti SC","Noto Serif CJK SC",serif;margin:2em auto;max-width:60em;padding:0 1em;color:#111;line-height:1.5}
h1{font-family:"SimHei","Microsoft YaHei","Noto Sans CJK SC",sans-serif;text-align:center;font-size:1.6em;margin:.3em 0}
h2{font-family:"SimHei","Microsoft YaHei","Noto Sans CJK SC",sans-serif;font-size:1.2em;border-bottom:1px solid #444;margin-top:1.6em}
table{border-collapse:collapse;margin:.6em 0;width:100%}
caption{font-weight:bold;text-align:left;padding:.2em 0}
th,td{border:1px solid #666;padding:.15em .4em;text-align:center;vertical-align:top}
th{background:#e8e8e8}
td.text{text-align:left}
table.facts{width:auto;margin:0 auto}
table.facts th{text-align:right}
table.facts td{text-align:left}
p.note{font-size:.9em;color:#333}
figure{margin:1em 0;text-align:center}
figure img{max-width:100%;height:auto;border:1px solid #ccc}
figcaption{font-weight:bold;margin-top:.3em}
.absent{border:1px dashed #888;padding:2em 1em;color:#555}
@page{size:A4;margin:15mm 12mm 18mm 12mm}
@media print{body{margin:0;max-width:none;padding:0;font-size:10.5pt}
thead{display:table-header-group}
tr,figure{break-inside:avoid;page-break-inside:avoid}
table.big,figure.shown{break-before:page;page-break-before:always}
figure img{max-height:250mm;border:none}
h2{break-after:avoid;page-break-after:avoid}}
)";

void write_table(std::ostream& out, const ReportTable& table) {
  // A table beyond half a page starts a printed page of its own.
  const bool big = table.rows.size() > 25;
  // The class matters in print alone: 25 rows stay in the flow, 26 bring the page break of
  // table.big.
  out << (big ? "<table class=\"big\">\n" : "<table>\n");
  if (!table.caption.empty()) out << "<caption>" << html_escaped(table.caption) << "</caption>\n";
  out << "<thead><tr>";
  for (const auto& h : table.headers) out << "<th>" << html_escaped(h) << "</th>";
  out << "</tr></thead>\n<tbody>\n";
  for (const auto& row : table.rows) {
    out << "<tr>";
    for (const auto& cell : row) {
      // Long words and sentences read from the left; figures stand centred.
      const bool text = cell.size() > 60;
      // size() counts UTF-8 bytes, and a common Chinese character takes three: 20 of them make 60
      // and stay centred, 21 make 63 and go left.
      out << (text ? "<td class=\"text\">" : "<td>") << html_escaped(cell) << "</td>";
    }
    out << "</tr>\n";
  }
  out << "</tbody>\n</table>\n";
  if (!table.note.empty()) out << "<p class=\"note\">" << html_escaped(table.note) << "</p>\n";
}

// The file is opened only when `present` is set; an absent picture still keeps its caption. The
// "shown" class, which starts a new printed page, is left off the placeholder so that a short note
// does not take a page.
void write_picture(std::ostream& out, const ReportPicture& picture, const std::filesystem::path& folder) {
  out << (picture.present ? "<figure class=\"shown\">\n" : "<figure>\n");
  if (picture.present) {
    out << "<img src=\"data:image/png;base64," << base64(read_file_bytes(folder / picture.file)) << "\" alt=\""
        << html_escaped(picture.caption) << "\">\n";
  } else {
    out << "<div class=\"absent\">" << html_escaped(picture.absent_note) << "</div>\n";
  }
  out << "<figcaption>" << html_escaped(picture.caption) << "</figcaption>\n</figure>\n";
}

}  // namespace

// content.unread is not printed here; the stage passes it to the narrator.
std::string html_page(const ReportContent& content, const std::filesystem::path& folder) {
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta name=\"description\" content=\"" << html_escaped(content.subject) << "\">\n"
      << "<title>" << html_escaped(content.title) << "</title>\n<style>\n"
      << kStyle << "</style>\n</head>\n<body>\n";
  out << "<header>\n<h1>" << html_escaped(content.title) << "</h1>\n";
  out << "<table class=\"facts\">\n<tbody>\n";
  // Written out here and not through write_table because each label is the heading of its row,
  // which the table.facts styles align towards its value.
  for (const auto& [label, value] : content.facts)
    out << "<tr><th>" << html_escaped(label) << "</th><td>" << html_escaped(value) << "</td></tr>\n";
  out << "</tbody>\n</table>\n";
  out << "</header>\n";
  for (const auto& section : content.sections) {
    out << "<section>\n<h2>" << html_escaped(section.heading) << "</h2>\n";
    for (const auto& p : section.paragraphs) out << "<p>" << html_escaped(p) << "</p>\n";
    for (const auto& t : section.tables) write_table(out, t);
    for (const auto& p : section.pictures) write_picture(out, p, folder);
    out << "</section>\n";
  }
  out << "</body>\n</html>\n";
  return out.str();
}

}  // namespace well::well_report
