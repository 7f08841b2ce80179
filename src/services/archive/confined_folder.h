#pragma once

// The private folders an extraction writes into, and how their contents reach the destination:
// a new folder is published in one rename that replaces nothing, and a folder the caller names
// is merged into without replacing anything in it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/staged_name.h"

namespace quorex::services::archive {

// A 0700 folder, removed with what is left in it when dropped unless it was published; then
// its journal record (when it has one) goes too. While it lives a sweep leaves it alone.
class Staging {
 public:
  explicit Staging(std::filesystem::path path, std::filesystem::path record = {})
      : path_(std::move(path)), record_(std::move(record)),
        live_(std::make_unique<LiveStagedNames>(std::vector<std::filesystem::path>{path_})) {}
  Staging(Staging&& other) noexcept
      : path_(std::exchange(other.path_, {})), record_(std::exchange(other.record_, {})), live_(std::move(other.live_)) {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging();
  const std::filesystem::path& path() const { return path_; }
  // The folder now belongs elsewhere: it is no longer removed.
  void release() { path_.clear(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path record_;
  std::unique_ptr<LiveStagedNames> live_;
};

// A new staging folder inside `parent` for the item `target_name`, under a staged name of kind
// "extract" (see core/staged_name.h).
Result<Staging> make_staging_folder(const std::filesystem::path& parent, std::string_view target_name);

// An extraction's private folder inside `parent`, for the item `target_name`, under a staged
// name of kind "extract" and journalled: a record of its path is durable in `journal_folder`
// before the folder is made, and goes when the folder is published or removed, so that a crash
// leaves nothing behind once `recover_extractions` has run (or the next write there has settled
// its staged names). An empty `journal_folder` keeps no record.
Result<Staging> make_extraction_staging(const std::filesystem::path& parent, std::string_view target_name,
                                        const std::filesystem::path& journal_folder);

// Removes the private folders that the records in `journal_folder` name, and the records.
// Answers one text per record that could not be settled (it stays).
std::vector<std::string> recover_extractions(const std::filesystem::path& journal_folder);

// (link path, target): whether a link may stay.
using LinkAllowed = std::function<bool(const std::string&, const std::string&)>;

// Moves the staged items named in `allowed` (safe relative paths) into the folder `root_fd`,
// a fresh staging folder: folders, files, and links that `link_allowed` accepts; anything else
// stays behind. Answers how many items that are not folders were moved.
Result<std::uint64_t> move_staged_items(const Staging& staging, int root_fd, const std::set<std::string>& allowed,
                                        const LinkAllowed& link_allowed);

// Gives the staging folder (a child of the folder `parent_fd`) the name `stem` without replacing
// anything; when that name is taken and `numbered`, the first free of "stem (2)", "stem (3)", ….
// Answers the name taken; fails with EEXIST's text when the name is taken and not `numbered`.
Result<std::string> publish_staging(Staging& staging, int parent_fd, const std::string& stem, bool numbered);

// Moves what the staging folder holds into the folder `dest_fd`, never replacing or entering
// through anything there: an item whose name is taken stays behind, and so does a link that
// `link_allowed` refuses once it is in place. A failure takes back what was moved. Answers how
// many items that are not folders stayed behind.
Result<std::uint64_t> merge_staging(const Staging& staging, int dest_fd, const LinkAllowed& link_allowed);

}  // namespace quorex::services::archive
