// PNG pictures as pixels: read, crop, and write with a resolution tag.
//
// Every picture file is written through an AtomicFile (files.h), so a failed
// or interrupted write never leaves a truncated file under the target's name.
// Paths are UTF-8.
// Writing streams: rows are encoded as they come, so a picture never needs a
// second copy of itself, encoded or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files.h"

namespace well {

class Thumbnail;

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, 4 bytes per pixel, row-major
};

// Reads any PNG (grey, palette, RGB, with or without alpha) as RGBA; raises
// std::runtime_error on failure.
RgbaImage read_png(const std::string& path);
// Writes RGBA with a pHYs tag of dpi dots per inch in both directions; a
// picture whose alpha is 255 throughout is written without alpha channel.
// With a thumbnail, fills it from the same pixels.
void write_png(const std::string& path, const RgbaImage& image, double dpi, Thumbnail* thumbnail = nullptr,
               Durability durability = Durability::EachFile);
// A picture no wider than max_width, each of its pixels the mean of the
// source pixels it covers; read row by row, so a picture of any size fits.
RgbaImage read_png_thumbnail(const std::string& path, int max_width);
// Reads the pHYs tag as dots per inch (x, y); {0,0} when absent.
std::pair<double, double> read_png_dpi(const std::string& path);
// Whether the file is a PNG written to its end: the signature first, the
// IEND chunk last (a picture cut short by a crash or a full disk has none).
// Reads only those bytes; false when the file cannot be read.
bool is_whole_png(const std::filesystem::path& path);
// Rows [top, bottom) and columns [left, right).
RgbaImage crop(const RgbaImage& image, int left, int top, int right, int bottom);

// Writes a picture row by row without holding a second copy of it: fill_row
// gets a row number and a buffer of width × 4 bytes to fill with RGBA. With
// opaque, the alpha bytes are ignored and the file has no alpha channel.
void write_png_rows(const std::string& path, int width, int height, bool opaque, double dpi,
                    const std::function<void(int row, std::uint8_t* rgba)>& fill_row);

// Encodes a picture into an AtomicFile in strips of rows, top to bottom.
// Opaque pixel layouts are written as RGB, Rgba as RGBA. Settings favour
// speed: diagrams are mostly flat colour, which deflates well without
// filtering or the slower levels.
class PngRowWriter {
 public:
  enum class Layout {
    Rgba,        // 4 bytes R, G, B, A
    RgbaOpaque,  // 4 bytes R, G, B and an ignored fourth byte
    NativeXrgb,  // 32-bit words 0x00RRGGBB in native byte order (cairo's RGB24)
  };
  // With a thumbnail, the rows also go into it, as the file will give them
  // back (opaque layouts with alpha 255); it is complete after finish().
  PngRowWriter(AtomicFile& out, int width, int height, Layout layout, double dpi, Thumbnail* thumbnail = nullptr);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next count rows, stride bytes apart.
  void write_rows(const std::uint8_t* rows, std::size_t stride, int count);
  // After the last row; raises if rows are missing.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A reduced copy of a picture, made from its rows as they come top to
// bottom: no wider than max_width, each pixel the mean of the source pixels
// it covers (RGBA), the same whether the rows come from a file or from the
// drawing that writes it.
class Thumbnail {
 public:
  explicit Thumbnail(int max_width);
  ~Thumbnail();
  Thumbnail(const Thumbnail&) = delete;
  Thumbnail& operator=(const Thumbnail&) = delete;

  // Starts over for a picture of this size whose rows come in this layout.
  void begin(int width, int height, PngRowWriter::Layout layout);
  // The next count rows, stride bytes apart; rows past the last are ignored.
  void add_rows(const std::uint8_t* rows, std::size_t stride, int count);
  // The reduced picture, once every row was added; empty before.
  const RgbaImage& image() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace well
