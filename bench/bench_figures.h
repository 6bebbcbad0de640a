// Figures the canvas benchmarks and the memory probe draw: a diagram of the
// plot's usual size (about 2200 x 1300 pixels at 300 dpi, a few hundred
// items) and the tall column of a very deep well at any pixel size.
#pragma once

#include <memory>

#include "canvas.h"

namespace well::bench {

// 7.33 x 4.33 inches: strata with names and depths, casing outlines, dotted
// cement, a dashed trajectory, markers and notes in Chinese.
std::unique_ptr<Figure> make_diagram();

// A strata column, casing outlines and cement dots down a figure of the
// given size in pixels at 300 dpi.
std::unique_ptr<Figure> make_tall(int width_px, int height_px);

}  // namespace well::bench
