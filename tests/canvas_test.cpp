// The drawing canvas and the PNG helpers: what is recorded, how it is layered
// and clipped, the size of a tight picture, the resolution tag, and that the
// Chinese labels of the diagrams find real glyphs.
#include "canvas.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include "png_io.h"
#include "test_support.h"

namespace well {
namespace {

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kBlack{0, 0, 0, 1};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb pixel(const RgbaImage& img, int x, int y) {
  const auto* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2]};
}

const Rgb kWhitePx{255, 255, 255};

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Canvas, RecordsItemsWithTheirLayers) {
  Figure fig(4, 3);
  fig.text({0.5, 0.5}, "井身结构", {});
  fig.polyline({{0, 0}, {1, 1}}, {});
  fig.marker({0.2, 0.2}, {});
  fig.rect(0.1, 0.2, 0.3, 0.4, {});
  fig.polygon({{0, 0}, {1, 0}, {1, 1}}, {});
  fig.scatter({{0.5, 0.5}, {0.6, 0.6}}, {});
  using K = Item::Kind;
  using L = Item::Layer;
  const std::vector<std::pair<K, L>> expected{{K::Text, L::Texts}, {K::Polyline, L::Lines}, {K::Marker, L::Lines},
                                              {K::Rect, L::Areas}, {K::Polygon, L::Areas},  {K::Scatter, L::Areas}};
  ASSERT_EQ(fig.items().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fig.items()[i].kind, expected[i].first) << i;
    EXPECT_EQ(fig.items()[i].layer, expected[i].second) << i;
  }
  EXPECT_EQ(fig.items()[0].text, "井身结构");
  const auto& r = fig.items()[3].points;
  EXPECT_DOUBLE_EQ(r[1].x, 0.4);
  EXPECT_DOUBLE_EQ(r[1].y, 0.6000000000000001);
}

// Drawn in the reverse of the layer order: the area must still end up under
// the line, and the text on top of both.
TEST(Canvas, LayersDrawAreasThenLinesThenTexts) {
  test::TempWorkDir dir;
  Figure fig(2, 2);
  fig.set_limits(0, 2, 0, 2, false, false);
  TextStyle ts;
  ts.size_pt = 40;
  ts.bold = true;
  ts.color = kGreen;
  ts.halign = HAlign::Center;
  fig.text({1, 1}, "■", ts);
  fig.polyline({{0, 0.3}, {2, 0.3}}, {kBlue, 10.0, 1.0, Dash::Solid, {}});
  fig.rect(0, 0, 2, 2, {kRed, std::nullopt});
  fig.rect(1.5, 1.5, 1, 1, {kBlack, std::nullopt});  // later in its layer: on top of the red
  fig.save_png("layers.png", 72, false, 0);
  const RgbaImage img = read_png("layers.png");
  ASSERT_EQ(img.width, 144);
  EXPECT_EQ(pixel(img, 10, 10), (Rgb{255, 0, 0}));   // area
  EXPECT_EQ(pixel(img, 10, 122), (Rgb{0, 0, 255}));  // line over the area (y 0.3 of 2 from the bottom)
  EXPECT_EQ(pixel(img, 72, 72), (Rgb{0, 255, 0}));   // text over both
  EXPECT_EQ(pixel(img, 130, 10), (Rgb{0, 0, 0}));
}

TEST(Canvas, ClipsAllButTextToTheDrawingArea) {
  test::TempWorkDir dir;
  Figure fig(2, 2);
  fig.set_axes_rect(0.25, 0.25, 0.5, 0.5);
  fig.set_limits(0, 1, 0, 1, false, false);
  fig.rect(-1, -1, 3, 3, {kBlue, std::nullopt});
  TextStyle ts;
  ts.size_pt = 20;
  ts.halign = HAlign::Right;
  fig.text({-0.05, 0.5}, "地层", ts);
  fig.save_png("clip.png", 100, false, 0);
  const RgbaImage img = read_png("clip.png");
  ASSERT_EQ(img.width, 200);
  EXPECT_EQ(pixel(img, 100, 100), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(img, 100, 45), kWhitePx);   // above the area
  EXPECT_EQ(pixel(img, 155, 100), kWhitePx);  // right of it
  int dark_left = 0;                          // the text stands left of the area and is not clipped
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < 48; ++x) dark_left += pixel(img, x, y).r < 128;
  EXPECT_GT(dark_left, 20);
}

// An outlined box sits on whole pixels: its outside has no grey fringe.
TEST(Canvas, OutlinedRectangleHasACrispOutside) {
  test::TempWorkDir dir;
  Figure fig(2, 2);
  fig.set_limits(0, 1, 0, 1, false, false);
  fig.rect(0.2013, 0.2017, 0.5971, 0.6029, {std::nullopt, kBlack, 2.0, 1.0});
  fig.save_png("box.png", 300, false, 0);
  const RgbaImage img = read_png("box.png");
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height; ++y) {
    if (pixel(img, 300, y) == kWhitePx) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  ASSERT_GE(top, 0);
  EXPECT_LT(pixel(img, 300, top).r, 50);
  EXPECT_LT(pixel(img, 300, bottom).r, 50);
  int left = -1, right = -1;
  for (int x = 0; x < img.width; ++x) {
    if (pixel(img, x, 300) == kWhitePx) continue;
    if (left < 0) left = x;
    right = x;
  }
  EXPECT_LT(pixel(img, left, 300).r, 50);
  EXPECT_LT(pixel(img, right, 300).r, 50);
  EXPECT_NEAR(top, 600 - (0.2017 + 0.6029) * 600 - 4.17, 1.0);  // 2 pt = 8.33 pixels, half outside
  EXPECT_NEAR(left, 0.2013 * 600 - 4.17, 1.0);
}

TEST(Canvas, EqualScaleShrinksTheAreaCentred) {
  Figure fig(4, 2);
  fig.set_limits(0, 1, 0, 1, true, true);
  const Box a = fig.area_in();
  EXPECT_NEAR(a.x0, 1, 1e-12);
  EXPECT_NEAR(a.x1, 3, 1e-12);
  EXPECT_NEAR(a.y0, 0, 1e-12);
  EXPECT_NEAR(a.y1, 2, 1e-12);
}

TEST(Canvas, TextsAlignByTheirMeasuredBox) {
  Figure fig(4, 4);
  fig.set_limits(0, 10, 0, 10, true, true);
  const std::vector<std::pair<HAlign, VAlign>> cases{
      {HAlign::Left, VAlign::Top}, {HAlign::Center, VAlign::Center}, {HAlign::Right, VAlign::Bottom}};
  for (auto [h, v] : cases) {
    TextStyle ts;
    ts.size_pt = 12;
    ts.halign = h;
    ts.valign = v;
    const Box b = fig.measure_text({5, 5}, "第1层套管：Φ339.7mm", ts);
    const double x = h == HAlign::Left ? b.x0 : h == HAlign::Center ? (b.x0 + b.x1) / 2 : b.x1;
    // y grows downwards, so a text's top is its smaller y.
    const double y = v == VAlign::Top ? b.y0 : v == VAlign::Center ? (b.y0 + b.y1) / 2 : b.y1;
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    // 12 pt text on a 4-inch square of 10 units: about 0.4 unit high.
    EXPECT_GT(b.y1 - b.y0, 0.3);
    EXPECT_LT(b.y1 - b.y0, 0.6);
  }
}

TEST(Canvas, TightPictureHoldsTheAreaAndTextsPlusPadding) {
  test::TempWorkDir dir;
  Figure fig(4, 3);
  fig.set_axes_rect(0.25, 0.25, 0.5, 0.5);  // 2 x 1.5 inches
  fig.set_limits(0, 2, 0, 1.5, true, false);
  fig.polyline({{0, 0}, {2, 1.5}}, {});
  fig.save_png("area.png", 100, true, 0.1);
  const RgbaImage area = read_png("area.png");
  EXPECT_EQ(area.width, 220);
  EXPECT_EQ(area.height, 170);

  TextStyle ts;
  ts.halign = HAlign::Right;
  ts.valign = VAlign::Top;
  fig.text({-0.1, -0.2}, "1500m", ts);  // left of and above the area; a unit is an inch here
  const Box t = fig.text_extent(fig.items().back());
  fig.save_png("text.png", 100, true, 0.1);
  const RgbaImage with_text = read_png("text.png");
  EXPECT_EQ(with_text.width, static_cast<int>(std::floor((2 - t.x0 + 0.2) * 100 + 1e-6)));
  EXPECT_EQ(with_text.height, static_cast<int>(std::floor((1.5 - t.y0 + 0.2) * 100 + 1e-6)));
}

TEST(Canvas, DashedLineHasGaps) {
  test::TempWorkDir dir;
  Figure fig(2, 1);
  fig.set_limits(0, 2, 0, 1, false, false);
  LineStyle ls{kBlack, 4.0, 1.0, Dash::Dashed, {}};
  ls.dash = Dash::Dashed;  // 14.8 pt on, 6.4 off
  fig.polyline({{0, 0.5}, {2, 0.5}}, ls);
  fig.save_png("dash.png", 72, false, 0);
  const RgbaImage img = read_png("dash.png");
  int dark = 0, light = 0;
  for (int x = 0; x < img.width; ++x) (pixel(img, x, 36).r < 128 ? dark : light)++;
  EXPECT_NEAR(static_cast<double>(dark) / img.width, 3.7 / 5.3, 0.05);
  EXPECT_GT(light, 30);
}

TEST(Canvas, WritesAndReadsTheResolutionTag) {
  test::TempWorkDir dir;
  Figure fig(1, 1);
  fig.save_png("tag.png", 300, false, 0);
  const auto [x, y] = read_png_dpi("tag.png");
  EXPECT_NEAR(x, 300, 0.01);
  EXPECT_NEAR(y, 300, 0.01);
  EXPECT_EQ(read_png("tag.png").width, 300);
}

TEST(Canvas, RefusesATooLargePicture) {
  test::TempWorkDir dir;
  Figure wide(400, 10);  // 120000 pixels wide at 300 dpi
  try {
    wide.save_png("big.png", 300, false, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("图片 120000×3000 像素过大：上限为每边 100000 像素"), std::string::npos)
        << e.what();
  }
  Figure square(160, 160);  // 48000 x 48000: each side fits, the pixel count does not
  EXPECT_THROW(square.save_png("big.png", 300, false, 0), std::runtime_error);
  EXPECT_THROW(square.save_pdf("big.pdf", false, 0), std::runtime_error);
  Figure in_memory(60, 60);  // 18000 x 18000: fine as a file, too much to hold
  try {
    in_memory.render_rgba(300, false, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("共 250 百万像素（内存中）"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Taller than any one strip and than the former 30000-pixel limit: the mark
// at the very bottom is drawn in the last strip.
TEST(Canvas, SavesAPictureTallerThanItsStrips) {
  test::TempWorkDir dir;
  Figure fig(0.2, 120);  // 60 x 36000 pixels
  fig.set_limits(0, 1, 0, 120, true, false);
  fig.rect(0, 119.9, 1, 0.1, {kBlue, std::nullopt});
  fig.set_strip_rows(1000);
  fig.save_png("tall.png", 300, false, 0);
  const RgbaImage img = read_png("tall.png");
  ASSERT_EQ(img.height, 36000);
  EXPECT_EQ(pixel(img, 30, 35990), (Rgb{0, 0, 255}));
  EXPECT_EQ(pixel(img, 30, 35960), kWhitePx);
  EXPECT_EQ(pixel(img, 30, 10), kWhitePx);
}

// Every kind of item, straddling many strip edges, on a tight box whose
// origin is no whole pixel.
void draw_everything(Figure& fig) {
  fig.set_axes_rect(0.1, 0.1, 0.8, 0.8);
  fig.set_limits(0, 10, 0, 10, true, false);
  fig.set_default_families({"SimHei", "DejaVu Sans"});
  fig.rect(-1, -1, 5.3, 4.7, {Color{0.9, 0.6, 0.3, 1}, kBlack, 1.7, 0.8});  // runs out of the area
  fig.rect(2.113, 3.371, 4.29, 3.07, {std::nullopt, kBlue, 2.3, 1.0});
  fig.polygon({{5, 1}, {9.5, 1.3}, {5.2, 1.9}}, {kGreen, kRed, 3.0, 0.7});
  fig.polyline({{0.3, 9.7}, {9.7, 0.3}}, {kRed, 1.3, 1.0, Dash::Dashed, {}});
  fig.polyline({{0.5, 0.2}, {0.5, 9.8}, {3, 9.8}}, {kBlack, 4.0, 0.6, Dash::Custom, {5, 2, 1, 2}});
  std::vector<Point> dots;
  for (int i = 0; i < 150; ++i) dots.push_back({0.2 + 0.063 * i, 0.1 + 0.0657 * i});
  fig.scatter(dots, {4.0, Color{0.1, 0.5, 0.2, 1}, 1.0, 0.6});
  const MarkerKind kinds[] = {MarkerKind::FilledCircle, MarkerKind::HollowCircle, MarkerKind::Cross};
  for (int i = 0; i < 9; ++i) fig.marker({1.0 + i, 5.05 + 0.37 * i}, {kinds[i % 3], 7.5, kRed, kBlack, 1.2, 0.9});
  TextStyle ts;
  ts.size_pt = 11;
  ts.bold = true;
  fig.text({5, 5}, "造斜点: 1800.0m", ts);
  ts.halign = HAlign::Right;
  ts.size_pt = 7.3;
  fig.text({-0.1, 8.77}, "第2层井筒：Φ311.1mm", ts);  // outside the area, unclipped
  ts.halign = HAlign::Center;
  ts.valign = VAlign::Top;
  ts.size_pt = 14;
  fig.text({5, 10.2}, "井身结构 Ag", ts);  // reaches the bottom of the picture
}

int non_white_pixels(const RgbaImage& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += !(pixel(img, x, y) == kWhitePx);
  return n;
}

// Strips of any height give the pixels of the picture drawn in one piece.
// Where the drawing area's edges lie on the picture's edges, that is the
// plain drawing; where they cut pixel rows (tight), items reaching those rows
// are clipped in another way that strips can repeat, and may differ from the
// plain drawing by a level at anti-aliased edges. Strips are never lower than
// the longest dash (31 rows here).
TEST(CanvasStrips, MatchAWholePictureRender) {
  for (bool tight : {true, false}) {
    Figure fig(3, 2);
    draw_everything(fig);
    if (!tight) fig.set_axes_rect(0, 0, 1, 1);
    const RgbaImage plain = fig.render_rgba(211, tight, 0.0337);
    fig.set_strip_rows(100000);
    const RgbaImage whole = fig.render_rgba(211, tight, 0.0337);
    ASSERT_GT(whole.height, 300);
    ASSERT_GT(non_white_pixels(whole), whole.width * whole.height / 10);
    if (!tight) {
      EXPECT_TRUE(whole.pixels == plain.pixels);
    }
    for (int rows : {1, 33, 64, 150, whole.height - 1}) {
      fig.set_strip_rows(rows);
      const RgbaImage strips = fig.render_rgba(211, tight, 0.0337);
      ASSERT_EQ(strips.width, whole.width) << rows;
      ASSERT_EQ(strips.height, whole.height) << rows;
      EXPECT_TRUE(strips.pixels == whole.pixels) << "strips of " << rows << " rows differ, tight " << tight;
    }
  }
}

// The picture in memory is the saved one read back, with its crop, padding
// and resolution.
TEST(CanvasStrips, MemoryRenderMatchesTheSavedPicture) {
  test::TempWorkDir dir;
  struct Case {
    double dpi;
    bool tight;
    double pad_in;
    int strip_rows;
  };
  for (const Case& c : {Case{300, true, 0.2, 0}, Case{100, false, 0, 0}, Case{72, true, 0, 5}}) {
    Figure fig(3, 2);
    draw_everything(fig);
    fig.set_strip_rows(c.strip_rows);
    fig.save_png("saved.png", c.dpi, c.tight, c.pad_in);
    const RgbaImage saved = read_png("saved.png"), rendered = fig.render_rgba(c.dpi, c.tight, c.pad_in);
    EXPECT_EQ(rendered.width, saved.width) << c.dpi;
    EXPECT_EQ(rendered.height, saved.height) << c.dpi;
    EXPECT_TRUE(rendered.pixels == saved.pixels) << c.dpi;
    EXPECT_EQ(std::vector<std::filesystem::path>{"saved.png"}, files_in("."));
  }
}

// A crop is drawn alone, at its own size: where no stroke crosses its
// edges, its pixels are those of the whole picture there, strips or not.
TEST(CanvasCrop, SavedCropIsTheWholePictureCropped) {
  test::TempWorkDir dir;
  Figure fig(3, 2);
  fig.set_limits(0, 1, 0, 1, false, false);
  TextStyle ts;
  ts.size_pt = 6;
  ts.families = {"SimSun"};
  fig.text({0.5, 0.5}, "第1层套管：Φ339.7mm (13 3/8″)", ts);
  fig.polyline({{0.3, 0.4}, {0.7, 0.4}}, {kBlack, 1.0, 1.0, Dash::Solid, {}});
  fig.rect(0.2, 0.3, 0.6, 0.4, {std::nullopt, kBlack, 2.0, 1.0});
  fig.save_png("whole.png", 300, true, 0.1);
  const RgbaImage whole = read_png("whole.png");
  struct Case {
    PixelRect crop;
    int strip_rows;
  };
  for (const Case& c : {Case{{150, 140, 760, 460}, 0}, Case{{150, 140, 760, 460}, 40}, Case{{-5, -7, 770, 470}, 0},
                        Case{{760, 100, whole.width + 9, whole.height + 3}, 0}}) {
    fig.set_strip_rows(c.strip_rows);
    fig.save_png("crop.png", 300, true, 0.1, c.crop);
    const PixelRect in{std::max(0, c.crop.left), std::max(0, c.crop.top), std::min(whole.width, c.crop.right),
                       std::min(whole.height, c.crop.bottom)};
    const RgbaImage expected = crop(whole, in.left, in.top, in.right, in.bottom), got = read_png("crop.png");
    EXPECT_EQ(got.width, expected.width) << c.crop.left;
    EXPECT_EQ(got.height, expected.height) << c.crop.left;
    EXPECT_TRUE(got.pixels == expected.pixels) << c.crop.left << " strips " << c.strip_rows;
    EXPECT_NEAR(read_png_dpi("crop.png").first, 300, 0.01);
  }
  EXPECT_THROW(fig.save_png("empty.png", 300, true, 0.1, PixelRect{10, 10, 10, 20}), Error);
  EXPECT_FALSE(std::filesystem::exists("empty.png"));
  EXPECT_EQ(fig.picture_size(300, true, 0.1), std::make_pair(whole.width, whole.height));
}

// The outline's pixels are known before drawing: the outermost ring of them
// is dark and the pixels round it are white, whatever the box's fractions.
// An outline the drawing area cuts, or a rect without one, has none.
TEST(CanvasCrop, OutlinePixelsAreTheDrawnRing) {
  struct Case {
    Box box;  // data units, the area spans 0..1
    double width_pt;
    bool known;
  };
  const Case cases[] = {{{0.2013, 0.2017, 0.7984, 0.8046}, 2.0, true}, {{0.1, 0.35, 0.9, 0.6}, 1.3, true},
                        {{0.33, 0.05, 0.57, 0.95}, 3.0, true},         {{-0.1, 0.2, 0.5, 0.8}, 2.0, false},
                        {{0.2, 0.2, 0.8, 0.999}, 2.0, false},          {{0.2, 0.2, 0.8, 0.8}, 0.1, false}};
  for (const Case& c : cases) {
    Figure fig(2, 2);
    fig.set_axes_rect(0.1, 0.1, 0.8, 0.8);
    fig.set_limits(0, 1, 0, 1, false, false);
    fig.rect(c.box.x0, c.box.y0, c.box.x1 - c.box.x0, c.box.y1 - c.box.y0, {std::nullopt, kBlack, c.width_pt, 1.0});
    const std::optional<PixelRect> ring = fig.outline_pixels(fig.items().back(), 300, true, 0.05);
    ASSERT_EQ(ring.has_value(), c.known) << c.box.x0;
    if (!ring) continue;
    const RgbaImage img = fig.render_rgba(300, true, 0.05);
    const int mx = (ring->left + ring->right) / 2, my = (ring->top + ring->bottom) / 2;
    for (const auto& [x, y] : {std::pair{ring->left, my},
                               {ring->right - 1, my},
                               {mx, ring->top},
                               {mx, ring->bottom - 1},
                               {ring->left, ring->top},
                               {ring->right - 1, ring->bottom - 1}}) {
      EXPECT_LT(pixel(img, x, y).r, 50) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{ring->left - 1, my},
                               {ring->right, my},
                               {mx, ring->top - 1},
                               {mx, ring->bottom},
                               {ring->left - 1, ring->top - 1}}) {
      EXPECT_EQ(pixel(img, x, y), kWhitePx) << x << "," << y;
    }
  }
  Figure fig(2, 2);
  fig.rect(0.2, 0.2, 0.5, 0.5, {kRed, std::nullopt, 1.0, 1.0});
  fig.text({0.5, 0.5}, "x", {});
  EXPECT_FALSE(fig.outline_pixels(fig.items()[0], 300, true, 0.05));
  EXPECT_FALSE(fig.outline_pixels(fig.items()[1], 300, true, 0.05));
}

TEST(Canvas, ChineseLabelsHaveRealGlyphs) {
  const std::vector<std::string> labels{"地层",
                                        "井身结构",
                                        "第1层套管：Φ339.7mm (13 3/8″) × (0-500m)",
                                        "第2层井筒：Φ311.1mm (12 1/4″) × (500-2500m)",
                                        "虚拟点",
                                        "造斜点: 1800.0m",
                                        "钻井液密度(g/cm³)",
                                        "A",
                                        "1500m"};
  const std::vector<std::vector<std::string>> family_lists{
      {"SimHei", "Microsoft YaHei", "DejaVu Sans"}, {"SimSun"}, {"Times New Roman"}, {}};
  for (const auto& families : family_lists) {
    for (bool bold : {false, true}) {
      TextStyle ts;
      ts.families = families;
      ts.bold = bold;
      for (const auto& label : labels) {
        EXPECT_EQ(unknown_glyph_count(label, ts), 0) << label << " bold " << bold;
      }
    }
  }
}

// Measurements are kept per text and font: asking again, or in another order,
// gives what a figure measuring for the first time gives.
TEST(Canvas, MeasuredTextsDependOnTextAndFontOnly) {
  std::vector<std::pair<std::string, TextStyle>> cases;
  for (const char* text : {"套管鞋 1200m", "套管鞋 1200m\n第二行", "Φ244.5"}) {
    for (double size : {8.0, 14.0}) {
      for (bool bold : {false, true}) {
        for (HAlign h : {HAlign::Left, HAlign::Right}) {
          TextStyle ts;
          ts.size_pt = size, ts.bold = bold, ts.halign = h;
          cases.emplace_back(text, ts);
        }
      }
    }
  }
  TextStyle serif;
  serif.families = {"Noto Serif CJK SC"};
  cases.emplace_back("Φ244.5", serif);
  Figure kept(4, 4);
  kept.set_limits(0, 10, 0, 10, true, true);
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto& [text, style] = cases[pass == 0 ? i : cases.size() - 1 - i];
      Figure fresh(4, 4);
      fresh.set_limits(0, 10, 0, 10, true, true);
      const Box a = kept.measure_text({2, 3}, text, style), b = fresh.measure_text({2, 3}, text, style);
      EXPECT_EQ(std::tie(a.x0, a.y0, a.x1, a.y1), std::tie(b.x0, b.y0, b.x1, b.y1)) << text << " " << style.size_pt;
    }
  }
  // The place moves the box and nothing else.
  const Box here = kept.measure_text({2, 3}, "Φ244.5", cases.back().second);
  const Box there = kept.measure_text({6, 7}, "Φ244.5", cases.back().second);
  EXPECT_NEAR(there.x0 - here.x0, 4, 1e-9);
  EXPECT_NEAR(there.y1 - here.y1, 4, 1e-9);
}

// A thumbnail pixel is the mean of the source pixels that fall in it, source
// column x in x * width / source width, runs of uneven length included.
TEST(PngIo, ThumbnailIsTheBoxMeanOfItsSourcePixels) {
  test::TempWorkDir dir;
  for (const auto& [w, h, max_width] : {std::tuple{7, 5, 3}, {10, 9, 4}, {5, 3, 8}}) {
    RgbaImage img{w, h, {}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        img.pixels.insert(img.pixels.end(), {std::uint8_t(x * 30 + y), std::uint8_t(250 - 7 * y), std::uint8_t(x * y),
                                             std::uint8_t(200 + x)});
    write_png("source.png", img, 300);
    const RgbaImage thumb = read_png_thumbnail("source.png", max_width);
    const int ow = std::min(w, max_width), oh = std::max(1, h * ow / w);
    ASSERT_EQ(thumb.width, ow);
    ASSERT_EQ(thumb.height, oh);
    for (int j = 0; j < oh; ++j) {
      for (int k = 0; k < ow; ++k) {
        for (int c = 0; c < 4; ++c) {
          int sum = 0, n = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              if (x * ow / w == k && y * oh / h == j) sum += img.pixels[(y * w + x) * 4 + c], ++n;
          EXPECT_EQ(thumb.pixels[(j * ow + k) * 4 + c], sum / n) << w << "x" << h << " at " << k << "," << j;
        }
      }
    }
  }
}

// A thumbnail filled while a picture is written equals the one read back
// from the file, in every layout the writers take: alpha kept, alpha ignored,
// and cairo's native words with a junk top byte, in strips of uneven height.
TEST(PngIo, ThumbnailWhileWritingIsTheThumbnailOfTheFile) {
  test::TempWorkDir dir;
  const int w = 11, h = 9;
  RgbaImage img{w, h, {}};
  std::vector<std::uint32_t> words;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t r = x * 23 + y, g = 250 - 9 * y, b = x * y * 3, a = 180 + x;
      img.pixels.insert(img.pixels.end(), {r, g, b, a});
      words.push_back(0x5A000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
    }
  }
  RgbaImage opaque = img;
  for (std::size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
  for (const int max_width : {4, 20}) {
    SCOPED_TRACE(max_width);
    for (const RgbaImage* source : {&img, &opaque}) {
      Thumbnail thumbnail(max_width);
      write_png("whole.png", *source, 300, &thumbnail);
      const RgbaImage back = read_png_thumbnail("whole.png", max_width);
      EXPECT_EQ(thumbnail.image().pixels, back.pixels);
      EXPECT_EQ(std::tie(thumbnail.image().width, thumbnail.image().height), std::tie(back.width, back.height));
    }
    Thumbnail thumbnail(max_width);
    {
      AtomicFile out("native.png");
      PngRowWriter png(out, w, h, PngRowWriter::Layout::NativeXrgb, 300, &thumbnail);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
      png.write_rows(bytes, w * 4, 4);
      EXPECT_TRUE(thumbnail.image().pixels.empty()) << "complete before the last row";
      png.write_rows(bytes + 4 * w * 4, w * 4, h - 4);
      png.finish();
      out.commit();
    }
    EXPECT_EQ(thumbnail.image().pixels, read_png_thumbnail("native.png", max_width).pixels);
    EXPECT_EQ(read_png("native.png").pixels, opaque.pixels);
  }
}

TEST(PngIo, RoundTripsAndCrops) {
  test::TempWorkDir dir;
  RgbaImage img{3, 2, {}};
  for (int i = 0; i < 6; ++i)
    img.pixels.insert(img.pixels.end(), {std::uint8_t(i * 40), 10, 20, std::uint8_t(255 - i)});
  write_png("rgba.png", img, 96);
  const RgbaImage back = read_png("rgba.png");
  EXPECT_EQ(back.pixels, img.pixels);
  EXPECT_NEAR(read_png_dpi("rgba.png").first, 96, 0.05);  // whole dots per metre
  const RgbaImage part = crop(back, 1, 1, 3, 2);
  ASSERT_EQ(part.width, 2);
  ASSERT_EQ(part.height, 1);
  EXPECT_EQ(part.pixels[0], 160);
  EXPECT_THROW(crop(back, 0, 0, 4, 1), std::runtime_error);
  EXPECT_THROW(read_png("missing.png"), std::runtime_error);
}

#ifndef _WIN32  // Windows has no file size limit to set
// While alive, files may grow to at most `bytes`: a longer write fails with
// EFBIG, as a full disk would fail it, instead of stopping the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// Random coloured dots: no format compresses them below the size limit.
void draw_noise(Figure& fig) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 40; ++i) {
    std::vector<Point> dots;
    for (int k = 0; k < 100; ++k) dots.push_back({unit(random), unit(random)});
    fig.scatter(dots, {20, Color{unit(random), unit(random), unit(random), 1}, 0.5, 1.0});
  }
  fig.text({0.5, 0.5}, "井身结构", {});
}

// A write that fails part way leaves no file under the target's name (or its
// former bytes, when it existed) and no temporary file.
TEST(CanvasOutput, FailedWriteLeavesNoPartialFile) {
  test::TempWorkDir dir;
  Figure fig(2, 2);
  draw_noise(fig);
  const RgbaImage pixels = fig.render_rgba(300, false, 0);
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers{
      {"out.png", [&](const std::string& p) { fig.save_png(p, 300, false, 0); }},
      {"out.pdf", [&](const std::string& p) { fig.save_pdf(p, false, 0); }},
      {"out.svg", [&](const std::string& p) { fig.save_svg(p, false, 0); }},
      {"copy.png", [&](const std::string& p) { write_png(p, pixels, 300); }},
  };
  FileSizeLimit limit(16 * 1024);
  for (const auto& [name, write] : writers) {
    for (bool existed : {false, true}) {
      if (existed) test::write_file(name, "old");
      try {
        write(name);
        ADD_FAILURE() << name << " written despite the limit";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "[Errno 27] File too large: '" + name + "'");
      }
      if (existed) {
        EXPECT_EQ(test::read_file(name), "old");
        std::filesystem::remove(name);
      }
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << name;
    }
  }
}
#endif

TEST(CanvasOutput, MissingFolderIsNamedInTheError) {
  test::TempWorkDir dir;
  Figure fig(1, 1);
  try {
    fig.save_png("no_such_folder/x.png", 72, false, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "[Errno 2] No such file or directory: 'no_such_folder/x.png'");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace well
