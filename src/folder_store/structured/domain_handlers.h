/*
 * Declares one function for each mutation kind the dispatcher forwards, so a variant alternative
 * is applied by the handler that takes its struct. WriteMemberNote has no handler and is refused
 * by the dispatcher. The functions that return StructuredResult<void> are helpers without a change
 * entry of their own; the legacy conversion calls three of them directly for the capsule upsert,
 * the pruning and the property renumbering. `now` is a signed time, so an unsigned one has to be
 * range-checked before it is cast.
 */
#pragma once

// The kind handlers behind apply_structured_domain_mutations; each runs inside the caller's
// transaction and returns the kind's change entry.

#include <cstdint>

#include "folder_store/structured/domain_mutations.h"

namespace quorex::folder_store::structured::handlers {

// Member catalogue.
StructuredResult<AppliedMutation> ensure_member(sqlite::Database& db, const mutation::EnsureMember& m,
                                                std::int64_t now);
// An id without a row is refused as Invalid, since the update has to change exactly one row.
// Setting the lifecycle a member already has still advances its revisions.
StructuredResult<AppliedMutation> set_member_lifecycle(sqlite::Database& db, const mutation::SetMemberLifecycle& m,
                                                       std::int64_t now);

// Properties and options.
StructuredResult<AppliedMutation> create_property(sqlite::Database& db, const mutation::CreateProperty& m,
                                                  std::int64_t now);
// The mutation carries only the slot; the property id, display name and kind that belong to it are
// fixed by the global_slot_* functions of the domain types.
StructuredResult<AppliedMutation> enable_global_property_slot(sqlite::Database& db,
                                                              const mutation::EnableGlobalPropertySlot& m,
                                                              std::int64_t now);
StructuredResult<AppliedMutation> update_property(sqlite::Database& db, const mutation::UpdateProperty& m,
                                                  std::int64_t now);
StructuredResult<AppliedMutation> delete_property(sqlite::Database& db, const mutation::DeleteProperty& m,
                                                  std::int64_t now);
StructuredResult<AppliedMutation> reorder_properties(sqlite::Database& db, const mutation::ReorderProperties& m,
                                                     std::int64_t now);
StructuredResult<AppliedMutation> add_property_option(sqlite::Database& db, const mutation::AddPropertyOption& m,
                                                      std::int64_t now);
StructuredResult<AppliedMutation> update_property_option(sqlite::Database& db,
                                                         const mutation::UpdatePropertyOption& m, std::int64_t now);
StructuredResult<AppliedMutation> delete_property_option(sqlite::Database& db,
                                                         const mutation::DeletePropertyOption& m, std::int64_t now);
StructuredResult<AppliedMutation> reorder_property_options(sqlite::Database& db,
                                                           const mutation::ReorderPropertyOptions& m,
                                                           std::int64_t now);
// Renumbers 0..n-1 in (display_order, id) order without touching revisions or times.
StructuredResult<void> compact_property_order(sqlite::Database& db);
StructuredResult<void> compact_option_order(sqlite::Database& db, const Uuid& property_id);

// Values, relations and global slots.
StructuredResult<AppliedMutation> set_cell(sqlite::Database& db, const mutation::SetCell& m, std::int64_t now);
StructuredResult<AppliedMutation> set_relations(sqlite::Database& db, const mutation::SetRelations& m,
                                                std::int64_t now);
StructuredResult<AppliedMutation> set_global_scalar(sqlite::Database& db, const mutation::SetGlobalScalar& m,
                                                    std::int64_t now);
StructuredResult<AppliedMutation> set_global_tags(sqlite::Database& db, const mutation::SetGlobalTags& m,
                                                  std::int64_t now);
// The legacy conversion passes the old option id as the tag id, with definition revision 1, and
// calls this before it writes the assignment rows that carry the tag id.
StructuredResult<void> upsert_global_tag_capsule(sqlite::Database& db, const StructuredTagCapsule& capsule,
                                                 std::int64_t now);
// Takes no tag id, so it belongs after the writes of a change: the legacy conversion calls it once
// the new assignments are in and the old properties are deleted.
StructuredResult<void> prune_unreferenced_tag_capsules(sqlite::Database& db);

}  // namespace quorex::folder_store::structured::handlers
