/*
 * Builds the messages that tell windows how a listing changed. The columns form compares the old
 * and new listings by path and sends only removed and upserted entries when that is smaller and
 * reproduces the new order; otherwise it carries the whole listing. Rename messages are drawn from
 * the same payload, pairing its rename events with the entries now listed. Nothing here touches
 * the session, so it can run on the announcing executor without the record's lock.
 */
#include "services/directory_runtime/listing_change.h"

#include <map>
#include <string_view>
#include <unordered_map>

#include "json/writer.h"
#include "services/files/listing_encoding.h"

namespace quorex::directory_runtime {

namespace {

bool same_entry(const FileEntry& a, const FileEntry& b) {
  return a.name == b.name && a.path == b.path && a.is_file == b.is_file && a.is_dir == b.is_dir &&
         a.is_workspace == b.is_workspace && a.is_child_workspace == b.is_child_workspace &&
         a.is_symlink == b.is_symlink && a.symlink_target == b.symlink_target &&
         a.symlink_broken == b.symlink_broken && a.online_only == b.online_only && a.size == b.size &&
         a.created == b.created && a.modified == b.modified && a.exif_data == b.exif_data;
}

// Marks a path first met in the new listing; no index into the old one can equal it.
constexpr std::size_t kAdded = static_cast<std::size_t>(-1);

}  // namespace

// Old a, b, c against new a, c, d, with c resized, gives b removed and c, d upserted. New a, d, c
// gives no difference, because c is kept after the added d. The map's keys view the callers'
// strings, so both listings must stay unchanged throughout.
std::optional<ListingDiff> diff_listings(const std::vector<FileEntry>& before, const std::vector<FileEntry>& after) {
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(before.size() + 16);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A path listed twice in the old listing cannot identify one entry, so no difference is made.
    if (!index.emplace(before[i].path, i).second) return std::nullopt;
  }
  ListingDiff diff;
  std::vector<bool> kept(before.size(), false);
  std::size_t last_kept = 0;
  bool any_kept = false;
  bool any_added = false;
  for (const FileEntry& entry : after) {
    auto found = index.find(entry.path);
    if (found == index.end()) {
      index.emplace(entry.path, kAdded);
      diff.upserted.push_back(entry);
      any_added = true;
      continue;
    }
    const std::size_t i = found->second;
    // Listed twice, moved, or kept after a new entry: the difference would not keep the order.
    if (i == kAdded || kept[i] || any_added || (any_kept && i < last_kept)) return std::nullopt;
    kept[i] = true;
    last_kept = i;
    any_kept = true;
    if (!same_entry(before[i], entry)) diff.upserted.push_back(entry);
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!kept[i]) diff.removed_paths.push_back(before[i].path);
  }
  return diff;
}

Result<std::string> write_columns_change(const DirectoryChangePayload& payload, std::uint64_t listing_version,
                                         const std::vector<FileEntry>* before, std::uint64_t base_version) {
  std::optional<ListingDiff> diff;
  if (before != nullptr) diff = diff_listings(*before, *payload.entries);
  // Two removals and three upserts against ten entries stay a difference, 5 being under 10. An
  // empty new listing is sent whole, since no count is below zero.
  if (diff && diff->removed_paths.size() + diff->upserted.size() >= payload.entries.size()) diff.reset();

  json::Writer w;
  w.begin_object();
  w.key("path");
  w.string(payload.path);
  w.key("revision");
  QX_TRY_VOID(json::write_with(w, payload.revision));
  w.key("evidence");
  QX_TRY_VOID(json::write_with(w, payload.evidence));
  w.key("folderUnavailable");
  w.boolean(payload.folder_unavailable);
  w.key("listingVersion");
  w.integer(listing_version);
  if (diff) {
    // Present only in a difference: it names the version the removals and upserts apply to.
    // Without it, the columns below are the complete listing.
    w.key("changesSince");
    w.integer(base_version);
    w.key("removedPaths");
    w.begin_array();
    for (const auto& path : diff->removed_paths) w.string(path);
    w.end_array();
  }
  w.key("entryColumns");
  QX_TRY_VOID(files::write_listing_columns(w, payload.path, diff ? diff->upserted : *payload.entries));
  w.end_object();
  return std::move(w).take();
}

std::vector<std::string> write_rename_events(const DirectoryChangePayload& payload) {
  std::map<std::string_view, const FolderWatchEvent*> renamed;
  for (const auto& event : payload.evidence) {
    if (event.kind == FolderWatchEventKind::Rename && event.from_path && event.to_path) {
      // Keyed by the new path, so a later rename onto the same path replaces the earlier one.
      renamed[*event.to_path] = &event;
    }
  }
  std::vector<std::string> out;
  if (renamed.empty()) return out;
  for (const auto& entry : *payload.entries) {
    const auto found = renamed.find(entry.path);
    // A rename whose target is not in the new listing, such as a move out of the folder, yields no
    // message.
    if (found == renamed.end() || entry.path_encoded) continue;
    json::Writer w;
    w.begin_object();
    w.key("fromPath");
    w.string(*found->second->from_path);
    w.key("toPath");
    w.string(entry.path);
    w.key("isDir");
    w.boolean(entry.is_dir);
    w.end_object();
    out.push_back(std::move(w).take());
  }
  return out;
}

}  // namespace quorex::directory_runtime
