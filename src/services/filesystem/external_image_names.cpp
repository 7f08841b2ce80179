/*
 * Derives file names for an image, from its URL with libcurl's URL parser or from its MIME type
 * with a fixed table; both functions give nothing when no name is found.
 */
#include "services/filesystem/external_image_names.h"

#include <curl/curl.h>

#include <memory>

namespace quorex {

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> file_name_from_url(std::string_view url) {
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed) return std::nullopt;
  const std::string text(url);
  // The flag lets through schemes libcurl does not support, so a name found here does not mean the
  // URL can be fetched.
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  char* raw_path = nullptr;
  // Without the decode flag "a%20b.png" keeps its escape. The string is allocated by libcurl,
  // hence the copy and curl_free below.
  if (curl_url_get(parsed.get(), CURLUPART_PATH, &raw_path, 0) != CURLUE_OK || raw_path == nullptr) {
    return std::nullopt;
  }
  std::string path(raw_path);
  curl_free(raw_path);
  std::string_view rest = path;
  // Each round cuts at the last slash: "/img/cat.png/" first gives an empty segment, then
  // "cat.png". A path of "/" runs empty and gives none.
  while (!rest.empty()) {
    const auto slash = rest.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (!segment.empty()) return std::string(segment);
    if (slash == std::string_view::npos) break;
    rest = rest.substr(0, slash);
  }
  return std::nullopt;
}

std::optional<std::string> dropped_image_file_name(std::string_view mime_type) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"image/png", "dropped-image.png"},     {"image/gif", "dropped-image.gif"},
      {"image/bmp", "dropped-image.bmp"},     {"image/apng", "dropped-image.apng"},
      {"image/avif", "dropped-image.avif"},   {"image/heic", "dropped-image.heic"},
      {"image/heif", "dropped-image.heif"},   {"image/jpeg", "dropped-image.jpg"},
      {"image/tiff", "dropped-image.tiff"},   {"image/webp", "dropped-image.webp"},
      {"image/svg+xml", "dropped-image.svg"},
  };
  // The whole text must match, so "IMAGE/JPEG" gives "dropped-image.jpg" but "image/png; q=1"
  // gives none.
  const std::string lower = ascii_lower(mime_type);
  for (const auto& [type, name] : kNames) {
    if (lower == type) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace quorex
