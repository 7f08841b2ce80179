#pragma once

// The changes of one folder that wait for its next refresh, coalesced so that a folder that
// keeps changing holds a bounded batch.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/directory_runtime/folder_watch_event.h"

namespace quorex::directory_runtime {

// Beyond this many different waiting changes a folder is read again in full.
inline constexpr std::size_t kPendingChangeLimit = 1024;

class PendingChanges {
 public:
  explicit PendingChanges(std::size_t limit = kPendingChangeLimit) : limit_(limit) {}

  // Adds one change. An equal change already waiting moves to the end: applied in order with
  // fresh metadata, the last change of a path decides. Past the limit the batch becomes one
  // "overflow" and takes no more.
  void add(FolderWatchEvent event);

  bool empty() const { return order_.empty(); }
  std::size_t size() const { return order_.size(); }

  // The waiting changes in order, leaving none.
  std::vector<FolderWatchEvent> take();

 private:
  std::size_t limit_;
  std::list<FolderWatchEvent> order_;
  std::unordered_map<std::string, std::list<FolderWatchEvent>::iterator> index_;
  bool overflowed_ = false;
};

}  // namespace quorex::directory_runtime
