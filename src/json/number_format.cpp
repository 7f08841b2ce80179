/*
 * Turns doubles into decimal text in two steps: shortest_digits extracts the digits and exponent,
 * then append_plain or append_exponent lays them out. Both public functions deal with sign, zero
 * and non-finite values first, so the helpers see finite, positive magnitudes.
 */
#include "json/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quorex::json {
namespace {

// Shortest round-trip digits of a finite, non-zero |value| and the decimal exponent of
// the first digit: value = 0.d1d2d3... * 10^(exponent + 1).
struct Digits {
  // Holds no point and no sign: 12.5 is "125" with exponent 1.
  std::string digits;
  int exponent = 0;
};

Digits shortest_digits(double magnitude) {
  char buf[64];
  // The shortest scientific form of a double takes at most 24 characters, so the buffer suffices.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  auto e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  // atoi accepts the sign and the leading zero of an exponent such as "-07".
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

void append_plain(std::string& out, const Digits& d) {
  int point = d.exponent + 1;  // digits before the decimal point
  int count = static_cast<int>(d.digits.size());
  // 0.0015 has digits "15" and exponent -3, so point is -2 and two zeros follow "0.".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else if (point >= count) {
    // 1500 has digits "15" and point 4: two zeros pad it to "1500", then ".0" marks it as floating
    // point.
    out += d.digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(d.digits, static_cast<std::size_t>(point));
  }
}

void append_exponent(std::string& out, const Digits& d) {
  out += d.digits[0];
  // A single digit gets no point: "1e+16", but "1.5e-7".
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += d.exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(d.exponent));
}

}  // namespace

std::string format_f64(double value) {
  if (!std::isfinite(value)) return "null";
  std::string out;
  // signbit also catches negative zero, which a comparison with 0 would miss; it prints "-0.0".
  if (std::signbit(value)) out += '-';
  double magnitude = std::fabs(value);
  // Zero lies below 1e-5 and would otherwise come out as "0e+0".
  if (magnitude == 0) return out + "0.0";
  Digits d = shortest_digits(magnitude);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    append_plain(out, d);
  } else {
    append_exponent(out, d);
  }
  return out;
}

std::string format_f64_plain(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) out += '-';
  double magnitude = std::fabs(value);
  if (magnitude == 0) return out + "0.0";
  append_plain(out, shortest_digits(magnitude));
  return out;
}

}  // namespace quorex::json
