#pragma once

#include <string>

namespace quorex::json {

// The notation numbers are written in: shortest round-trip digits, plain notation for
// magnitudes in [1e-5, 1e16) (integral values keep ".0"), exponent notation with a signed
// exponent otherwise ("1e+16", "1.5e-7"); a value that is not finite gives "null".
std::string format_f64(double value);

// The same digits always in plain positional notation ("100000000000000000000.0"),
// as used when a message names a floating-point value; not-finite values read "NaN", "inf".
std::string format_f64_plain(double value);

}  // namespace quorex::json
