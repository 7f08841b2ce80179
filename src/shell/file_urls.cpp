/*
 * Converts between absolute local paths and file URLs, singly and as URI lists. Reading is strict:
 * a URL that is not local, or whose decoded path would be ambiguous or not UTF-8, gives nothing,
 * and a list leaves such lines out. Writing escapes every byte that reading would treat specially,
 * so a valid path survives the round trip.
 */
#include "shell/file_urls.h"

#include "core/percent_encoding.h"
#include "core/utf8.h"

namespace quorex::shell {

namespace {

// Matches "file:" in any letter case; the colon at index 4 rules out longer schemes such as
// "files:".
bool starts_with_file_scheme(std::string_view url) {
  if (url.size() < 5 || url[4] != ':') return false;
  constexpr std::string_view kFile = "file";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kFile[i]) return false;
  }
  return true;
}

// Removing a trailing carriage return as well lets lists be split on the newline alone, whether
// their lines end in LF or CRLF.
std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> file_url_to_path(std::string_view url) {
  if (!starts_with_file_scheme(url)) return std::nullopt;
  std::string_view rest = url.substr(5);
  // Cut before decoding, so that %3F and %23 remain characters of a file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string_view host;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    host = rest.substr(0, slash);
    // A host with no slash after it leaves no path, which the check for a leading slash then
    // refuses.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!host.empty() && host != "localhost") return std::nullopt;
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path;
  // Starts past the leading slash. Splitting on the raw slashes before decoding is what makes an
  // encoded one (%2F) detectable inside a segment.
  std::size_t start = 1;
  while (true) {
    auto end = rest.find('/', start);
    auto segment = percent_decode(rest.substr(start, end == std::string_view::npos ? rest.npos : end - start));
    // A decoded separator or NUL would change which file the path names.
    if (segment.find('/') != std::string::npos || segment.find('\0') != std::string::npos) return std::nullopt;
    path += '/';
    path += segment;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Checked on the joined path, after decoding, because escapes can produce any bytes.
  if (!is_valid_utf8(path)) return std::nullopt;
  return path;
}

std::string path_to_file_url(std::string_view path) {
  constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // Works byte by byte, and unsigned so that the shift gives an index from 0 to 15: the two bytes
  // of "é", C3 and A9, become %C3%A9. The characters "%", "?" and "#" are not in the kept set and
  // are escaped too.
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string file_uri_list(const std::vector<std::string>& paths) {
  std::string list;
  for (const auto& path : paths) {
    list += path_to_file_url(path);
    list += "\r\n";
  }
  return list;
}

std::vector<std::string> uri_list_paths(std::string_view uri_list) {
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    auto end = uri_list.find('\n');
    auto line = trim_ascii(uri_list.substr(0, end));
    // Moves on before the line is judged, so the skip below cannot loop on the same line. A last
    // line without a newline is still read.
    uri_list = end == std::string_view::npos ? std::string_view() : uri_list.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    // Lines that are not local file URLs are passed over without an error, so the result can be
    // empty even for a list with lines.
    if (auto path = file_url_to_path(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace quorex::shell
