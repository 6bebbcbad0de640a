// Colours as the drawing facility takes them: red, green, blue and alpha
// fractions, read from "#RRGGBB" texts or the CSS names the plots use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace well {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
  // "#rrggbb" (alpha not shown).
  std::string hex() const;
};

// "#RRGGBB", "#RRGGBBAA" or a CSS name (black, white, red, blue, gray, grey,
// lightgray, lightblue, orange, purple); nullopt otherwise.
std::optional<Color> parse_color(std::string_view text);
// As parse_color, but raises std::invalid_argument for an unknown colour.
Color color(std::string_view text);

}  // namespace well
