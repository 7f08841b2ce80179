/*
 * Provides strict less-than comparisons of UTF-8 texts, by raw bytes or after full lower-casing.
 */
#include "folder_store/workspace_access/result_order.h"

#include <string>

#include "core/unicode.h"

namespace quorex::folder_store {

bool byte_order_less(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char.
  return a.compare(b) < 0;
}

bool folded_order_less(std::string_view a, std::string_view b) {
  return byte_order_less(to_lower_full(a), to_lower_full(b));
}

bool folded_exact_order_less(std::string_view a, std::string_view b) {
  const std::string fa = to_lower_full(a);
  const std::string fb = to_lower_full(b);
  // Only equal folded texts reach the exact comparison: `Zed` and `zed` fold alike, and `Zed`
  // comes first because `Z` is the smaller byte.
  if (fa != fb) return byte_order_less(fa, fb);
  return byte_order_less(a, b);
}

}  // namespace quorex::folder_store
