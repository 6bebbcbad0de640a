/*
 * Walks text one UTF-8 sequence at a time to check, mend or print it. The three public functions
 * all step with sequence_length, so they agree on what is valid: a positive length is consumed
 * whole, while 0 ends the check or costs exactly one byte. The console form also decodes a
 * sequence to decide whether it is copied or spelled out.
 */
#include "text.h"

#include <cstdint>

namespace well {
namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when none starts there.
std::size_t sequence_length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char c = byte(0);
  const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || at + len > s.size()) return 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII.
  if (len == 2 && c < 0xC2) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  // Refuses overlong forms (E0 followed by less than A0) and the surrogates U+D800 to U+DFFF (ED
  // followed by A0 or more).
  if (len == 3 && ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) >= 0xA0))) return 0;
  // Refuses overlong forms below U+10000 and values above U+10FFFF.
  if (len == 4 && ((c == 0xF0 && byte(1) < 0x90) || (c == 0xF4 && byte(1) >= 0x90) || c > 0xF4)) return 0;
  return len;
}

std::uint32_t code_point(std::string_view s, std::size_t at, std::size_t len) {
  const auto c = static_cast<unsigned char>(s[at]);
  // The lead byte gives the top bits and each later byte six more: E4 BA 95 goes 0x4, 0x13A,
  // 0x4E95. The sequence must already have passed sequence_length.
  std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  return cp;
}

bool shown_as_escape(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

std::string escape(std::uint32_t cp) {
  static const char* hex = "0123456789abcdef";
  if (cp == '\n') return "\\n";
  if (cp == '\r') return "\\r";
  if (cp == '\t') return "\\t";
  if (cp < 0x80) return std::string("\\x") + hex[cp >> 4] + hex[cp & 15];
  // Four digits are enough, since shown_as_escape accepts nothing above U+2069.
  std::string out = "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(cp >> shift) & 15];
  return out;
}

const char* const kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequence_length(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string with_replacement_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequence_length(text, i);
    if (len == 0) {
      out += kReplacement;
      // Moving on by one byte lets a valid character right after a broken one survive; a cut-off
      // E4 BA gives two marks.
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string escaped_for_console(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequence_length(text, i);
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    const std::uint32_t cp = code_point(text, i, len);
    if (shown_as_escape(cp))
      out += escape(cp);
    else
      out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace well
