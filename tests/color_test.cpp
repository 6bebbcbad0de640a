// Casing colours and their darker edges and lighter fills.
#include <gtest/gtest.h>

#include <cmath>

#include "color_utils.h"

namespace well::color_utils {
namespace {

// Pins the exact colours handed out to casings and the arithmetic that darkens or lightens them. A
// CasingColor holds either hex text or a Color, and text_of reads the text form, throwing
// std::bad_variant_access on the other. Up to twenty casings get text and larger counts get Color
// values. The darken and lighten cases feed both forms in and expect a fixed fallback colour where
// no result can be computed.
std::string text_of(const CasingColor& c) { return std::get<std::string>(c); }

TEST(ColorUtils, FirstCasingsTakeThePaletteInOrder) {
  EXPECT_TRUE(get_casing_colors(0).empty());
  const auto three = get_casing_colors(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(text_of(three[0]), "#228B22");
  EXPECT_EQ(text_of(three[1]), "#FF8C00");
  EXPECT_EQ(text_of(three[2]), "#8B008B");
  const std::vector<std::string> palette{"#228B22", "#FF8C00", "#8B008B", "#20B2AA", "#FF1493", "#32CD32", "#FF4500",
                                         "#9370DB", "#00CED1", "#FF6347", "#40E0D0", "#DA70D6", "#00FA9A", "#FF69B4",
                                         "#98FB98", "#F0E68C", "#DDA0DD", "#90EE90", "#FFA07A", "#87CEFA"};
  // Twenty is the largest count served from the text palette; the next test starts at 21.
  const auto twenty = get_casing_colors(20);
  ASSERT_EQ(twenty.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(text_of(twenty[i]), palette[i]) << i;
}

TEST(ColorUtils, MoreThanTwentyCasingsShareSet2ColoursInRuns) {
  const auto colors = get_casing_colors(21);
  ASSERT_EQ(colors.size(), 21u);
  // floor(8 i / 21): runs of three or two.
  const std::vector<int> expected{0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7};
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Stops before std::get, which would throw if the entry held text.
    ASSERT_TRUE(std::holds_alternative<Color>(colors[i])) << i;
    EXPECT_EQ(std::get<Color>(colors[i]), set2_palette()[static_cast<std::size_t>(expected[i])]) << i;
    EXPECT_EQ(std::get<Color>(colors[i]).a, 1.0);
  }
  EXPECT_EQ(set2_palette()[0].hex(), "#66c2a5");
  EXPECT_EQ(to_color(colors[0]), set2_palette()[0]);
}

TEST(ColorUtils, DarkenAndLighten) {
  struct Case {
    CasingColor color;
    bool darken;
    double factor;
    std::string expected;
  };
  // Darkening multiplies each channel and drops the fraction: 0x22 is 34, 34 × 0.7 = 23.8, giving
  // 23 = 0x17. Lightening keeps the factor's share of the distance to white: 255 - (255 - 34) ×
  // 0.4 = 166.6, giving 166 = 0xa6, so a smaller factor is paler. The leading # is optional,
  // digits after the sixth are ignored, and three-digit text is not expanded. Failures give
  // #000080 when darkening and #E0E0E0 when lightening, as Color values do too.
  const std::vector<Case> cases{
      {"#228B22", true, 0.7, "#176117"},
      {"228B22", true, 0.7, "#176117"},
      {"#228B22", false, 0.4, "#a6d0a6"},
      {"FFFFFF", true, 1.5, "#ffffff"},
      {"#abc", true, 0.7, "#000080"},
      {"#228B22CC", true, 0.7, "#176117"},
      {"#GG8B22", true, 0.7, "#000080"},
      {"#abc", false, 0.4, "#E0E0E0"},
      {"", false, 0.4, "#E0E0E0"},
      {set2_palette()[0], true, 0.7, "#000080"},
      {set2_palette()[0], false, 0.4, "#E0E0E0"},
      // Each channel is two hexadecimal digits: blanks and signs are not.
      {"# f-f\tf", true, 1.0, "#000080"},
      {"\u3000f2020", true, 1.0, "#000080"},
      {"+f+f+f", true, 1.0, "#000080"},
      {"#228b22", true, 0.7, "#176117"},
      // Non-ASCII characters are no digits, however many bytes they take.
      {"#éééééé", true, 0.7, "#000080"},
      {"#éé", false, 0.4, "#E0E0E0"},
      // Results that are no finite number fail; huge ones clamp.
      {"#228B22", true, std::nan(""), "#000080"},
      {"#228B22", true, INFINITY, "#000080"},
      {"#000000", true, INFINITY, "#000080"},
      {"#228B22", false, INFINITY, "#E0E0E0"},
      {"#228B22", true, 1e300, "#ffffff"},
      {"#228B22", true, -1e300, "#000000"},
  };
  for (const auto& c : cases) {
    const std::string got = c.darken ? darken_color(c.color, c.factor) : lighten_color(c.color, c.factor);
    // Only text entries can be printed through text_of, so a Color is labelled by name.
    EXPECT_EQ(got, c.expected) << (c.darken ? "darken " : "lighten ")
                               << (std::holds_alternative<std::string>(c.color) ? text_of(c.color) : "Set2");
  }
  EXPECT_EQ(darken_color(std::string("#228B22")), "#176117");  // default factors
  EXPECT_EQ(lighten_color(std::string("#228B22")), "#a6d0a6");
}

}  // namespace
}  // namespace well::color_utils
