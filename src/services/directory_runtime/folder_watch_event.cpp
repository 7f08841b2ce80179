/*
 * Turns one watcher notification into the events that drive a folder's refresh. Paths become text
 * first, then are compared with the folder by text alone, without touching the disk. Changes to
 * the folder or its direct children pass and deeper ones are dropped. Whatever cannot be pinned to
 * an entry becomes an overflow or ambiguous event, which makes the worker read the whole folder
 * instead of patching its listing.
 */
#include "services/directory_runtime/folder_watch_event.h"

#include "core/utf8.h"

namespace quorex::directory_runtime {

namespace {

using Kind = FolderWatchEventKind;
using Notification = platform::FolderNotification;

// "/a/b//" gives "/a/b", while a bare "/" gives empty text.
std::string_view without_trailing_separators(std::string_view text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.remove_suffix(1);
  return text;
}

FolderWatchEvent event(Kind kind, std::optional<std::string> path = std::nullopt) {
  return FolderWatchEvent{kind, std::move(path), std::nullopt, std::nullopt};
}

}  // namespace

std::string path_text(const std::filesystem::path& path) { return to_utf8_lossy(path.native()); }

bool is_same_path(std::string_view a, std::string_view b) {
  return a == b || without_trailing_separators(a) == without_trailing_separators(b);
}

bool is_folder_or_child(std::string_view folder, std::string_view path) {
  if (is_same_path(folder, path)) return true;
  // Separators go first because the parent of "/a/b/c/" would be "/a/b/c", hiding a child of
  // "/a/b". A bare name has an empty parent, which must not match the folder "/", itself empty
  // once stripped.
  std::string parent = path_text(std::filesystem::path(std::string(without_trailing_separators(path))).parent_path());
  return !parent.empty() && is_same_path(folder, parent);
}

std::vector<FolderWatchEvent> map_folder_watch_notification(std::string_view folder,
                                                           const Result<Notification>& notification) {
  if (!notification) return {event(Kind::Overflow)};
  const Notification& n = *notification;
  std::vector<std::string> paths;
  for (const auto& p : n.paths) paths.push_back(path_text(p));
  auto relevant = [&](const std::string& p) { return is_folder_or_child(folder, p); };

  std::vector<FolderWatchEvent> events;
  switch (n.kind) {
    case Notification::Kind::Access:
      break;
    case Notification::Kind::Create:
      for (auto& p : paths) {
        if (!relevant(p)) continue;
        // A create for the folder itself names no entry to patch in, so it asks for a full read.
        events.push_back(is_same_path(folder, p) ? event(Kind::Overflow) : event(Kind::Create, std::move(p)));
      }
      break;
    case Notification::Kind::Remove:
      for (auto& p : paths) {
        if (!relevant(p)) continue;
        const Kind kind = is_same_path(folder, p) ? Kind::RootGone : Kind::Remove;
        events.push_back(event(kind, std::move(p)));
      }
      break;
    case Notification::Kind::Modify:
      if (n.modify == Notification::Modify::Data || n.modify == Notification::Modify::Metadata) {
        for (auto& p : paths) {
          if (relevant(p)) events.push_back(event(Kind::ContentChange, std::move(p)));
        }
      } else if (n.modify == Notification::Modify::Name && n.rename == Notification::Rename::Both) {
        if (paths.size() < 2) {
          events.push_back(event(Kind::Ambiguous));
        } else if (is_same_path(folder, paths[0]) || is_same_path(folder, paths[1])) {
          events.push_back(event(Kind::RootGone, std::string(folder)));
        } else if (relevant(paths[0]) || relevant(paths[1])) {
          events.push_back(FolderWatchEvent{Kind::Rename, std::nullopt, std::move(paths[0]), std::move(paths[1])});
        }
      } else {
        // A notification without paths counts as relevant, since nothing rules the folder out.
        bool any_relevant = paths.empty();
        for (const auto& p : paths) any_relevant = any_relevant || relevant(p);
        if (any_relevant) events.push_back(event(Kind::Ambiguous));
      }
      break;
    case Notification::Kind::Unspecified:
    case Notification::Kind::Other:
      events.push_back(event(Kind::Overflow));
      break;
  }
  return events;
}

}  // namespace quorex::directory_runtime
