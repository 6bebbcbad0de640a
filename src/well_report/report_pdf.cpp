/*
 * Lays the report out on A4 pages held in memory and saves them as one PDF at the end. PageWriter
 * owns the pages and a cursor in millimetres from the top of the current one; the drawing
 * functions share it, ask for room, draw at the cursor and move it down. Text is measured before
 * it is drawn: column_widths fixes a table's columns, row_lines wraps the cells to them and
 * draw_row paints the result. frame_pages must run after the sections, because the page total is
 * known only then.
 */
#include "report_pdf.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "canvas.h"
#include "os.h"
#include "png_io.h"

namespace well::well_report {
namespace {

constexpr double kMmPerPt = 25.4 / 72;
constexpr double kTextWidthMm = kPageWidthMm - 2 * kMarginMm;
// Content is meant to end 297 - 20 = 277 mm down; the page number stands below that, at 285 mm.
constexpr double kBottomMm = kPageHeightMm - kFooterMm;
constexpr double kCellPadMm = 1.2;
// Pictures are read at most this wide: about 230 dpi over the text width.
constexpr int kPicturePixels = 1600;

const std::vector<std::string> kBodyFont{"SimSun"};
const std::vector<std::string> kHeadingFont{"SimHei"};

TextStyle style(double size_pt, bool bold = false, const std::vector<std::string>& families = kBodyFont) {
  TextStyle s;
  s.size_pt = size_pt;
  s.bold = bold;
  s.families = families;
  s.valign = VAlign::Top;
  return s;
}

// Type size with 1.4 spacing, in millimetres: 9 pt gives 9 * 1.4 * 0.353, about 4.4 mm.
double line_height(const TextStyle& s) { return s.size_pt * 1.4 * kMmPerPt; }

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE4 starts a three-byte character. A stray continuation
    // byte counts as one, and substr clips a sequence cut short at the end, so malformed text
    // still ends the loop.
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// Pages of A4 filled from the top; the cursor is the next free line.
class PageWriter {
 public:
  // A page exists from the start, so page() and width() can use back() and front() without a
  // check.
  PageWriter() { new_page(); }

  Figure& page() { return *pages_.back(); }
  double y() const { return y_; }
  void advance(double mm) { y_ += mm; }
  double room() const { return kBottomMm - y_; }
  void new_page() {
    auto fig = std::make_unique<Figure>(kPageWidthMm / 25.4, kPageHeightMm / 25.4);
    fig->set_limits(0, kPageWidthMm, 0, kPageHeightMm, true, false);
    fig->set_default_families(kBodyFont);
    pages_.push_back(std::move(fig));
    y_ = kMarginMm;
  }
  // On a fresh page nothing happens even when `mm` is more than the page holds; another page would
  // have no more room and would leave this one blank.
  void need(double mm) {
    if (room() < mm && y_ > kMarginMm) new_page();
  }
  double width(const std::string& text, const TextStyle& s) const {
    // Pages share one size and one font setting, so a measure taken on the first holds for the
    // others.
    const Box b = pages_.front()->measure_text({0, 0}, text, s);
    return b.x1 - b.x0;
  }
  // The text in lines no wider than `width_mm`: as many characters as fit
  // on each, found by halving.
  std::vector<std::string> wrap(const std::string& text, const TextStyle& s, double width_mm) const {
    // Empty text gives one empty line, not none, so an empty cell still counts as a line high.
    if (text.empty() || width(text, s) <= width_mm) return {text};
    const auto chars = characters(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < chars.size()) {
      // At least one character goes on each line, even one wider than the limit; otherwise `start`
      // would not move and the loop would not end.
      std::size_t lo = start + 1, hi = chars.size();
      const auto joined = [&](std::size_t end) {
        return std::accumulate(chars.begin() + start, chars.begin() + end, std::string());
      };
      while (lo < hi) {
        // Rounded up so that `lo = mid` makes progress: with lo 4 and hi 5, rounding down would
        // give 4 again for ever.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (width(joined(mid), s) <= width_mm)
          lo = mid;
        else
          hi = mid - 1;
      }
      lines.push_back(joined(lo));
      start = lo;
    }
    return lines;
  }
  // Draws at the cursor but leaves it there; the caller advances.
  void text(double x, const std::string& t, const TextStyle& s) { page().text({x, y_}, t, s); }
  // Borrowed pointers, good only while the writer lives.
  std::vector<const Figure*> pages() const {
    std::vector<const Figure*> out;
    for (const auto& p : pages_) out.push_back(p.get());
    return out;
  }
  std::size_t page_count() const { return pages_.size(); }
  Figure& page_at(std::size_t i) { return *pages_[i]; }

 private:
  std::vector<std::unique_ptr<Figure>> pages_;
  double y_ = kMarginMm;
};

void paragraph(PageWriter& w, const std::string& text, const TextStyle& s) {
  for (const auto& line : w.wrap(text, s, kTextWidthMm)) {
    w.need(line_height(s));
    w.text(kMarginMm, line, s);
    w.advance(line_height(s));
  }
}

// Column widths: each column's widest text, the widest columns narrowed
// (sharing what the others leave) when all do not fit the text width.
std::vector<double> column_widths(const PageWriter& w, const ReportTable& t, const TextStyle& body,
                                  const TextStyle& head) {
  const std::size_t n = t.headers.size();
  std::vector<double> natural(n, 0);
  for (std::size_t c = 0; c < n; ++c) {
    natural[c] = w.width(t.headers[c], head);
    for (const auto& row : t.rows)
      if (c < row.size()) natural[c] = std::max(natural[c], w.width(row[c], body));
    // Padding on both sides plus 0.5 mm of slack, so that text measured at its full width is not
    // wrapped by a rounding difference.
    natural[c] += 2 * kCellPadMm + 0.5;
  }
  const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
  if (total <= kTextWidthMm) {
    // A narrow table is stretched to the full width in proportion: columns of 30 and 60 mm become
    // 60 and 120.
    for (double& x : natural) x *= kTextWidthMm / total;
    return natural;
  }
  // Columns narrower than an even share of what is left keep their width;
  // the others share the rest as their widths stand.
  std::vector<bool> kept(n, false);
  // Example: 20, 100 and 150 mm against 180. The even share is 60, so the 20 is kept and 160 is
  // left; the next pass offers 80 to each of two, which neither fits. They split 160 as 100 to
  // 150, giving 64 and 96.
  double left = kTextWidthMm;
  for (bool changed = true; changed;) {
    changed = false;
    const auto open = static_cast<double>(std::count(kept.begin(), kept.end(), false));
    for (std::size_t c = 0; c < n && open > 0; ++c) {
      if (kept[c] || natural[c] > left / open) continue;
      kept[c] = true;
      left -= natural[c];
      changed = true;
    }
  }
  double flexible = 0;
  for (std::size_t c = 0; c < n; ++c)
    if (!kept[c]) flexible += natural[c];
  std::vector<double> widths = natural;
  // `flexible` is not zero here: columns are kept only within their share, so keeping them all
  // would mean the table had fitted.
  for (std::size_t c = 0; c < n; ++c)
    if (!kept[c]) widths[c] = natural[c] * left / flexible;
  return widths;
}

struct RowLines {
  std::vector<std::vector<std::string>> cells;
  double height = 0;
};

// Wraps a row to the column widths without drawing, so its height is known before a page is
// chosen. A row shorter than the widths is filled with empty cells, and cells beyond them are
// dropped.
RowLines row_lines(const PageWriter& w, const std::vector<std::string>& row, const std::vector<double>& widths,
                   const TextStyle& s) {
  RowLines out;
  std::size_t most = 1;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    out.cells.push_back(w.wrap(c < row.size() ? row[c] : "", s, widths[c] - 2 * kCellPadMm));
    most = std::max(most, out.cells.back().size());
  }
  out.height = most * line_height(s) + 2 * kCellPadMm * 0.6;
  return out;
}

// Paints a row that row_lines measured with the same widths and style; the caller has already seen
// to the room. The cursor stays at the row's top until all the cells are drawn.
void draw_row(PageWriter& w, const RowLines& row, const std::vector<double>& widths, const TextStyle& s, bool header) {
  AreaStyle cell;
  cell.edge = Color{0.4, 0.4, 0.4};
  cell.edge_width_pt = 0.5;
  if (header) cell.fill = Color{0.91, 0.91, 0.91};
  double x = kMarginMm;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    w.page().rect(x, w.y(), widths[c], row.height, cell);
    TextStyle centred = s;
    const bool left = row.cells[c].size() > 1;  // wrapped text reads from the left
    centred.halign = left ? HAlign::Left : HAlign::Center;
    double y = w.y() + kCellPadMm * 0.6;
    for (const auto& line : row.cells[c]) {
      w.page().text({left ? x + kCellPadMm : x + widths[c] / 2, y}, line, centred);
      y += line_height(s);
    }
    x += widths[c];
  }
  w.advance(row.height);
}

void table(PageWriter& w, const ReportTable& t) {
  const bool dense = t.headers.size() > 6;
  // Seven columns or more get the smaller type.
  const TextStyle body = style(dense ? 7.5 : 9), head = style(dense ? 7.5 : 9, true, kHeadingFont);
  const TextStyle caption = style(10, true, kHeadingFont);
  const auto widths = column_widths(w, t, body, head);
  const RowLines header = row_lines(w, t.headers, widths, head);
  // With no rows there is no front() to measure, so a blank entry of height 0 stands in.
  const RowLines first = t.rows.empty() ? RowLines{} : row_lines(w, t.rows.front(), widths, body);
  w.need(line_height(caption) + header.height + first.height);
  w.advance(1.5);
  if (!t.caption.empty()) {
    w.text(kMarginMm, t.caption, caption);
    w.advance(line_height(caption));
  }
  draw_row(w, header, widths, head, true);
  for (const auto& row : t.rows) {
    const RowLines lines = row_lines(w, row, widths, body);
    // The lines stay valid on the new page, since the column widths hold for the whole table.
    if (w.room() < lines.height) {
      w.new_page();
      TextStyle more = style(8);
      w.text(kMarginMm, t.caption + "（续）", more);
      w.advance(line_height(more));
      draw_row(w, header, widths, head, true);
    }
    draw_row(w, lines, widths, body, false);
  }
  w.advance(1.5);
  if (!t.note.empty()) paragraph(w, t.note, style(8.5));
}

// A picture at the text width, or narrower to fit a page's height; a tall
// one starts a page of its own.
void picture(PageWriter& w, const ReportPicture& p, const std::filesystem::path& folder) {
  const TextStyle caption = style(10, true, kHeadingFont);
  if (!p.present) {
    w.need(20);
    w.advance(2);
    paragraph(w, p.caption + "：" + p.absent_note, style(9.5));
    return;
  }
  auto image = std::make_shared<RgbaImage>(read_png_thumbnail(os::to_utf8(folder / p.file), kPicturePixels));
  // A picture without size is skipped, caption included; the scaling below divides by both
  // dimensions.
  if (image->width <= 0 || image->height <= 0) return;
  const double page_room = kBottomMm - kMarginMm - 2 * line_height(caption);
  // Example: 1600 x 2400 pixels would be 180 x 270 mm; the room is about 252 mm, so it becomes 252
  // high and 168 wide.
  double width = kTextWidthMm, height = width * image->height / image->width;
  if (height > page_room) {
    height = page_room;
    width = height * image->width / image->height;
  }
  // Two caption heights cover the caption and the small gaps around it.
  w.need(height + 2 * line_height(caption));
  w.advance(2);
  w.page().image(kMarginMm + (kTextWidthMm - width) / 2, w.y(), width, height, image);
  w.advance(height + 1);
  TextStyle centred = caption;
  centred.halign = HAlign::Center;
  w.page().text({kPageWidthMm / 2, w.y()}, p.caption, centred);
  w.advance(line_height(caption) + 2);
}

void title_block(PageWriter& w, const ReportContent& content) {
  TextStyle title = style(18, true, kHeadingFont);
  title.halign = HAlign::Center;
  w.page().text({kPageWidthMm / 2, w.y()}, content.title, title);
  w.advance(line_height(title) + 4);
  ReportTable facts{"", {"项目", "内容"}, {}, ""};
  // The empty caption makes table() leave out the caption line.
  for (const auto& [label, value] : content.facts) facts.rows.push_back({label, value});
  table(w, facts);
}

// Every page: the title above a rule at the top (after the first), the number at the foot.
void frame_pages(PageWriter& w, const std::string& title) {
  const std::size_t total = w.page_count();
  TextStyle foot = style(9);
  foot.halign = HAlign::Center;
  TextStyle head = style(8);
  LineStyle rule;
  rule.color = Color{0.5, 0.5, 0.5};
  rule.width_pt = 0.5;
  for (std::size_t i = 0; i < total; ++i) {
    Figure& page = w.page_at(i);
    page.text({kPageWidthMm / 2, kPageHeightMm - 12},
              "第 " + std::to_string(i + 1) + " 页 / 共 " + std::to_string(total) + " 页", foot);
    if (i == 0) continue;
    head.valign = VAlign::Bottom;
    // Title and rule sit at 12 and 13 mm, above the 15 mm where content begins.
    page.text({kMarginMm, kMarginMm - 3}, title, head);
    page.polyline({{kMarginMm, kMarginMm - 2}, {kPageWidthMm - kMarginMm, kMarginMm - 2}}, rule);
  }
}

}  // namespace

int write_pdf(const ReportContent& content, const std::filesystem::path& folder, const std::string& path) {
  PageWriter w;
  title_block(w, content);
  const TextStyle heading = style(13, true, kHeadingFont), body = style(10.5);
  for (const auto& section : content.sections) {
    // The extra 25 mm keeps a heading from standing alone at the foot of a page.
    w.need(line_height(heading) + 25);
    w.advance(4);
    w.text(kMarginMm, section.heading, heading);
    w.advance(line_height(heading) + 1.5);
    for (const auto& p : section.paragraphs) paragraph(w, p, body);
    for (const auto& t : section.tables) table(w, t);
    for (const auto& p : section.pictures) picture(w, p, folder);
  }
  frame_pages(w, content.title);
  save_pdf_pages(path, w.pages(), {content.title, content.subject});
  return static_cast<int>(w.page_count());
}

}  // namespace well::well_report
