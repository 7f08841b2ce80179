/*
 * Checks a whole list of renames against the disk without changing anything and turns it into plan
 * entries. plan_bulk_rename first judges each pair alone and for duplicates, then looks for
 * sources nested in one another, and last for destinations that something outside the plan holds.
 * The later passes need the complete list of entries and source keys that the first one builds.
 * Two forms of a path are in use: components, which keep letter case, for "same path" and "same
 * folder", and lower-cased keys for "same name".
 */
#include "services/file_ops/bulk_rename_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "core/unicode.h"
#include "core/utf8.h"
#include "services/file_ops/path_text.h"

namespace quorex::services::file_ops {

namespace fs = std::filesystem;

namespace {

// A path's components as compared here: repeated separators, "." and a trailing separator
// make no difference.
std::vector<std::string> components_of(const fs::path& path) {
  // "/a//b/./c/" gives "/", "a", "b", "c". A ".." is kept as it stands, so "/a/../b" and "/b"
  // count as different paths here.
  std::vector<std::string> out;
  for (const auto& part : path) {
    const std::string& text = part.native();
    if (text.empty() || text == ".") continue;
    out.push_back(text);
  }
  return out;
}

fs::path from_components(const std::vector<std::string>& parts) {
  fs::path out;
  for (const auto& part : parts) out /= part;
  return out;
}

std::vector<std::string> parent_components(std::vector<std::string> parts) {
  if (!parts.empty()) parts.pop_back();
  return parts;
}

// The final name, none for a root or a ".." ending.
std::optional<std::string> final_name(const std::vector<std::string>& parts) {
  if (parts.empty()) return std::nullopt;
  const std::string& last = parts.back();
  if (last == "/" || last == "..") return std::nullopt;
  return last;
}

// With stat in place of lstat this would describe the target, and no link would ever be seen.
bool is_link_entry(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Resolves links and ".." on disk, which works only for a path that exists; on any error there is
// no value, and the caller treats that as no match.
std::optional<fs::path> canonical_of(const fs::path& path) {
  std::error_code ec;
  auto canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical;
}

// In upper case, because destination_name_error raises the stem to upper case before it searches
// here.
constexpr std::array<std::string_view, 22> kReservedStems = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

}  // namespace

std::string path_comparison_key(const fs::path& path) { return to_lower_full(path_text(path)); }

bool path_entry_exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> destination_name_error(std::string_view name) {
  if (name == "." || name == "..") return fmt::format("\"{}\" is not a valid destination name", name);
  if (name.empty()) return std::string("Destination name cannot be empty");
  // The length is given because the set begins with a null character; without it the set would end
  // there and be empty.
  if (name.find_first_of(std::string_view("\0/\\", 3)) != std::string_view::npos) {
    return std::string("Destination name contains a path separator or null character");
  }
  if (name.find_first_of("<>:\"|?*") != std::string_view::npos) {
    return std::string("Destination name contains a character Windows does not allow");
  }
  // back() needs a non-empty name, which the check for an empty one above ensures.
  if (name.back() == ' ' || name.back() == '.') {
    return std::string("Windows destination names cannot end with a dot or space");
  }
  // The stem ends at the first dot, so "con.tar.gz" gives "CON" and is refused, while
  // "console.txt" passes. Without a dot the whole name is the stem.
  std::string stem(name.substr(0, name.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (std::find(kReservedStems.begin(), kReservedStems.end(), stem) != kReservedStems.end()) {
    return fmt::format("\"{}\" is reserved by Windows", stem);
  }
  return std::nullopt;
}

namespace {

// The comparison keys of the plan's paths, held by their hashes alone (a key is a whole path):
// a match of hashes is confirmed on the keys, made again from the paths.
class KeyIndex {
 public:
  // `key_at` must give, for a position, the same key that was inserted with it; otherwise contains
  // would miss keys that are there.
  explicit KeyIndex(std::function<std::string(std::size_t)> key_at) : key_at_(std::move(key_at)) {}

  bool contains(const std::string& key) const {
    auto [first, last] = positions_.equal_range(std::hash<std::string>{}(key));
    for (auto it = first; it != last; ++it) {
      // Different keys can share a hash, so each position under that hash has its key built again
      // and compared in full.
      if (key_at_(it->second) == key) return true;
    }
    return false;
  }

  // False when the key is there already.
  bool insert(const std::string& key, std::size_t position) {
    if (contains(key)) return false;
    positions_.emplace(std::hash<std::string>{}(key), position);
    return true;
  }

 private:
  std::function<std::string(std::size_t)> key_at_;
  std::unordered_multimap<std::size_t, std::size_t> positions_;
};

}  // namespace

Result<std::vector<BulkRenamePlanEntry>> plan_bulk_rename(const std::vector<BulkRenamePath>& paths) {
  if (paths.empty()) return fail("Bulk Rename plan is empty");

  std::vector<BulkRenamePlanEntry> entries;
  // Both indexes read `paths` by reference and build keys from it, so they do not depend on
  // `entries`, which is still growing.
  KeyIndex source_keys([&](std::size_t i) { return path_comparison_key(fs::path(paths[i].source)); });
  KeyIndex destination_keys([&](std::size_t i) { return path_comparison_key(fs::path(paths[i].destination)); });
  entries.reserve(paths.size());

  for (const auto& item : paths) {
    // Each pass either returns or appends one entry, so the number of entries so far is also the
    // index of this item in `paths`.
    const std::size_t position = entries.size();
    const fs::path source(item.source);
    const fs::path destination(item.destination);
    if (!source.is_absolute() || !destination.is_absolute()) return fail("Bulk Rename paths must be absolute");
    auto from = components_of(source);
    auto to = components_of(destination);
    // Compared with letter case kept: "/x/a" to "/x/a/" is refused as identical, while "/x/a" to
    // "/x/A" goes on as a real rename.
    if (from == to) return fail(fmt::format("Source and destination are identical: {}", item.source));
    if (parent_components(from) != parent_components(to)) {
      return fail(fmt::format("Bulk Rename cannot move an item to another folder: {}", item.destination));
    }
    auto name = final_name(to);
    if (!name || !is_valid_utf8(*name)) {
      return fail(fmt::format("Destination has no valid filename: {}", item.destination));
    }
    if (auto broken = destination_name_error(*name)) return fail(fmt::format("{}: {}", *broken, item.destination));
    if (!path_entry_exists(source)) return fail(fmt::format("Source path no longer exists: {}", item.source));
    // The key ignores letter case, so "/x/A" and "/x/a" count as the same source even on a disk
    // that holds both.
    if (!source_keys.insert(path_comparison_key(source), position)) {
      return fail(fmt::format("Duplicate source path: {}", item.source));
    }
    if (!destination_keys.insert(path_comparison_key(destination), position)) {
      return fail(fmt::format("Duplicate destination path: {}", item.destination));
    }
    auto original_path = from_components(from);
    auto destination_path = from_components(to);
    entries.push_back(BulkRenamePlanEntry{item.source, item.destination, original_path, std::move(destination_path),
                                          original_path, BulkRenameItemState::in_place});
  }

  // A source lies inside another when its text starts with the other's text and a separator;
  // sorted texts find that without comparing every pair. (The texts are the entries' own.)
  std::vector<std::pair<std::string_view, std::size_t>> sorted_sources;
  sorted_sources.reserve(entries.size());
  // The views point into the paths inside `entries`, so that vector must not change while
  // `sorted_sources` is in use.
  for (std::size_t i = 0; i < entries.size(); ++i) sorted_sources.emplace_back(entries[i].original_path.native(), i);
  std::sort(sorted_sources.begin(), sorted_sources.end());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string prefix = entries[i].original_path.native();
    // The closing separator keeps siblings apart: "/a/b/" matches "/a/b/c" but not "/a/bc".
    if (!prefix.ends_with('/')) prefix += '/';
    // Texts that share a prefix stand together once sorted, and the first of them is the first
    // text not below the prefix. Position 0 makes the search pair the smallest one with that text.
    auto it = std::lower_bound(sorted_sources.begin(), sorted_sources.end(),
                               std::make_pair(std::string_view(prefix), std::size_t{0}));
    std::optional<std::size_t> first_inside;
    for (; it != sorted_sources.end() && it->first.starts_with(prefix); ++it) {
      // Sorted order is not request order, so the smallest position is kept and the message names
      // the item that was asked for first.
      if (it->second != i && (!first_inside || it->second < *first_inside)) first_inside = it->second;
    }
    if (first_inside) {
      return fail(fmt::format("A selected folder and its descendant cannot be renamed together: {}",
                              entries[*first_inside].source));
    }
  }

  // A destination that exists must be held by one of the plan's own sources, which move away
  // first: by comparison key, or, with no link involved, by the same canonical path.
  for (const auto& entry : entries) {
    if (!path_entry_exists(entry.destination_path)) continue;
    const std::string key = path_comparison_key(entry.destination_path);
    const bool destination_is_link = is_link_entry(entry.destination_path);
    std::optional<fs::path> destination_canonical;
    bool occupied_by_plan = false;
    // This covers swaps and changes of letter case. With a to b and b to a, b exists but is a
    // source itself; with a to A on a disk that ignores case, the destination is the item's own
    // source.
    if (source_keys.contains(key)) continue;
    for (const auto& other : entries) {
      // A canonical path leads to a link's target, so a link and the file it points to would look
      // like one entry; links are therefore matched by key alone.
      if (destination_is_link || is_link_entry(other.original_path)) continue;
      if (!destination_canonical) destination_canonical = canonical_of(entry.destination_path);
      auto source_canonical = canonical_of(other.original_path);
      // Finds one item reached through two folders. If /link leads to /real, the plan /real/a to
      // /real/b and /link/b to /link/c passes, because /link/b resolves to the occupied /real/b.
      if (destination_canonical && source_canonical && *destination_canonical == *source_canonical) {
        occupied_by_plan = true;
        break;
      }
    }
    if (!occupied_by_plan) {
      return fail(fmt::format("Destination is occupied outside this rename: {}", entry.destination));
    }
  }
  return entries;
}

}  // namespace quorex::services::file_ops
