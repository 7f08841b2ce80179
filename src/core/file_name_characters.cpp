/*
 * Copies text byte by byte, putting the replacement in place of each forbidden character. Input
 * may hold broken UTF-8, since no step needs a full decode.
 */
#include "core/file_name_characters.h"

namespace quorex {

void replace_file_name_characters(std::string_view text, std::string_view replacement, std::string& out) {
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += replacement;
      continue;
    }
    if (byte < 0x80) {
      if (std::string_view(R"("*/:<>?\|)").find(static_cast<char>(byte)) != std::string_view::npos) {
        out += replacement;
      } else {
        out += static_cast<char>(byte);
      }
      continue;
    }
    // U+0080..U+009F are the two-byte sequences C2 80 to C2 9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += replacement;
        // Skips the second byte, so the pair C2 85 yields one replacement, not two.
        ++i;
        continue;
      }
    }
    // Bytes of longer sequences land here, as does a C2 that ends the text.
    out += static_cast<char>(byte);
  }
}

}  // namespace quorex
