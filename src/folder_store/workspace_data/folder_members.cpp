/*
 * Writes a member row as one JSON object and passes name comparison on to the Folder Store's
 * shared ordering, so that rule lives in one place.
 */
#include "folder_store/workspace_data/folder_members.h"

#include "folder_store/workspace_access/result_order.h"

namespace quorex::workspace {

void serialize_folder_member(json::Writer& w, const folder_store::structured::StructuredMember& member) {
  w.begin_object();
  w.key("memberId");
  w.string(member.member_id.to_string());
  w.key("relativePath");
  w.string(member.relative_path);
  w.key("basename");
  w.string(member.basename);
  w.key("memberKind");
  // Kind and lifecycle are written as their catalog names, not as enum numbers.
  w.string(folder_store::structured::member_kind_name(member.member_kind));
  w.key("lifecycle");
  w.string(folder_store::structured::member_lifecycle_name(member.lifecycle));
  w.end_object();
}

bool cmp_lowercase(std::string_view a, std::string_view b) { return folder_store::folded_exact_order_less(a, b); }

}  // namespace quorex::workspace
