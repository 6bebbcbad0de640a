// PDF and SVG pages of a figure: the box of its 300-dpi PNG at true scale,
// the PDF's texts kept as text in embedded fonts. Rasterised at 300 dpi by
// poppler (pdftoppm) and librsvg (rsvg-convert), both must look like the PNG.
// The tools come with Debian's poppler-utils and librsvg2-bin; a test that
// needs a missing one is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "canvas.h"
#include "png_io.h"
#include "test_support.h"

namespace well {
namespace {

const Color kBlack{0, 0, 0, 1}, kRed{1, 0, 0, 1};
const std::vector<std::string> kNotes{"第1层套管：Φ339.7mm (13 3/8″) × (0-500m)", "造斜点: 1800.0m",
                                      "钻井液密度(g/cm³)", "井身结构"};

// Poppler and librsvg anti-alias and place glyphs a little differently from
// cairo, so single pixels differ. Measured on this figure, 0.002 % (PDF) and
// 0.16 % (SVG) of the pixels have no match within a pixel; a page at another
// scale or place, or with items missing, fails by far.
constexpr double kMaxPdfMismatchPercent = 0.1, kMaxSvgMismatchPercent = 1.0;

void draw_example(Figure& fig) {
  fig.set_axes_rect(0.1, 0.1, 0.8, 0.8);
  fig.set_limits(0, 12, 0, 8, true, true);
  fig.set_default_families({"SimHei", "Microsoft YaHei", "DejaVu Sans"});
  for (int i = 0; i < 8; ++i) {
    fig.rect(0, i, 2, 1, {Color{0.5 + 0.05 * i, 0.8, 0.6, 1}, kBlack, 1.0, 1.0});
    TextStyle name;
    name.size_pt = 7;
    name.bold = true;
    name.halign = HAlign::Center;
    fig.text({1, i + 0.5}, "第" + std::to_string(i + 1) + "组地层", name);
  }
  fig.polyline({{5, 0}, {5, 4}, {8, 7}, {11.5, 7}}, {kRed, 2.0, 1.0, Dash::Dashed, {}});
  fig.polyline({{3.5, 0}, {3.5, 6}, {6.5, 6}, {6.5, 0}}, {Color{0.2, 0.5, 0.3, 1}, 1.5, 0.8, Dash::Solid, {}});
  std::vector<Point> dots;
  for (int k = 0; k < 300; ++k) dots.push_back({3.6 + 0.1 * (k % 3), 0.1 + 0.019 * k});
  fig.scatter(dots, {1.0, Color{0.4, 0.8, 0.4, 1}, 1.0, 0.7});
  fig.marker({5, 4}, {MarkerKind::Cross, 8, kBlack, kBlack, 1.2, 1.0});
  fig.marker({8, 7}, {MarkerKind::FilledCircle, 8, kRed, kRed, 1.0, 1.0});
  fig.marker({11.5, 7}, {MarkerKind::HollowCircle, 8, kRed, kRed, 1.0, 1.0});
  TextStyle note;
  note.size_pt = 9;
  for (std::size_t i = 0; i < kNotes.size(); ++i) fig.text({7, 0.6 + 0.7 * i}, kNotes[i], note);
}

// Standard output of a shell command; fails the test when it fails.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  for (std::size_t n; pipe && (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;)
    out.append(buffer.data(), n);
  const int status = pipe ? pclose(pipe.release()) : -1;
  EXPECT_EQ(status, 0) << command;
  return out;
}

// Percentage of the pixels of a that no pixel of b within one pixel of the
// same place matches within 64 levels in every channel (on white).
double mismatch_percent(const RgbaImage& a, const RgbaImage& b) {
  auto channel = [](const RgbaImage& im, int x, int y, int c) {
    const std::uint8_t* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + x) * 4];
    return (p[c] * p[3] + 255 * (255 - p[3])) / 255;
  };
  std::size_t unmatched = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy) {
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
          int worst = 0;
          for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(channel(a, x, y, c) - channel(b, u, v, c)));
          matched = worst <= 64;
        }
      }
      unmatched += !matched;
    }
  }
  return 100.0 * unmatched / (static_cast<double>(a.width) * a.height);
}

// The example saved as PNG and in the given vector format, tight with a
// tenth of an inch around.
RgbaImage save_example(const std::string& vector_path) {
  Figure fig(6, 4);
  draw_example(fig);
  fig.save_png("example.png", 300, true, 0.1);
  if (vector_path.ends_with(".pdf")) fig.save_pdf(vector_path, true, 0.1);
  if (vector_path.ends_with(".svg")) fig.save_svg(vector_path, true, 0.1);
  return read_png("example.png");
}

// The tools round a page up to whole pixels (1666 pixels × 0.24 points come
// out as 1667), so they are given the PNG's size; the page's own size is
// checked in the file.
TEST(CanvasVector, PdfIsThePngAtTrueScale) {
  for (const char* tool : {"pdfinfo", "pdftoppm"}) {
    WELL_REQUIRE_TOOL(test::tool_on_path(tool), tool << " (Debian package poppler-utils)");
  }
  test::TempWorkDir dir;
  const RgbaImage png = save_example("example.pdf");
  std::smatch size;
  const std::string info = output_of("pdfinfo example.pdf");
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << info;
  EXPECT_NEAR(std::stod(size[1]), png.width * 72.0 / 300, 1e-6);
  EXPECT_NEAR(std::stod(size[2]), png.height * 72.0 / 300, 1e-6);
  output_of("pdftoppm -r 300 -scale-to-x " + std::to_string(png.width) + " -scale-to-y " + std::to_string(png.height) +
            " -png -singlefile example.pdf page");
  const RgbaImage page = read_png("page.png");
  ASSERT_EQ(page.width, png.width);
  ASSERT_EQ(page.height, png.height);
  EXPECT_LT(mismatch_percent(png, page), kMaxPdfMismatchPercent);
  EXPECT_LT(mismatch_percent(page, png), kMaxPdfMismatchPercent);
}

TEST(CanvasVector, PdfKeepsTextsInEmbeddedFonts) {
  for (const char* tool : {"pdffonts", "pdftotext"}) {
    WELL_REQUIRE_TOOL(test::tool_on_path(tool), tool << " (Debian package poppler-utils)");
  }
  test::TempWorkDir dir;
  save_example("example.pdf");
  const std::string fonts = output_of("pdffonts example.pdf");
  const std::regex font_line("\n(\\S+) .* (yes|no) +(yes|no) +(yes|no) +[0-9]+ +[0-9]+");
  int count = 0;
  for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), font_line); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[2], "yes") << "not embedded: " << (*it)[1];
    ++count;
  }
  EXPECT_GE(count, 2) << fonts;  // regular and bold
  // pdftotext may put a space where a glyph stands apart (before "/cm³").
  std::string text = output_of("pdftotext example.pdf -");
  std::erase(text, ' ');
  for (std::string note : kNotes) {
    std::erase(note, ' ');
    EXPECT_NE(text.find(note), std::string::npos) << note << " in\n" << text;
  }
  EXPECT_NE(text.find("第8组地层"), std::string::npos) << text;
}

TEST(CanvasVector, SvgIsThePngAtTrueScale) {
  WELL_REQUIRE_TOOL(test::tool_on_path("rsvg-convert"), "rsvg-convert (Debian package librsvg2-bin)");
  test::TempWorkDir dir;
  const RgbaImage png = save_example("example.svg");
  const std::string svg = test::read_file("example.svg");
  std::smatch size;
  ASSERT_TRUE(std::regex_search(svg, size, std::regex("<svg[^>]* width=\"([0-9.]+)pt\" height=\"([0-9.]+)pt\"")));
  EXPECT_NEAR(std::stod(size[1]), png.width * 72.0 / 300, 1e-6);
  EXPECT_NEAR(std::stod(size[2]), png.height * 72.0 / 300, 1e-6);
  output_of("rsvg-convert -b white -w " + std::to_string(png.width) + " -h " + std::to_string(png.height) +
            " example.svg -o page.png");
  const RgbaImage page = read_png("page.png");
  ASSERT_EQ(page.width, png.width);
  ASSERT_EQ(page.height, png.height);
  EXPECT_LT(mismatch_percent(png, page), kMaxSvgMismatchPercent);
  EXPECT_LT(mismatch_percent(page, png), kMaxSvgMismatchPercent);
}

}  // namespace
}  // namespace well

namespace well {
namespace {

// A many-page PDF: each figure a page of its own size in order, the title
// and subject in the metadata, and a picture stretched over its box.
TEST(CanvasVector, PagesKeepTheirSizesOrderAndPictures) {
  for (const char* tool : {"pdfinfo", "pdftoppm"}) {
    WELL_REQUIRE_TOOL(test::tool_on_path(tool), tool << " (Debian package poppler-utils)");
  }
  test::TempWorkDir dir;
  Figure a4(210 / 25.4, 297 / 25.4), wide(4, 2);
  for (Figure* f : {&a4, &wide}) f->set_limits(0, 100, 0, 100, true, false);
  auto picture = std::make_shared<RgbaImage>();
  picture->width = 2, picture->height = 1;
  picture->pixels = {255, 0, 0, 255, 0, 0, 255, 255};  // red, blue
  wide.image(10, 20, 80, 60, picture);
  TextStyle text;
  text.size_pt = 12;
  a4.text({10, 10}, "第一页", text);
  save_pdf_pages("pages.pdf", {&a4, &wide}, {"页标题", "页主题"});
  const std::string info = output_of("pdfinfo -f 1 -l 2 pages.pdf");
  EXPECT_NE(info.find("Title:           页标题\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         页主题\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  288 x 144 pts"), std::string::npos) << info;
  output_of("pdftoppm -r 72 -f 2 -l 2 -png -singlefile pages.pdf page");
  const RgbaImage page = read_png("page.png");
  ASSERT_EQ(page.width, 288);
  ASSERT_EQ(page.height, 144);
  const auto pixel = [&](int x, int y) { return &page.pixels[(static_cast<std::size_t>(y) * page.width + x) * 4]; };
  // The picture's left half red and right half blue over x 10–90 %, y 20–80 %; white outside.
  EXPECT_GT(pixel(40, 70)[0], 200);
  EXPECT_LT(pixel(40, 70)[2], 60);
  EXPECT_GT(pixel(248, 70)[2], 200);
  EXPECT_LT(pixel(248, 70)[0], 60);
  EXPECT_GT(pixel(10, 70)[1], 240);
  EXPECT_GT(pixel(144, 10)[1], 240);
}

}  // namespace
}  // namespace well
