#pragma once

#include <optional>
#include <string>

#include "json/json.h"

namespace quorex::metadata {

// Whether a sidecar tool was found, where, its version text, and whether it is the one
// installed beside the program.
struct MediaToolStatus {
  bool available = false;
  std::optional<std::string> path;
  std::optional<std::string> version;
  bool bundled = false;

  friend bool operator==(const MediaToolStatus&, const MediaToolStatus&) = default;
};

inline auto json_description(json::Tag<MediaToolStatus>) {
  return json::record<MediaToolStatus>("MediaToolStatus", json::required("available", &MediaToolStatus::available),
                                       json::optional("path", &MediaToolStatus::path),
                                       json::optional("version", &MediaToolStatus::version),
                                       json::required("bundled", &MediaToolStatus::bundled));
}

}  // namespace quorex::metadata
