#include "png_io.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "error.h"
#include "files.h"

namespace well {

namespace {

std::uint32_t big_endian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

// ---------------------------------------------------------------------------
// PngRowWriter

// libpng reports errors through longjmp: every member that calls libpng sets
// the jump target first, and nothing with a destructor lives in its frame.
struct PngRowWriter::Impl {
  AtomicFile* out = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int height = 0, written = 0;
  char message[256] = {};
  std::exception_ptr write_error;  // the file's own failure, raised as it is

  ~Impl() { png_destroy_write_struct(&png, &info); }

  [[noreturn]] void fail() const {
    if (write_error) std::rethrow_exception(write_error);
    throw Error("cannot write PNG '" + os::to_utf8(out->target()) + "': " + message);
  }

  static void on_error(png_structp png, png_const_charp msg) {
    auto* self = static_cast<Impl*>(png_get_error_ptr(png));
    std::snprintf(self->message, sizeof self->message, "%s", msg);
    longjmp(png_jmpbuf(png), 1);
  }
  static void on_warning(png_structp, png_const_charp) {}
  static void on_flush(png_structp) {}
  // An exception must not cross libpng's C frames: it is kept and raised
  // again once back in our own frame.
  static void on_write(png_structp png, png_bytep data, png_size_t size) {
    auto* self = static_cast<Impl*>(png_get_io_ptr(png));
    try {
      self->out->write(data, size);
      return;
    } catch (...) {
      self->write_error = std::current_exception();
    }
    png_error(png, "write failed");
  }
};

PngRowWriter::PngRowWriter(AtomicFile& out, int width, int height, Layout layout, double dpi)
    : impl_(std::make_unique<Impl>()) {
  Impl& w = *impl_;
  w.out = &out;
  w.height = height;
  if (width <= 0 || height <= 0) throw Error("cannot write an empty PNG '" + os::to_utf8(out.target()) + "'");
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, Impl::on_error, Impl::on_warning);
  w.info = w.png ? png_create_info_struct(w.png) : nullptr;
  if (!w.info) throw Error("cannot write PNG '" + os::to_utf8(out.target()) + "': out of memory");
  if (setjmp(png_jmpbuf(w.png))) w.fail();
  png_set_write_fn(w.png, &w, Impl::on_write, Impl::on_flush);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               layout == Layout::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(w.png, w.info, per_metre, per_metre, PNG_RESOLUTION_METER);
  // Measured on the example diagrams: level 2 without row filters encodes
  // them over twice as fast as level 3 with sub/up filters, and smaller.
  png_set_compression_level(w.png, 2);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_buffer_size(w.png, 1 << 18);  // fewer, larger IDAT chunks and writes
  png_write_info(w.png, w.info);
  if (layout == Layout::RgbaOpaque) png_set_filler(w.png, 0, PNG_FILLER_AFTER);
  if (layout == Layout::NativeXrgb) {
    if constexpr (std::endian::native == std::endian::little) {
      png_set_bgr(w.png);  // bytes B, G, R, unused
      png_set_filler(w.png, 0, PNG_FILLER_AFTER);
    } else {
      png_set_filler(w.png, 0, PNG_FILLER_BEFORE);  // bytes unused, R, G, B
    }
  }
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::write_rows(const std::uint8_t* rows, std::size_t stride, int count) {
  Impl& w = *impl_;
  if (count < 0 || count > w.height - w.written) {
    throw Error("cannot write PNG '" + os::to_utf8(w.out->target()) + "': more rows than the picture has");
  }
  if (setjmp(png_jmpbuf(w.png))) w.fail();
  for (int i = 0; i < count; ++i) png_write_row(w.png, rows + static_cast<std::size_t>(i) * stride);
  w.written += count;
}

void PngRowWriter::finish() {
  Impl& w = *impl_;
  if (w.written != w.height) throw Error("cannot write PNG '" + os::to_utf8(w.out->target()) + "': rows missing");
  if (setjmp(png_jmpbuf(w.png))) w.fail();
  png_write_end(w.png, w.info);
}

// ---------------------------------------------------------------------------
// Whole pictures

RgbaImage read_png(const std::string& path) {
  const std::string bytes = read_file_bytes(os::from_utf8(path));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw Error("cannot read PNG '" + path + "': " + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    throw Error("cannot read PNG '" + path + "': " + message);
  }
  return out;
}

void write_png_rows(const std::string& path, int width, int height, bool opaque, double dpi,
                    const std::function<void(int row, std::uint8_t* rgba)>& fill_row) {
  if (width <= 0 || height <= 0) throw Error("cannot write an empty PNG '" + path + "'");
  AtomicFile out(os::from_utf8(path));
  PngRowWriter png(out, width, height, opaque ? PngRowWriter::Layout::RgbaOpaque : PngRowWriter::Layout::Rgba, dpi);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    fill_row(y, row.data());
    png.write_rows(row.data(), row.size(), 1);
  }
  png.finish();
  out.commit();
}

void write_png(const std::string& path, const RgbaImage& image, double dpi) {
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    throw Error("cannot write PNG '" + path + "': pixel buffer does not match the size");
  }
  if (image.width <= 0 || image.height <= 0) throw Error("cannot write an empty PNG '" + path + "'");
  bool opaque = true;
  for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
  AtomicFile out(os::from_utf8(path));
  PngRowWriter png(out, image.width, image.height,
                   opaque ? PngRowWriter::Layout::RgbaOpaque : PngRowWriter::Layout::Rgba, dpi);
  png.write_rows(image.pixels.data(), static_cast<std::size_t>(image.width) * 4, image.height);
  png.finish();
  out.commit();
}

std::pair<double, double> read_png_dpi(const std::string& path) {
  const std::string bytes = read_file_bytes(os::from_utf8(path));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n < 8 || png_sig_cmp(p, 0, 8) != 0) throw Error("not a PNG file: '" + path + "'");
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
    throw Error("crop rectangle outside the picture");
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

namespace {

// libpng's reader with its jump target; every call into it sets the target first.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  ~PngReader() {
    png_destroy_read_struct(&png, &info, nullptr);
    if (file) std::fclose(file);
  }
};

// The box filter of a thumbnail: each source row is added to per-column sums
// (a loop the compiler vectorises); when a band of rows is complete, output
// column k takes the sums of source columns first[k] up to first[k + 1].
void add_row(const std::uint8_t* row, std::size_t bytes, std::uint32_t* column_sums) {
  for (std::size_t i = 0; i < bytes; ++i) column_sums[i] += row[i];
}

void put_band(std::uint32_t* column_sums, std::size_t bytes, int rows, const int* first, int out_width,
              std::uint8_t* out_row) {
  for (int k = 0; k < out_width; ++k) {
    std::uint32_t sum[4] = {0, 0, 0, 0};
    for (int x = first[k]; x < first[k + 1]; ++x) {
      for (int c = 0; c < 4; ++c) sum[c] += column_sums[static_cast<std::size_t>(x) * 4 + c];
    }
    const std::uint32_t n = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rows * (first[k + 1] - first[k])));
    for (int c = 0; c < 4; ++c) out_row[k * 4 + c] = static_cast<std::uint8_t>(sum[c] / n);
  }
  std::fill(column_sums, column_sums + bytes, 0u);
}

// Nothing with a destructor lives in the frames that libpng may jump out of.
bool read_header(PngReader& r, int& width, int& height) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  // A thumbnail of our own picture: the checksums need not be verified again.
  png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(r.png, r.info);
  png_set_expand(r.png);
  png_set_strip_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  if (png_set_interlace_handling(r.png) != 1) return false;
  png_read_update_info(r.png, r.info);
  width = static_cast<int>(png_get_image_width(r.png, r.info));
  height = static_cast<int>(png_get_image_height(r.png, r.info));
  return width > 0 && height > 0;
}

bool read_rows(PngReader& r, int width, int height, std::uint8_t* row, std::uint32_t* column_sums, const int* first,
               RgbaImage& out) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  const std::size_t bytes = static_cast<std::size_t>(width) * 4;
  int current = 0, rows = 0;
  for (int y = 0; y < height; ++y) {
    png_read_row(r.png, row, nullptr);
    const int oy = static_cast<int>(static_cast<long long>(y) * out.height / height);
    if (oy != current) {
      put_band(column_sums, bytes, rows, first, out.width,
               out.pixels.data() + static_cast<std::size_t>(current) * out.width * 4);
      current = oy, rows = 0;
    }
    add_row(row, bytes, column_sums);
    ++rows;
  }
  put_band(column_sums, bytes, rows, first, out.width,
           out.pixels.data() + static_cast<std::size_t>(current) * out.width * 4);
  return true;
}

}  // namespace

RgbaImage read_png_thumbnail(const std::string& path, int max_width) {
  PngReader r;
  r.file = os::open_for_reading(os::from_utf8(path));
  if (!r.file) throw os::error_at(errno, os::from_utf8(path));
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  r.info = r.png ? png_create_info_struct(r.png) : nullptr;
  int width = 0, height = 0;
  if (!r.info || !read_header(r, width, height)) throw Error("cannot read PNG '" + path + "'");
  RgbaImage out;
  out.width = std::max(1, std::min(width, max_width));
  out.height = std::max(1, static_cast<int>(static_cast<long long>(height) * out.width / width));
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  std::vector<std::uint32_t> column_sums(static_cast<std::size_t>(width) * 4);
  // Source column x falls in output column x * out.width / width; the first
  // source column of output column k is the least x reaching k.
  std::vector<int> first(static_cast<std::size_t>(out.width) + 1);
  for (int k = 0; k <= out.width; ++k) {
    first[k] = static_cast<int>((static_cast<long long>(k) * width + out.width - 1) / out.width);
  }
  if (!read_rows(r, width, height, row.data(), column_sums.data(), first.data(), out)) {
    throw Error("cannot read PNG '" + path + "'");
  }
  return out;
}

}  // namespace well
