#pragma once

#include <concepts>
#include <optional>
#include <string>

#include "core/result.h"
#include "json/json.h"

namespace quorex::services::file_ops {

// The outcome of one item placed by a file command (copy, move, link, import).
struct FileOperation {
  std::string source;
  std::string destination;
  bool success = false;
  std::optional<std::string> error;
  // The new file name when the item had to take another name than the one asked for.
  std::optional<std::string> was_renamed;

  friend bool operator==(const FileOperation&, const FileOperation&) = default;
};

template <std::same_as<FileOperation> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FileOperation", json::required("source", &T::source),
                         json::required("destination", &T::destination), json::required("success", &T::success),
                         json::optional("error", &T::error), json::optional("was_renamed", &T::was_renamed));
}

}  // namespace quorex::services::file_ops
