#include "png_io.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "files.h"

namespace well {

namespace {

// libpng reports errors through longjmp; the message is kept here so the
// caller can raise a C++ exception once it is back in its own frame.
struct PngJob {
  std::vector<std::uint8_t>* out = nullptr;
  char message[256] = {};
};

void on_png_error(png_structp png, png_const_charp msg) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", msg);
  longjmp(png_jmpbuf(png), 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, png_size_t size) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  job->out->insert(job->out->end(), data, data + size);
}

void on_png_flush(png_structp) {}

// The picture is put in place only once it is complete.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  write_file_atomically(os::from_utf8(path), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::uint32_t big_endian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

RgbaImage read_png(const std::string& path) {
  const std::string bytes = read_file_bytes(os::from_utf8(path));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw std::runtime_error("cannot read PNG '" + path + "': " + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot read PNG '" + path + "': " + message);
  }
  return out;
}

void write_png_rows(const std::string& path, int width, int height, bool opaque, double dpi,
                    const std::function<void(int row, std::uint8_t* rgba)>& fill_row) {
  if (width <= 0 || height <= 0) throw std::runtime_error("cannot write an empty PNG '" + path + "'");
  std::vector<std::uint8_t> encoded;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  PngJob job;
  job.out = &encoded;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot write PNG '" + path + "': out of memory");
  }
  // Nothing with a destructor is created between here and the last png call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write PNG '" + path + "': " + job.message);
  }
  png_set_write_fn(png, &job, on_png_write, on_png_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  // Fast settings: diagrams are mostly flat colour, which compresses well
  // without the slower levels.
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_write_info(png, info);
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; ++y) {
    fill_row(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  write_bytes(path, encoded);
}

void write_png(const std::string& path, const RgbaImage& image, double dpi) {
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    throw std::runtime_error("cannot write PNG '" + path + "': pixel buffer does not match the size");
  }
  bool opaque = true;
  for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  write_png_rows(path, image.width, image.height, opaque, dpi, [&](int y, std::uint8_t* out) {
    std::memcpy(out, image.pixels.data() + stride * static_cast<std::size_t>(y), stride);
  });
}

std::pair<double, double> read_png_dpi(const std::string& path) {
  const std::string bytes = read_file_bytes(os::from_utf8(path));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n < 8 || png_sig_cmp(p, 0, 8) != 0) throw std::runtime_error("not a PNG file: '" + path + "'");
  // pHYs must come before the first IDAT chunk.
  for (std::size_t at = 8; at + 8 <= n;) {
    const std::uint32_t length = big_endian32(p + at);
    const std::string type(reinterpret_cast<const char*>(p + at + 4), 4);
    if (type == "IDAT" || type == "IEND" || at + 12 + length > n) break;
    if (type == "pHYs" && length == 9 && p[at + 16] == PNG_RESOLUTION_METER) {
      return {big_endian32(p + at + 8) * 0.0254, big_endian32(p + at + 12) * 0.0254};
    }
    at += 12 + length;
  }
  return {0, 0};
}

RgbaImage crop(const RgbaImage& image, int left, int top, int right, int bottom) {
  if (left < 0 || top < 0 || right > image.width || bottom > image.height || left > right || top > bottom) {
    throw std::runtime_error("crop rectangle outside the picture");
  }
  RgbaImage out;
  out.width = right - left;
  out.height = bottom - top;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    const std::size_t from = (static_cast<std::size_t>(top + y) * image.width + left) * 4;
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * row_bytes, image.pixels.data() + from, row_bytes);
  }
  return out;
}

}  // namespace well
