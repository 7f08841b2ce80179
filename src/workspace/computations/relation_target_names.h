#pragma once

// A relation's stored display (its target's workspace path, file path, name and kind) goes
// stale when the target is renamed or moved. These are the names read from the target members
// themselves, laid over the stored ones; a target whose workspace could not be read, or that is
// no active member there, keeps what its snapshot says.

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "workspace/model/property.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

// A target member as it is now.
struct CurrentRelationTarget {
  std::string workspacePath;
  std::string filePath;  // absolute
  std::string filename;
  bool isDir = false;
};

// The members to read: by target workspace id, each member id once.
class RelationTargetKeys {
 public:
  void add(const RelationTarget& target);
  void add(std::string_view workspace_id, std::string_view member_id);
  bool empty() const { return by_workspace_.empty(); }
  const std::map<std::string, std::vector<std::string>>& by_workspace() const { return by_workspace_; }

 private:
  std::map<std::string, std::vector<std::string>> by_workspace_;
  std::unordered_set<std::string> seen_;
};

class RelationTargetNames {
 public:
  void add(std::string_view workspace_id, std::string_view member_id, CurrentRelationTarget current);
  // Overwrites the target's display with its member's; false when none is known.
  bool apply(RelationTarget& target) const;
  bool empty() const { return current_.empty(); }

 private:
  std::unordered_map<std::string, CurrentRelationTarget> current_;  // workspace id, NUL, member id
};

// Every relation target a result holds, in place.
template <class Fn>
void each_relation_target(std::vector<RelationTarget>& targets, Fn&& fn) {
  for (RelationTarget& target : targets) fn(target);
}
template <class Fn>
void each_relation_target(PropertyValue& value, Fn&& fn) {
  each_relation_target(value.relations, fn);
}
template <class Fn>
void each_relation_target(std::optional<PropertyValue>& value, Fn&& fn) {
  if (value) each_relation_target(*value, fn);
}
template <class Fn>
void each_relation_target(WorkspaceCellValue& cell, Fn&& fn) {
  each_relation_target(cell.value, fn);
}
template <class Fn>
void each_relation_target(WorkspaceCellDelta& delta, Fn&& fn) {
  each_relation_target(delta.value, fn);
}
template <class Fn>
void each_relation_target(WorkspaceMutationResult& result, Fn&& fn) {
  each_relation_target(result.cell, fn);
  for (WorkspaceCellDelta& delta : result.dependentDeltas) each_relation_target(delta, fn);
}
template <class T, class Fn>
void each_relation_target(std::vector<T>& items, Fn&& fn) {
  for (T& item : items) each_relation_target(item, fn);
}
template <class Key, class T, class Fn>
void each_relation_target(std::unordered_map<Key, T>& items, Fn&& fn) {
  for (auto& [key, item] : items) each_relation_target(item, fn);
}

// The keys of every target `result` holds.
template <class T>
RelationTargetKeys relation_target_keys(T& result) {
  RelationTargetKeys keys;
  each_relation_target(result, [&](RelationTarget& target) { keys.add(target); });
  return keys;
}

template <class T>
void apply_relation_target_names(const RelationTargetNames& names, T& result) {
  if (names.empty()) return;
  each_relation_target(result, [&](RelationTarget& target) { names.apply(target); });
}

}  // namespace quorex::workspace
