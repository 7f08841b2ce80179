/*
 * Carries a rename or move on disk over into the members table. Both paths are first made relative
 * to the workspace root, and which of the two conversions succeeds picks the case: nothing to do,
 * registration of an arrival, or an update of the stored rows. Updates are gathered as mutations
 * and committed once at the end, so a failure in the loop leaves the catalog untouched. The entry
 * must already be at its new place, since size, time and kind are read from there.
 */
#include "workspace/services/member_relocation.h"

#include <vector>

#include "core/utf8.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/domain_commit.h"
#include "workspace/services/member_paths.h"
#include "workspace/services/member_registration.h"

namespace quorex::workspace {

namespace fs = std::filesystem;
namespace structured = folder_store::structured;

Status relocate_workspace_members(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                  const fs::path& old_path, const fs::path& new_path) {
  auto old_relative = workspace_relative_bytes(workspace_root(descriptor), old_path);
  auto new_relative = workspace_relative_bytes(workspace_root(descriptor), new_path);
  if (!old_relative && !new_relative) return {};

  if (!old_relative) {
    if (!observe_entry(new_path).platform_identity) return {};  // unreadable or gone again
    QX_TRY_VOID(ensure_workspace_member(db, descriptor, new_path, new_path.filename().native()));
    return {};
  }

  const std::string& from = *old_relative;
  auto members = structured::list_structured_folder_members_at_or_under(db, from);
  if (!members) return fail(structured::structured_error_text(members.error()));
  std::vector<structured::StructuredDomainMutation> mutations;
  for (const auto& member : *members) {
    const std::string& path = member.relative_path;
    const bool itself = path == from;
    // The separator check keeps siblings out: with `from` "a/b", "a/b/c" passes while "a/bc" is
    // skipped.
    if (!itself && !(path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/')) continue;
    if (!new_relative) {
      mutations.push_back(structured::mutation::SetMemberLifecycle{member.member_id, structured::MemberLifecycle::Missing});
      continue;
    }
    // The remainder keeps its leading slash: "docs/a.txt" moved from "docs" to "old/docs" gives
    // "old/docs" + "/a.txt".
    std::string moved = itself ? *new_relative : *new_relative + path.substr(from.size());
    if (!is_valid_utf8(moved)) return fail("File name is not valid UTF-8: " + to_utf8_lossy(moved));
    fs::path location = workspace_root(descriptor) / moved;
    ObservedEntry observed = observe_entry(location);
    std::string basename = location.filename().native();
    // A path without a final component yields no name, so the stored one stays.
    if (basename.empty()) basename = member.basename;
    mutations.push_back(structured::mutation::EnsureMember{
        .member_id = member.member_id,
        .relative_path = moved,
        .basename = basename,
        .member_kind = observed.is_folder ? structured::MemberKind::Directory : structured::MemberKind::File,
        .observed_size = observed.size,
        .observed_mtime_unix_ms = observed.mtime_unix_ms,
        .platform_identity = observed.platform_identity,
        .content_fingerprint = member.content_fingerprint,
        .displace_same_file_holder = true});
  }
  if (mutations.empty()) return {};
  QX_TRY_VOID(structured::commit_structured_mutations(db, std::move(mutations)));
  return {};
}

}  // namespace quorex::workspace
