/*
 * Encodes PNG files from rows of pixels, decodes them back to RGBA and shrinks pictures to
 * thumbnails. The writer keeps a strict order: its constructor emits the signature and header
 * chunks, write_rows feeds rows to the deflater, whose output comes back as IDAT chunks, and
 * finish closes the stream; the caller then commits the AtomicFile. write_png and write_png_rows
 * are built on that writer, whereas reading pixels goes through libpng, whole in read_png and row
 * by row in read_png_thumbnail. A thumbnail can be fed from either side, so it must be told the
 * layout of the rows it gets.
 */
#include "png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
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

#include "deflate.h"
#include "error.h"
#include "files.h"

namespace well {

namespace {

// Each byte is widened before its shift, because 0x80 or more shifted left by 24 would not fit a
// signed int.
std::uint32_t big_endian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void put_big_endian32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// ---------------------------------------------------------------------------
// PngRowWriter

// Written by hand rather than through libpng: the pictures are encoded with
// RowDeflater, several times faster than zlib's fastest level on diagrams and
// about as small. The file holds IHDR, pHYs, IDAT chunks and IEND.
struct PngRowWriter::Impl {
  // Not owned: the AtomicFile has to outlive the writer, and committing it is left to the caller.
  AtomicFile* out = nullptr;
  int width = 0, height = 0, written = 0;
  Layout layout = Layout::Rgba;
  Thumbnail* thumbnail = nullptr;
  std::unique_ptr<RowDeflater> deflater;

  void chunk(const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    put_big_endian32(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    // The checksum covers the type and the data but not the length, so it starts at head + 4.
    uLong crc = crc32(0L, head + 4, 4);
    // zlib's crc32 returns its start value for a null buffer, so calling it for the empty IEND
    // chunk would throw away the checksum of the type.
    if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
    std::uint8_t tail[4];
    put_big_endian32(tail, static_cast<std::uint32_t>(crc));
    out->write(head, 8);
    if (size > 0) out->write(data, size);
    out->write(tail, 4);
  }

  // One row in the file's byte order, after its filter byte (none).
  void encode(const std::uint8_t* from) {
    std::uint8_t* to = deflater->row();
    *to++ = 0;
    const int width = this->width;  // a local: the stores below could alias the member
    switch (layout) {
      case Layout::Rgba:
        std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
        break;
      case Layout::RgbaOpaque:
        for (int x = 0; x < width; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
        break;
      case Layout::NativeXrgb:
        if constexpr (std::endian::native == std::endian::little) {
          // Word 0xXXRRGGBB: byte-swapped and shifted, its first three bytes
          // are R, G, B; stored four at a time, the fourth overwritten by the
          // next pixel, the last pixel byte by byte.
          for (int x = 0; x + 1 < width; ++x, from += 4, to += 3) {
            // For the word 0x00112233 memory holds 33 22 11 00; the swap gives 0x33221100, the
            // shift 0x00332211, which is stored as 11 22 33 00. A four-byte store for the last
            // pixel would run one byte past the row.
            std::uint32_t word;
            std::memcpy(&word, from, 4);
            word = __builtin_bswap32(word) >> 8;
            std::memcpy(to, &word, 4);
          }
          // Relies on a width of at least 1, which the constructor enforces; from and to already
          // point at the last pixel here.
          to[0] = from[2], to[1] = from[1], to[2] = from[0];
        } else {
          // In big-endian order the unused byte comes first, so the colours start at from[1].
          for (int x = 0; x < width; ++x, from += 4, to += 3) to[0] = from[1], to[1] = from[2], to[2] = from[3];
        }
        break;
    }
    deflater->add_row();
  }
};

PngRowWriter::PngRowWriter(AtomicFile& out, int width, int height, Layout layout, double dpi, Thumbnail* thumbnail)
    : impl_(std::make_unique<Impl>()) {
  Impl& w = *impl_;
  w.out = &out;
  w.width = width, w.height = height, w.layout = layout;
  // Thrown before the first byte goes out, as is the size error below.
  if (width <= 0 || height <= 0) throw Error("cannot write an empty PNG '" + os::to_utf8(out.target()) + "'");
  const int channels = layout == Layout::Rgba ? 4 : 3;
  // A row with its filter byte must fit in 31 bits, and the product is taken in long long so that
  // it cannot overflow first. With 4 channels the widest picture is 536870911 pixels, a row of
  // 2147483645 bytes.
  if (static_cast<long long>(width) * channels + 1 > 0x7FFFFFFF || height > 0x7FFFFFFF)
    throw Error("cannot write PNG '" + os::to_utf8(out.target()) + "': picture too large");
  w.thumbnail = thumbnail;
  if (thumbnail) thumbnail->begin(width, height, layout);
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.write(kSignature, 8);
  std::uint8_t header[13];
  put_big_endian32(header, static_cast<std::uint32_t>(width));
  put_big_endian32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;                      // bits per channel
  header[9] = channels == 4 ? 6 : 2;  // RGBA or RGB
  // Zeros stand for deflate compression, the standard filter method and no interlacing.
  header[10] = header[11] = header[12] = 0;
  w.chunk("IHDR", header, 13);
  std::uint8_t phys[9];
  // The tag stores whole dots per metre, so a resolution comes back slightly rounded: 300 dpi is
  // 11811.02, stored as 11811, and read_png_dpi returns 299.9994.
  const auto per_metre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  put_big_endian32(phys, per_metre);
  put_big_endian32(phys + 4, per_metre);
  phys[8] = 1;  // the unit is the metre
  w.chunk("pHYs", phys, 9);
  // Created after IHDR and pHYs are written, since both must precede the first IDAT chunk. The
  // callback holds a reference to the Impl, whose heap address stays the same for the writer's
  // lifetime.
  w.deflater =
      std::make_unique<RowDeflater>(static_cast<std::size_t>(width) * channels + 1, channels,
                                    [&w](const std::uint8_t* data, std::size_t size) { w.chunk("IDAT", data, size); });
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::write_rows(const std::uint8_t* rows, std::size_t stride, int count) {
  Impl& w = *impl_;
  // The whole strip is checked before any of it is encoded, so a strip that is too long adds no
  // rows.
  if (count < 0 || count > w.height - w.written) {
    throw Error("cannot write PNG '" + os::to_utf8(w.out->target()) + "': more rows than the picture has");
  }
  // Row by row, so that the thumbnail reads each row while it is still in the cache.
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* row = rows + static_cast<std::size_t>(i) * stride;
    w.encode(row);
    if (w.thumbnail) w.thumbnail->add_rows(row, stride, 1);
  }
  w.written += count;
}

void PngRowWriter::finish() {
  Impl& w = *impl_;
  if (w.written != w.height) throw Error("cannot write PNG '" + os::to_utf8(w.out->target()) + "': rows missing");
  // The deflater has to hand over its last data before IEND, which must be the final chunk.
  w.deflater->finish();
  w.chunk("IEND", nullptr, 0);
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
  // Has to be set before PNG_IMAGE_SIZE, which computes the buffer size from the format; libpng
  // converts to it in png_image_finish_read.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which is the layout RgbaImage expects.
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
  // One buffer serves all rows and is not cleared in between, so fill_row must set each byte it
  // cares about or it gets the previous row's. If fill_row throws, commit is not reached.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    fill_row(y, row.data());
    png.write_rows(row.data(), row.size(), 1);
  }
  png.finish();
  out.commit();
}

void write_png(const std::string& path, const RgbaImage& image, double dpi, Thumbnail* thumbnail,
               Durability durability) {
  // The encoder reads width * 4 bytes per row without looking at the vector's size, so a mismatch
  // has to be caught here.
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    throw Error("cannot write PNG '" + path + "': pixel buffer does not match the size");
  }
  if (image.width <= 0 || image.height <= 0) throw Error("cannot write an empty PNG '" + path + "'");
  bool opaque = true;
  // Visits the alpha bytes only, at 3, 7, 11 and so on, and stops at the first that is not 255.
  for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4) opaque = image.pixels[i] == 255;
  AtomicFile out(os::from_utf8(path), durability);
  PngRowWriter png(out, image.width, image.height,
                   opaque ? PngRowWriter::Layout::RgbaOpaque : PngRowWriter::Layout::Rgba, dpi, thumbnail);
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
    // The length check also covers the reads below: a pHYs chunk that gets past it lies wholly
    // within the file.
    if (type == "IDAT" || type == "IEND" || at + 12 + length > n) break;
    // The data starts at at + 8: dots per unit in x, in y at at + 12, and the unit at at + 16. A
    // tag with an unknown unit gives only an aspect ratio and is passed over.
    if (type == "pHYs" && length == 9 && p[at + 16] == PNG_RESOLUTION_METER) {
      return {big_endian32(p + at + 8) * 0.0254, big_endian32(p + at + 12) * 0.0254};
    }
    at += 12 + length;
  }
  return {0, 0};
}

bool is_whole_png(const std::filesystem::path& path) {
  // IEND carries no data, so its length, type and checksum are the same twelve bytes in every PNG.
  static constexpr unsigned char kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  std::FILE* file = os::open_for_reading(path);
  if (file == nullptr) return false;
  unsigned char head[8], tail[12];
  // The order matters: each step runs only if the one before succeeded, and the seek fails for a
  // file shorter than twelve bytes. The result is kept in a variable so that the file is closed
  // either way.
  const bool whole = std::fread(head, 1, 8, file) == 8 && png_sig_cmp(head, 0, 8) == 0 &&
                     std::fseek(file, -12, SEEK_END) == 0 && std::fread(tail, 1, 12, file) == 12 &&
                     std::equal(tail, tail + 12, kIend);
  std::fclose(file);
  return whole;
}

RgbaImage crop(const RgbaImage& image, int left, int top, int right, int bottom) {
  // Equal edges are allowed and give a picture without pixels.
  if (left < 0 || top < 0 || right > image.width || bottom > image.height || left > right || top > bottom) {
    throw Error("crop rectangle outside the picture");
  }
  RgbaImage out;
  out.width = right - left;
  out.height = bottom - top;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    // Byte offset of the row's first pixel: for an image 100 wide with left 10, top 5 and y 2 it
    // is (7 * 100 + 10) * 4 = 2840.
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

// Nothing with a destructor lives in the frames that libpng may jump out of.
bool read_header(PngReader& r, int& width, int& height) {
  // libpng reports errors by jumping here. The target dies with this frame, which is why read_rows
  // sets its own.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
  // A thumbnail of our own picture: the checksums need not be verified again.
  png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(r.png, r.info);
  // Together these turn every colour type into 8-bit RGBA: palettes, low-depth grey and
  // transparency entries are expanded, 16-bit samples cut to 8, grey tripled, and an alpha of 255
  // added where there is none.
  png_set_expand(r.png);
  png_set_strip_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
  // An interlaced file needs several passes over its rows, but the thumbnail takes each row once
  // from top to bottom, so such files are refused.
  if (png_set_interlace_handling(r.png) != 1) return false;
  png_read_update_info(r.png, r.info);
  width = static_cast<int>(png_get_image_width(r.png, r.info));
  height = static_cast<int>(png_get_image_height(r.png, r.info));
  return width > 0 && height > 0;
}

bool read_rows(PngReader& r, int height, std::uint8_t* row, Thumbnail& thumbnail) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  for (int y = 0; y < height; ++y) {
    png_read_row(r.png, row, nullptr);
    // The stride is 0 because a single row is passed and it is never applied.
    thumbnail.add_rows(row, 0, 1);
  }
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
  Thumbnail thumbnail(max_width);
  thumbnail.begin(width, height, PngRowWriter::Layout::Rgba);
  // Allocated here rather than in read_rows, since a jump out of libpng would skip the vector's
  // destructor there.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  if (!read_rows(r, height, row.data(), thumbnail)) throw Error("cannot read PNG '" + path + "'");
  return thumbnail.image();
}

// ---------------------------------------------------------------------------
// Thumbnail
//
// A box filter: each source row is added to per-column sums of its bytes as
// they are (a loop the compiler vectorises); when a band of rows is complete,
// output column k takes the sums of source columns first[k] up to
// first[k + 1], and only then are the bytes of the layout put in RGBA order.

struct Thumbnail::Impl {
  int max_width = 1;
  int height = 0;
  PngRowWriter::Layout layout = PngRowWriter::Layout::Rgba;
  // out is filled band by band; done stays empty until the last row moves out into it, so image()
  // never shows a partial picture.
  RgbaImage out, done;
  std::vector<std::uint32_t> column_sums;
  std::vector<int> first;
  int next_row = 0, band = 0, band_rows = 0;

  // Where each RGBA channel sits among a pixel's four bytes; -1: opaque.
  std::array<int, 4> channels() const {
    switch (layout) {
      case PngRowWriter::Layout::RgbaOpaque:
        return {0, 1, 2, -1};
      case PngRowWriter::Layout::NativeXrgb:
        if constexpr (std::endian::native == std::endian::little) return {2, 1, 0, -1};
        return {1, 2, 3, -1};
      default:
        return {0, 1, 2, 3};
    }
  }

  // Writes output row number band from the sums gathered so far, then clears them for the next
  // band. The sums follow the source byte order and are rearranged only here, through channels().
  void put_band() {
    const std::array<int, 4> from = channels();
    std::uint8_t* out_row = out.pixels.data() + static_cast<std::size_t>(band) * out.width * 4;
    for (int k = 0; k < out.width; ++k) {
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int x = first[k]; x < first[k + 1]; ++x) {
        for (int c = 0; c < 4; ++c) sum[c] += column_sums[static_cast<std::size_t>(x) * 4 + c];
      }
      // The number of source pixels in the box; the division below rounds down. A box of 3 columns
      // and 2 rows whose bytes add up to 1000 gives 1000 / 6 = 166.
      const auto n = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(band_rows * (first[k + 1] - first[k])));
      for (int c = 0; c < 4; ++c) out_row[k * 4 + c] = from[c] < 0 ? 255 : static_cast<std::uint8_t>(sum[from[c]] / n);
    }
    std::fill(column_sums.begin(), column_sums.end(), 0u);
  }

  void add_row(const std::uint8_t* row) {
    // Output row this source row belongs to. With 10 rows reduced to 4, rows 0-2 go to 0, 3-4 to
    // 1, 5-7 to 2 and 8-9 to 3. The output is never taller than the source, so no band is skipped.
    const int oy = static_cast<int>(static_cast<long long>(next_row) * out.height / height);
    // The finished band must be written before this row is added, or the row would count towards
    // the wrong average.
    if (oy != band) put_band(), band = oy, band_rows = 0;
    std::uint32_t* sums = column_sums.data();
    const std::size_t bytes = column_sums.size();
    for (std::size_t i = 0; i < bytes; ++i) sums[i] += row[i];
    ++band_rows;
    // No later row follows to trigger the last band, so it is written here.
    if (++next_row == height) put_band(), done = std::move(out);
  }
};

Thumbnail::Thumbnail(int max_width) : impl_(std::make_unique<Impl>()) { impl_->max_width = std::max(1, max_width); }

Thumbnail::~Thumbnail() = default;

void Thumbnail::begin(int width, int height, PngRowWriter::Layout layout) {
  Impl& t = *impl_;
  t.height = height, t.layout = layout;
  t.done = RgbaImage{};
  // Never enlarges: a picture narrower than max_width keeps its width.
  t.out.width = std::max(1, std::min(width, t.max_width));
  // Scaled by the same ratio as the width and rounded down, but at least 1: 1000 x 3 reduced to a
  // width of 100 would otherwise have height 0.
  t.out.height = std::max(1, static_cast<int>(static_cast<long long>(height) * t.out.width / std::max(1, width)));
  t.out.pixels.assign(static_cast<std::size_t>(t.out.width) * t.out.height * 4, 0);
  t.column_sums.assign(static_cast<std::size_t>(std::max(0, width)) * 4, 0u);
  // Source column x falls in output column x * out.width / width; the first
  // source column of output column k is the least x reaching k.
  t.first.resize(static_cast<std::size_t>(t.out.width) + 1);
  for (int k = 0; k <= t.out.width; ++k) {
    // This is k * width / out.width rounded up. For 10 columns reduced to 4 the bounds are 0, 3,
    // 5, 8, 10, so the last entry closes the final column.
    t.first[k] = static_cast<int>((static_cast<long long>(k) * width + t.out.width - 1) / t.out.width);
  }
  t.next_row = 0, t.band = 0, t.band_rows = 0;
}

void Thumbnail::add_rows(const std::uint8_t* rows, std::size_t stride, int count) {
  Impl& t = *impl_;
  for (int i = 0; i < count && t.next_row < t.height; ++i) t.add_row(rows + static_cast<std::size_t>(i) * stride);
}

// The reference stays valid as long as the thumbnail, but begin() empties the picture behind it.
const RgbaImage& Thumbnail::image() const { return impl_->done; }

}  // namespace well
