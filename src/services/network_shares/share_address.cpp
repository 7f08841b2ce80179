#include "services/network_shares/share_address.h"

#include <algorithm>
#include <charconv>

#include "core/percent_encoding.h"
#include "core/unicode.h"
#include "services/network_mount/share_url.h"

namespace quorex::network_shares {

namespace {

std::string slashes_forward(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string join_share(const std::string& first, const std::string& second) {
  if (!first.empty() && !second.empty()) return first + "/" + second;
  return first.empty() ? second : first;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint16_t> read_port(std::string_view text, bool allow_plus) {
  if (allow_plus && text.starts_with('+')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

struct Parsed {
  std::string host_text;
  std::string share_text;
  std::optional<HostAndPort> final_host;  // set by the scheme form
};

std::optional<Parsed> scheme_form(std::string_view text, const std::string& share_field) {
  for (std::string_view scheme : {"smb://", "SMB://", "cifs://", "CIFS://"}) {
    if (!text.starts_with(scheme)) continue;
    const std::string_view rest = text.substr(scheme.size());
    const auto slash = rest.find('/');
    // Without a "/" the whole rest is the server, so "smb://nas" with a share field works.
    const std::string_view server = trim_unicode_space(rest.substr(0, slash));
    HostAndPort split = split_host_and_port(server);
    if (split.gave_up || split.host.empty()) return std::nullopt;
    const std::string path = slash == std::string_view::npos ? "" : normalise_share_text(rest.substr(slash + 1));
    return Parsed{std::string(server), join_share(path, share_field), std::move(split)};
  }
  return std::nullopt;
}

std::optional<Parsed> unc_form(std::string_view text, const std::string& share_field) {
  if (text.size() < 2 || !(text.starts_with("\\\\") || text.starts_with("//"))) return std::nullopt;
  const std::string rest = slashes_forward(text.substr(2));
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string_view host = trim_unicode_space(std::string_view(rest).substr(0, slash));
  if (host.empty()) return std::nullopt;
  return Parsed{std::string(host), join_share(normalise_share_text(rest.substr(slash + 1)), share_field), {}};
}

std::optional<Parsed> path_form(std::string_view text, const std::string& share_field) {
  const std::string forward = slashes_forward(text);
  const auto slash = forward.find('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  const std::string_view host = trim_unicode_space(std::string_view(forward).substr(0, slash));
  const std::string share = normalise_share_text(forward.substr(slash + 1));
  if (host.empty() || share.empty()) return std::nullopt;
  return Parsed{std::string(host), join_share(share, share_field), {}};
}

}  // namespace

std::string normalise_share_text(std::string_view text) {
  text = trim_unicode_space(text);
  while (text.starts_with('/')) text.remove_prefix(1);
  while (text.ends_with('/')) text.remove_suffix(1);
  return slashes_forward(text);
}

HostAndPort split_host_and_port(std::string_view text) {
  HostAndPort out;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return {std::string(text), std::nullopt, true};
    out.host = text.substr(1, close - 1);
    const std::string_view after = text.substr(close + 1);
    if (after.size() > 1 && after.starts_with(':')) out.port = read_port(after.substr(1), true);
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos &&
                                                 read_port(text.substr(colon + 1), false)) {
    out.host = text.substr(0, colon);
    out.port = read_port(text.substr(colon + 1), false);
  } else {
    out.host = text;
  }
  out.host = to_lower_full(out.host);
  return out;
}

Result<ShareAddress> resolve_share_address(const MountNetworkShareRequest& request) {
  const std::string share_field = normalise_share_text(request.share);
  const std::string_view host = trim_unicode_space(request.host);
  std::optional<Parsed> parsed = scheme_form(host, share_field);
  if (!parsed) parsed = unc_form(host, share_field);
  if (!parsed) parsed = path_form(host, share_field);
  if (!parsed) parsed = Parsed{std::string(host), share_field, {}};

  const std::string_view host_text = trim_unicode_space(parsed->host_text);
  if (host_text.empty()) return fail("Server address is required.");
  HostAndPort split = parsed->final_host ? *parsed->final_host : split_host_and_port(host_text);
  if (request.port) split.port = request.port;
  ShareAddress address;
  address.host = std::move(split.host);
  address.port = split.port;
  address.share = normalise_share_text(parsed->share_text);
  if (address.share.empty()) return fail("Include the share in the server address (e.g. smb://nas.local/media).");
  address.url = network_mount::build_smb_share_url(address.host, address.share, address.port);
  return address;
}

std::optional<std::string> share_url_of_uri(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = to_lower_full(uri.substr(0, scheme_end));
  if (scheme != "smb") return std::nullopt;
  std::string_view rest = uri.substr(scheme_end + 3);
  const auto path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  std::string_view path = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const HostAndPort split = split_host_and_port(percent_decode(authority));
  const std::string share = normalise_share_text(percent_decode(path));
  if (split.gave_up || split.host.empty() || share.empty()) return std::nullopt;
  return network_mount::build_smb_share_url(split.host, share, split.port);
}

}  // namespace quorex::network_shares
