/*
 * Decides by plain character tests which plug-in ids and package file names are accepted. The two
 * validate functions return an empty Status on success and otherwise a message holding the refused
 * text. split and first_characters are the text helpers behind them.
 */
#include "services/plugins/plugin_rules.h"

#include <vector>

namespace quorex::services::plugins {

namespace {

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_alnum(char c) { return lower(c) || digit(c) || (c >= 'A' && c <= 'Z'); }

}  // namespace

// The pieces are views into `text`, which must outlive them. "a//b" gives "a", "" and "b", and an
// empty text gives one empty piece, so the result is never empty.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Exactly one dot is allowed. "acme.my-tool" splits into "acme" and "my-tool" and passes; "acme.x"
// fails because the name needs two characters, and "a.bb.c" fails on its second dot.
bool is_valid_plugin_id(std::string_view id) {
  const auto dot = id.find('.');
  if (dot == std::string_view::npos || id.find('.', dot + 1) != std::string_view::npos) return false;
  const auto vendor = id.substr(0, dot);
  const auto name = id.substr(dot + 1);
  if (vendor.empty() || !lower(vendor.front())) return false;
  for (char c : vendor) {
    if (!lower(c) && !digit(c)) return false;
  }
  if (name.size() < 2 || !lower(name.front())) return false;
  for (char c : name) {
    if (!lower(c) && !digit(c) && c != '-') return false;
  }
  return name.back() != '-';
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before
    // a lead byte. For "éa" and a count of 1, the loop stops at index 2 and returns both bytes of
    // "é".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) break;
  }
  return std::string(text.substr(0, i));
}

Status validate_plugin_id(std::string_view id) {
  if (is_valid_plugin_id(id)) return {};
  return fail("Invalid plugin id format: " + first_characters(id, 64));
}

Status validate_install_filename(std::string_view name) {
  // Two dots in a row are refused wherever they stand, so "main..js" fails as well as
  // "../main.js".
  if (name.empty() || name.find("..") != std::string_view::npos) {
    return fail("Invalid install filename: " + std::string(name));
  }
  if (name == "manifest.json" || name == "main.js" || name == "styles.css") return {};
  const auto parts = split(name, '/');
  // Exactly three pieces are needed: "themes/dark/theme.css" passes, while "themes/a/b/theme.css"
  // has four and falls through to the separator error below.
  if (parts.size() == 3 && parts[0] == "themes" && (parts[2] == "theme.json" || parts[2] == "theme.css")) {
    const auto slug = parts[1];
    if (slug.empty() || slug.find('\\') != std::string_view::npos) {
      return fail("Invalid theme slug: " + std::string(slug));
    }
    for (char c : slug) {
      if (!ascii_alnum(c) && c != '-' && c != '_') return fail("Invalid theme slug characters: " + std::string(slug));
    }
    return {};
  }
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return fail("Invalid install filename: " + std::string(name));
  }
  return fail(
      "Install filename not allowed (must be one of [\"manifest.json\", \"main.js\", \"styles.css\"] or "
      "themes/<slug>/theme.json|theme.css): " +
      std::string(name));
}

}  // namespace quorex::services::plugins
