#include "core/unicode.h"

#include <glib.h>

namespace quorex {

std::string to_lower_full(std::string_view text) {
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out = lower ? lower : std::string(text);
  g_free(lower);
  return out;
}

}  // namespace quorex
