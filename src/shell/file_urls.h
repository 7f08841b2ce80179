#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorex::shell {

// file://[localhost]/a/b%20c → /a/b c. Nothing for another scheme, a remote host, or a
// URL whose decoded path would not name exactly one local file.
std::optional<std::string> file_url_to_path(std::string_view url);

// /a/b c → file:///a/b%20c: every byte but the unreserved ones, the sub-delimiters, ":", "@"
// and "/" percent-encoded, as the desktop writes them. `path` is absolute.
std::string path_to_file_url(std::string_view path);

// A text/uri-list of `paths`: their file URLs, each ended by CRLF.
std::string file_uri_list(const std::vector<std::string>& paths);

// The local paths of a text/uri-list: one URI a line (CRLF or LF), "#" lines are comments.
// URIs that name no local file are left out.
std::vector<std::string> uri_list_paths(std::string_view uri_list);

}  // namespace quorex::shell
