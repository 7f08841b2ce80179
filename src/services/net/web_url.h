#pragma once

// Web addresses as the web-browser views and link previews read them: parsed and written with
// libcurl's URL API, with the host lower-cased and made ASCII (IDNA), the scheme's default port
// dropped and the parse failures named as the URL standard names them.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorex::net {

// The absolute URL `text` in its serialised form, or why it is none ("relative URL without a
// base", "empty host", "invalid port number", "invalid IPv4 address", "invalid IPv6 address",
// "invalid domain character", "invalid international domain name"). Any scheme.
Result<std::string> parse_url(std::string_view text);

// The lower-case scheme of a serialised URL.
std::string url_scheme(std::string_view url);

// `parse_url`, for http and https only: another scheme answers
// "Unsupported Web Browser URL: <text as received>".
Result<std::string> parse_web_browser_url(std::string_view text);

// Whether `text` parses as an http or https URL.
bool is_http_url(std::string_view text);

// `reference` made absolute against `page`, or none when either cannot be parsed.
std::optional<std::string> resolve_link_preview_url(std::string_view page, std::string_view reference);

// `text` with every byte but ASCII letters, digits and "-._~" written as %XX.
std::string percent_encode_component(std::string_view text);

}  // namespace quorex::net
