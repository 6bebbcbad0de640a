#include "deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace well {
namespace {

constexpr std::size_t kWindow = 32768;
constexpr int kMinMatch = 3, kMaxMatch = 258;
constexpr std::size_t kBlockTokens = 1 << 15;  // symbols per block, each with its own codes
constexpr std::size_t kFlushBytes = 1 << 18;   // output handed on in pieces of this size
constexpr int kHashBits = 15;

// A token: a literal byte, or a match (flag, length - 3, distance - 1).
constexpr std::uint32_t kMatch = 1u << 31;

struct LengthCode {
  std::uint16_t symbol;
  std::uint8_t extra_bits, extra;
};

// Length 3..258 (index length - 3) to its symbol and extra bits.
constexpr std::array<LengthCode, 256> length_codes() {
  std::array<LengthCode, 256> t{};
  for (int l = 0; l < 256; ++l) {
    if (l < 8) {
      t[l] = {static_cast<std::uint16_t>(257 + l), 0, 0};
    } else if (l == 255) {
      t[l] = {285, 0, 0};
    } else {
      const int n = std::bit_width(static_cast<unsigned>(l)) - 1, e = n - 2;
      t[l] = {static_cast<std::uint16_t>(257 + 4 * (n - 1) + ((l >> e) & 3)), static_cast<std::uint8_t>(e),
              static_cast<std::uint8_t>(l & ((1 << e) - 1))};
    }
  }
  return t;
}
constexpr std::array<LengthCode, 256> kLengthCodes = length_codes();

// Distance - 1 to its symbol; its extra bits are symbol / 2 - 1 from symbol 4 on.
int distance_symbol(std::uint32_t d) {
  if (d < 4) return static_cast<int>(d);
  const int n = std::bit_width(d) - 1;
  return 2 * n + static_cast<int>((d >> (n - 1)) & 1);
}

// The common length of a and b, at most max bytes.
std::size_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t max) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= max; n += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// Huffman code lengths no longer than max_bits for the symbols' counts. At
// least two symbols get a code, so that every code is complete. Counts are
// halved until the tree is shallow enough.
void code_lengths(std::vector<std::uint32_t> counts, int max_bits, std::uint8_t* lengths) {
  const std::size_t n = counts.size();
  std::fill(lengths, lengths + n, std::uint8_t{0});
  std::size_t used = std::count_if(counts.begin(), counts.end(), [](std::uint32_t c) { return c > 0; });
  for (std::size_t s = 0; used < 2 && s < n; ++s)
    if (counts[s] == 0) counts[s] = 1, ++used;
  std::vector<std::uint32_t> symbols, weight, parent;
  for (;;) {
    symbols.clear();
    for (std::size_t s = 0; s < n; ++s)
      if (counts[s] > 0) symbols.push_back(static_cast<std::uint32_t>(s));
    std::stable_sort(symbols.begin(), symbols.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return counts[a] < counts[b]; });
    const std::size_t m = symbols.size();
    // Leaves 0..m-1 in order of weight, inner nodes after them in the order
    // they are made, which is also the order of their weights.
    weight.assign(2 * m - 1, 0);
    parent.assign(2 * m - 1, 0);
    for (std::size_t i = 0; i < m; ++i) weight[i] = counts[symbols[i]];
    std::size_t leaf = 0, inner = m;
    for (std::size_t next = m; next < 2 * m - 1; ++next) {
      std::size_t pick[2];
      for (std::size_t& p : pick) {
        if (leaf < m && (inner >= next || weight[leaf] <= weight[inner]))
          p = leaf++;
        else
          p = inner++;
      }
      weight[next] = weight[pick[0]] + weight[pick[1]];
      parent[pick[0]] = parent[pick[1]] = static_cast<std::uint32_t>(next);
    }
    std::vector<int> depth(2 * m - 1, 0);
    int deepest = 0;
    for (std::size_t i = 2 * m - 1; i-- > 0;) {
      if (i != 2 * m - 2) depth[i] = depth[parent[i]] + 1;
      deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= max_bits) {
      for (std::size_t i = 0; i < m; ++i) lengths[symbols[i]] = static_cast<std::uint8_t>(depth[i]);
      return;
    }
    for (auto& c : counts)
      if (c > 0) c = (c >> 1) | 1;
  }
}

// Canonical codes for the lengths, bit-reversed: deflate sends codes from
// their first bit, and the bit writer fills from the least significant.
void canonical_codes(const std::uint8_t* lengths, std::size_t n, std::uint16_t* codes) {
  std::array<std::uint16_t, 16> count{}, next{};
  for (std::size_t s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  for (int bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (std::size_t s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    std::uint32_t c = next[len]++, r = 0;
    for (int b = 0; b < len; ++b) r = (r << 1) | ((c >> b) & 1);
    codes[s] = static_cast<std::uint16_t>(r);
  }
}

// The stream's Adler-32 checksum, 32 bytes at a time: over a run of bytes
// b[0..31], s1 grows by their sum and s2 by 32 × s1 before them plus
// sum((32 - i) × b[i]), sums the compiler vectorises. Reduced modulo 65521
// before s2 could overflow, as zlib does every 5552 bytes.
std::uint32_t adler32_of(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
  constexpr std::uint32_t kBase = 65521;
  constexpr std::size_t kRun = 32, kChunk = 173 * kRun;  // 5536 <= 5552
  std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n > 0) {
    std::size_t chunk = std::min(n, kChunk);
    n -= chunk;
    for (; chunk >= kRun; chunk -= kRun, p += kRun) {
      std::uint32_t sum = 0, weighted = 0;
      for (std::size_t i = 0; i < kRun; ++i) sum += p[i], weighted += static_cast<std::uint32_t>(kRun - i) * p[i];
      s2 += static_cast<std::uint32_t>(kRun) * s1 + weighted;
      s1 += sum;
    }
    for (; chunk > 0; --chunk) s1 += *p++, s2 += s1;
    s1 %= kBase, s2 %= kBase;
  }
  return s2 << 16 | s1;
}

// The code lengths of both codes as one list, run-length coded as (symbol,
// extra value): 16 repeats the previous length 3-6 times, 17 and 18 give
// 3-10 and 11-138 zeros.
std::vector<std::pair<std::uint8_t, std::uint8_t>> length_runs(const std::vector<std::uint8_t>& all) {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> runs;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t run = 1;
    while (i + run < all.size() && all[i + run] == all[i]) ++run;
    if (all[i] == 0 && run >= 3) {
      const std::size_t r = std::min<std::size_t>(run, 138);
      runs.emplace_back(r >= 11 ? 18 : 17, static_cast<std::uint8_t>(r >= 11 ? r - 11 : r - 3));
      i += r;
    } else if (all[i] != 0 && run >= 4) {
      runs.emplace_back(all[i], 0);
      const std::size_t r = std::min<std::size_t>(run - 1, 6);
      runs.emplace_back(16, static_cast<std::uint8_t>(r - 3));
      i += 1 + r;
    } else {
      runs.emplace_back(all[i], 0);
      ++i;
    }
  }
  return runs;
}

}  // namespace

struct RowDeflater::Impl {
  std::size_t row_bytes;
  int pixel_bytes;
  Sink sink;
  // The stream's last bytes: at least the window before the row being added.
  std::vector<std::uint8_t> window;
  std::size_t fill = 0;                 // bytes in the window
  std::int64_t base = 0;                // the stream offset of window[0]
  std::vector<std::int64_t> last_seen;  // stream offset of the last place each hash of 4 bytes was seen
  bool has_previous = false, finished = false;
  std::vector<std::uint32_t> tokens;
  std::vector<std::uint8_t> out;
  std::uint64_t bits = 0;
  int bit_count = 0;
  std::uint32_t adler = 1;

  // At most 32 bits at a time; whole words go out as they fill.
  void put(std::uint32_t value, int count) {
    bits |= static_cast<std::uint64_t>(value) << bit_count;
    bit_count += count;
    if (bit_count >= 32) {
      const std::size_t at = out.size();
      out.resize(at + 4);
      const auto word = static_cast<std::uint32_t>(bits);
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data() + at, &word, 4);
      } else {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
      }
      bits >>= 32;
      bit_count -= 32;
    }
  }

  void align() {
    while (bit_count > 0) {
      out.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      bit_count = std::max(0, bit_count - 8);
    }
    bits = 0;
  }

  void hand_on() {
    if (!out.empty()) sink(out.data(), out.size());
    out.clear();
  }

  void match(std::size_t length, std::uint32_t distance) {
    while (length >= kMinMatch) {
      const std::size_t l = std::min<std::size_t>(length, kMaxMatch);
      tokens.push_back(kMatch | static_cast<std::uint32_t>(l - kMinMatch) << 16 | (distance - 1));
      length -= l;
    }
  }

  // The row's tokens: the longer of the match with the row above and the
  // match with the pixel before; where neither gives one, a match with the
  // last place the next four bytes were seen (text repeats its glyphs);
  // else a literal. Matches end with the row.
  void tokenize(std::size_t start) {
    const std::uint8_t* row = window.data() + start;
    const std::size_t n = row_bytes, px = static_cast<std::size_t>(pixel_bytes);
    const bool up = has_previous && n <= kWindow;
    for (std::size_t i = 0; i < n;) {
      std::size_t best = 0;
      std::uint32_t distance = 0;
      if (up) best = match_length(row + i, row + i - n, n - i), distance = static_cast<std::uint32_t>(n);
      if (start + i >= px && best < n - i) {
        const std::size_t l = match_length(row + i, row + i - px, n - i);
        if (l > best) best = l, distance = static_cast<std::uint32_t>(px);
      }
      if (best < kMinMatch && i + 4 <= n) {
        std::uint32_t four;
        std::memcpy(&four, row + i, 4);
        std::int64_t& seen = last_seen[(four * 2654435761u) >> (32 - kHashBits)];
        const std::int64_t here = base + static_cast<std::int64_t>(start + i);
        if (seen >= base && here - seen <= static_cast<std::int64_t>(kWindow)) {
          const std::size_t l = match_length(row + i, window.data() + (seen - base), n - i);
          if (l > best) best = l, distance = static_cast<std::uint32_t>(here - seen);
        }
        seen = here;
      }
      if (best >= kMinMatch) {
        const std::size_t taken = best - best % kMaxMatch + (best % kMaxMatch >= kMinMatch ? best % kMaxMatch : 0);
        match(taken, distance);
        i += taken;
      } else {
        tokens.push_back(row[i++]);
      }
    }
  }

  void block(bool last);
};

void RowDeflater::Impl::block(bool last) {
  std::vector<std::uint32_t> lit_counts(286, 0), dist_counts(30, 0);
  for (const std::uint32_t t : tokens) {
    if (t & kMatch) {
      ++lit_counts[kLengthCodes[(t >> 16) & 0xFF].symbol];
      ++dist_counts[distance_symbol(t & 0xFFFF)];
    } else {
      ++lit_counts[t];
    }
  }
  lit_counts[256] = 1;
  std::array<std::uint8_t, 286 + 30> lengths{};
  code_lengths(lit_counts, 15, lengths.data());
  code_lengths(dist_counts, 15, lengths.data() + 286);
  std::size_t hlit = 286, hdist = 30;
  while (hlit > 257 && lengths[hlit - 1] == 0) --hlit;
  while (hdist > 1 && lengths[286 + hdist - 1] == 0) --hdist;
  std::vector<std::uint8_t> all(lengths.begin(), lengths.begin() + hlit);
  all.insert(all.end(), lengths.begin() + 286, lengths.begin() + 286 + hdist);
  const std::vector<std::pair<std::uint8_t, std::uint8_t>> runs = length_runs(all);
  std::vector<std::uint32_t> cl_counts(19, 0);
  for (const auto& [symbol, extra] : runs) ++cl_counts[symbol];
  std::array<std::uint8_t, 19> cl_lengths{};
  code_lengths(cl_counts, 7, cl_lengths.data());
  std::array<std::uint16_t, 19> cl_codes{};
  canonical_codes(cl_lengths.data(), 19, cl_codes.data());
  static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::size_t hclen = 19;
  while (hclen > 4 && cl_lengths[kOrder[hclen - 1]] == 0) --hclen;

  put(last ? 1 : 0, 1);
  put(2, 2);  // dynamic Huffman codes
  put(static_cast<std::uint32_t>(hlit - 257), 5);
  put(static_cast<std::uint32_t>(hdist - 1), 5);
  put(static_cast<std::uint32_t>(hclen - 4), 4);
  for (std::size_t i = 0; i < hclen; ++i) put(cl_lengths[kOrder[i]], 3);
  for (const auto& [symbol, extra] : runs) {
    put(cl_codes[symbol], cl_lengths[symbol]);
    if (symbol == 16) put(extra, 2);
    if (symbol == 17) put(extra, 3);
    if (symbol == 18) put(extra, 7);
  }

  std::array<std::uint16_t, 286 + 30> codes{};
  canonical_codes(lengths.data(), 286, codes.data());
  canonical_codes(lengths.data() + 286, 30, codes.data() + 286);
  for (const std::uint32_t t : tokens) {
    if (t & kMatch) {
      const LengthCode& l = kLengthCodes[(t >> 16) & 0xFF];
      put(codes[l.symbol], lengths[l.symbol]);
      if (l.extra_bits) put(l.extra, l.extra_bits);
      const std::uint32_t d = t & 0xFFFF;
      const int ds = distance_symbol(d);
      put(codes[286 + ds], lengths[286 + ds]);
      if (ds >= 4) {
        const int extra_bits = ds / 2 - 1;
        put(d & ((1u << extra_bits) - 1), extra_bits);
      }
    } else {
      put(codes[t], lengths[t]);
    }
  }
  put(codes[256], lengths[256]);
  tokens.clear();
}

RowDeflater::RowDeflater(std::size_t row_bytes, int pixel_bytes, Sink sink) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.row_bytes = row_bytes;
  d.pixel_bytes = std::max(1, pixel_bytes);
  d.sink = std::move(sink);
  d.window.resize(kWindow + std::max<std::size_t>(4 * row_bytes, 1 << 16));
  d.last_seen.assign(std::size_t{1} << kHashBits, -1);
  d.tokens.reserve(kBlockTokens + row_bytes);
  d.out.reserve(kFlushBytes + 4096);
  d.out.push_back(0x78);  // deflate, 32 KB window
  d.out.push_back(0x01);  // fastest; the header checksum holds
}

RowDeflater::~RowDeflater() = default;

std::uint8_t* RowDeflater::row() {
  Impl& d = *impl_;
  if (d.window.size() - d.fill < d.row_bytes) {
    // Keep the last window's worth, which holds the row above.
    const std::size_t keep = std::min(d.fill, kWindow);
    std::memmove(d.window.data(), d.window.data() + d.fill - keep, keep);
    d.base += static_cast<std::int64_t>(d.fill - keep);
    d.fill = keep;
  }
  return d.window.data() + d.fill;
}

void RowDeflater::add_row() {
  Impl& d = *impl_;
  std::uint8_t* added = row();
  d.adler = adler32_of(d.adler, added, d.row_bytes);
  d.tokenize(d.fill);
  d.fill += d.row_bytes;
  d.has_previous = true;
  if (d.tokens.size() >= kBlockTokens) d.block(false);
  if (d.out.size() >= kFlushBytes) d.hand_on();
}

void RowDeflater::finish() {
  Impl& d = *impl_;
  if (d.finished) return;
  d.finished = true;
  if (d.tokens.empty()) {
    d.put(1, 1);  // a last block with fixed codes and nothing but its end
    d.put(1, 2);
    d.put(0, 7);
  } else {
    d.block(true);
  }
  d.align();
  for (int shift = 24; shift >= 0; shift -= 8) d.out.push_back(static_cast<std::uint8_t>(d.adler >> shift));
  d.hand_on();
}

}  // namespace well
