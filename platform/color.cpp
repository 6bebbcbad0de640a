/*
 * Turns colour texts into channel fractions and back. A name is looked up as its hex text and goes
 * through the same digit parser, and the throwing form wraps the optional one.
 */
#include "color.h"

#include <cstdio>
#include <stdexcept>

namespace well {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Named {
  const char* name;
  const char* hex;
};
constexpr Named kNamed[] = {
    {"black", "#000000"},     {"white", "#FFFFFF"},  {"red", "#FF0000"},       {"blue", "#0000FF"},
    {"gray", "#808080"},      {"grey", "#808080"},   {"lightgray", "#D3D3D3"}, {"lightgrey", "#D3D3D3"},
    {"lightblue", "#ADD8E6"}, {"orange", "#FFA500"}, {"purple", "#800080"},    {"green", "#008000"},
};

}  // namespace

std::string Color::hex() const {
  auto channel = [](double v) {
    // Rounds to the nearest step, so 0.5 gives 128 and prints as 80; results outside 0 to 255 are
    // then clamped.
    int c = static_cast<int>(v * 255.0 + 0.5);
    return c < 0 ? 0 : (c > 255 ? 255 : c);
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(r), channel(g), channel(b));
  return buf;
}

std::optional<Color> parse_color(std::string_view text) {
  for (const auto& n : kNamed)
    if (text == n.name) return parse_color(n.hex);
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  int v[4] = {0, 0, 0, 255};
  // Each pass reads the two digits after i, which skips the #: "#FFA500" gives 255, 165, 0 at i =
  // 0, 2, 4, and alpha keeps its preset 255.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i / 2] = hi * 16 + lo;
  }
  return Color{v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
}

Color color(std::string_view text) {
  auto c = parse_color(text);
  if (!c) throw std::invalid_argument("unknown colour: " + std::string(text));
  return *c;
}

}  // namespace well
