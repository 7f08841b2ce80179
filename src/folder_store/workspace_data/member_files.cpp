/*
 * Reads the structured member rows from the database it is given and reshapes the active ones,
 * either into a list of files sorted by name or into relation target names. Both readers build
 * paths the same way, from the workspace root and the stored relative path. Neither checks that a
 * file is still on disk, so a member counts as present for as long as its row says active. A
 * failed catalog read ends either one with its error text.
 */
#include "folder_store/workspace_data/member_files.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "core/utf8.h"
#include "core/uuid.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "workspace/computations/member_paths.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

namespace {

// A stored size or time below zero is reported as unknown: -1 becomes none, while 0 passes through
// as a real value.
std::optional<std::int64_t> non_negative(const std::optional<std::int64_t>& value) {
  if (value && *value < 0) return std::nullopt;
  return value;
}

}  // namespace

// Root "/data" with "a/b.txt" gives "/data/a/b.txt", and root "/" gives "/a/b.txt" with no doubled
// separator. The root is converted lossily, so for a root that is not valid UTF-8 the text may not
// name the folder on disk.
std::string member_path_text(const fs::path& root, const std::string& relative) {
  std::string text = to_utf8_lossy(root.native());
  if (text.empty() || text.back() != '/') text += '/';
  return text + relative;
}

Result<std::vector<WorkspaceFile>> list_workspace_files(sqlite::Database& db, const WorkspaceDescriptor& descriptor) {
  auto members = structured::list_structured_folder_members(db);
  if (!members) return fail(structured::structured_error_text(members.error()));
  std::vector<WorkspaceFile> files;
  for (const auto& member : *members) {
    if (member.lifecycle != structured::MemberLifecycle::Active) continue;
    files.push_back(WorkspaceFile{member.member_id.to_string(), member_path_text(workspace_root(descriptor), member.relative_path),
                                  member.basename, member.content_fingerprint, non_negative(member.observed_size),
                                  non_negative(member.observed_mtime_unix_ms), member.created_at_unix_ms, "active",
                                  member.member_kind == structured::MemberKind::Directory, false});
  }
  // Members in different folders can share a file name; a stable sort leaves those in the order of
  // the listing.
  std::stable_sort(files.begin(), files.end(),
                   [](const WorkspaceFile& a, const WorkspaceFile& b) { return a.filename < b.filename; });
  return files;
}

Status read_current_relation_targets(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                     std::string_view workspace_id, const std::vector<std::string>& member_ids,
                                     RelationTargetNames& names) {
  auto take = [&](const structured::StructuredMember& member) {
    if (member.lifecycle != structured::MemberLifecycle::Active) return;
    names.add(workspace_id, member.member_id.to_string(),
              {descriptor.rootPath, member_path_text(workspace_root(descriptor), member.relative_path),
               member.basename, member.member_kind == structured::MemberKind::Directory});
  };
  // One listing when most members are wanted, else a lookup by key for each.
  constexpr std::size_t kLookups = 256;
  // 256 ids are still looked up one by one; 257 take the single listing.
  if (member_ids.size() > kLookups) {
    auto members = structured::list_structured_folder_members(db);
    if (!members) return fail(structured::structured_error_text(members.error()));
    std::unordered_set<std::string_view> wanted(member_ids.begin(), member_ids.end());
    for (const auto& member : *members) {
      if (wanted.contains(member.member_id.to_string())) take(member);
    }
    return {};
  }
  for (const std::string& text : member_ids) {
    auto id = parse_uuid(text);
    // Text that is no UUID is passed over like an unknown id. Only a failed read ends the call,
    // and names added before it stay in `names`.
    if (!id) continue;
    auto member = structured::read_member_by_id(db, *id);
    if (!member) return fail(structured::structured_error_text(member.error()));
    if (*member) take(**member);
  }
  return {};
}

}  // namespace quorex::workspace
