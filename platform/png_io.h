// PNG pictures as pixels: read, crop, and write with a resolution tag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace well {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, 4 bytes per pixel, row-major
};

// Reads any PNG (grey, palette, RGB, with or without alpha) as RGBA; raises
// std::runtime_error on failure.
RgbaImage read_png(const std::string& path);
// Writes RGBA with a pHYs tag of dpi dots per inch in both directions.
void write_png(const std::string& path, const RgbaImage& image, double dpi);
// Reads the pHYs tag as dots per inch (x, y); {0,0} when absent.
std::pair<double, double> read_png_dpi(const std::string& path);
// Rows [top, bottom) and columns [left, right).
RgbaImage crop(const RgbaImage& image, int left, int top, int right, int bottom);

// Writes a picture row by row without holding a second copy of it: fill_row
// gets a row number and a buffer of width × 4 bytes to fill with RGBA. With
// opaque, the alpha bytes are ignored and the file has no alpha channel.
void write_png_rows(const std::string& path, int width, int height, bool opaque, double dpi,
                    const std::function<void(int row, std::uint8_t* rgba)>& fill_row);

}  // namespace well
