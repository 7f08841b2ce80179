#pragma once

// The changes of a watched folder as the directory runtime reports them, and their
// translation from the watcher's notifications.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "platform/folder_watcher.h"

namespace quorex::directory_runtime {

enum class FolderWatchEventKind { Create, Remove, Rename, ContentChange, RootGone, Overflow, Ambiguous };

struct FolderWatchEvent {
  FolderWatchEventKind kind = FolderWatchEventKind::Overflow;
  std::optional<std::string> path;
  std::optional<std::string> from_path;
  std::optional<std::string> to_path;

  friend bool operator==(const FolderWatchEvent&, const FolderWatchEvent&) = default;
};

template <std::same_as<FolderWatchEventKind> T>
auto json_description(json::Tag<T>) {
  return json::names<T>({{T::Create, "create"},
                         {T::Remove, "remove"},
                         {T::Rename, "rename"},
                         {T::ContentChange, "content-change"},
                         {T::RootGone, "root-gone"},
                         {T::Overflow, "overflow"},
                         {T::Ambiguous, "ambiguous"}});
}

template <std::same_as<FolderWatchEvent> T>
auto json_description(json::Tag<T>) {
  return json::record<T>("FolderWatchEvent", json::required("kind", &T::kind),
                         json::optional("path", &T::path).omitted_when_absent(),
                         json::optional("fromPath", &T::from_path).omitted_when_absent(),
                         json::optional("toPath", &T::to_path).omitted_when_absent());
}

// Equal texts, or equal once every trailing "\" and "/" is removed from both; byte for byte.
bool is_same_path(std::string_view a, std::string_view b);

// The path is the folder itself or one of its direct children.
bool is_folder_or_child(std::string_view folder, std::string_view path);

// The events one notification (or watcher error) means for the folder `folder`; empty when
// none of its paths concerns the folder.
std::vector<FolderWatchEvent> map_folder_watch_notification(std::string_view folder,
                                                           const Result<platform::FolderNotification>& notification);

// A path as text, invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace quorex::directory_runtime
