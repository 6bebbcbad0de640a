/*
 * Turns the raw hole and casing tables of a folder into one framed picture of text lines. The rows
 * become a list of items with fixed heights, the items are drawn and measured, and the frame is
 * put around the measured box as the figure's last item. The crop is taken from that frame before
 * rendering where possible, otherwise from the dark pixels of the rendered picture. Both routes
 * report the same messages and hand the same crop to the vector copies. The order matters:
 * positions before drawing, drawing before cropping, and the thumbnail written after the PNG has
 * filled it.
 */
#include "info_image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "canvas.h"
#include "color_utils.h"
#include "files.h"
#include "numfmt.h"
#include "picture_thumbnail.h"
#include "png_io.h"
#include "process.h"
#include "schema.h"
#include "well_programme.h"

namespace well::print_inf {

namespace {

const std::vector<std::string> kFamilies{"SimSun"};
constexpr double kFontSize = 12;
// This and the following spacings are fractions of the drawing area, whose axes run from 0 to 1.
constexpr double kLineHeight = 0.04;
constexpr double kCasingBeforeDivider = -0.006;
constexpr double kHoleGap = 0.065;
constexpr double kDividerHalfSpace = 0.008;
constexpr double kFramePad = 0.03;
constexpr int kGreyThreshold = 50;
const Color kBlack{0, 0, 0, 1};

// Layers are numbered from 1 in the text: n = 2 with 井筒 gives "第2层井筒：". Simple mode drops the
// prefix altogether.
std::string section_prefix(const char* kind, std::size_t n, bool simple) {
  return simple ? "" : "第" + std::to_string(n) + "层" + kind + "：";
}

// Positions from the top: each line's top, each rule's height.
void place_items(std::vector<InfoItem>& items) {
  auto next_is_divider = [&](std::size_t i) {
    return i + 1 < items.size() && items[i + 1].kind == InfoItem::Kind::Divider;
  };
  // The first pass only adds up the height, so that the second can start half of it above the
  // middle. Both passes must apply the same spacings, or the list is no longer centred.
  double total = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    switch (items[i].kind) {
      case InfoItem::Kind::Casing:
        total += kLineHeight + (next_is_divider(i) ? kCasingBeforeDivider : 0);
        break;
      case InfoItem::Kind::Divider:
        total += 2 * kDividerHalfSpace;
        break;
      case InfoItem::Kind::Hole:
        total += kLineHeight + (i + 1 < items.size() ? kHoleGap : 0);
        break;
    }
  }
  // One casing over one hole: total = 0.034 + 0.016 + 0.04 = 0.09, so y starts at 0.545. The
  // casing's top is 0.545, the rule lies at 0.503, the hole's top is 0.495, and the list ends at
  // 0.455, as far below 0.5 as it began above.
  double y = 0.5 + total / 2;
  for (std::size_t i = 0; i < items.size(); ++i) {
    InfoItem& it = items[i];
    if (it.kind == InfoItem::Kind::Divider) {
      y -= kDividerHalfSpace;
      it.y = y;
      y -= kDividerHalfSpace;
      continue;
    }
    it.y = y;
    y -= kLineHeight;
    if (it.kind == InfoItem::Kind::Casing && next_is_divider(i)) y -= kCasingBeforeDivider;
    // The gap separates one layer from the next, so the last hole gets none; the first pass leaves
    // it out as well.
    if (it.kind == InfoItem::Kind::Hole && i + 1 < items.size()) y -= kHoleGap;
  }
}

TextStyle line_style(const Color& color) {
  TextStyle s;
  s.size_pt = kFontSize;
  s.color = color;
  s.halign = HAlign::Center;
  // The text hangs from its y because place_items computes the top of each line, not its middle.
  s.valign = VAlign::Top;
  s.families = kFamilies;
  return s;
}

}  // namespace

// The rules are 0.9 of the wider neighbouring line, so they need the lines
// measured first.
void draw_info_items(Figure& fig, const std::vector<InfoItem>& items, Narrator& narrator) {
  // Indexed like the items; a divider keeps width 0 and so never decides the length of a rule.
  std::vector<double> widths(items.size(), 0.0);
  // The inverted box lets the first measured line replace all four sides through min and max, with
  // no special case for it.
  Box lines{1, 1, 0, 0};  // empty: left 1, bottom 1, right 0, top 0
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == InfoItem::Kind::Divider) continue;
    fig.text({0.5, items[i].y}, items[i].text, line_style(items[i].color));
    // The extent is that of the item just added, so nothing may be drawn between the text call and
    // this one.
    const Box b = fig.text_extent(fig.items().back());
    widths[i] = b.x1 - b.x0;
    lines = {std::min(lines.x0, b.x0), std::min(lines.y0, b.y0), std::max(lines.x1, b.x1), std::max(lines.y1, b.y1)};
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != InfoItem::Kind::Divider) continue;
    const double before = i > 0 ? widths[i - 1] : 0, after = i + 1 < items.size() ? widths[i + 1] : 0;
    // Neighbours 0.5 and 0.6 wide give half = 0.27, a rule from 0.23 to 0.77. At either end of the
    // list the absent neighbour counts as 0.
    const double half = 0.9 * std::max(before, after) / 2;
    fig.polyline({{0.5 - half, items[i].y}, {0.5 + half, items[i].y}}, {kBlack, 1.0, 1.0, Dash::Solid, {}});
  }
  const Box frame{lines.x0 - kFramePad, lines.y0 - kFramePad, lines.x1 + kFramePad, lines.y1 + kFramePad};
  // The frame has to remain the last item drawn: crop_before_drawing takes the figure's last item
  // as the frame.
  fig.rect(frame.x0, frame.y0, frame.x1 - frame.x0, frame.y1 - frame.y0, {std::nullopt, kBlack, 2.0, 1.0});
  narrator.line("黑框坐标 - 左:" + fixed(frame.x0, 4) + ", 右:" + fixed(frame.x1, 4) + ", 下:" + fixed(frame.y0, 4) +
                ", 上:" + fixed(frame.y1, 4));
}

namespace {

// A size is divided into inches, so it must be a number; depths are only
// printed, a text one as it is written.
PrintedNumber printed_size(const Table& table, std::size_t row, const std::string& column) {
  PrintedNumber size = printed_number(table, row, column);
  // Only text cells are refused. A missing size passes with a value that is not a number, and its
  // inch text comes out empty.
  if (size.is_text) {
    fail(table.source() + " 第" + std::to_string(row + 2) + "行 " + column + " 不是数字: '" + size.text + "'");
  }
  return size;
}

// First and last rows and columns holding a dark pixel; false when none is.
bool dark_bounds(const RgbaImage& img, int& top, int& bottom, int& left, int& right) {
  // The bounds start inside out, so any dark pixel sets all four; bottom still being -1 at the end
  // means there was none.
  top = img.height, bottom = -1, left = img.width, right = -1;
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* row = img.pixels.data() + static_cast<std::size_t>(y) * img.width * 4;
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = row + 4 * x;
      // The sum is compared with three times the threshold, which avoids dividing: (60, 40, 40)
      // sums to 140 and is dark, (50, 50, 50) sums to 150 and is not. Alpha is not looked at.
      if (p[0] + p[1] + p[2] >= 3 * kGreyThreshold) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return bottom >= 0;
}

}  // namespace

bool read_well_config(const std::filesystem::path& path, Narrator& narrator, const WellProgramme* config) {
  // The file's presence is tested first, so a missing file gives the warning and false even when
  // `config` is given.
  if (!path_exists(path)) {
    narrator.line("警告: 未找到well_data.json文件，使用默认配置（simpleinfo=False）");
    return false;
  }
  try {
    return config ? config->legend().simple_info : WellProgramme::load_any(path).legend().simple_info;
  } catch (const Error& e) {
    // Only Error ends in the default; an exception of another type passes through to the stage's
    // own handler.
    narrator.line(std::string("警告: 读取well_data.json时出错: ") + e.what() + "，使用默认配置（simpleinfo=False）");
    return false;
  }
}

SectionTable section_table(sections_file::RawTable table) {
  SectionTable out{std::move(table), {}};
  // The reference is taken after the move, from the table's new place in `out`; one taken from the
  // parameter would refer to a moved-from table.
  const Table& t = out.table.table();
  const std::size_t ncol = t.columns().size();
  for (std::size_t r = 0; r < t.row_count(); ++r) {
    for (std::size_t c = 0; c < ncol; ++c) {
      if (!t.cell(r, c).missing()) {
        // The index in the whole table is kept rather than a copy of the row, so that column types
        // and reported line numbers remain those of the file.
        out.rows.push_back(r);
        break;
      }
    }
  }
  return out;
}

std::pair<SectionTable, SectionTable> read_data(const std::filesystem::path& folder) {
  using sections_file::Kind;
  // Braces evaluate from left to right, so the hole table is read first and its error is the one
  // reported when both files fail.
  return {section_table(sections_file::read_raw(folder, Kind::Hole)),
          section_table(sections_file::read_raw(folder, Kind::Casing))};
}

std::string mm_to_inch_fraction(double mm) {
  const double inches = mm / 25.4;
  int best = 0;  // a size that is not a number stays at the first candidate
  // Candidates are eighths of an inch up to 799/8, so larger sizes show as 99 7/8. The strict
  // comparison keeps the smaller of two equally near candidates.
  for (int k = 1; k < 800; ++k) {
    if (std::abs(k / 8.0 - inches) < std::abs(best / 8.0 - inches)) best = k;
  }
  // 339.7 mm is 13.374 inches, nearest to k = 107, which splits into 13 and 3 eighths: "13 3/8".
  // 311.1 mm gives k = 98, 12 and 2 eighths, reduced by 2 to "12 1/4".
  const int whole = best / 8, eighths = best % 8;
  // Anything nearest to zero eighths gives an empty text, not "0".
  if (eighths == 0) return whole == 0 ? "" : std::to_string(whole);
  // Eighths run from 1 to 7 here, so the common divisor with 8 can only be 4, 2 or 1.
  const int gcd = eighths % 4 == 0 ? 4 : eighths % 2 == 0 ? 2 : 1;
  const std::string fraction = std::to_string(eighths / gcd) + "/" + std::to_string(8 / gcd);
  return whole == 0 ? fraction : std::to_string(whole) + " " + fraction;
}

PrintedNumber printed_number(const Table& table, std::size_t row, const std::string& column) {
  const Cell& cell = table.cell(row, column);
  // A text cell returns early with its own wording; the caller decides through is_text whether
  // that is acceptable.
  if (cell.kind == Cell::Kind::Text) return {std::nan(""), cell.s, true};
  const double value = cell.number().value_or(std::nan(""));
  // A row of a file whose columns are all numbers, one of them real, is read
  // as reals throughout.
  const auto& cols = table.columns();
  const bool all_numeric = std::all_of(cols.begin(), cols.end(),
                                       [&](const std::string& c) { return table.column_type(c) != ColumnType::Text; });
  const bool any_real = std::any_of(cols.begin(), cols.end(),
                                    [&](const std::string& c) { return table.column_type(c) == ColumnType::Double; });
  // An integer cell 660 prints as "660.0" only if no column is text and at least one is real. A
  // single text column in the file leaves it "660".
  if (cell.kind == Cell::Kind::Int && all_numeric && any_real) return {value, real_form(value)};
  return {value, cell.str()};
}

std::string format_section_text(const PrintedNumber& size_mm, const PrintedNumber& top_m,
                                const PrintedNumber& bottom_m) {
  // For example "Φ339.7mm (13 3/8″) × (0-500m)". The inch part is computed from the value, the
  // rest is the printed text of the cells.
  return "Φ" + size_mm.text + "mm (" + mm_to_inch_fraction(size_mm.value) + "″) × (" + top_m.text + "-" +
         bottom_m.text + "m)";
}

namespace {

// The line text of section i of a table, printing its size line.
std::string section_line(const SectionTable& sections, std::size_t i, const char* kind, bool simple,
                         Narrator& narrator) {
  using sections_file::RawCol;
  const sections_file::RawTable& t = sections.table;
  // i counts the kept rows and r is the row in the file's table; the layer number in the text
  // follows i, so blank rows do not use up a number.
  const std::size_t r = sections.rows[i];
  const PrintedNumber size = printed_size(t.table(), r, t.name(RawCol::Size_mm));
  narrator.line("  " + std::string(kind) + std::to_string(i + 1) + ": " + size.text + "mm -> " +
                mm_to_inch_fraction(size.value) + "″");
  return section_prefix(kind, i + 1, simple) +
         format_section_text(size, printed_number(t.table(), r, t.name(RawCol::Top_m)),
                             printed_number(t.table(), r, t.name(RawCol::Bottom_m)));
}

}  // namespace

std::vector<InfoItem> build_items(const SectionTable& holes, const SectionTable& casings, bool simple,
                                  Narrator& narrator) {
  const auto colors = color_utils::get_casing_colors(static_cast<int>(casings.size()));
  std::vector<InfoItem> items;
  // Casing i is paired with hole i by position alone. The longer table sets the number of rounds:
  // 2 casings and 3 holes give casing, rule, hole twice, then a rule and a hole.
  for (std::size_t i = 0; i < std::max(holes.size(), casings.size()); ++i) {
    if (i < casings.size()) {
      const std::string text = section_line(casings, i, "套管", simple, narrator);
      items.push_back({InfoItem::Kind::Casing, text, color_utils::to_color(colors[i]), 0});
    }
    if (i < holes.size()) {
      const std::string text = section_line(holes, i, "井筒", simple, narrator);
      // The rule belongs to the hole, so a hole without a casing still has one above it, and a
      // casing without a hole has none below.
      items.push_back({InfoItem::Kind::Divider, "", kBlack, 0});
      items.push_back({InfoItem::Kind::Hole, text, kBlack, 0});
    }
  }
  // The items were pushed with y = 0; their real positions need the complete list, since the total
  // height centres it.
  place_items(items);
  return items;
}

namespace {

// The picture cropped to its black frame and the crop, as the crop steps
// report them.
struct FramedPicture {
  RgbaImage image;
  std::optional<PixelRect> crop;  // none: no dark pixel, the picture as it is
};

std::string size_of(int width, int height) { return std::to_string(width) + "×" + std::to_string(height); }

void tell_cropping(int width, int height, Narrator& narrator) {
  narrator.line("");
  narrator.line("正在裁剪图片...");
  narrator.line("原始图片尺寸: " + size_of(width, height) + " 像素");
}

// The crop of a picture of width × height pixels whose dark pixels span
// rows top..bottom and columns left..right (inclusive), told as found.
PixelRect frame_crop(int width, int height, const PixelRect& dark, Narrator& narrator, int margin) {
  narrator.line("检测到黑框位置 - 上:" + std::to_string(dark.top) + ", 下:" + std::to_string(dark.bottom) +
                ", 左:" + std::to_string(dark.left) + ", 右:" + std::to_string(dark.right));
  // Right and bottom become exclusive, hence the + 1. With width 1000, dark columns 5 to 990 and
  // margin 10, left is clamped from -5 to 0 and right from 1001 to 1000.
  const PixelRect c{std::max(0, dark.left - margin), std::max(0, dark.top - margin),
                    std::min(width, dark.right + margin + 1), std::min(height, dark.bottom + margin + 1)};
  narrator.line("裁剪区域（含" + std::to_string(margin) + "像素白边） - 上:" + std::to_string(c.top) + ", 下:" +
                std::to_string(c.bottom) + ", 左:" + std::to_string(c.left) + ", 右:" + std::to_string(c.right));
  return c;
}

FramedPicture crop_to_black_frame(RgbaImage img, Narrator& narrator, int margin) {
  tell_cropping(img.width, img.height, narrator);
  int top, bottom, left, right;
  if (!dark_bounds(img, top, bottom, left, right)) {
    narrator.line("警告: 未检测到黑色边框，保存原图");
    // The picture is moved out untouched, and the empty crop tells the caller that the vector
    // copies are not to be cropped either.
    return {std::move(img), std::nullopt};
  }
  const PixelRect c = frame_crop(img.width, img.height, {left, top, right, bottom}, narrator, margin);
  RgbaImage cropped = crop(img, c.left, c.top, c.right, c.bottom);
  narrator.line("裁剪后尺寸: " + size_of(cropped.width, cropped.height) + " 像素");
  return {std::move(cropped), c};
}

constexpr double kDpi = 300;
// The resolution and padding must be the same in the crop search and in the saving calls, because
// the crop is counted in pixels of that padded picture.
constexpr double kPadIn = 0.2;
constexpr int kMarginPixels = 10;

// The crop to the black frame, found before anything is drawn. The frame is
// drawn last, black, with its outer edges on pixel boundaries; when the
// drawing area leaves it whole, its outer ring is the picture's outermost
// dark pixels (the lines and rules lie inside it). None otherwise: then the
// dark pixels are looked for in the drawn picture.
std::optional<PixelRect> crop_before_drawing(const Figure& fig, Narrator& narrator) {
  const std::optional<PixelRect> ring = fig.outline_pixels(fig.items().back(), kDpi, true, kPadIn);
  // Returns before any message: crop_to_black_frame tells the whole cropping story itself on the
  // other route, and it would otherwise appear twice.
  if (!ring) return std::nullopt;
  const auto [width, height] = fig.picture_size(kDpi, true, kPadIn);
  tell_cropping(width, height, narrator);
  // The ring's right and bottom are exclusive while frame_crop expects the last dark row and
  // column, so each is reduced by one.
  const PixelRect dark{ring->left, ring->top, ring->right - 1, ring->bottom - 1};
  const PixelRect c = frame_crop(width, height, dark, narrator, kMarginPixels);
  narrator.line("裁剪后尺寸: " + size_of(c.right - c.left, c.bottom - c.top) + " 像素");
  return c;
}

}  // namespace

void create_info_image(const SectionTable& holes, const SectionTable& casings, bool simple, const InfoOutputs& outputs,
                       Narrator& narrator) {
  const std::vector<InfoItem> items = build_items(holes, casings, simple, narrator);
  Figure fig(10, 8);
  fig.set_axes_rect(0.125, 0.11, 0.775, 0.77);
  // Limits of 0 to 1 make the item positions usable as coordinates directly.
  fig.set_limits(0, 1, 0, 1, false, false);
  fig.set_default_families(kFamilies);
  draw_info_items(fig, items, narrator);
  std::optional<PixelRect> crop = crop_before_drawing(fig, narrator);
  if (crop) {
    // Only the kept pixels are drawn, straight into the file.
    fig.save_png(os::to_utf8(outputs.png), kDpi, true, kPadIn, crop, outputs.thumbnail, outputs.durability);
  } else {
    // Drawn whole in memory, cropped there and encoded once.
    FramedPicture framed = crop_to_black_frame(fig.render_rgba(kDpi, true, kPadIn), narrator, kMarginPixels);
    write_png(os::to_utf8(outputs.png), framed.image, kDpi, outputs.thumbnail, outputs.durability);
    // May still be empty when no dark pixel was found; the vector copies are then saved whole,
    // like the PNG.
    crop = framed.crop;
  }
  narrator.line("裁剪完成，已保存到: " + os::to_utf8(outputs.png.filename()));
  // The vector copies show the same part of the same drawing.
  if (outputs.svg) fig.save_svg(os::to_utf8(*outputs.svg), true, kPadIn, crop);
  // Both copies are saved before either is announced, so a failing PDF leaves no message for the
  // SVG.
  if (outputs.pdf) fig.save_pdf(os::to_utf8(*outputs.pdf), true, kPadIn, crop);
  for (const auto& vector : {outputs.svg, outputs.pdf})
    if (vector) narrator.line("已保存矢量图: " + os::to_utf8(vector->filename()));
}

void crop_image_by_black_frame(const std::filesystem::path& input, const std::filesystem::path& output,
                               Narrator& narrator, int margin) {
  // The input is read completely before the output is opened for writing.
  const FramedPicture framed = crop_to_black_frame(read_png(os::to_utf8(input)), narrator, margin);
  write_png(os::to_utf8(output), framed.image, kDpi);
  narrator.line("裁剪完成，已保存到: " + os::to_utf8(output.filename()));
}

StageResult main_with_programme(const StageContext& context, const WellProgramme* config) {
  Narrator& narrator = context.narrator;
  // Every std::exception from here on becomes a failed StageResult, so the caller gets a result
  // instead of an exception.
  try {
    narrator.line("正在读取配置...");
    const bool simple = read_well_config(context.file(schema::kInfoConfigDocument), narrator, config);
    narrator.line(std::string("简化信息模式: ") + (simple ? "开启" : "关闭"));
    narrator.line("");
    narrator.line("正在读取数据...");
    const auto [holes, casings] = read_data(context.folder);
    narrator.line("井筒数据: " + std::to_string(holes.size()) + " 层");
    narrator.line("套管数据: " + std::to_string(casings.size()) + " 层");
    narrator.line("");
    narrator.line("生成信息图片...");
    PictureThumbnail thumbnail(context, schema::kInfoThumbnail);
    // The outputs carry the thumbnail's filler, which create_info_image fills while writing the
    // PNG; that is why thumbnail.write comes after it.
    InfoOutputs outputs{context.file(schema::kInfoImage), std::nullopt, std::nullopt, thumbnail.filler(),
                        context.settings.durability};
    if (context.settings.svg) outputs.svg = context.file(schema::kInfoImageSvg);
    if (context.settings.pdf) outputs.pdf = context.file(schema::kInfoImagePdf);
    create_info_image(holes, casings, simple, outputs, narrator);
    thumbnail.write(narrator);
    narrator.line("");
    narrator.line("完成！");
    return StageResult::success();
  } catch (const std::exception& e) {
    narrator.error_description(describe_exception(e));
    return StageResult::failure("井信息图片生成", e.what());
  }
}

}  // namespace well::print_inf
