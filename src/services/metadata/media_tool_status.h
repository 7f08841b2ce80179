#pragma once

#include <concepts>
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

template <std::same_as<MediaToolStatus> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("MediaToolStatus", json::required("available", &T::available),
                         json::optional("path", &T::path), json::optional("version", &T::version),
                         json::required("bundled", &T::bundled));
}

}  // namespace quorex::metadata
