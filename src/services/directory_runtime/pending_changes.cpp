/*
 * Coalesces waiting changes with a list that holds their order and an index from each change's key
 * to its list node. Both are altered together, so every indexed iterator points at a live node;
 * the lone Overflow event is not indexed, as nothing is looked up until take() resets the state.
 */
#include "services/directory_runtime/pending_changes.h"

namespace quorex::directory_runtime {

namespace {

// The sign tells an absent part from an empty one, and the closing NUL keeps neighbouring parts
// apart.
void append_part(std::string& key, const std::optional<std::string>& part) {
  key += part ? '+' : '-';
  if (part) key += *part;
  key += '\0';
}

std::string key_of(const FolderWatchEvent& event) {
  std::string key(1, static_cast<char>(event.kind));
  append_part(key, event.path);
  append_part(key, event.from_path);
  append_part(key, event.to_path);
  return key;
}

}  // namespace

void PendingChanges::add(FolderWatchEvent event) {
  if (overflowed_) return;
  auto key = key_of(event);
  if (auto known = index_.find(key); known != index_.end()) {
    // Splicing relinks the node without copying it, so the stored iterator stays valid. With a
    // limit of 2, adding A, B, A leaves B, A; adding C then leaves one Overflow.
    order_.splice(order_.end(), order_, known->second);
    return;
  }
  if (order_.size() >= limit_) {
    order_.clear();
    index_.clear();
    order_.push_back(FolderWatchEvent{FolderWatchEventKind::Overflow, {}, {}, {}});
    overflowed_ = true;
    return;
  }
  order_.push_back(std::move(event));
  index_.emplace(std::move(key), std::prev(order_.end()));
}

std::vector<FolderWatchEvent> PendingChanges::take() {
  std::vector<FolderWatchEvent> taken(std::make_move_iterator(order_.begin()), std::make_move_iterator(order_.end()));
  order_.clear();
  index_.clear();
  overflowed_ = false;
  return taken;
}

}  // namespace quorex::directory_runtime
