/*
 * Copies valid text unchanged and lets GLib repair the rest, freeing GLib's buffer once it is
 * copied.
 */
#include "core/utf8_lossy.h"

#include <glib.h>

#include "core/utf8.h"

namespace quorex {

std::string utf8_lossy(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = valid;
  g_free(valid);
  return out;
}

}  // namespace quorex
