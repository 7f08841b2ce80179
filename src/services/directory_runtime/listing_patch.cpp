/*
 * Replays a batch of folder events on a copy of a listing, reading again the entries that were
 * created, renamed or changed. The batch is scanned first for events that leave the outcome
 * unknown, then applied in order, since later events build on what earlier ones left. One event
 * that cannot be applied gives up the whole batch, so a half-patched listing is never returned.
 */
#include "services/directory_runtime/listing_patch.h"

#include <algorithm>

namespace quorex::directory_runtime {

namespace {

// Matches with is_same_path rather than by plain string comparison; a path that is not listed
// leaves the listing as it was.
void remove_listing_entries(std::vector<FileEntry>& listing, const std::string& path) {
  std::erase_if(listing, [&](const FileEntry& entry) { return is_same_path(entry.path, path); });
}

// A listed entry keeps its position and only its value is replaced. With [a, b], upserting a gives
// [a, b] with a fresh a, and upserting c then gives [a, b, c].
void upsert_listing_entry(std::vector<FileEntry>& listing, FileEntry entry) {
  auto same = std::find_if(listing.begin(), listing.end(),
                           [&](const FileEntry& kept) { return is_same_path(kept.path, entry.path); });
  if (same != listing.end()) {
    *same = std::move(entry);
  } else {
    listing.push_back(std::move(entry));
  }
}

}  // namespace

std::optional<std::vector<FileEntry>> patch_directory_listing(std::string_view folder,
                                                                const std::vector<FileEntry>& listing,
                                                                const std::vector<FolderWatchEvent>& events,
                                                                const EntryReader& entry) {
  using Kind = FolderWatchEventKind;
  // Checked ahead of the loop below so that an Overflow at the end of a batch costs no copy and no
  // entry reads.
  for (const auto& event : events) {
    if (event.kind == Kind::RootGone || event.kind == Kind::Overflow || event.kind == Kind::Ambiguous) {
      return std::nullopt;
    }
  }
  std::vector<FileEntry> patched = listing;
  for (const auto& event : events) {
    switch (event.kind) {
      case Kind::Create: {
        if (!event.path) return std::nullopt;
        auto built = entry(*event.path);
        // An unreadable entry gives up the batch even when a later event in it removes the same
        // path.
        if (!built) return std::nullopt;
        upsert_listing_entry(patched, std::move(*built));
        break;
      }
      case Kind::Remove:
        if (!event.path) return std::nullopt;
        remove_listing_entries(patched, *event.path);
        break;
      case Kind::Rename: {
        if (!event.from_path || !event.to_path) return std::nullopt;
        // The old name goes first. In [a, b], renaming a to c gives [b, c], and renaming a onto b
        // gives [b] with b read afresh in its place.
        remove_listing_entries(patched, *event.from_path);
        // A target that is the folder itself or lies outside it has no entry here, so the removal
        // is the whole change.
        if (is_same_path(folder, *event.to_path) || !is_folder_or_child(folder, *event.to_path)) break;
        auto built = entry(*event.to_path);
        if (!built) return std::nullopt;
        upsert_listing_entry(patched, std::move(*built));
        break;
      }
      case Kind::ContentChange: {
        if (!event.path) return std::nullopt;
        bool listed = std::any_of(patched.begin(), patched.end(),
                                  [&](const FileEntry& kept) { return is_same_path(kept.path, *event.path); });
        // A content change never adds an entry: one that arrives after the removal of its path
        // must not bring the item back.
        if (!listed) break;
        auto built = entry(*event.path);
        if (!built) return std::nullopt;
        upsert_listing_entry(patched, std::move(*built));
        break;
      }
      case Kind::RootGone:
      case Kind::Overflow:
      case Kind::Ambiguous:
        return std::nullopt;
    }
  }
  return patched;
}

}  // namespace quorex::directory_runtime
