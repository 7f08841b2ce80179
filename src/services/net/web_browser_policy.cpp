/*
 * Decides what a web view may do with an address and names the files it downloads. The navigation
 * functions look at the scheme alone, apart from about:blank, and expect a serialised address,
 * since url_scheme strips nothing. For a download, the last path segment is cleaned and shortened
 * into a name, then choose_web_browser_download_path looks for a free path in the folder given.
 * The file system is only looked at, never written to.
 */
#include "services/net/web_browser_policy.h"

#include <cstdlib>
#include <system_error>

#include "core/file_name_characters.h"
#include "core/unicode.h"
#include "platform/known_folders.h"
#include "services/net/web_url.h"

namespace quorex::net {

namespace fs = std::filesystem;

namespace {

// The text after the last "/" of the path, still percent-encoded; none for an address
// whose path is not made of segments.
std::optional<std::string> last_path_segment(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  auto path_start = rest.find('/');
  if (path_start == std::string_view::npos) return std::string();
  std::string_view path = rest.substr(path_start);
  auto end = path.find_first_of("?#");
  if (end != std::string_view::npos) path = path.substr(0, end);
  // The path begins with "/", so rfind finds one: "/a/b.zip?x=1" is cut to "/a/b.zip" and gives
  // "b.zip", while "/a/" gives an empty string.
  return std::string(path.substr(path.rfind('/') + 1));
}

// The first `count` UTF-8 characters of `text`.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  std::size_t seen = 0;
  while (i < text.size() && seen < count) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length: 0xE2 >> 4 is 0xE, so three bytes. A stray byte counts as one
    // character, and the min keeps a sequence cut short from running past the end.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i += std::min(length, text.size() - i);
    ++seen;
  }
  return std::string(text.substr(0, i));
}

bool taken(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone still counts as taken.
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

NavigationDecision allow_web_browser_navigation(std::string_view url) {
  std::string scheme = url_scheme(url);
  if (scheme == "http" || scheme == "https") return {true, std::nullopt};
  // The comparison is exact: "about:blank#x" is refused.
  if (scheme == "about") return {url == "about:blank", std::nullopt};
  if (scheme == "mailto" || scheme == "tel") return {false, std::string(url)};
  return {false, std::nullopt};
}

std::optional<std::string> web_browser_new_window_url(std::string_view url) {
  std::string scheme = url_scheme(url);
  if (scheme == "http" || scheme == "https") return std::string(url);
  return std::nullopt;
}

std::string web_browser_download_name(std::string_view url) {
  auto segment = last_path_segment(url);
  if (!segment) return "download";
  std::string replaced;
  replace_file_name_characters(*segment, "-", replaced);
  std::string_view trimmed = trim_unicode_space(replaced);
  while (trimmed.starts_with('.')) trimmed.remove_prefix(1);
  std::string name = first_characters(trimmed, 200);
  return name.empty() ? "download" : name;
}

std::optional<fs::path> web_browser_downloads_dir() {
  if (const char* dir = std::getenv("XDG_DOWNLOAD_DIR"); dir != nullptr && dir[0] == '/') return fs::path(dir);
  return platform::known_folder(platform::KnownFolder::Downloads);
}

std::optional<fs::path> choose_web_browser_download_path(const fs::path& dir, std::string_view url) {
  const std::string name = web_browser_download_name(url);
  fs::path first = dir / name;
  if (!taken(first)) return first;
  // Only the last dot splits the name: "a.tar.gz" gives "a.tar (1).gz".
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  std::string stem = has_extension ? name.substr(0, dot) : name;
  std::string extension = has_extension ? name.substr(dot) : std::string();
  if (stem.empty()) stem = "download";
  for (int i = 1; i <= 9999; ++i) {
    fs::path candidate = dir / (stem + " (" + std::to_string(i) + ")" + extension);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace quorex::net
