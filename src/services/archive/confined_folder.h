#pragma once

// Moving what 7-Zip wrote into a private staging folder into the destination, item by item,
// never through a link: a link or file standing where a folder must go is replaced.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/result.h"

namespace quorex::services::archive {

// A 0700 folder inside the destination, removed with what is left in it when dropped.
class Staging {
 public:
  explicit Staging(std::filesystem::path path) : path_(std::move(path)) {}
  Staging(Staging&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Result<Staging> make_staging_folder(const std::filesystem::path& root);

// Moves the staged items named in `allowed` (safe relative paths) into the destination: folders,
// files, and links that `link_allowed` (link path, target) accepts; anything else stays behind.
// Answers how many items that are not folders were moved.
Result<std::uint64_t> move_staged_items(const Staging& staging, int root_fd, const std::set<std::string>& allowed,
                                        const std::function<bool(const std::string&, const std::string&)>& link_allowed);

}  // namespace quorex::services::archive
