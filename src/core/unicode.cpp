/*
 * Lower-cases UTF-8 text through GLib, with a shortcut for pure ASCII, and measures or trims
 * Unicode white space by comparing whole byte sequences from a table.
 */
#include "core/unicode.h"

#include <glib.h>

#include <algorithm>

namespace quorex {

std::string to_lower_full(std::string_view text) {
  // ASCII text lower-cases letter by letter.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  // GLib allocates the result, so it is copied and then freed; g_free accepts null.
  gchar* lower = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out = lower ? lower : std::string(text);
  g_free(lower);
  return out;
}

namespace {

// Unicode White_Space, as UTF-8 sequences.
constexpr std::string_view kWhiteSpace[] = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

}  // namespace

std::size_t leading_unicode_space(std::string_view text) {
  std::size_t at = 0;
  // Passes repeat until one matches nothing, since the table's order need not be the text's. For "
  // \tx" the first pass takes the space, the second the tab, and the third ends the loop at 2.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto ws : kWhiteSpace) {
      if (text.substr(at).starts_with(ws)) {
        at += ws.size();
        changed = true;
      }
    }
  }
  return at;
}

std::string_view trim_unicode_space(std::string_view text) {
  text.remove_prefix(leading_unicode_space(text));
  for (bool changed = true; changed;) {
    changed = false;
    for (auto ws : kWhiteSpace) {
      // Each table entry starts with an ASCII or lead byte, so in valid UTF-8 a match cannot begin
      // inside another character.
      if (text.ends_with(ws)) {
        text.remove_suffix(ws.size());
        changed = true;
      }
    }
  }
  return text;
}

}  // namespace quorex
