#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace quorex::services::file_ops {

// One item that a flatten moved up into the parent folder.
struct FlattenMove {
  std::string from;
  std::string to;
  bool is_file = false;  // the item's own type, links not followed
  bool is_dir = false;

  friend bool operator==(const FlattenMove&, const FlattenMove&) = default;
};

template <std::same_as<FlattenMove> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FlattenMove", json::required("from", &T::from), json::required("to", &T::to),
                         json::required("is_file", &T::is_file), json::required("is_dir", &T::is_dir));
}

// Appends one move: `from`, `to`, `is_file`, `is_dir`.
void serialize_moved_path(json::Writer& w, const FlattenMove& move);

}  // namespace quorex::services::file_ops

template <>
struct quorex::json::Write<quorex::services::file_ops::FlattenMove> {
  static Status write(Writer& w, const quorex::services::file_ops::FlattenMove& move) {
    quorex::services::file_ops::serialize_moved_path(w, move);
    return {};
  }
};

namespace quorex::services::file_ops {

// One move as the Folder Store hears of it: the item's canonical path before the move, and
// where it went.
struct MovedPath {
  std::string old_path;
  std::string new_path;
};

// Called with the moves made (all of them, or those before a failure) before the flatten answers.
using FlattenReport = std::function<Status(const std::vector<MovedPath>& moves)>;

// Moves every entry of the folder into its parent (never over an existing item: a taken name
// gives a free numbered one), then sends the emptied folder to the trash.
Result<std::vector<FlattenMove>> flatten_directory(const std::string& path, const FlattenReport& report);

}  // namespace quorex::services::file_ops
