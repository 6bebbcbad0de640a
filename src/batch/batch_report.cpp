/*
 * Writes the two reports of a batch, a CSV summary and an HTML gallery, from the same list of well
 * outcomes. foreign_report_file() tells whether either name in the output folder is taken by
 * something a batch did not write; the writers make no such check, so it has to be asked before
 * them. Recognition compares a file's first bytes with the summary header or the page title, which
 * ties those texts to files already on disk. In the gallery, small helpers build the cells,
 * well_row() joins them, and the embedded script sorts the rows by their data attributes.
 */
#include "batch_report.h"

#include <fstream>
#include <sstream>

#include "batch_worker.h"
#include "csv.h"
#include "files.h"
#include "html_text.h"
#include "numfmt.h"
#include "schema.h"

namespace well::batch {
namespace {

// Text taken from an outcome passes through here before it enters the page, in attributes as well
// as in element content.
std::string html(const std::string& text) { return html_escaped(text); }

// A relative link to a file of a well's folder, each part percent-encoded.
std::string link(const std::string& folder, const char* file) {
  std::string out;
  for (const std::string& part : {folder, std::string(file)}) {
    if (!out.empty()) out += '/';
    // Unsigned, because a negative char would be invalid for isalnum and would give a wrong index
    // into the digits below.
    for (unsigned char c : part) {
      if (std::isalnum(c) || std::string_view("-._~").find(static_cast<char>(c)) != std::string_view::npos) {
        out += static_cast<char>(c);
      } else {
        static const char* hex = "0123456789ABCDEF";
        // Each byte becomes a percent sign and two hex digits, high half first: the UTF-8 bytes of
        // 井 give %E4%BA%95, and a space gives %20.
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  }
  return out;
}

// Both written into the page and searched for by written_by_batch(). If this text changes,
// galleries written with the old one are no longer recognised as a batch's.
const char* const kTitle = "<title>井身结构图 批量处理结果</title>";

// The column order must match the row built in write_summary_csv(). The header also identifies a
// summary as a batch's, so changing a column makes existing summaries count as foreign.
const std::vector<std::string>& summary_header() {
  static const std::vector<std::string> header{"文档",           "井名",     "井型", "总井深_m", "状态",
                                               "设计校核问题数", "失败步骤", "信息", "耗时_s",   "输出目录"};
  return header;
}

// The first bytes of a file, at most `count`.
std::string head_of(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // Cut to what was really read: a short file gives fewer bytes, and one that cannot be opened
  // gives an empty string, which written_by_batch() does not accept.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Whether a batch wrote the file: the summary starts with its header row,
// the gallery has its title in its head.
bool written_by_batch(const std::filesystem::path& file, const char* name) {
  if (std::string(name) == kSummaryFile) {
    // The expected text starts with the three-byte UTF-8 mark, so a size above 3 means a column is
    // already there and a comma is due.
    std::string header = "\xEF\xBB\xBF";
    for (const auto& column : summary_header()) header += (header.size() > 3 ? "," : "") + csv_field(column);
    // Two bytes more than the header are read to include the line end, so a header that goes on
    // with further columns does not match.
    return head_of(file, header.size() + 2) == header + "\r\n";
  }
  // write_gallery() puts the title ahead of the style block, well inside the first 1024 bytes.
  return head_of(file, 1024).find(kTitle) != std::string::npos;
}

// The row classes are those status_class() returns; "ok" has no rule here and keeps the plain
// background.
const char* kStyle = R"(<style>
body { font-family: "Microsoft YaHei", "PingFang SC", "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei", sans-serif; margin: 24px; color: #222; }
h1 { font-size: 22px; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #ccc; padding: 6px 8px; vertical-align: top; text-align: left; }
th[data-key] { cursor: pointer; background: #f3f3f3; }
th[data-key]::after { content: " ⇅"; color: #888; }
tr.failed td { background: #fff1f0; }
tr.skipped td, tr.interrupted td { background: #fffbe6; }
img { max-width: 240px; max-height: 320px; border: 1px solid #ddd; }
.message { color: #a8071a; }
td.files a { white-space: nowrap; }
</style>)";

// Each data-key names the data attribute that well_row() puts on the rows. A number that cannot be
// parsed counts as Infinity: depths 3000, empty and 1500 sort to 1500, 3000, empty, and a second
// click puts the empty one first. appendChild moves the existing rows rather than copying them.
const char* kScript = R"(<script>
// Sort by the clicked column; a second click reverses.
document.querySelectorAll('th[data-key]').forEach(function (th) {
  th.addEventListener('click', function () {
    var key = th.dataset.key, numeric = th.hasAttribute('data-numeric');
    var body = document.querySelector('#wells tbody');
    var rows = Array.prototype.slice.call(body.rows);
    var dir = th.dataset.dir === 'asc' ? -1 : 1;
    th.dataset.dir = dir === 1 ? 'asc' : 'desc';
    rows.sort(function (a, b) {
      var x = a.dataset[key], y = b.dataset[key];
      if (numeric) { x = parseFloat(x); y = parseFloat(y); x = isNaN(x) ? Infinity : x; y = isNaN(y) ? Infinity : y; return (x - y) * dir; }
      return x.localeCompare(y, 'zh-CN') * dir;
    });
    rows.forEach(function (r) { body.appendChild(r); });
  });
});
// How many pictures arrived, for whoever checks the page.
window.addEventListener('load', function () {
  var images = document.images, loaded = 0;
  for (var i = 0; i < images.length; ++i) if (images[i].complete && images[i].naturalWidth > 0) ++loaded;
  document.body.dataset.imagesLoaded = loaded;
  document.body.dataset.imagesTotal = images.length;
});
</script>)";

std::string status_class(WellOutcome::Status s) {
  switch (s) {
    case WellOutcome::Status::Succeeded:
      return "ok";
    case WellOutcome::Status::Failed:
      return "failed";
    case WellOutcome::Status::Skipped:
      return "skipped";
    default:
      return "interrupted";
  }
}

std::string picture_cell(const WellOutcome& w, const char* picture, const char* thumbnail) {
  // An empty cell still takes its place, so the later columns stay aligned.
  if (w.status != WellOutcome::Status::Succeeded) return "<td></td>";
  return "<td><a href=\"" + link(w.folder, picture) + "\"><img src=\"" + link(w.folder, thumbnail) + "\" alt=\"" +
         html(w.well_name) + " " + picture + "\"></a></td>";
}

std::string files_cell(const WellOutcome& w, const StageSettings& settings, bool has_log) {
  std::string cell = "<td class=\"files\">";
  // Result files are linked only for a well that succeeded, and PDF and SVG copies only if the
  // settings ask for them.
  if (w.status == WellOutcome::Status::Succeeded) {
    if (settings.pdf) cell += "<a href=\"" + link(w.folder, schema::kPlotPdf) + "\">结构图 PDF</a><br>";
    if (settings.svg) cell += "<a href=\"" + link(w.folder, schema::kPlotSvg) + "\">结构图 SVG</a><br>";
    if (settings.pdf) cell += "<a href=\"" + link(w.folder, schema::kInfoImagePdf) + "\">信息图 PDF</a><br>";
    if (settings.svg) cell += "<a href=\"" + link(w.folder, schema::kInfoImageSvg) + "\">信息图 SVG</a><br>";
    cell += "<a href=\"" + link(w.folder, schema::kEngineeringReport) + "\">工程报告</a><br>";
    if (settings.pdf) cell += "<a href=\"" + link(w.folder, schema::kEngineeringReportPdf) + "\">工程报告 PDF</a><br>";
    cell += "<a href=\"" + link(w.folder, schema::kReport) + "\">报告</a><br>";
  }
  // Outside the success block, so a failed well still offers its log.
  if (has_log) cell += "<a href=\"" + link(w.folder, kRunLog) + "\">运行日志</a>";
  return cell + "</td>";
}

// The design check of a well: how many findings, linking to them, by severity.
std::string findings_cell(const WellOutcome& w) {
  // A dash means that no findings are known, which differs from a check that found none.
  if (!w.findings) return "<td class=\"findings\">—</td>";
  const design_check_file::Counts& c = *w.findings;
  if (c.total() == 0) return "<td class=\"findings\">未发现问题</td>";
  return "<td class=\"findings\"><a href=\"" + link(w.folder, design_check_file::kFile) + "\">" +
         std::to_string(c.total()) + " 项</a><br><small" + (c.errors > 0 ? " class=\"message\"" : "") + ">错误 " +
         std::to_string(c.errors) + "，警告 " + std::to_string(c.warnings) + "，提示 " + std::to_string(c.hints) +
         "</small></td>";
}

std::string well_row(const WellOutcome& w, const StageSettings& settings, bool has_log) {
  std::ostringstream row;
  // An unknown finding count leaves data-findings empty, which the script sorts as Infinity and
  // not as 0.
  row << "<tr class=\"" << status_class(w.status) << "\" data-name=\"" << html(w.well_name) << "\" data-type=\""
      << html(w.well_type) << "\" data-depth=\"" << html(w.total_depth) << "\" data-findings=\""
      << (w.findings ? std::to_string(w.findings->total()) : "") << "\">";
  row << "<td>" << html(w.well_name.empty() ? w.document : w.well_name) << "<br><small>" << html(w.document)
      << "</small></td><td>" << html(w.well_type) << "</td><td>" << html(w.total_depth) << "</td><td>"
      << status_text(w.status);
  if (!w.message.empty())
    row << "<div class=\"message\">" << html(w.failed_step) << ": " << html(w.message) << "</div>";
  row << "</td>" << findings_cell(w) << picture_cell(w, schema::kPlot, schema::kPlotThumbnail)
      << picture_cell(w, schema::kInfoImage, schema::kInfoThumbnail) << files_cell(w, settings, has_log) << "</tr>\n";
  return row.str();
}

// A cell a spreadsheet would evaluate (a formula, or a tab or CR in front of
// one) starts with a quote instead, as OWASP advises against CSV injection.
std::string neutral(const std::string& cell) {
  // "=1+1" becomes "'=1+1", and so does any cell with a leading minus. The empty test comes first
  // because front() needs at least one character.
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) return "'" + cell;
  return cell;
}

}  // namespace

std::optional<std::string> foreign_report_file(const std::filesystem::path& out_dir) {
  for (const char* name : {kSummaryFile, kGalleryFile}) {
    std::error_code ec;
    // symlink_status does not follow links, so a link under a report's name, even a dangling one,
    // is no regular file and is returned as foreign.
    const auto status = std::filesystem::symlink_status(out_dir / name, ec);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
    if (!std::filesystem::is_regular_file(status) || !written_by_batch(out_dir / name, name)) return name;
  }
  return std::nullopt;
}

void write_summary_csv(const std::filesystem::path& out_dir, const std::vector<WellOutcome>& wells) {
  CsvWriter csv(out_dir / kSummaryFile);
  csv.write_row(summary_header());
  for (const auto& w : wells) {
    // Empty when there are no findings to report, so that "0" is kept for a check that found
    // nothing.
    const std::string findings = w.findings ? std::to_string(w.findings->total()) : "";
    std::vector<std::string> row{w.document, w.well_name,   w.well_type, w.total_depth,       status_text(w.status),
                                 findings,   w.failed_step, w.message,   fixed(w.seconds, 2), w.folder};
    for (auto& cell : row) cell = neutral(cell);
    csv.write_row(row);
  }
  csv.close();
}

void write_gallery(const std::filesystem::path& out_dir, const std::vector<WellOutcome>& wells,
                   const StageSettings& settings) {
  std::ostringstream page;
  int failed = 0;
  // Counts every status but Succeeded: with 3 succeeded, 1 failed and 1 skipped, `failed` is 2 and
  // the page shows 3 and 2.
  for (const auto& w : wells) failed += w.status != WellOutcome::Status::Succeeded;
  page << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
       << kTitle << "\n"
       << kStyle << "\n</head>\n<body>\n"
       << "<h1>井身结构图 批量处理结果</h1>\n<p>共 " << wells.size() << " 口井，成功 " << wells.size() - failed
       << "，未成功 " << failed << "。点击表头可按井名、井型、总井深或设计校核问题数排序。</p>\n"
       << "<table id=\"wells\">\n<thead><tr><th data-key=\"name\">井名</th><th data-key=\"type\">井型</th>"
       << "<th data-key=\"depth\" data-numeric>总井深 (m)</th><th>状态</th>"
       << "<th data-key=\"findings\" data-numeric>设计校核</th><th>井身结构图</th><th>井信息图</th>"
       << "<th>文件</th></tr></thead>\n<tbody>\n";
  for (const auto& w : wells) {
    // A well refused before it ran (and a skipped one) has no run log of this batch.
    const bool has_log =
        w.status != WellOutcome::Status::Skipped && path_exists(out_dir / os::from_utf8(w.folder) / kRunLog);
    page << well_row(w, settings, has_log);
  }
  page << "</tbody>\n</table>\n";
  if (failed > 0) {
    page << "<h2>未成功的井</h2>\n<ul id=\"failures\">\n";
    for (const auto& w : wells) {
      if (w.status == WellOutcome::Status::Succeeded) continue;
      // The separators appear only in front of a text that is there, so a well without step or
      // message ends after its status.
      page << "<li>" << html(w.document) << " — " << status_text(w.status) << (w.failed_step.empty() ? "" : "，")
           << html(w.failed_step) << (w.message.empty() ? "" : ": ") << html(w.message) << "</li>\n";
    }
    page << "</ul>\n";
  }
  // The script comes after the table because it looks up the header cells as soon as it runs.
  page << kScript << "\n</body>\n</html>\n";
  // The page is built in memory first, so the file is written in one call once all rows are done.
  write_text_file(out_dir / kGalleryFile, page.str());
}

}  // namespace well::batch
