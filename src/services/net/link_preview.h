#pragma once

// The preview of a pasted web address: the page's title, description, image and icon.

#include <concepts>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::net {

struct LinkPreview {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> image;
  std::optional<std::string> favicon;
  friend bool operator==(const LinkPreview&, const LinkPreview&) = default;
};

template <std::same_as<LinkPreview> T>
auto json_description(json::Tag<T>) {
  using L = T;
  return json::record<L>("LinkPreview", json::optional("title", &L::title),
                         json::optional("description", &L::description), json::optional("image", &L::image),
                         json::optional("favicon", &L::favicon));
}

inline constexpr std::size_t kLinkPreviewMaxBytes = 1'048'576;

struct LinkPreviewLimits {
  std::chrono::milliseconds total{15'000};
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds stall{10'000};
};

// The five entity replacements, one pass after another.
std::string unescape_html_entities(std::string_view text);

// The whole extraction from a page's decoded text; never fails.
LinkPreview parse_link_preview(std::string_view page_url, std::string_view html);

// Fetches `url` (http or https; at most 5 redirects, 1 MiB, 15 s) and previews it.
Result<LinkPreview> fetch_link_preview(std::string url, const LinkPreviewLimits& limits = {});

}  // namespace quorex::net
