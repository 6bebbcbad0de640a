/*
 * Hands out casing colours and derives darker and lighter shades from them. Colours are text up to
 * the palette's size and Color values beyond it, and only text can be shaded: both shade functions
 * share one channel routine and replace its empty result with a fixed colour. Drawing code
 * converts either form to a Color at the end.
 */
#include "color_utils.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace well::color_utils {
namespace {

const std::vector<std::string> kCasingPalette = {
    "#228B22", "#FF8C00", "#8B008B", "#20B2AA", "#FF1493", "#32CD32", "#FF4500", "#9370DB", "#00CED1", "#FF6347",
    "#40E0D0", "#DA70D6", "#00FA9A", "#FF69B4", "#98FB98", "#F0E68C", "#DDA0DD", "#90EE90", "#FFA07A", "#87CEFA"};

std::vector<Color> palette_from_hex(std::initializer_list<const char*> hexes) {
  std::vector<Color> out;
  for (const char* h : hexes) out.push_back(color(h));
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> scale_channels(const CasingColor& color, double factor, bool lighten) {
  const std::string* text = std::get_if<std::string>(&color);
  // Lists of more than 20 casings hold Color values, so each of their shades is the caller's fixed
  // fallback.
  if (!text) return std::nullopt;
  const std::string hex = !text->empty() && (*text)[0] == '#' ? text->substr(1) : *text;
  // Characters after the sixth digit are ignored, but a shorter text such as "#abc" is rejected.
  if (hex.size() < 6) return std::nullopt;
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const double v = 16 * hi + lo;
    // For "#228B22", darkening by 0.7 turns 34 and 139 into 23 and 97, giving "#176117";
    // lightening by 0.4 gives 166 and 208, "#a6d0a6".
    const double scaled = lighten ? v * factor + 255 * (1 - factor) : v * factor;
    // This must precede the cast: clamp lets a NaN through, and converting NaN to int is
    // undefined.
    if (!std::isfinite(scaled)) return std::nullopt;
    const int channel = static_cast<int>(std::clamp(std::trunc(scaled), 0.0, 255.0));
    out += digits[channel / 16];
    out += digits[channel % 16];
  }
  return out;
}

}  // namespace

const std::vector<Color>& set2_palette() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<Color> p =
      palette_from_hex({"#66c2a5", "#fc8d62", "#8da0cb", "#e78ac3", "#a6d854", "#ffd92f", "#e5c494", "#b3b3b3"});
  return p;
}

const std::vector<Color>& set3_palette() {
  static const std::vector<Color> p =
      palette_from_hex({"#8dd3c7", "#ffffb3", "#bebada", "#fb8072", "#80b1d3", "#fdb462", "#b3de69", "#fccde5",
                        "#d9d9d9", "#bc80bd", "#ccebc5", "#ffed6f"});
  return p;
}

std::vector<CasingColor> get_casing_colors(int num_casings) {
  std::vector<CasingColor> out;
  if (num_casings <= 0) return out;
  // The 20 is the length of kCasingPalette; a larger bound would copy past its end.
  if (num_casings <= 20) {
    out.assign(kCasingPalette.begin(), kCasingPalette.begin() + num_casings);
    return out;
  }
  // Integer division spreads the casings in runs over the eight colours: with 21, casings 0 to 2
  // get index 0, casing 3 gets index 1 and casing 20 gets index 7.
  for (int i = 0; i < num_casings; ++i) out.emplace_back(set2_palette()[static_cast<std::size_t>(8 * i / num_casings)]);
  return out;
}

std::string darken_color(const CasingColor& color, double factor) {
  return scale_channels(color, factor, false).value_or("#000080");
}

std::string lighten_color(const CasingColor& color, double factor) {
  return scale_channels(color, factor, true).value_or("#E0E0E0");
}

Color to_color(const CasingColor& c) {
  if (const auto* text = std::get_if<std::string>(&c)) return color(*text);
  return std::get<Color>(c);
}

}  // namespace well::color_utils
