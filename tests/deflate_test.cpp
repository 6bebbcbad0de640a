// The picture encoder's zlib streams, checked by zlib itself: every stream
// must inflate to exactly the rows given, its checksum verified.
#include "deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace well {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes the rows; returns the stream and the rows as one run of bytes.
std::pair<Bytes, Bytes> deflate_rows(std::size_t row_bytes, int pixel_bytes, int rows,
                                     const std::function<std::uint8_t(int y, std::size_t i)>& byte) {
  // The compressed bytes reach the callback in pieces, and appending them in order rebuilds the
  // stream. The callback holds `stream` by reference, so `stream` is declared before the deflater
  // and outlives it.
  Bytes stream, raw;
  RowDeflater d(row_bytes, pixel_bytes,
                [&](const std::uint8_t* data, std::size_t size) { stream.insert(stream.end(), data, data + size); });
  for (int y = 0; y < rows; ++y) {
    for (std::size_t i = 0; i < row_bytes; ++i) d.row()[i] = byte(y, i);
    // The plain copy is taken before `add_row()` hands the row over, so the reference bytes don't
    // depend on what the deflater does with its buffer afterwards.
    raw.insert(raw.end(), d.row(), d.row() + row_bytes);
    d.add_row();
  }
  // The stream is complete only after `finish()`; inflating it earlier would miss its end and the
  // checksum.
  d.finish();
  return {stream, raw};
}

// Inflates in one call and returns what came out, or nothing if zlib refused. The 16 spare bytes
// let a stream that yields slightly too much show up as a wrong length instead of a full buffer.
Bytes inflate_all(const Bytes& stream, std::size_t expected) {
  Bytes out(expected + 16);
  // zlib reads this as the room available and overwrites it with the number of bytes written,
  // which the resize below relies on.
  uLongf size = static_cast<uLongf>(out.size());
  const int status = uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(status, Z_OK) << "zlib rejected the stream";
  out.resize(status == Z_OK ? size : 0);
  return out;
}

TEST(RowDeflater, ZlibInflatesEveryKindOfRowBackExactly) {
  // The fixed seed gives the same noise on every run, so the size limits below can't pass one day
  // and fail the next.
  std::mt19937 random(11);
  std::vector<std::uint8_t> noise(1 << 22);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  struct Case {
    const char* name;
    std::size_t row_bytes;
    int pixel_bytes, rows;
    std::function<std::uint8_t(int, std::size_t)> byte;
    // The limit checked is this share of the raw size plus 64 bytes. The single row has 16 raw
    // bytes, so its stream may take 4.0 * 16 + 64 = 128.
    double at_most;  // compressed size over raw size
  };
  const std::vector<Case> cases = {
      {"white paper, runs far beyond one match", 3 * 2000 + 1, 3, 300, [](int, std::size_t i) { return i ? 255 : 0; },
       0.01},
      {"vertical lines and a band", 3 * 700 + 1, 3, 200,
       [](int y, std::size_t i) { return std::uint8_t(i % 97 < 6     ? 20
                                                      : (y / 40) % 2 ? 200
                                                                     : 255); }, 0.02},
      {"noise: literals only, many blocks", 4 * 900 + 1, 4, 300,
       [&](int y, std::size_t i) { return noise[(y * 4 * 900 + 1 + i) % noise.size()]; }, 1.01},
      {"rows wider than the window", 3 * 12000 + 1, 3, 40,
       [&](int y, std::size_t i) { return std::uint8_t(i % 5000 < 3 ? noise[i + y] : 255); }, 0.05},
      {"one byte a row", 1, 3, 500, [](int y, std::size_t) { return std::uint8_t(y % 7); }, 1.1},
      {"a single row", 3 * 5 + 1, 3, 1, [](int, std::size_t i) { return std::uint8_t(i * 9); }, 4.0},
      {"glyphs repeated along the row, not above", 3 * 400 + 1, 3, 100,
       [&](int y, std::size_t i) { return noise[i % 53 + 60 * y]; }, 0.3},
      {"mixed: noise after repeats", 3 * 300 + 1, 3, 120,
       [&](int y, std::size_t i) { return y % 3 ? std::uint8_t(i / 30) : noise[y * 1000 + i]; }, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [stream, raw] = deflate_rows(c.row_bytes, c.pixel_bytes, c.rows, c.byte);
    EXPECT_EQ(inflate_all(stream, raw.size()), raw);
    EXPECT_LE(static_cast<double>(stream.size()), c.at_most * static_cast<double>(raw.size()) + 64);
  }
}

// The checksum covers every byte: zlib refuses a stream whose Adler-32 is off.
TEST(RowDeflater, ChecksumIsTheStreamsAdler32) {
  auto [stream, raw] = deflate_rows(3 * 3000 + 1, 3, 30, [](int y, std::size_t i) { return std::uint8_t(i * y + 7); });
  EXPECT_EQ(inflate_all(stream, raw.size()), raw);
  // The inner call with a null buffer returns Adler-32's starting value, which the outer call then
  // runs over the raw rows.
  const uLong expected = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  const std::size_t n = stream.size();
  // The checksum ends the stream, highest byte first. Each byte is widened before its shift, so
  // the top one isn't shifted into the sign bit of an int.
  EXPECT_EQ((uLong{stream[n - 4]} << 24) | (uLong{stream[n - 3]} << 16) | (uLong{stream[n - 2]} << 8) | stream[n - 1],
            expected);
}

}  // namespace
}  // namespace well
