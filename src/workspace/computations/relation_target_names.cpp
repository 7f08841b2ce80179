/*
 * Collects the relation targets to look up, grouped by workspace, and lays the names found over
 * the stored targets. Both classes build their keys with key_of, from the workspace id and the
 * member id together.
 */
#include "workspace/computations/relation_target_names.h"

namespace quorex::workspace {

namespace {

// The NUL keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would both give "abc".
std::string key_of(std::string_view workspace_id, std::string_view member_id) {
  std::string key;
  key.reserve(workspace_id.size() + 1 + member_id.size());
  key.append(workspace_id).push_back('\0');
  key.append(member_id);
  return key;
}

}  // namespace

void RelationTargetKeys::add(const RelationTarget& target) {
  if (target.targetWorkspaceId) add(*target.targetWorkspaceId, target.fileId);
}

void RelationTargetKeys::add(std::string_view workspace_id, std::string_view member_id) {
  if (workspace_id.empty() || member_id.empty()) return;
  if (!seen_.insert(key_of(workspace_id, member_id)).second) return;
  by_workspace_[std::string(workspace_id)].emplace_back(member_id);
}

void RelationTargetNames::add(std::string_view workspace_id, std::string_view member_id,
                              CurrentRelationTarget current) {
  current_.insert_or_assign(key_of(workspace_id, member_id), std::move(current));
}

bool RelationTargetNames::apply(RelationTarget& target) const {
  // Both early returns come before any write, so a target without a workspace id or a known entry
  // stays as stored.
  if (!target.targetWorkspaceId) return false;
  auto found = current_.find(key_of(*target.targetWorkspaceId, target.fileId));
  if (found == current_.end()) return false;
  const CurrentRelationTarget& now = found->second;
  target.workspacePath = now.workspacePath;
  target.filePath = now.filePath;
  target.filename = now.filename;
  target.isDir = now.isDir;
  return true;
}

}  // namespace quorex::workspace
