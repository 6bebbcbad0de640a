// Number forms shared by every file and console line the system writes.
//
// real_form   shortest text that reads back to the same double, always with a
//             point or an exponent (10.0, 0.24, 1e-05, 1e+16).
// round_to    rounds the exact binary value to n decimals, ties to even.
// rounded     real_form(round_to(v, n)), for computed cells of files: raises
//             Error for inf and nan, which no file may carry.
// fixed       exactly n decimals, correctly rounded, sign of -0.0 kept.
// parse_number  reads a decimal text the way the system's readers accept it:
//             blanks around it allowed, finite values only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace well {

std::string real_form(double v);
double round_to(double v, int ndigits);
std::string rounded(double v, int ndigits);
std::string fixed(double v, int decimals);
std::string int_form(std::int64_t v);

// Round half to even to a whole number (as the plot's depth labels need).
double round_half_even(double v);

std::optional<double> parse_number(std::string_view text);
// True when the text is an optional sign followed by digits only.
bool is_integer_text(std::string_view text);

}  // namespace well
