// The information image stage: inch texts, line texts, the order and places
// of the entries, the crop to the black frame, the simple-mode switch, and a
// run of the stage executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "csv.h"
#include "png_io.h"
#include "print_inf/info_image.h"
#include "test_support.h"

namespace well::print_inf {
namespace {

namespace fs = std::filesystem;
using Kind = InfoItem::Kind;

// Runs CSV text through the same two steps for both tables: raw_table reads the columns for the
// given kind, then section_table builds the sections. The kind defaults to Hole, so a casing table
// must pass Kind::Casing.
SectionTable table_of(const std::string& csv, sections_file::Kind kind = sections_file::Kind::Hole) {
  return section_table(sections_file::raw_table(Table::from_csv(parse_csv(csv)), kind));
}

// The notes column holds text here, which is why the depths stay as written, "0-500m". Filling it
// with plain numbers would change the expected line texts below.
const char* const kCasings =
    "序号,顶部深度_m,底部深度_m,外径_mm,备注_in\r\n"
    "1,0,500,339.7,13 3/8\r\n"
    "2,0,2500,244.5,9 5/8\r\n";
// The notes must stay empty: the expected "0.0-500.0m" depends on every column being numeric. The
// three holes outnumber the two casings, so the last hole has no partner.
const char* const kHoles =
    "序号,顶部深度_m,底部深度_m,直径_mm,备注_in\r\n"
    "1,0,500,444.5,\r\n"
    "2,500,2500,311.1,\r\n"
    "3,2500,3200,215.9,\r\n";

// The entries, without the size lines the stage prints while building them.
std::vector<InfoItem> items_of(const SectionTable& holes, const SectionTable& casings, bool simple) {
  std::ostringstream quiet;
  ConsoleNarrator told(quiet);
  return build_items(holes, casings, simple, told);
}

// Reduces the entries to their kinds, so that one comparison checks both the order and the count.
std::vector<Kind> kinds(const std::vector<InfoItem>& items) {
  std::vector<Kind> out;
  for (const auto& it : items) out.push_back(it.kind);
  return out;
}

TEST(PrintInf, InchTexts) {
  // The expected texts follow the nearest eighth of an inch, reduced: 444.5 / 25.4 = 17.5 gives
  // "17 1/2", and 19.05 / 25.4 = 0.75 gives "3/4". At the edges, 1 mm is 0.04 inch and rounds to
  // nothing, so the text is empty, while 2600 mm, about 102 inches, stops at "99 7/8".
  const std::vector<std::pair<double, std::string>> cases{
      {660, "26"},      {508, "20"},  {444.5, "17 1/2"}, {339.7, "13 3/8"}, {311.1, "12 1/4"}, {244.5, "9 5/8"},
      {215.9, "8 1/2"}, {177.8, "7"}, {3, "1/8"},        {1, ""},           {2600, "99 7/8"},  {19.05, "3/4"}};
  for (const auto& [mm, text] : cases) EXPECT_EQ(mm_to_inch_fraction(mm), text) << mm;
}

TEST(PrintInf, LineTextsInFullAndSimpleMode) {
  const auto full = items_of(table_of(kHoles), table_of(kCasings, sections_file::Kind::Casing), false);
  EXPECT_EQ(full[0].text, "第1层套管：Φ339.7mm (13 3/8″) × (0-500m)");
  // Every column of the hole file is numeric (the notes are empty), one of
  // them real: whole numbers print as reals.
  EXPECT_EQ(full[2].text, "第1层井筒：Φ444.5mm (17 1/2″) × (0.0-500.0m)");
  // Entry 1 is the rule between casing 1 and hole 1; a rule takes a slot in the list but has no
  // text.
  EXPECT_EQ(full[1].text, "");
  const auto simple = items_of(table_of(kHoles), table_of(kCasings, sections_file::Kind::Casing), true);
  EXPECT_EQ(simple[0].text, "Φ339.7mm (13 3/8″) × (0-500m)");
  // Index 5 is the second hole in both modes: simple mode drops the leading layer label but keeps
  // the rules and the order.
  EXPECT_EQ(simple[5].text, "Φ311.1mm (12 1/4″) × (500.0-2500.0m)");
  // The arguments are size, top and bottom. A size too small for an inch text still prints the
  // brackets and the inch mark.
  EXPECT_EQ(format_section_text({1, "1"}, {0, "0"}, {10, "10"}), "Φ1mm (″) × (0-10m)");
  // Rows whose cells are empty or "null" are dropped, and the remaining ones keep their original
  // row numbers, here 0 and 3.
  EXPECT_EQ(table_of("a,b\r\n1,x\r\n,\r\nnull,\r\n3,y\r\n").rows, (std::vector<std::size_t>{0, 3}));
  // Casing colours in order; holes and rules in black.
  EXPECT_EQ(full[0].color.hex(), "#228b22");
  EXPECT_EQ(full[3].color.hex(), "#ff8c00");
  EXPECT_EQ(full[2].color.hex(), "#000000");
}

TEST(PrintInf, TwoCasingsThreeHoles) {
  const auto items = items_of(table_of(kHoles), table_of(kCasings, sections_file::Kind::Casing), false);
  // Casing i and hole i form a pair with a rule between them. Once the casings run out, each
  // further hole brings its own rule.
  EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::Casing, Kind::Divider, Kind::Hole, Kind::Casing, Kind::Divider,
                                             Kind::Hole, Kind::Divider, Kind::Hole}));
  // Total height 0.034+0.016+0.105 + 0.034+0.016+0.105 + 0.016+0.04 = 0.366.
  const double y0 = items[0].y;
  // The block is centred on 0.5, so the first line starts half the total height above it: 0.5 +
  // 0.183 = 0.683.
  EXPECT_NEAR(y0, 0.5 + 0.366 / 2, 1e-12);
  // The rule sits in the middle of its 0.016 gap: 0.034 for the casing line plus 0.008. The hole
  // follows at 0.034 + 0.016 = 0.05, and the next pair at 0.155.
  EXPECT_NEAR(items[1].y, y0 - 0.042, 1e-12);
  EXPECT_NEAR(items[2].y, y0 - 0.05, 1e-12);
  EXPECT_NEAR(items[3].y, y0 - 0.155, 1e-12);
  EXPECT_NEAR(items[6].y, y0 - 0.318, 1e-12);  // the third rule, right after hole 2's gap
  EXPECT_NEAR(items[7].y, y0 - 0.326, 1e-12);

  Figure fig(10, 8);
  fig.set_axes_rect(0.125, 0.11, 0.775, 0.77);
  std::ostringstream quiet;
  ConsoleNarrator told(quiet);
  draw_info_items(fig, items, told);
  std::vector<Box> texts;
  std::vector<Item> rules;
  Box frame;
  // Sorts the drawn items by kind. Texts and rules keep their drawing order, which the indexes
  // below rely on.
  for (const Item& it : fig.items()) {
    if (it.kind == Item::Kind::Text) texts.push_back(fig.text_extent(it));
    if (it.kind == Item::Kind::Polyline) rules.push_back(it);
    if (it.kind == Item::Kind::Rect) frame = {it.points[0].x, it.points[0].y, it.points[1].x, it.points[1].y};
  }
  ASSERT_EQ(texts.size(), 5u);  // casing 1, hole 1, casing 2, hole 2, hole 3
  ASSERT_EQ(rules.size(), 3u);
  auto width = [](const Box& b) { return b.x1 - b.x0; };
  const double third = rules[2].points[1].x - rules[2].points[0].x;
  // A rule spans 0.9 of the wider of the two lines it separates, here hole 2 and hole 3, and is
  // centred on 0.5.
  EXPECT_NEAR(third, 0.9 * std::max(width(texts[3]), width(texts[4])), 1e-12);
  EXPECT_NEAR(rules[2].points[0].y, items[6].y, 1e-12);
  EXPECT_NEAR(rules[2].points[0].x + third / 2, 0.5, 1e-12);
  EXPECT_EQ(rules[2].line.width_pt, 1.0);
  double left = 1, top = 0;
  // The starting values are the opposite edges of the unit area, so the first text inside it
  // replaces both. The frame then lies 0.03 outside the outermost text.
  for (const Box& b : texts) left = std::min(left, b.x0), top = std::max(top, b.y1);
  EXPECT_NEAR(frame.x0, left - 0.03, 1e-12);
  EXPECT_NEAR(frame.y1, top + 0.03, 1e-12);
  EXPECT_NEAR(texts[0].y1, items[0].y, 1e-12);  // lines hang from their y
}

TEST(PrintInf, ThreeCasingsOneHole) {
  const auto items = items_of(table_of("序号,顶部深度_m,底部深度_m,直径_mm,备注_in\r\n1,0,500,444.5,x\r\n"),
                              table_of("序号,顶部深度_m,底部深度_m,外径_mm,备注_in\r\n"
                                       "1,0,500,339.7,a\r\n2,0,1500,244.5,b\r\n3,1400,2000,177.8,c\r\n",
                                       sections_file::Kind::Casing),
                              false);
  // After the only pair, the spare casings follow one another without rules, 0.04 apart. The step
  // from the pair to casing 2 is still 0.155.
  EXPECT_EQ(kinds(items), (std::vector<Kind>{Kind::Casing, Kind::Divider, Kind::Hole, Kind::Casing, Kind::Casing}));
  EXPECT_NEAR(items[3].y - items[4].y, 0.04, 1e-12);
  EXPECT_NEAR(items[0].y - items[3].y, 0.155, 1e-12);
  EXPECT_EQ(items[4].text, "第3层套管：Φ177.8mm (7″) × (1400-2000m)");
}

TEST(PrintInf, TextDepthsPrintAsWrittenButATextSizeFails) {
  const auto items =
      items_of(table_of("序号,顶部深度_m,底部深度_m,直径_mm,备注_in\r\n1,井口,500,444.5,x\r\n"), SectionTable{}, false);
  // With no casings the list opens with the hole's rule, so the hole text is entry 1. A depth is
  // only printed, so a word may stand there; the size has to be a number, since the inch text is
  // computed from it.
  EXPECT_EQ(items[1].text, "第1层井筒：Φ444.5mm (17 1/2″) × (井口-500m)");
  std::ostringstream quiet;
  ConsoleNarrator told(quiet);
  EXPECT_THROW(
      build_items(table_of("序号,顶部深度_m,底部深度_m,直径_mm\r\n1,0,500,大\r\n"), SectionTable{}, false, told),
      Error);
}

TEST(PrintInf, WithoutLinesTheFrameIsTheEmptyBoxGrown) {
  Figure fig(10, 8);
  std::ostringstream out;
  ConsoleNarrator told(out);
  draw_info_items(fig, {}, told);
  // With no text to widen it, the box keeps its inverted start of left 1, right 0, bottom 1, top
  // 0. Growing it by 0.03 on each side gives 0.97 and 0.03, so left lies to the right of right.
  EXPECT_EQ(out.str(), "黑框坐标 - 左:0.9700, 右:0.0300, 下:0.9700, 上:0.0300\n");
}

// The picture is cropped in memory: a write that fails leaves no file at all.
TEST(PrintInf, FailedWriteLeavesNoFile) {
  test::TempWorkDir dir;
  // A folder under the output name makes the final write fail, even when the tests run with full
  // rights.
  fs::create_directory("info.png");
  std::ostringstream log;
  ConsoleNarrator told(log);
  try {
    create_info_image(table_of(kHoles), table_of(kCasings, sections_file::Kind::Casing), false, {"info.png", {}, {}},
                      told);
    FAIL() << "a folder took the picture's place";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "[Errno 21] Is a directory: 'info.png'");
  }
  // The one entry left is the folder made above. The logged crop size shows that the failure came
  // after the cropping was worked out, not before.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_empty("info.png"));
  EXPECT_NE(log.str().find("裁剪后尺寸: "), std::string::npos) << log.str();
}

// A table of n sections of the kind, 500 m each, sizes falling.
std::string sections_csv(int n, bool casing) {
  // Casings all start at 0 while holes follow one another. Sizes fall by 60.5 from 660.4, so they
  // stay positive up to n = 11; n = 0 gives a header alone, the empty table.
  std::string csv = std::string("序号,顶部深度_m,底部深度_m,") + (casing ? "外径_mm" : "直径_mm") + ",备注_in\r\n";
  for (int i = 0; i < n; ++i) {
    csv += std::to_string(i + 1) + "," + std::to_string(casing ? 0 : 500 * i) + "," + std::to_string(500 * (i + 1)) +
           "," + std::to_string(660.4 - 60.5 * i) + ",\r\n";
  }
  return csv;
}

// Returns the text from the first marker up to, but not including, the second, or an empty string
// if either is absent. Callers must therefore check for empty before trusting that two results are
// equal.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from), b = text.find(to, a);
  return a == std::string::npos || b == std::string::npos ? "" : text.substr(a, b - a);
}

// Only the kept part is drawn when the frame is known before drawing; the
// file and the crop steps told are those of the whole picture drawn and then
// cropped to its dark pixels: with no line, a few, many (the frame then
// reaches beyond the drawing area and the picture is searched), simple mode.
TEST(PrintInf, PictureDrawnAtItsKeptSizeIsTheWholePictureCropped) {
  test::TempWorkDir dir;
  struct Case {
    int holes, casings;
    bool simple;
  };
  // By the 0.155 step between pairs, eight pairs put 7 × 0.155 = 1.085 between the first and last
  // casing alone, more than the height of the drawing area. That is the case where the frame
  // reaches beyond it.
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, false}, Case{0, 1, true}, Case{3, 2, false}, Case{5, 5, true},
                        Case{5, 4, false}, Case{8, 8, false}}) {
    const SectionTable holes = table_of(sections_csv(c.holes, false));
    const SectionTable casings = table_of(sections_csv(c.casings, true), sections_file::Kind::Casing);
    std::ostringstream kept_log, whole_log;
    ConsoleNarrator kept_told(kept_log), whole_told(whole_log);
    create_info_image(holes, casings, c.simple, {"kept.png", {}, {}}, kept_told);
    Figure fig(10, 8);
    // The figure set-up, resolution and padding here must match what create_info_image produces,
    // because the two files are compared byte for byte.
    fig.set_axes_rect(0.125, 0.11, 0.775, 0.77);
    fig.set_limits(0, 1, 0, 1, false, false);
    fig.set_default_families({"SimSun"});
    draw_info_items(fig, items_of(holes, casings, c.simple), whole_told);
    fig.save_png("whole.png", 300, true, 0.2);
    crop_image_by_black_frame("whole.png", "cropped.png", whole_told);
    const std::string name = std::to_string(c.holes) + "/" + std::to_string(c.casings);
    EXPECT_EQ(test::read_file("kept.png"), test::read_file("cropped.png")) << name;
    // The cut stops before the completion line, since that line names the output file and the two
    // names differ.
    const std::string steps = between(whole_log.str(), "正在裁剪图片", "裁剪完成");
    EXPECT_FALSE(steps.empty()) << whole_log.str();
    EXPECT_EQ(between(kept_log.str(), "正在裁剪图片", "裁剪完成"), steps) << name;
  }
}

TEST(PrintInf, CropKeepsTheFrameWithTenWhitePixels) {
  test::TempWorkDir dir;
  RgbaImage img{80, 60, std::vector<std::uint8_t>(80 * 60 * 4, 255)};
  // Sets the three colour bytes and leaves alpha at 255, so each painted pixel stays opaque.
  auto paint = [&](int x, int y, std::uint8_t v) {
    for (int c = 0; c < 3; ++c) img.pixels[(static_cast<std::size_t>(y) * 80 + x) * 4 + c] = v;
  };
  // The outline covers columns 15 to 44 and rows 12 to 37, that is 30 × 26 pixels with both ends
  // counted.
  for (int x = 15; x <= 44; ++x) paint(x, 12, 0), paint(x, 37, 0);
  for (int y = 12; y <= 37; ++y) paint(15, y, 0), paint(44, y, 0);
  paint(2, 2, 60);    // grey 60: not dark
  paint(30, 25, 49);  // dark, inside the frame
  // Saved at 72 dpi, so the 300 read back from the output shows that the crop writes its own
  // resolution.
  write_png("in.png", img, 72);
  std::ostringstream log;
  ConsoleNarrator told(log);
  crop_image_by_black_frame("in.png", "out.png", told);
  const RgbaImage out = read_png("out.png");
  EXPECT_EQ(out.width, 30 + 20);
  EXPECT_EQ(out.height, 26 + 20);
  EXPECT_EQ(out.pixels[(10 * 50 + 10) * 4], 0);  // frame corner at (10, 10)
  EXPECT_EQ(out.pixels[(9 * 50 + 9) * 4], 255);
  EXPECT_NEAR(read_png_dpi("out.png").first, 300, 0.01);

  // Near an edge the margin is cut short; without dark pixels the file is copied.
  paint(1, 12, 0);
  // The dark pixel in column 1 moves the left edge there; 1 - 10 is cut to 0. The right bound is
  // exclusive, 44 + 10 + 1 = 55, which gives the width of 55.
  write_png("edge.png", img, 72);
  crop_image_by_black_frame("edge.png", "edge_out.png", told, 10);
  EXPECT_EQ(read_png("edge_out.png").width, 55);
  write_png("white.png", RgbaImage{4, 4, std::vector<std::uint8_t>(64, 255)}, 72);
  crop_image_by_black_frame("white.png", "white_out.png", told);
  EXPECT_EQ(read_png("white_out.png").pixels, read_png("white.png").pixels);
  for (const char* line : {"\n正在裁剪图片...\n原始图片尺寸: 80×60 像素\n检测到黑框位置 - 上:12, 下:37, 左:15, 右:44\n"
                           "裁剪区域（含10像素白边） - 上:2, 下:48, 左:5, 右:55\n裁剪后尺寸: 50×46 像素\n"
                           "裁剪完成，已保存到: out.png\n",
                           "警告: 未检测到黑色边框，保存原图\n"}) {
    EXPECT_NE(log.str().find(line), std::string::npos) << log.str();
  }
}

TEST(PrintInf, SimpleModeSwitch) {
  struct Case {
    std::optional<std::string> document;  // none: no file
    bool simple;
    std::string warning;  // expected in the output; empty: no warning
  };
  const std::vector<Case> cases{
      {std::nullopt, false, "警告: 未找到well_data.json文件，使用默认配置（simpleinfo=False）"},
      {"{ not json", false, "警告: 读取well_data.json时出错: "},
      {R"({"legendConfig": 3})", false, "警告: 读取well_data.json时出错: legendConfig 应为对象，实际为数字"},
      {R"({"wellName": "x"})", false, ""},
      {R"({"legendConfig": {}})", false, ""},
      {R"({"legendConfig": {"simpleinfo": "no"}})", true, ""},
      {R"({"legendConfig": {"simpleinfo": true}})", true, ""},
      {R"({"legendConfig": {"simpleinfo": 0}})", false, ""},
      {R"({"legendConfig": {"simpleinfo": ""}})", false, ""},
      {R"({"legendConfig": {"simpleinfo": []}})", false, ""},
      {R"({"legendConfig": {"simpleinfo": null}})", false, ""},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh folder, so a document from the previous one cannot be read by the
    // case that expects no file.
    test::TempWorkDir dir;
    if (c.document) test::write_file("well_data.json", *c.document);
    std::ostringstream log;
    ConsoleNarrator told(log);
    const bool simple = read_well_config("well_data.json", told);
    const std::string out = log.str();
    const std::string label = c.document.value_or("(no file)");
    EXPECT_EQ(simple, c.simple) << label;
    if (c.warning.empty()) {
      EXPECT_EQ(out, "") << label;
    } else {
      // rfind from position 0 tests for a prefix: the warning must open the output.
      EXPECT_EQ(out.rfind(c.warning, 0), 0u) << label << ": " << out;
      EXPECT_NE(out.find("，使用默认配置（simpleinfo=False）\n"), std::string::npos) << out;
    }
  }
}

// Dark means a colour sum below 150: grey 49 gives 147 and counts, grey 60 gives 180 and does not.
// The caller keeps x and y inside the picture.
bool dark(const RgbaImage& img, int x, int y) {
  const auto* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return p[0] + p[1] + p[2] < 150;
}

TEST(PrintInfStage, WritesTheFramedPicture) {
  test::TempWorkDir dir;
  test::write_file("casing_sections_raw.csv", std::string("\xEF\xBB\xBF") + kCasings);
  test::write_file("hole_sections_raw.csv", std::string("\xEF\xBB\xBF") + kHoles);
  const auto run = test::run_executable("print_inf");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* line : {"警告: 未找到well_data.json文件", "简化信息模式: 关闭", "井筒数据: 3 层", "套管数据: 2 层",
                           "  套管1: 339.7mm -> 13 3/8″", "  井筒2: 311.1mm -> 12 1/4″",
                           "黑框坐标 - 左:", "裁剪完成，已保存到: well_info.png", "\n完成！\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // Two input tables and the finished picture.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "no temporary picture";
  const RgbaImage img = read_png("well_info.png");
  EXPECT_NEAR(read_png_dpi("well_info.png").first, 300, 0.01);
  // Exactly ten white pixels around the frame, whose edges are dark all along.
  int not_white = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const bool border = x < 10 || y < 10 || x >= img.width - 10 || y >= img.height - 10;
      if (!border) continue;
      const auto* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
      not_white += p[0] != 255 || p[1] != 255 || p[2] != 255;  // pure white, no anti-aliased fringe
    }
  }
  EXPECT_EQ(not_white, 0);
  // The frame starts right after the ten white pixels, at index 10 and, from the far side, at size
  // - 11. The scan leaves out two pixels at each corner.
  for (int x = 12; x < img.width - 12; ++x) {
    ASSERT_TRUE(dark(img, x, 10) && dark(img, x, img.height - 11)) << x;
  }
  for (int y = 12; y < img.height - 12; ++y) {
    ASSERT_TRUE(dark(img, 10, y) && dark(img, img.width - 11, y)) << y;
  }
}

// The vector copies show the PNG's crop at true scale: 300 pixels an inch.
TEST(PrintInfStage, VectorCopiesMatchThePngCrop) {
  test::TempWorkDir dir;
  test::write_file("casing_sections_raw.csv", std::string("\xEF\xBB\xBF") + kCasings);
  test::write_file("hole_sections_raw.csv", std::string("\xEF\xBB\xBF") + kHoles);
  StageSettings settings;
  settings.svg = settings.pdf = true;
  // Calls the stage in this process rather than as an executable, so the settings can be handed
  // over directly.
  const auto run = test::run_stage(main, "", settings);
  ASSERT_TRUE(run.result.ok) << run.out;
  const RgbaImage png = read_png("well_info.png");
  const std::string svg = test::read_file("well_info.svg");
  // Takes the first match in the file, so it relies on the size attributes of the root element
  // coming first. stod stops at the first character that is not part of the number, so a unit
  // after it does no harm.
  const auto attribute = [&](const std::string& name) {
    const auto at = svg.find(name + "=\"") + name.size() + 2;
    return std::stod(svg.substr(at, svg.find('"', at) - at));
  };
  // At 72 points an inch, 300 pixels become 72 points.
  EXPECT_NEAR(attribute("width"), png.width * 72.0 / 300, 0.01);
  EXPECT_NEAR(attribute("height"), png.height * 72.0 / 300, 0.01);
  EXPECT_EQ(test::read_file("well_info.pdf").rfind("%PDF-", 0), 0u);
  EXPECT_NE(run.out.find("已保存矢量图: well_info.svg\n已保存矢量图: well_info.pdf\n"), std::string::npos) << run.out;
}

TEST(PrintInfStage, MissingRawFileFails) {
  test::TempWorkDir dir;
  test::write_file("casing_sections_raw.csv", kCasings);
  const auto run = test::run_executable("print_inf");
  // One table alone is not enough: the stage must fail, name the absent file on the error stream
  // and write no picture.
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("hole_sections_raw.csv"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists("well_info.png"));
}

}  // namespace
}  // namespace well::print_inf
