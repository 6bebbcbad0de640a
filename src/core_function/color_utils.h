// Casing colours: every casing string gets its own colour, from which the
// darker edge and the lighter fill colours derive. The plot (outlines, fill,
// notes) and the information image (casing lines) use them.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "color.h"

namespace well::color_utils {

// A palette colour is text ("#228B22"); beyond 20 casings the colours are
// Set2 colour values, which are not text.
using CasingColor = std::variant<std::string, Color>;

// The first n palette colours; beyond 20, Set2 colour floor(8 i / n) each.
std::vector<CasingColor> get_casing_colors(int num_casings);

// "#rrggbb" of each channel × factor (darken) or × factor + 255 × (1 − factor)
// (lighten), truncated and clamped to 0-255, from the first six hexadecimal
// digits after an optional "#". A colour that is not such a text, or a result
// that is no finite number, gives "#000080" (darken) or "#E0E0E0" (lighten).
std::string darken_color(const CasingColor& color, double factor = 0.7);
std::string lighten_color(const CasingColor& color, double factor = 0.4);

// The colour to draw with.
Color to_color(const CasingColor& color);

// ColorBrewer qualitative palettes.
const std::vector<Color>& set2_palette();  // 8 colours
const std::vector<Color>& set3_palette();  // 12 colours

}  // namespace well::color_utils
