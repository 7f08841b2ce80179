/*
 * Applies property and option mutations as SQL on the given connection and reports which
 * properties each one affected. The handlers keep display_order dense from 0: inserts append at
 * the current row count, deletes compact what is left, and reorders rewrite the complete list. No
 * transaction is opened here, so when a later step fails, the earlier statements stay applied
 * unless the caller rolls back. Input that breaks a rule comes back as an Invalid error, while a
 * failed statement carries its own context text.
 */
#include <fmt/format.h>

#include "core/sqlite/statement_cache.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/change_set.h"
#include "folder_store/structured/domain_handlers.h"
#include "folder_store/structured/sql_steps.h"

namespace quorex::folder_store::structured::handlers {

namespace {

// Doubles as the next free display_order, which holds only while the orders run from 0 without
// gaps. The plain sqlite::Result lets each caller add its own context.
sqlite::Result<std::int64_t> count_properties(sqlite::Database& db) {
  auto [count] = QX_TRY(sqlite::query_row_cached<std::int64_t>(db, "SELECT COUNT(*) FROM properties"));
  return count;
}

// Counts within one property, because option order starts at 0 again for each property.
sqlite::Result<std::int64_t> count_options(sqlite::Database& db, const std::string& property_id) {
  auto [count] =
      QX_TRY(sqlite::query_row_cached<std::int64_t>(db, "SELECT COUNT(*) FROM property_options WHERE property_id = ?1",
                                                    property_id));
  return count;
}

AppliedMutation property_change(const Uuid& property_id) {
  return AppliedMutation{affected_properties_json({property_id}), std::nullopt};
}

// Option mutations that carry only an option id use this to find the property to report. A missing
// row becomes an Invalid error here, so callers need no existence check of their own.
StructuredResult<Uuid> resolve_option_owner(sqlite::Database& db, const Uuid& option_id) {
  auto row = QX_TRY(in_context(
      first_row<std::string>(db, "SELECT property_id FROM property_options WHERE option_id = ?1", option_id.to_string()),
      "failed to resolve property option owner"));
  if (!row) return invalid_message_error("property option does not exist");
  return parse_labelled_uuid("property ID", std::get<0>(*row));
}

// Reads the ids in their current order, then numbers them 0, 1, 2, ... one row at a time.
StructuredResult<void> compact_order(sqlite::Database& db, std::string_view select, std::string_view update,
                                     const std::optional<std::string>& owner, const char* prepare_context,
                                     const char* read_context, const char* decode_context,
                                     const char* update_context) {
  // The ids are collected in full before any update, because the updates change the very column
  // the query sorts by.
  std::vector<std::string> ids;
  {
    // The inner block ends the read statement's lifetime before the update statement is prepared.
    auto statement = QX_TRY(in_context(sqlite::prepare_cached(db, select), prepare_context));
    // Only the option query has a ?1 to bind; the property query passes no owner.
    if (owner) QX_TRY_VOID(in_context(statement->bind(1, *owner), read_context));
    while (QX_TRY(in_context(statement->step(), read_context))) {
      ids.push_back(QX_TRY(in_context(statement->read_text(0), decode_context)));
    }
  }
  auto statement = QX_TRY(in_context(sqlite::prepare_cached(db, update), update_context));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The one statement is reused for each row, so it has to be reset before new values are bound.
    QX_TRY_VOID(in_context(statement->reset(), update_context));
    QX_TRY_VOID(in_context(statement->bind_all(ids[i], static_cast<std::int64_t>(i)), update_context));
    QX_TRY_VOID(in_context(statement->run(), update_context));
  }
  return {};
}

}  // namespace

// Closes gaps while keeping the relative order: 0, 2, 3 becomes 0, 1, 2. Equal orders are settled
// by property_id, so the result is deterministic. Revisions and update times stay as they are,
// unlike in reorder_properties.
StructuredResult<void> compact_property_order(sqlite::Database& db) {
  return compact_order(db, "SELECT property_id FROM properties ORDER BY display_order, property_id",
                       "UPDATE properties SET display_order = ?2 WHERE property_id = ?1", std::nullopt,
                       "failed to prepare property order compaction", "failed to read property order for compaction",
                       "failed to decode property order for compaction", "failed to compact property order");
}

// The same compaction limited to one property's options. In the select ?1 is the property id, but
// in the update ?1 is the option id and ?2 its new position.
StructuredResult<void> compact_option_order(sqlite::Database& db, const Uuid& property_id) {
  return compact_order(
      db, "SELECT option_id FROM property_options WHERE property_id = ?1 ORDER BY display_order, option_id",
      "UPDATE property_options SET display_order = ?2 WHERE option_id = ?1", property_id.to_string(),
      "failed to prepare option order compaction", "failed to read option order for compaction",
      "failed to decode option order for compaction", "failed to compact option order");
}

StructuredResult<AppliedMutation> create_property(sqlite::Database& db, const mutation::CreateProperty& m,
                                                  std::int64_t now) {
  // These kinds take their id from the slot, so a row with a caller-chosen id is refused here;
  // enable_global_property_slot inserts them instead.
  if (m.kind == PropertyType::Tags || m.kind == PropertyType::Rating || m.kind == PropertyType::Calendar) {
    return invalid_message_error(
        "Tags, Rating, and Calendar are global property slots; use SetGlobalTags or SetGlobalScalar");
  }
  // Read before the insert, so the new row is not counted: with three properties at 0, 1 and 2 the
  // new one gets 3.
  std::int64_t position = QX_TRY(in_context(count_properties(db), "failed to determine property display order"));
  std::string id = m.property_id.to_string();
  // Both timestamps share ?8, so a new property starts with equal creation and update times and
  // with revision 1.
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db,
                         "INSERT INTO properties (property_id, name, display_name, property_kind, definition_json,"
                         " icon, display_order, definition_revision, created_at_unix_ms, updated_at_unix_ms)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?8)",
                         id, m.name, m.display_name, property_kind_name(m.kind), m.definition_json, m.icon,
                         position, now),
      "failed to create Structured Folder property"));
  // A new property has no earlier options, so the list index serves directly as display_order. A
  // failure partway leaves the property row and the first options inserted until the caller rolls
  // back.
  for (std::size_t i = 0; i < m.options.size(); ++i) {
    const StructuredNewOption& option = m.options[i];
    QX_TRY_VOID(in_context(
        sqlite::run_cached(db,
                           "INSERT INTO property_options (option_id, property_id, label, presentation_json,"
                           " display_order, option_revision) VALUES (?1, ?2, ?3, ?4, ?5, 1)",
                           option.option_id.to_string(), id, option.label, option.presentation_json,
                           static_cast<std::int64_t>(i)),
        "failed to create property option"));
  }
  return property_change(m.property_id);
}

// Inserts the built-in property of a slot, with its id, names and kind all derived from the slot.
// Definition and icon start as NULL.
StructuredResult<AppliedMutation> enable_global_property_slot(sqlite::Database& db,
                                                              const mutation::EnableGlobalPropertySlot& m,
                                                              std::int64_t now) {
  Uuid property_id = global_slot_property_id(m.slot);
  std::string_view kind = property_kind_name(global_slot_property_type(m.slot));
  // Matches on id or kind, so a row of the same kind under another id also blocks the slot.
  auto [present] = QX_TRY(in_context(
      sqlite::query_row_cached<std::int64_t>(
          db, "SELECT COUNT(*) FROM properties WHERE property_id = ?1 OR property_kind = ?2", property_id.to_string(),
          kind),
      "failed to check global property slot"));
  if (present != 0) {
    return invalid_message_error(
        fmt::format("this Workspace Folder already has a {} property", global_slot_display_name(m.slot)));
  }
  std::int64_t position = QX_TRY(in_context(count_properties(db), "failed to determine property display order"));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db,
                         "INSERT INTO properties (property_id, name, display_name, property_kind, definition_json,"
                         " icon, display_order, definition_revision, created_at_unix_ms, updated_at_unix_ms)"
                         " VALUES (?1, ?2, ?3, ?4, NULL, NULL, ?5, 1, ?6, ?6)",
                         property_id.to_string(), global_slot_name(m.slot), global_slot_display_name(m.slot), kind,
                         position, now),
      "failed to enable Structured Folder global property slot"));
  return property_change(property_id);
}

// Changes only the fields the mutation supplies. The revision still goes up by one for an existing
// property, even when no field was supplied.
StructuredResult<AppliedMutation> update_property(sqlite::Database& db, const mutation::UpdateProperty& m,
                                                  std::int64_t now) {
  // The icon has three states: absent keeps the stored one, present but empty clears it, and
  // present with text replaces it. Flattening merges the first two into NULL, so
  // m.icon.has_value() is bound separately as ?3 to tell them apart.
  std::optional<std::string> icon = m.icon ? *m.icon : std::nullopt;
  // COALESCE keeps the old value when NULL is bound, so display_name and definition_json cannot be
  // cleared this way. MAX stops the update time from going backwards: with 500 stored and now at
  // 400, it stays 500.
  std::int64_t changed = QX_TRY(in_context(
      sqlite::run_cached(db,
                         "UPDATE properties SET display_name = COALESCE(?2, display_name),"
                         " icon = CASE WHEN ?3 THEN ?4 ELSE icon END, definition_json = COALESCE(?5, definition_json),"
                         " definition_revision = definition_revision + 1,"
                         " updated_at_unix_ms = MAX(updated_at_unix_ms, ?6) WHERE property_id = ?1",
                         m.property_id.to_string(), m.display_name, m.icon.has_value(), icon, m.definition_json, now),
      "failed to update Structured Folder property"));
  if (changed != 1) return invalid_message_error("property does not exist");
  return property_change(m.property_id);
}

StructuredResult<AppliedMutation> delete_property(sqlite::Database& db, const mutation::DeleteProperty& m,
                                                  std::int64_t) {
  std::int64_t deleted = QX_TRY(in_context(
      sqlite::run_cached(db, "DELETE FROM properties WHERE property_id = ?1", m.property_id.to_string()),
      "failed to delete Structured Folder property"));
  if (deleted != 1) return invalid_message_error("property does not exist");
  // Needed because the next insert takes the row count as its position. With 0 and 2 left after a
  // delete, the count is 2 and the new property would share position 2.
  QX_TRY_VOID(compact_property_order(db));
  return property_change(m.property_id);
}

// Three checks together prove that the list is a permutation of the stored properties: no id
// repeats, the length equals the row count, and each id updates exactly one row.
StructuredResult<AppliedMutation> reorder_properties(sqlite::Database& db, const mutation::ReorderProperties& m,
                                                     std::int64_t now) {
  QX_TRY_VOID(check_unique_ids(m.property_ids, "property reorder"));
  std::int64_t count = QX_TRY(in_context(count_properties(db), "failed to count Structured Folder properties"));
  if (count != static_cast<std::int64_t>(m.property_ids.size())) {
    return invalid_message_error("property reorder must include every property exactly once");
  }
  constexpr const char* kContext = "failed to reorder Structured Folder properties";
  auto statement = QX_TRY(in_context(
      sqlite::prepare_cached(db,
                             "UPDATE properties SET display_order = ?2, definition_revision = definition_revision + 1,"
                             " updated_at_unix_ms = MAX(updated_at_unix_ms, ?3) WHERE property_id = ?1"),
      kContext));
  // Each property gets a new revision, including those whose position stays the same.
  for (std::size_t i = 0; i < m.property_ids.size(); ++i) {
    QX_TRY_VOID(in_context(statement->reset(), kContext));
    QX_TRY_VOID(in_context(statement->bind_all(m.property_ids[i].to_string(), static_cast<std::int64_t>(i), now),
                           kContext));
    QX_TRY_VOID(in_context(statement->run(), kContext));
    // Catches an unknown id that the count check lets through: for stored A, B, C the list A, B, X
    // has the right length, but X changes no row. A and B are already renumbered by then, so the
    // caller must roll back. changes() reports the latest statement, so it has to be read straight
    // after run().
    if (db.changes() != 1) return invalid_message_error("property does not exist");
  }
  return AppliedMutation{affected_properties_json(m.property_ids), std::nullopt};
}

StructuredResult<AppliedMutation> add_property_option(sqlite::Database& db, const mutation::AddPropertyOption& m,
                                                      std::int64_t) {
  std::string property_id = m.property_id.to_string();
  // Appends after the property's existing options: with two at 0 and 1, the new one gets 2.
  std::int64_t position =
      QX_TRY(in_context(count_options(db, property_id), "failed to determine option display order"));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db,
                         "INSERT INTO property_options (option_id, property_id, label, presentation_json,"
                         " display_order, option_revision) VALUES (?1, ?2, ?3, ?4, ?5, 1)",
                         m.option_id.to_string(), property_id, m.label, m.presentation_json, position),
      "failed to add Structured Folder property option"));
  return property_change(m.property_id);
}

StructuredResult<AppliedMutation> update_property_option(sqlite::Database& db,
                                                         const mutation::UpdatePropertyOption& m, std::int64_t) {
  // Also serves as the existence check, which is why the update's row count is not examined. Label
  // and presentation are both overwritten, with no way to keep one as in update_property.
  Uuid owner = QX_TRY(resolve_option_owner(db, m.option_id));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db,
                         "UPDATE property_options SET label = ?2, presentation_json = ?3,"
                         " option_revision = option_revision + 1 WHERE option_id = ?1",
                         m.option_id.to_string(), m.label, m.presentation_json),
      "failed to update Structured Folder property option"));
  return property_change(owner);
}

StructuredResult<AppliedMutation> delete_property_option(sqlite::Database& db,
                                                         const mutation::DeletePropertyOption& m, std::int64_t) {
  // Must precede the delete, since the option row is the only place the owner is read from, and
  // both the compaction and the reported change need it.
  Uuid owner = QX_TRY(resolve_option_owner(db, m.option_id));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "DELETE FROM property_options WHERE option_id = ?1", m.option_id.to_string()),
      "failed to delete Structured Folder property option"));
  QX_TRY_VOID(compact_option_order(db, owner));
  return property_change(owner);
}

// Follows the same permutation checks as reorder_properties, but within one property. An empty
// list is accepted when the property has no options. Only option revisions go up; the properties
// row is not touched.
StructuredResult<AppliedMutation> reorder_property_options(sqlite::Database& db,
                                                           const mutation::ReorderPropertyOptions& m,
                                                           std::int64_t) {
  QX_TRY_VOID(check_unique_ids(m.option_ids, "property option reorder"));
  std::string property_id = m.property_id.to_string();
  std::int64_t count = QX_TRY(in_context(count_options(db, property_id), "failed to count property options"));
  if (count != static_cast<std::int64_t>(m.option_ids.size())) {
    return invalid_message_error("property option reorder must include every option exactly once");
  }
  constexpr const char* kContext = "failed to reorder property options";
  // Matching on property_id as well means that an option belonging to another property changes no
  // row and fails the check in the loop, so it is never renumbered here.
  auto statement = QX_TRY(in_context(
      sqlite::prepare_cached(db,
                             "UPDATE property_options SET display_order = ?3, option_revision = option_revision + 1"
                             " WHERE option_id = ?1 AND property_id = ?2"),
      kContext));
  for (std::size_t i = 0; i < m.option_ids.size(); ++i) {
    QX_TRY_VOID(in_context(statement->reset(), kContext));
    QX_TRY_VOID(in_context(
        statement->bind_all(m.option_ids[i].to_string(), property_id, static_cast<std::int64_t>(i)), kContext));
    QX_TRY_VOID(in_context(statement->run(), kContext));
    if (db.changes() != 1) return invalid_message_error("property option does not exist");
  }
  return property_change(m.property_id);
}

}  // namespace quorex::folder_store::structured::handlers
