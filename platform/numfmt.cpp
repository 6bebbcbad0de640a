/*
 * Converts doubles to text and back without depending on the locale. Output rests on two
 * conversions: shortest_digits, which real_form lays out as plain or exponent notation, and fixed,
 * which gives a set number of decimals. Rounding goes through text as well: round_to reads back
 * what fixed wrote, and rounded passes that result to real_form.
 */
#include "numfmt.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "error.h"

namespace well {
namespace {

// Shortest round-trip digits and the decimal exponent of the first digit.
struct Digits {
  bool negative = false;
  std::string digits;  // no leading zeros, at least one digit
  int exp10 = 0;
};

// Takes the scientific form apart: 0.00024 is written 2.4e-04, giving digits "24" and exponent -4.
// The value must be finite, as inf and nan have no exponent to find; real_form sorts them out
// first.
Digits shortest_digits(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, res.ptr);
  Digits d;
  std::size_t i = 0;
  if (s[i] == '-') {
    d.negative = true;
    ++i;
  }
  std::size_t e = s.find('e');
  for (std::size_t k = i; k < e; ++k)
    if (s[k] != '.') d.digits += s[k];
  d.exp10 = std::stoi(s.substr(e + 1));
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

}  // namespace

std::string real_form(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Both zeros compare equal to 0, so only signbit can tell -0.0.
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  Digits d = shortest_digits(v);
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  // Plain notation from 0.0001 to below 1e16, in three layouts: 0.00024 gets three zeros after the
  // point, 500 (digit "5", exponent 2) is filled up to 500.0, and 12.5 is split after its second
  // digit.
  if (d.exp10 >= -4 && d.exp10 < 16) {
    if (d.exp10 < 0) {
      out += "0." + std::string(static_cast<std::size_t>(-d.exp10 - 1), '0') + d.digits;
    } else if (d.exp10 + 1 >= n) {
      out += d.digits + std::string(static_cast<std::size_t>(d.exp10 + 1 - n), '0') + ".0";
    } else {
      out += d.digits.substr(0, d.exp10 + 1) + "." + d.digits.substr(d.exp10 + 1);
    }
    return out;
  }
  out += d.digits.substr(0, 1);
  if (n > 1) out += "." + d.digits.substr(1);
  int e = d.exp10;
  out += e < 0 ? "e-" : "e+";
  std::string es = std::to_string(std::abs(e));
  // The exponent has at least two digits: 1e-05, but 1e+100.
  if (es.size() < 2) es = "0" + es;
  return out + es;
}

std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Large enough for 1e308 with many decimals.
  std::string buf(400 + static_cast<std::size_t>(decimals), '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) throw std::runtime_error("number formatting failed");
  return std::string(buf.data(), res.ptr);
}

// Rounding the decimal text avoids the error of scaling by a power of ten: 2.675 is stored
// slightly below that value, so two decimals give 2.67.
double round_to(double v, int ndigits) {
  if (!std::isfinite(v)) return v;
  std::string text = fixed(v, ndigits);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  if (text[0] == '-' && out == 0) out = -0.0;
  return out;
}

std::string rounded(double v, int ndigits) {
  // A computed cell of a file: inf or nan there would be read back as text,
  // or as undefined positions by whoever trusts the file.
  if (!std::isfinite(v)) throw Error("计算结果超出可表示的数值范围，无法写入文件（输入的深度或尺寸过大？）");
  return real_form(round_to(v, ndigits));
}

std::string int_form(std::int64_t v) { return std::to_string(v); }

double round_half_even(double v) { return round_to(v, 0); }

std::optional<double> parse_number(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts no plus. A second sign is refused
  // below, or "+-5" would be read as a number.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double out = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  // The whole text must be used up, so "12m" is refused, and so is a number outside the range of a
  // double.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  // NaN and infinities would only turn into undefined drawing positions.
  if (!std::isfinite(out)) return std::nullopt;
  return negative ? -out : out;
}

// Judges the form only: blanks, a lone sign and empty text fail, while any number of digits
// passes, even beyond 64 bits.
bool is_integer_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace well
