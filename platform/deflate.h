// A zlib stream of picture rows, made for speed. Each row is matched only
// against the row above and against its own previous pixel, which is where a
// diagram repeats itself (white paper, flat fills, straight lines); each
// block gets Huffman codes of its own. Any zlib decoder reads the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace well {

class RowDeflater {
 public:
  // Gets the stream in pieces, in order.
  using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

  // Rows of row_bytes bytes; pixel_bytes is how far back a pixel's repeat lies.
  RowDeflater(std::size_t row_bytes, int pixel_bytes, Sink sink);
  ~RowDeflater();
  RowDeflater(const RowDeflater&) = delete;
  RowDeflater& operator=(const RowDeflater&) = delete;

  // Fill the row_bytes of row(), then add_row() takes them.
  std::uint8_t* row();
  void add_row();
  // Ends the stream with its checksum; no row may follow.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace well
