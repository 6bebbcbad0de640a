// The drawing canvas and the PNG helpers: what is recorded, how it is layered
// and clipped, the size of a tight picture, the resolution tag, and that the
// Chinese labels of the diagrams find real glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "canvas.h"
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
  const std::vector<std::pair<K, L>> expected{{K::Text, L::Texts},   {K::Polyline, L::Lines}, {K::Marker, L::Lines},
                                              {K::Rect, L::Areas},   {K::Polygon, L::Areas},  {K::Scatter, L::Areas}};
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
  int dark_left = 0;  // the text stands left of the area and is not clipped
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
  Figure fig(200, 10);  // 60000 pixels wide at 300 dpi
  try {
    fig.save_png("big.png", 300, false, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("30000"), std::string::npos) << e.what();
  }
  Figure square(90, 90);  // 27000 x 27000: each side fits, the pixel count does not
  EXPECT_THROW(square.save_png("big.png", 300, false, 0), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists("big.png"));
}

TEST(Canvas, ChineseLabelsHaveRealGlyphs) {
  const std::vector<std::string> labels{"地层", "井身结构", "第1层套管：Φ339.7mm (13 3/8″) × (0-500m)",
                                        "第2层井筒：Φ311.1mm (12 1/4″) × (500-2500m)", "虚拟点", "造斜点: 1800.0m",
                                        "钻井液密度(g/cm³)", "A", "1500m"};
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

TEST(PngIo, RoundTripsAndCrops) {
  test::TempWorkDir dir;
  RgbaImage img{3, 2, {}};
  for (int i = 0; i < 6; ++i) img.pixels.insert(img.pixels.end(), {std::uint8_t(i * 40), 10, 20, std::uint8_t(255 - i)});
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

}  // namespace
}  // namespace well
