#pragma once

// A small parser of absolute URLs after the WHATWG URL Standard, for formula links: special
// schemes with hosts (UTS #46 through ICU, IPv4 and IPv6), the others with opaque paths.

#include <optional>
#include <string>
#include <string_view>

namespace quorex::formula {

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string href;    // the serialization
};

// None when `text` is not an absolute URL.
std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

}  // namespace quorex::formula
