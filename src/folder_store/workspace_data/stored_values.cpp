/*
 * Converts between stored database rows and the values the workspace model works with. For
 * reading, `build_property_value` gathers a cell's option ids, relation rows and optional scalar
 * row into one `PropertyValue`, and each relation passes through the snapshot parser, which checks
 * its path with `lies_inside`. For writing, `relation_target_rows` turns targets back into keyed
 * rows. The functions share no state, and path checks are purely textual, so symbolic links are
 * not resolved.
 */
#include "folder_store/workspace_data/stored_values.h"

#include <filesystem>

#include "workspace/model/stored_forms.h"

namespace quorex::workspace {

void apply_scalar_row(const folder_store::structured::StructuredScalarRow& row, PropertyValue& value) {
  const std::string& kind = row.value_kind;
  if (kind == "text") {
    value.valueText = row.text_value;
  } else if (kind == "real") {
    value.valueNumber = row.real_value;
  } else if (kind == "integer") {
    // A null integer leaves `valueNumber` as it was. Magnitudes above 2^53 may be rounded by the
    // conversion to double.
    if (row.integer_value) value.valueNumber = static_cast<double>(*row.integer_value);
  } else if (kind == "boolean") {
    value.valueBoolean = row.boolean_value;
  } else if (kind == "unix-ms" || kind == "unix-ms-range") {
    // Both date kinds copy the end as well, so a "unix-ms" row carries over whatever end its
    // column holds.
    value.valueDate = row.unix_ms_value;
    value.valueDateEnd = row.unix_ms_end_value;
    value.valueDateIncludeTime = row.include_time;
  }
}

PropertyOption option_row_to_property_option(const folder_store::structured::StructuredPropertyOption& row) {
  return decode_option_row(row.option_id.to_string(), row.label, row.presentation_json, row.display_order);
}

// An absolute path with no empty, "." or ".." component and no trailing "/": its own
// lexically normal form.
bool plainly_normal(std::string_view path) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  // For "/a//b" the parts are "a", then an empty one between the slashes, which refuses the path.
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool lies_inside(std::string_view root, std::string_view path) {
  if (plainly_normal(root) && plainly_normal(path)) {
    // The size test keeps the index in range, and the separator test stops root "/a/b" from
    // accepting "/a/bc".
    return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
  }
  // This must look at the raw root, because normalising would fold "/a/../b" into "/b" and hide
  // the "..".
  for (const auto& part : std::filesystem::path(root)) {
    if (part == "..") return false;
  }
  const std::filesystem::path base = std::filesystem::path(root).lexically_normal();
  const std::filesystem::path full = std::filesystem::path(path).lexically_normal();
  if (!base.is_absolute() || !full.is_absolute()) return false;
  auto b = base.begin();
  auto f = full.begin();
  // A root written with a trailing "/" ends in an empty component, which ends the match instead of
  // being compared.
  for (; b != base.end() && !b->empty(); ++b, ++f) {
    if (f == full.end() || *b != *f) return false;
  }
  bool any = false;
  for (; f != full.end(); ++f) {
    if (f->empty()) continue;
    if (*f == "..") return false;
    any = true;
  }
  // False when nothing follows the root, so the root itself, with or without a trailing "/", is
  // not inside.
  return any;
}

Result<RelationTarget> parse_relation_display_snapshot(const folder_store::structured::StructuredRelation& row) {
  auto target = QX_TRY(workspace::parse_relation_display_snapshot(
      row.display_snapshot_json, row.target_member_id.to_string(), row.target_folder_id.to_string()));
  // A refused path does not fail the read: the target keeps its ids and other fields.
  if (!lies_inside(target.workspacePath, target.filePath)) target.filePath.clear();
  return target;
}

Result<PropertyValue> build_property_value(
    const std::optional<folder_store::structured::StructuredScalarRow>& scalar, const std::vector<Uuid>& option_ids,
    const std::vector<folder_store::structured::StructuredRelation>& relations) {
  PropertyValue value;
  for (const Uuid& id : option_ids) value.selectedOptions.push_back(id.to_string());
  // The first unreadable snapshot fails the whole cell, with no partial value returned.
  for (const auto& row : relations) value.relations.push_back(QX_TRY(parse_relation_display_snapshot(row)));
  if (scalar) apply_scalar_row(*scalar, value);
  return value;
}


Result<std::vector<folder_store::structured::StructuredRelationLink>> relation_target_rows(
    const std::vector<RelationTarget>& targets) {
  std::vector<folder_store::structured::StructuredRelationLink> rows;
  rows.reserve(targets.size());
  for (const RelationTarget& target : targets) {
    // One bad target discards the rows already built.
    if (!target.targetWorkspaceId) return fail("Relation target has no target Workspace ID");
    auto folder = parse_uuid(*target.targetWorkspaceId);
    if (!folder) return fail("Invalid target Workspace ID " + *target.targetWorkspaceId + ": " + folder.error());
    auto member = parse_uuid(target.fileId);
    if (!member) return fail("Invalid relation target member ID " + target.fileId + ": " + member.error());
    rows.push_back(folder_store::structured::StructuredRelationLink{.target_folder_id = *folder,
                                                                    .target_member_id = *member,
                                                                    .display_snapshot_json =
                                                                        serialize_relation_target(target)});
  }
  return rows;
}

}  // namespace quorex::workspace
