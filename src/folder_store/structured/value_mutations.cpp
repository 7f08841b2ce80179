/*
 * Replaces what one member holds in a Structured Folder database: a cell, a relation list, a
 * global scalar slot or the global tags. Each setter deletes the old rows, inserts the new ones
 * and returns an AppliedMutation naming the member and the affected place. Where rows carry a
 * revision, the next one is read before the delete, because it is derived from the rows about to
 * go. No statement here begins or commits a transaction, so an error after the first delete leaves
 * the old values gone unless the caller rolls back.
 */
#include <cmath>

#include "core/overloaded.h"
#include "core/sqlite/statement_cache.h"
#include "folder_store/structured/change_set.h"
#include "folder_store/structured/domain_handlers.h"

namespace quorex::folder_store::structured::handlers {

namespace {

// The member_scalar_values columns of one value; the others stay NULL.
struct ScalarColumns {
  // Points at a string literal, so it stays valid however the struct is copied. scalar_columns
  // sets it for each kind; a null here would break the string_view built from it in
  // insert_scalar_row.
  const char* value_kind{};
  std::optional<std::string> text{};
  std::optional<std::int64_t> integer{};
  std::optional<double> real{};
  std::optional<bool> boolean{};
  std::optional<std::int64_t> start{};
  std::optional<std::int64_t> end{};
  std::optional<bool> include_time{};
};


// Each alternative of the variant has a lambda of its exact type, so a bool or an integer is not
// converted to a double on the way. The designated initializers must follow the field order of
// ScalarColumns, so reordering those fields means reordering them here too.
ScalarColumns scalar_columns(const StructuredScalarValue& value) {
  return std::visit(Overloaded{
                        [](const std::string& text) { return ScalarColumns{.value_kind = "text", .text = text}; },
                        [](std::int64_t number) { return ScalarColumns{.value_kind = "integer", .integer = number}; },
                        [](double number) { return ScalarColumns{.value_kind = "real", .real = number}; },
                        [](bool flag) { return ScalarColumns{.value_kind = "boolean", .boolean = flag}; },
                        [](const StructuredDate& date) {
                          // The presence of an end picks the kind: a date from 1000 to 2000 is
                          // stored as "unix-ms-range" with both columns filled, a date of just
                          // 1000 as "unix-ms" with the end column NULL.
                          return ScalarColumns{.value_kind = date.end_unix_ms ? "unix-ms-range" : "unix-ms",
                                               .start = date.start_unix_ms,
                                               .end = date.end_unix_ms,
                                               .include_time = date.include_time};
                        },
                    },
                    value);
}

// Kinds other than double pass, since NaN and infinity exist only there. SQLite stores a bound NaN
// as NULL, so without this test a row of kind "real" could end up with no number in it.
bool is_finite(const StructuredScalarValue& value) {
  const double* real = std::get_if<double>(&value);
  return real == nullptr || std::isfinite(*real);
}

// Inserts one scalar row for a local property (`property_id`) or a global slot (`slot`).
StructuredResult<void> insert_scalar_row(sqlite::Database& db, const std::string& member_id,
                                         const std::optional<std::string>& property_id,
                                         const std::optional<std::string_view>& slot,
                                         const StructuredScalarValue& value, std::uint64_t revision,
                                         const char* context) {
  // Refused before the INSERT, but after both callers have deleted the old rows; the previous
  // value survives this error only through a rollback.
  if (!is_finite(value)) return invalid_message_error("scalar number must be finite");
  ScalarColumns c = scalar_columns(value);
  // Arguments bind by position, so their order must match the column list. The callers fill
  // exactly one of property_id and slot and leave the other empty, which is what tells a cell's
  // row from a global slot's row in this shared table.
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "INSERT INTO member_scalar_values (member_id, property_id, global_slot, value_kind,"
                             " text_value, integer_value, real_value, boolean_value, unix_ms_value, unix_ms_end_value,"
                             " include_time, value_revision)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                         member_id, property_id, slot, std::string_view(c.value_kind), c.text, c.integer, c.real,
                         c.boolean, c.start, c.end, c.include_time, revision),
      context));
  return {};
}

// `sql` must take two parameters and select a MAX without GROUP BY: such a query gives one row
// even when nothing matches, so reading a single row works for an empty cell. COALESCE turns the
// NULL maximum into 0, so an empty cell gives 1, and rows at revision 4 give 5.
sqlite::Result<std::uint64_t> next_revision(sqlite::Database& db, std::string_view sql, const std::string& a,
                                            std::string_view b) {
  auto [revision] = QX_TRY(sqlite::query_row_cached<std::uint64_t>(db, sql, a, b));
  return revision;
}

}  // namespace

// A cell may live in two tables, scalars in member_scalar_values and options in
// member_option_values. Both are emptied whatever the new value is, so a cell that goes from text
// to an option keeps no stale text.
StructuredResult<AppliedMutation> set_cell(sqlite::Database& db, const mutation::SetCell& m, std::int64_t) {
  std::string member = m.member_id.to_string();
  std::string property = m.property_id.to_string();
  AppliedMutation change{affected_cell_json(m.member_id, m.property_id), m.member_id};

  // Must come before the DELETE below: afterwards the maximum would be NULL and each write would
  // get revision 1.
  std::uint64_t revision = QX_TRY(in_context(
      next_revision(db,
                    "SELECT COALESCE(MAX(value_revision), 0) + 1 FROM member_scalar_values"
                    " WHERE member_id = ?1 AND property_id = ?2",
                    member, property),
      "failed to read Structured Folder scalar revision"));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "DELETE FROM member_scalar_values WHERE member_id = ?1 AND property_id = ?2",
                         member, property),
      "failed to clear Structured Folder cell"));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "DELETE FROM member_option_values WHERE member_id = ?1 AND property_id = ?2",
                         member, property),
      "failed to clear Structured Folder cell"));
  // `clear` wins over the rest of the mutation: a value or option IDs sent along with it are
  // neither checked nor written.
  if (m.clear) return change;

  // Value and options are not alternatives: both are written when both are given, and with neither
  // the cell ends up empty, as after a clear.
  if (m.value) {
    QX_TRY_VOID(insert_scalar_row(db, member, property, std::nullopt, *m.value, revision,
                                  "failed to set Structured Folder scalar"));
  }
  QX_TRY_VOID(check_unique_ids(m.option_ids, "cell option assignment"));
  constexpr const char* kContext = "failed to assign Structured Folder option";
  // Selecting from property_options makes the INSERT depend on the option belonging to this very
  // property. An unknown option, or one of another property, selects nothing and inserts no row
  // without raising an SQL error.
  auto statement = QX_TRY(in_context(
      sqlite::prepare_cached(db, "INSERT INTO member_option_values (member_id, property_id, global_slot, option_id,"
                                 " tag_id) SELECT ?1, ?2, NULL, option_id, NULL FROM property_options"
                                 " WHERE option_id = ?3 AND property_id = ?2"),
      kContext));
  for (const Uuid& option : m.option_ids) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes first in each round; that also covers a cached statement left over from an earlier
    // use.
    QX_TRY_VOID(in_context(statement->reset(), kContext));
    QX_TRY_VOID(in_context(statement->bind_all(member, property, option.to_string()), kContext));
    QX_TRY_VOID(in_context(statement->run(), kContext));
    // Turns the silent miss into an error: for a property with options A and B, assigning C
    // selects no row and changes() is 0. It must directly follow run(), since any other write on
    // the connection would replace the count.
    if (db.changes() != 1) return invalid_message_error("property option does not exist");
  }
  return change;
}

// Replaces the whole list, so links missing from the mutation are dropped and an empty list
// removes them all. The new links share one revision: if the old ones stood at 2, three new links
// are all written with 3.
StructuredResult<AppliedMutation> set_relations(sqlite::Database& db, const mutation::SetRelations& m,
                                                std::int64_t) {
  std::string member = m.member_id.to_string();
  std::string property = m.property_id.to_string();
  std::uint64_t revision = QX_TRY(in_context(
      next_revision(db,
                    "SELECT COALESCE(MAX(entity_revision), 0) + 1 FROM relations"
                    " WHERE source_member_id = ?1 AND source_property_id = ?2",
                    member, property),
      "failed to read Structured Folder relation revision"));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "DELETE FROM relations WHERE source_member_id = ?1 AND source_property_id = ?2",
                         member, property),
      "failed to clear Structured Folder relations"));
  constexpr const char* kContext = "failed to set Structured Folder relation";
  auto statement = QX_TRY(in_context(
      sqlite::prepare_cached(db, "INSERT INTO relations (source_member_id, source_property_id, target_folder_id,"
                                 " target_member_id, display_snapshot_json, pair_id, pair_operation_id,"
                                 " entity_revision) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
      kContext));
  // Keeps an absent pair ID absent, so that its column is bound as NULL and not as some text. The
  // optional is spelled out because both branches of the conditional need a common type.
  auto optional_text = [](const std::optional<Uuid>& id) {
    return id ? std::optional<std::string>(id->to_string()) : std::nullopt;
  };
  // Inserted in list order: readers give a cell's links in rowid order, the order a person put them in.
  for (const StructuredRelationLink& link : m.links) {
    QX_TRY_VOID(in_context(statement->reset(), kContext));
    QX_TRY_VOID(in_context(statement->bind_all(member, property, link.target_folder_id.to_string(),
                                              link.target_member_id.to_string(), link.display_snapshot_json,
                                              optional_text(link.pair_id), optional_text(link.pair_operation_id),
                                              revision),
                           kContext));
    QX_TRY_VOID(in_context(statement->run(), kContext));
  }
  return AppliedMutation{affected_relation_json(m.member_id, m.property_id), m.member_id};
}

// Works like the scalar half of set_cell, on the same table but keyed by global_slot, so local
// cells of the member are left alone.
StructuredResult<AppliedMutation> set_global_scalar(sqlite::Database& db, const mutation::SetGlobalScalar& m,
                                                    std::int64_t) {
  std::string member = m.member_id.to_string();
  std::string_view slot = global_slot_name(m.slot);
  std::uint64_t revision = QX_TRY(in_context(
      next_revision(db,
                    "SELECT COALESCE(MAX(value_revision), 0) + 1 FROM member_scalar_values"
                    " WHERE member_id = ?1 AND global_slot = ?2",
                    member, slot),
      "failed to read global scalar revision"));
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "DELETE FROM member_scalar_values WHERE member_id = ?1 AND global_slot = ?2",
                         member, slot),
      "failed to clear global scalar slot"));
  // The old row is already gone here, so a mutation without a value empties the slot just as
  // `clear` does.
  if (!m.clear && m.value) {
    QX_TRY_VOID(insert_scalar_row(db, member, std::nullopt, slot, *m.value, revision, "failed to set global scalar slot"));
  }
  return AppliedMutation{affected_global_slot_json(m.member_id, m.slot), m.member_id};
}

// Capsules are stored first, assignments replaced next, and unused capsules pruned last. For a
// member going from tags T1 and T2 to T2 and T3, both old rows go, two are inserted, and T1's
// capsule is removed unless another member still has T1.
StructuredResult<AppliedMutation> set_global_tags(sqlite::Database& db, const mutation::SetGlobalTags& m,
                                                  std::int64_t now) {
  QX_TRY_VOID(check_unique_ids(m.tag_ids, "global tag assignment"));
  for (const StructuredTagCapsule& capsule : m.capsules) QX_TRY_VOID(upsert_global_tag_capsule(db, capsule, now));
  std::string member = m.member_id.to_string();
  // Limited to the 'tags' slot because the options of the member's local cells sit in the same
  // table and must stay.
  QX_TRY_VOID(in_context(sqlite::run_cached(db, "DELETE FROM member_option_values WHERE member_id = ?1"
                                                " AND global_slot = 'tags'", member),
                         "failed to clear global tag assignments"));
  constexpr const char* kContext = "failed to assign global tag";
  auto statement = QX_TRY(in_context(
      sqlite::prepare_cached(db, "INSERT INTO member_option_values (member_id, property_id, global_slot, option_id,"
                                 " tag_id) VALUES (?1, NULL, 'tags', NULL, ?2)"),
      kContext));
  for (const Uuid& tag : m.tag_ids) {
    QX_TRY_VOID(in_context(statement->reset(), kContext));
    QX_TRY_VOID(in_context(statement->bind_all(member, tag.to_string()), kContext));
    QX_TRY_VOID(in_context(statement->run(), kContext));
  }
  // Has to follow the inserts: run earlier, it would delete the capsules just stored for tags not
  // yet assigned. A capsule sent for a tag that no member holds is removed here as well.
  QX_TRY_VOID(prune_unreferenced_tag_capsules(db));
  return AppliedMutation{affected_global_slot_json(m.member_id, GlobalSlot::Tags), m.member_id};
}

// For a known tag_id the incoming definition replaces the stored one, but the update time never
// goes back: with 500 stored and `now` at 400, it stays 500.
StructuredResult<void> upsert_global_tag_capsule(sqlite::Database& db, const StructuredTagCapsule& capsule,
                                                 std::int64_t now) {
  QX_TRY_VOID(in_context(
      sqlite::run_cached(db, "INSERT INTO global_tag_capsules (tag_id, origin_profile_id, definition_revision, label,"
                             " icon, color_json, updated_at_unix_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                             " ON CONFLICT(tag_id) DO UPDATE SET origin_profile_id = excluded.origin_profile_id,"
                             " definition_revision = excluded.definition_revision, label = excluded.label,"
                             " icon = excluded.icon, color_json = excluded.color_json,"
                             " updated_at_unix_ms ="
                             " MAX(global_tag_capsules.updated_at_unix_ms, excluded.updated_at_unix_ms)",
                         capsule.tag_id.to_string(), capsule.origin_profile_id.to_string(), capsule.definition_revision,
                         capsule.label, capsule.icon, capsule.color_json, now),
      "failed to upsert global tag capsule"));
  return {};
}

// Looks at the assignments of every member, not just the one being changed. The IS NOT NULL is
// essential: a single NULL in the subquery would keep NOT IN from ever being true, and nothing
// would be pruned.
StructuredResult<void> prune_unreferenced_tag_capsules(sqlite::Database& db) {
  QX_TRY_VOID(in_context(sqlite::run_cached(db, "DELETE FROM global_tag_capsules WHERE tag_id NOT IN (SELECT tag_id"
                                                " FROM member_option_values WHERE global_slot = 'tags' AND tag_id IS"
                                                " NOT NULL)"),
                         "failed to prune unreferenced tag capsules"));
  return {};
}

}  // namespace quorex::folder_store::structured::handlers
