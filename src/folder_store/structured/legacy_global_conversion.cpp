/*
 * Moves Tags, Rating and Calendar data out of ordinary properties and into rows keyed by global
 * slot. A count decides whether there is work; then each legacy property, in display order, has
 * its values copied and is deleted before the next one is read. Only after that loop are the slot
 * markers added, the property order closed up, unused capsules pruned and the commit revision
 * advanced. All of it shares one transaction, so an early return at any step leaves nothing
 * committed.
 */
#include "folder_store/structured/legacy_global_conversion.h"

#include <fmt/format.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/sqlite/transaction.h"
#include "folder_store/structured/bundle_verification.h"
#include "folder_store/structured/domain_commit.h"
#include "folder_store/structured/domain_handlers.h"
#include "folder_store/structured/sql_steps.h"
#include "json/json.h"

namespace quorex::folder_store::structured {

namespace {

// SQLite integers are signed 64-bit. A time above 9223372036854775807 would turn negative in the
// cast, so it is compared with this limit first.
constexpr std::uint64_t kSqliteMax = static_cast<std::uint64_t>(INT64_MAX);

// The failure texts of one listing: preparing, running, reading a row.
struct ListingContexts {
  const char* prepare;
  const char* list;
  const char* decode;
};

// Collects the whole result before returning, so a caller can insert into the table it listed
// without a live query meeting the new rows. No matching row gives an empty vector. `Columns` must
// match the SELECT list in number, order and nullability.
template <class... Columns, class... P>
StructuredResult<std::vector<std::tuple<Columns...>>> list_rows(sqlite::Database& db, std::string_view sql,
                                                                const ListingContexts& contexts, const P&... params) {
  auto statement = QX_TRY(in_context(db.prepare(sql), contexts.prepare));
  if constexpr (sizeof...(P) > 0) QX_TRY_VOID(in_context(statement.bind_all(params...), contexts.list));
  std::vector<std::tuple<Columns...>> rows;
  while (QX_TRY(in_context(statement.step(), contexts.list))) {
    rows.push_back(QX_TRY(in_context(statement.template read_row<Columns...>(), contexts.decode)));
  }
  return rows;
}

// Compares with the stored lower-case slot names; any other kind gives none, and the caller
// decides whether that is an error.
std::optional<GlobalSlot> slot_of_kind(std::string_view kind) {
  for (GlobalSlot slot : {GlobalSlot::Tags, GlobalSlot::Rating, GlobalSlot::Calendar}) {
    if (kind == global_slot_name(slot)) return slot;
  }
  return std::nullopt;
}

struct OptionLook {
  std::optional<std::string> icon;
  std::optional<std::string> color_json;
};

// The icon and colour of a legacy option. Text that is not a JSON object gives neither; a
// colour that is not an object is dropped, since a capsule's colour must be one.
OptionLook read_option_look(const std::optional<std::string>& presentation_json) {
  OptionLook look;
  if (!presentation_json) return look;
  auto value = json::parse(*presentation_json);
  if (!value || !value->is_object()) return look;
  if (auto icon = value->find("icon"); icon != value->end() && icon->is_string()) {
    std::string text = icon->get<std::string>();
    // An empty icon text counts as no icon, so the capsule gets none rather than "".
    if (!text.empty()) look.icon = std::move(text);
  }
  if (auto color = value->find("color"); color != value->end() && color->is_object()) {
    // Indent -1 writes the object on one line, and the replace handler substitutes invalid UTF-8
    // where the default handler would throw.
    look.color_json = color->dump(-1, ' ', false, json::Value::error_handler_t::replace);
  }
  return look;
}

// Each option becomes a capsule whose tag id is the option id itself, so assignments need no
// lookup table: a member that had option X simply gets tag X. Options that no member uses get a
// capsule too, and the pruning at the end of the conversion deals with those.
StructuredResult<void> migrate_legacy_tag_property(sqlite::Database& db, const std::string& property_id,
                                                   const Uuid& profile_id, std::int64_t now) {
  // The second pair of parentheses keeps the commas between the template arguments from splitting
  // the macro's argument.
  auto options = QX_TRY((list_rows<std::string, std::string, std::optional<std::string>>(
      db, "SELECT option_id, label, presentation_json FROM property_options WHERE property_id = ?1",
      {"failed to prepare legacy tag option listing", "failed to list legacy tag options",
       "failed to decode legacy tag options"},
      property_id)));
  for (auto& [option_text, label, presentation] : options) {
    // A malformed id stops the conversion here instead of being carried into a capsule.
    Uuid option_id = QX_TRY(parse_labelled_uuid("option ID", option_text));
    OptionLook look = read_option_look(presentation);
    QX_TRY_VOID(handlers::upsert_global_tag_capsule(
        db, StructuredTagCapsule{option_id, profile_id, 1, std::move(label), std::move(look.icon),
                                 std::move(look.color_json)},
        now));
  }

  auto assignments = QX_TRY((list_rows<std::string, std::string>(
      db, "SELECT member_id, option_id FROM member_option_values WHERE property_id = ?1",
      {"failed to prepare legacy tag assignment listing", "failed to list legacy tag assignments",
       "failed to decode legacy tag assignments"},
      property_id)));
  constexpr const char* kContext = "failed to migrate legacy tag assignment";
  // The new row is keyed by slot and tag, so property_id and option_id stay NULL. OR IGNORE turns
  // a uniqueness conflict into a skipped row, where a plain INSERT would fail the conversion.
  auto insert = QX_TRY(in_context(
      db.prepare("INSERT OR IGNORE INTO member_option_values (member_id, property_id, global_slot, option_id, tag_id)"
                 " VALUES (?1, NULL, 'tags', NULL, ?2)"),
      kContext));
  for (const auto& [member_id, option_text] : assignments) {
    Uuid tag_id = QX_TRY(parse_labelled_uuid("option ID", option_text));
    // One prepared statement serves every assignment. SQLite refuses new bindings on a statement
    // that has been stepped and not reset, so the reset has to come before the binding.
    QX_TRY_VOID(in_context(insert.reset(), kContext));
    QX_TRY_VOID(in_context(insert.bind_all(member_id, tag_id.to_string()), kContext));
    QX_TRY_VOID(in_context(insert.run(), kContext));
  }
  return {};
}

// Copies each value row unchanged into the slot. A member that already has a value in the slot
// keeps it: the legacy value is skipped and logged, so the bundle stays adoptable.
StructuredResult<void> migrate_legacy_scalar_property(sqlite::Database& db, const std::string& property_id,
                                                      GlobalSlot slot) {
  auto rows = QX_TRY((list_rows<std::int64_t, std::string>(
      db, "SELECT rowid, member_id FROM member_scalar_values WHERE property_id = ?1 ORDER BY rowid",
      {"failed to prepare legacy scalar migration listing", "failed to list legacy scalar values",
       "failed to decode legacy scalar values"},
      property_id)));
  const std::string slot_name(global_slot_name(slot));
  for (const auto& [row, member_id] : rows) {
    // Checked per row, because an earlier legacy property of the same kind may have filled the
    // slot in this very run. With two rating properties holding 3 and 5 for one member, the one
    // first in display order puts 3 in the slot; the second then counts 1 and its 5 is skipped.
    auto [present] = QX_TRY(in_context(
        db.query_row<std::int64_t>(
            "SELECT COUNT(*) FROM member_scalar_values WHERE member_id = ?1 AND global_slot = ?2", member_id,
            slot_name),
        "failed to check global slot value"));
    if (present != 0) {
      std::fprintf(stderr, "quorex: legacy %s value of member %s skipped: the member already has one\n",
                   std::string(global_slot_display_name(slot)).c_str(), member_id.c_str());
      continue;
    }
    // Copying inside SQL keeps the typed columns, their NULLs and value_revision exactly as
    // stored. Only the key changes: property_id becomes NULL and global_slot names the slot.
    QX_TRY_VOID(in_context(
        db.run("INSERT INTO member_scalar_values (member_id, property_id, global_slot, value_kind, text_value,"
               " integer_value, real_value, boolean_value, unix_ms_value, unix_ms_end_value, include_time,"
               " value_revision) SELECT member_id, NULL, ?2, value_kind, text_value, integer_value, real_value,"
               " boolean_value, unix_ms_value, unix_ms_end_value, include_time, value_revision"
               " FROM member_scalar_values WHERE rowid = ?1",
               row, slot_name),
        "failed to migrate legacy scalar value"));
  }
  return {};
}

// Inserts the slot's marker at the end of the property order unless the marker, or another
// property of the slot's kind, is there already.
StructuredResult<void> ensure_slot_marker(sqlite::Database& db, GlobalSlot slot, std::int64_t now) {
  const std::string id = global_slot_property_id(slot).to_string();
  const std::string name(global_slot_name(slot));
  constexpr const char* kCheck = "failed to check global property slot marker";
  // The slot name serves as the property kind too, so one text is compared with property_kind here
  // and fills both the name and the kind in the insert below.
  auto [present] = QX_TRY(in_context(
      db.query_row<std::int64_t>("SELECT COUNT(*) FROM properties WHERE property_id = ?1 OR property_kind = ?2", id,
                                 name),
      kCheck));
  if (present != 0) return {};
  // Runs after the legacy properties are deleted, so a legacy tags property that was itself named
  // "tags" does not block its own slot. A text property named "rating", by contrast, still holds
  // the name and fails the conversion.
  auto holder = QX_TRY(
      in_context(first_row<std::string>(db, "SELECT display_name FROM properties WHERE name = ?1", name), kCheck));
  if (holder) {
    return invalid_message_error(fmt::format(
        "the property \"{}\" holds the name \"{}\" of the global {} property; renaming it frees the slot",
        std::get<0>(*holder), name, global_slot_display_name(slot)));
  }
  auto [count] = QX_TRY(in_context(db.query_row<std::int64_t>("SELECT COUNT(*) FROM properties"),
                                   "failed to determine property display order"));
  QX_TRY_VOID(in_context(
      db.run("INSERT INTO properties (property_id, name, display_name, property_kind, definition_json, icon,"
             " display_order, definition_revision, created_at_unix_ms, updated_at_unix_ms)"
             " VALUES (?1, ?2, ?3, ?2, NULL, NULL, ?4, 1, ?5, ?5)",
             id, name, global_slot_display_name(slot), count, now),
      "failed to insert global property slot marker"));
  return {};
}

}  // namespace

StructuredResult<std::optional<StructuredChangeSet>> convert_legacy_global_properties(sqlite::Database& db,
                                                                                      const Uuid& profile_id,
                                                                                      std::uint64_t now_ms) {
  const std::string tags_id = global_slot_property_id(GlobalSlot::Tags).to_string();
  const std::string rating_id = global_slot_property_id(GlobalSlot::Rating).to_string();
  const std::string calendar_id = global_slot_property_id(GlobalSlot::Calendar).to_string();
  // Slot markers have the same kinds as legacy properties, so their fixed ids are left out of the
  // count. A bundle that has been converted therefore counts 0, and calling this again changes
  // nothing.
  auto [legacy] = QX_TRY(in_context(
      db.query_row<std::int64_t>("SELECT COUNT(*) FROM properties WHERE property_kind IN ('tags', 'rating', 'calendar')"
                                 " AND property_id NOT IN (?1, ?2, ?3)",
                                 tags_id, rating_id, calendar_id),
      "failed to count legacy global properties"));
  if (legacy == 0) return std::optional<StructuredChangeSet>();
  // Comes after the count, so an oversized time is refused only when there is something to
  // convert.
  if (now_ms > kSqliteMax) return invalid_message_error("convert timestamp exceeds SQLite range");
  const auto now = static_cast<std::int64_t>(now_ms);

  auto transaction =
      QX_TRY(in_context(sqlite::Transaction::begin(db), "failed to begin legacy global property conversion"));
  std::vector<Uuid> converted;
  std::set<GlobalSlot> touched;  // markers go in slot order: Tags, Rating, Calendar
  // Unlike the count above, this listing includes the markers. The display order matters: it
  // decides which of several legacy properties of one kind gives a member its slot value.
  auto rows = QX_TRY((list_rows<std::string, std::string>(
      db,
      "SELECT property_id, property_kind FROM properties WHERE property_kind IN ('tags', 'rating', 'calendar')"
      " ORDER BY display_order, property_id",
      {"failed to prepare legacy global property listing", "failed to list legacy global properties",
       "failed to decode legacy global properties"})));
  for (const auto& [id_text, kind] : rows) {
    Uuid property_id = QX_TRY(parse_labelled_uuid("property ID", id_text));
    std::optional<GlobalSlot> slot = slot_of_kind(kind);
    if (!slot) return invalid_message_error("unsupported global property kind: " + kind);
    // A marker that is already there has nothing to convert and must not be deleted. Its slot is
    // still noted, and ensure_slot_marker then finds it present and returns.
    if (property_id == global_slot_property_id(*slot)) {
      touched.insert(*slot);
      continue;
    }
    converted.push_back(property_id);
    if (*slot == GlobalSlot::Tags) {
      QX_TRY_VOID(migrate_legacy_tag_property(db, id_text, profile_id, now));
    } else {
      QX_TRY_VOID(migrate_legacy_scalar_property(db, id_text, *slot));
    }
    // The copies come first because they read the option and value rows through this property id.
    QX_TRY_VOID(in_context(db.run("DELETE FROM properties WHERE property_id = ?1", id_text),
                           "failed to delete legacy global property"));
    touched.insert(*slot);
  }
  // Waits until all legacy properties are gone, since a remaining one of the same kind would count
  // as present and keep the marker from being inserted.
  for (GlobalSlot slot : touched) QX_TRY_VOID(ensure_slot_marker(db, slot, now));
  // Deletions leave gaps in the order, and markers have just been added; renumbering turns
  // positions such as 0, 2, 5 into 0, 1, 2.
  QX_TRY_VOID(handlers::compact_property_order(db));
  QX_TRY_VOID(handlers::prune_unreferenced_tag_capsules(db));
  // Advancing the revision before the commit makes the new revision and the rewritten rows visible
  // together. The change entry lists the converted property ids, without the markers.
  StructuredChangeSet change_set = QX_TRY(advance_workspace_commit_revision(
      db, affected_legacy_conversion_json(converted), std::nullopt, std::nullopt, now));
  QX_TRY_VOID(in_context(transaction.commit(), "failed to commit legacy global property conversion"));
  return std::optional<StructuredChangeSet>(std::move(change_set));
}

}  // namespace quorex::folder_store::structured
