#pragma once

// Writing and clearing one property value of one file, and the mutation result that answers
// every such change: the cell read back and a version from one process-wide counter. A cell
// and its relation rows are written in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sqlite/database.h"
#include "core/uuid.h"
#include "folder_store/folder_store.h"
#include "folder_store/structured/domain_types.h"
#include "workspace/model/property.h"
#include "workspace/model/results.h"

namespace quorex::workspace {

using StoredScalarValue = std::optional<folder_store::structured::StructuredScalarValue>;
using CellMutations = std::vector<folder_store::structured::StructuredDomainMutation>;

// The first field present of text, number, date and boolean; none when there is none or the
// number is not finite. Failure: "scalar date range ends before it starts".
Result<StoredScalarValue> property_value_to_stored_scalar(const PropertyValue& value);

// Only Calendar values are checked: date fields alone, the end not before the start, untimed
// dates on UTC day boundaries, and an end or time flag only with a start.
Status validate_calendar_value(PropertyType type, const PropertyValue& value);

// "Formula properties are read-only" and "Rollup properties are read-only".
Status refuse_derived_property(PropertyType type);

// The commits that write (or clear) one cell of `member`, checked and built; nothing is
// written. A global slot id gives its slot mutation; a local cell its cell mutation with the
// ids that name options of the property, each once, and, when the value holds relations,
// the replacement of its relation rows.
Result<CellMutations> cell_write_mutations(const folder_store::FolderStore& store, sqlite::Database& db,
                                           const Uuid& member, std::string_view property_id,
                                           const PropertyValue& value);
Result<CellMutations> cell_clear_mutations(const folder_store::FolderStore& store, const Uuid& member,
                                           std::string_view property_id);

// Points mutations built for a member not yet known at `member`.
void retarget_cell_mutations(CellMutations& mutations, const Uuid& member);

// Builds and commits in one transaction. Failure first: "Invalid member ID <id>: <reason>".
Status write_cell_value(const folder_store::FolderStore& store, sqlite::Database& db, std::string_view member_id,
                        std::string_view property_id, const PropertyValue& value);
Status clear_cell_value(const folder_store::FolderStore& store, sqlite::Database& db, std::string_view member_id,
                        std::string_view property_id);

// The next version: the larger of the previous plus one and the wall clock in microseconds.
std::uint64_t next_mutation_version();

// The cell as stored after a change; "clear" with a null value when nothing is stored.
Result<WorkspaceMutationResult> build_cell_mutation_result(sqlite::Database& db,
                                                           const WorkspaceDescriptor& descriptor,
                                                           std::string_view file_path, std::string_view property_id,
                                                           CellOperation operation);

// Checks the value, registers the file as a member when it is none and writes the cell.
Result<WorkspaceMutationResult> set_file_property_value(const folder_store::FolderStore& store, sqlite::Database& db,
                                                        const WorkspaceDescriptor& descriptor,
                                                        std::string_view file_path, std::string_view filename,
                                                        std::string_view property_id, const PropertyValue& value);

// Clears the cell of the file's active member; a file that is no member is left unregistered.
Result<WorkspaceMutationResult> clear_file_property_value(const folder_store::FolderStore& store,
                                                          sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                                          std::string_view file_path, std::string_view property_id);

// The member id of the file as lower-case text, registering it when it is no member.
Result<std::string> ensure_member_id_for_path(sqlite::Database& db, const WorkspaceDescriptor& descriptor,
                                              std::string_view file_path, std::string_view filename);

}  // namespace quorex::workspace
