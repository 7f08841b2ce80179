#pragma once

// Watches folders for changes of their direct children (never recursively): one watcher
// serves any number of folders with one system handle and one thread, and reports each
// change to its handler on that thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::platform {

// One change as the watcher saw it: a kind and the paths concerned, in order.
struct FolderNotification {
  enum class Kind { Access, Create, Modify, Remove, Unspecified, Other };
  enum class Modify { Data, Metadata, Name, Unspecified, Other };
  // Which names a rename reports: old and new (paths[0], paths[1]), or one side.
  enum class Rename { Both, From, To, Unspecified, Other };

  Kind kind = Kind::Unspecified;
  Modify modify = Modify::Unspecified;  // for Kind::Modify
  Rename rename = Rename::Unspecified;  // for Modify::Name
  std::vector<std::filesystem::path> paths;
};

class FolderWatcher {
 public:
  // The watched folder (as given to `watch`) and a notification about it, or the watcher's
  // error text (lost events, a failed read), which is reported to every watched folder. An
  // exception from the handler is dropped; the watcher goes on.
  using Handler = std::function<void(const std::filesystem::path& folder, const Result<FolderNotification>&)>;

  // Starts the watcher's thread; the error is the system's text.
  static Result<std::unique_ptr<FolderWatcher>> create(Handler handler);

  // Adds one folder, watched without its subfolders; the error is the system's text. Watching
  // a folder again changes nothing.
  Status watch(const std::filesystem::path& folder);
  // The same, with the watch placed on the folder `open_as` names (a held descriptor's name), and
  // its notifications reported for `folder`.
  Status watch(const std::filesystem::path& folder, const std::filesystem::path& open_as);

  // Stops reporting `folder`; a notification already read may still arrive.
  void unwatch(const std::filesystem::path& folder);

  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;
  // Stops the thread; no handler call runs after it returns (unless the handler itself
  // destroys its watcher, in which case the thread ends on its own).
  ~FolderWatcher();

  struct Impl;

 private:
  explicit FolderWatcher(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace quorex::platform
