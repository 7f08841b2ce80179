/*
 * Builds property values from three tables, which hold a cell's scalar row, its option rows and
 * its relation rows. The same read comes in three shapes, for one cell, for all cells of a member
 * or for one property across all members, and a change to one has to be matched in the others or
 * the same cell would differ by the way it was asked for. Each shape keeps its own statements in
 * the reader, prepared on first use and run again later, so a reader belongs to one connection.
 * The two wide reads list just the cells that have rows, and their callers must take a missing
 * entry as an empty cell.
 */
#include "folder_store/workspace_data/stored_cells.h"

#include <tuple>
#include <unordered_map>

#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_data/global_properties.h"
#include "folder_store/workspace_data/stored_values.h"

namespace quorex::workspace {

namespace structured = folder_store::structured;

namespace {

// The order is a contract: ScalarColumns, value_columns and scalar_columns all read by position. A
// column moved or added here has to change in each of them, and in the selects that read_property
// writes out by kind.
constexpr const char* kScalarColumns =
    "value_kind, text_value, integer_value, real_value, boolean_value, unix_ms_value, unix_ms_end_value,"
    " include_time, value_revision";

using ScalarColumns = std::tuple<std::string, std::optional<std::string>, std::optional<std::int64_t>,
                                 std::optional<double>, std::optional<bool>, std::optional<std::int64_t>,
                                 std::optional<std::int64_t>, std::optional<bool>, std::int64_t>;

std::string store_text(const char* context, sqlite::Error error) {
  return structured::structured_error_text(
      folder_store::StructuredFolderError{folder_store::StructuredFolderError::Sqlite{context, std::move(error)}});
}

// The statement prepared on first use, reset and bound to the parameters.
template <class... P>
Result<sqlite::Statement*> ready(sqlite::Database& db, sqlite::Statement& statement, const std::string& sql,
                                 const char* context, const P&... params) {
  // A null handle marks a statement not prepared yet. The SQL is looked at only then, so a given
  // statement must be passed the same text on every call; a different text later would be ignored.
  if (!statement.handle()) {
    auto prepared = db.prepare(sql);
    if (!prepared) return fail(store_text(context, std::move(prepared).error()));
    statement = std::move(*prepared);
  }
  // The reset comes first because SQLite refuses to bind parameters while a statement is still in
  // the middle of a run.
  auto bound = statement.reset().and_then([&] { return statement.bind_all(params...); });
  if (!bound) return fail(store_text(context, std::move(bound).error()));
  return &statement;
}

// Every row of a bound statement, read as `Row`.
template <class... C>
Result<std::vector<std::tuple<C...>>> rows_of(sqlite::Statement& statement, const char* context) {
  // Runs the statement to its end and returns owned rows, so their texts can be moved from and the
  // statement can be used again while they are held.
  std::vector<std::tuple<C...>> rows;
  while (true) {
    auto more = statement.step();
    if (!more) return fail(store_text(context, std::move(more).error()));
    if (!*more) return rows;
    auto row = statement.read_row<C...>();
    if (!row) return fail(store_text(context, std::move(row).error()));
    rows.push_back(std::move(*row));
  }
}

// The kind and value columns of a row from `first` on, in the order of `kScalarColumns` without
// the revision; a NULL, as most of them hold, is answered without the strict read.
sqlite::Result<structured::StructuredScalarRow> value_columns(const sqlite::Statement& row, int first) {
  // Leaves `out` unset for a NULL. Columns are counted from `first`: when an id precedes the kind,
  // `first` is 1 and text_value is read from column 2.
  auto nullable = [&]<class T>(int column, std::optional<T>& out) -> sqlite::Result<void> {
    if (row.column_type(first + column) == sqlite::ColumnType::Null) return {};
    out = QX_TRY(row.read<T>(first + column));
    return {};
  };
  structured::StructuredScalarRow cell;
  cell.value_kind = QX_TRY(row.read_text(first));
  QX_TRY_VOID(nullable(1, cell.text_value));
  QX_TRY_VOID(nullable(2, cell.integer_value));
  QX_TRY_VOID(nullable(3, cell.real_value));
  QX_TRY_VOID(nullable(4, cell.boolean_value));
  QX_TRY_VOID(nullable(5, cell.unix_ms_value));
  QX_TRY_VOID(nullable(6, cell.unix_ms_end_value));
  QX_TRY_VOID(nullable(7, cell.include_time));
  return cell;
}

// The columns of `kScalarColumns` from `first` on.
sqlite::Result<structured::StructuredScalarRow> scalar_columns(const sqlite::Statement& row, int first) {
  auto cell = QX_TRY(value_columns(row, first));
  // The revision follows the eight value columns, so with `first` at 1 it is column 9. The select
  // must really have that column.
  cell.value_revision = QX_TRY(row.read_int64(first + 8));
  return cell;
}

// Carries a column read, which fails with an SQLite error, over to the Result used by the readers,
// whose error is the store's text. Without it QX_TRY could not pass the error on from the row
// callbacks.
template <class T>
Result<T> in_store(sqlite::Result<T> read, const char* context) {
  if (!read) return fail(store_text(context, std::move(read).error()));
  return std::move(*read);
}

// Steps a bound statement and hands each row to `decode` as it stands.
template <class Decode>
Status each_row(sqlite::Statement& statement, const char* context, Decode&& decode) {
  while (true) {
    auto more = statement.step();
    if (!more) return fail(store_text(context, std::move(more).error()));
    if (!*more) return {};
    // The callback sees the live row. A text view taken from it is good only until the next step,
    // so the callback must parse or copy what it keeps. Its first error ends the loop.
    QX_TRY_VOID(decode(statement));
  }
}

// The braces fill the struct by position, so its fields have to stay in the order of the tuple.
structured::StructuredScalarRow scalar_row(ScalarColumns&& row) {
  auto& [kind, text, integer, real, boolean, start, end, include_time, revision] = row;
  return {std::move(kind), std::move(text), integer, real, boolean, start, end, include_time, revision};
}

// Keeps the order of the rows. The first text that is not a UUID fails the whole list, with `what`
// in front of the parser's reason.
Result<std::vector<Uuid>> ids_of(std::vector<std::tuple<std::string>> rows, const char* what) {
  std::vector<Uuid> ids;
  ids.reserve(rows.size());
  for (auto& [text] : rows) {
    auto id = parse_uuid(text);
    if (!id) return fail(std::string(what) + ": " + id.error());
    ids.push_back(*id);
  }
  return ids;
}

// An id read from a row, or `what` and why it does not read.
Result<Uuid> id_in_row(std::string_view text, const char* what) {
  auto id = parse_uuid(text);
  if (!id) return fail(std::string(what) + ": " + id.error());
  return *id;
}

}  // namespace

// Runs three selects on the same pair of ids and leaves the assembly to stored_cell_value. A cell
// with no rows at all is no failure and gives the value built from nothing.
Result<PropertyValue> StoredCellReader::read(const Uuid& member_id, const Uuid& property_id) {
  const std::string member = member_id.to_string();
  const std::string property = property_id.to_string();
  constexpr const char* kScalar = "failed to read Structured Folder scalar cell";
  auto* scalar = QX_TRY(ready(
      db_, scalar_,
      std::string("SELECT ") + kScalarColumns + " FROM member_scalar_values WHERE member_id = ?1 AND property_id = ?2",
      kScalar, member, property));
  auto scalars = QX_TRY((rows_of<std::string, std::optional<std::string>, std::optional<std::int64_t>,
                                 std::optional<double>, std::optional<bool>, std::optional<std::int64_t>,
                                 std::optional<std::int64_t>, std::optional<bool>, std::int64_t>(*scalar, kScalar)));
  constexpr const char* kOptions = "failed to read Structured Folder option cell";
  auto* options = QX_TRY(ready(db_, options_,
                               "SELECT option_id FROM member_option_values WHERE member_id = ?1 AND property_id = ?2"
                               " ORDER BY option_id",
                               kOptions, member, property));
  auto option_ids = QX_TRY(ids_of(QX_TRY(rows_of<std::string>(*options, kOptions)),
                                  "failed to decode Structured Folder option cell: invalid option ID"));
  constexpr const char* kRelations = "failed to list Structured Folder relations";
  // Sorting by rowid fixes the order in which relations are listed. Both wide reads sort by rowid
  // within a cell too, so the order does not depend on the read.
  auto* relations = QX_TRY(ready(db_, relations_,
                                 "SELECT target_folder_id, target_member_id, display_snapshot_json FROM relations"
                                 " WHERE source_member_id = ?1 AND source_property_id = ?2"
                                 " ORDER BY rowid",
                                 kRelations, member, property));
  auto relation_rows = QX_TRY((rows_of<std::string, std::string, std::string>(*relations, kRelations)));

  std::optional<structured::StructuredScalarRow> row;
  // Only the first scalar row is used, as in the wide reads. Without one the cell is built from
  // its options and relations alone.
  if (!scalars.empty()) row = scalar_row(std::move(scalars.front()));
  std::vector<structured::StructuredRelation> relation_list;
  relation_list.reserve(relation_rows.size());
  for (auto& [folder, target, snapshot] : relation_rows) {
    // Both ids are parsed in one call, folder first, hence keys[0] and keys[1] below. A bad id
    // fails the whole read, unlike a snapshot that does not decode, which only loses its relation.
    auto keys = QX_TRY(ids_of({{folder}, {target}}, "failed to decode Structured Folder relations: invalid target ID"));
    relation_list.push_back(structured::StructuredRelation{.source_member_id = member_id,
                                                           .source_property_id = property_id,
                                                           .target_folder_id = keys[0],
                                                           .target_member_id = keys[1],
                                                           .display_snapshot_json = std::move(snapshot)});
  }
  return stored_cell_value(row, option_ids, relation_list);
}

// A property appears in the result as soon as any of the three tables has a row for it, so a cell
// made of options or relations alone is listed as well.
Result<std::unordered_map<Uuid, PropertyValue>> StoredCellReader::read_member(const Uuid& member_id) {
  const std::string member = member_id.to_string();
  // Each row decoded in place into its cell's value: scalars first, then options and relations,
  // as `stored_cell_value` builds a cell.
  std::unordered_map<Uuid, PropertyValue> values;
  constexpr const char* kScalar = "failed to read Structured Folder scalar cell";
  // A row whose property_id is NULL has no key in this map, so the select leaves it out.
  auto* scalar = QX_TRY(ready(db_, member_scalars_,
                              std::string("SELECT property_id, ") + kScalarColumns +
                                  " FROM member_scalar_values WHERE member_id = ?1 AND property_id IS NOT NULL",
                              kScalar, member));
  QX_TRY_VOID(each_row(*scalar, kScalar, [&](const sqlite::Statement& row) -> Status {
    const Uuid property = QX_TRY(id_in_row(QX_TRY(in_store(row.read_text_view(0), kScalar)), kScalar));
    // The first row of a cell holds.
    auto [cell, added] = values.try_emplace(property);
    // A further scalar row of the same property is passed over without being decoded, so it can
    // neither change the value nor fail the read.
    if (added) apply_scalar_row(QX_TRY(in_store(scalar_columns(row, 1), kScalar)), cell->second);
    return {};
  }));
  constexpr const char* kOptions = "failed to read Structured Folder option cell";
  // Sorting by option within each property gives every cell its options in the order the single
  // read uses.
  auto* options = QX_TRY(ready(db_, member_options_,
                               "SELECT property_id, option_id FROM member_option_values WHERE member_id = ?1"
                               " AND property_id IS NOT NULL ORDER BY property_id, option_id",
                               kOptions, member));
  QX_TRY_VOID(each_row(*options, kOptions, [&](const sqlite::Statement& row) -> Status {
    const Uuid property = QX_TRY(id_in_row(QX_TRY(in_store(row.read_text_view(0), kOptions)), kOptions));
    const Uuid option = QX_TRY(id_in_row(QX_TRY(in_store(row.read_text_view(1), kOptions)),
                                           "failed to decode Structured Folder option cell: invalid option ID"));
    // The index operator creates the cell when no scalar row did so before. Options are kept as
    // text again after parsing, so each one takes the form to_string gives.
    values[property].selectedOptions.push_back(option.to_string());
    return {};
  }));
  constexpr const char* kRelations = "failed to list Structured Folder relations";
  auto* relations = QX_TRY(ready(db_, member_relations_,
                                 "SELECT source_property_id, target_folder_id, target_member_id, display_snapshot_json"
                                 " FROM relations WHERE source_member_id = ?1"
                                 " ORDER BY source_property_id, rowid",
                                 kRelations, member));
  // The rows are copied out before the loop, which is why each snapshot text can be moved into its
  // relation.
  for (auto& [property_text, folder, target, snapshot] :
       QX_TRY((rows_of<std::string, std::string, std::string, std::string>(*relations, kRelations)))) {
    const Uuid property = QX_TRY(id_in_row(property_text, "failed to list Structured Folder relations"));
    auto keys = QX_TRY(ids_of({{folder}, {target}}, "failed to decode Structured Folder relations: invalid target ID"));
    // A relation row whose snapshot does not read is left out, but its cell is still listed.
    PropertyValue& value = values[property];
    auto decoded = parse_relation_display_snapshot(structured::StructuredRelation{.source_member_id = member_id,
                                                                                  .source_property_id = property,
                                                                                  .target_folder_id = keys[0],
                                                                                  .target_member_id = keys[1],
                                                                                  .display_snapshot_json =
                                                                                      std::move(snapshot)});
    if (decoded) value.relations.push_back(std::move(*decoded));
  }
  return values;
}

// The counterpart of read_member with the roles exchanged: the property is fixed and the members
// are the keys. It costs one pass over the property however many members are wanted, which pays
// off only when many of them are.
Result<std::unordered_map<Uuid, PropertyValue>> StoredCellReader::read_property(const Uuid& property_id) {
  const std::string property = property_id.to_string();
  // Each row decoded in place into its member's value, as `read_member` builds its cells.
  std::unordered_map<Uuid, PropertyValue> values;
  constexpr const char* kScalar = "failed to read Structured Folder scalar cell";
  // One select per kind of value, so each reads its kind's index by property. A text, number or
  // boolean is read from that index alone (its member and value are in it; the kind's other
  // columns are NULL); a date's other columns are read from its row.
  struct KindColumns {
    // Completes the WHERE clause right after value_kind, so it brings its own operator: an
    // equality for one kind, IN for the two date kinds.
    const char* kind;
    // Eight columns in the order value_columns reads them, without the revision. Where a select
    // covers a single kind, the kind is a literal, and NULL fills the places of the other kinds so
    // that all selects line up.
    const char* columns;
  };
  std::string sql;
  // A row whose kind is in none of these selects is not returned. A new kind therefore needs an
  // entry here, or the column read would miss values that the other two reads find.
  for (const auto& [kind, columns] : {
           KindColumns{"= 'text'", "'text', text_value, NULL, NULL, NULL, NULL, NULL, NULL"},
           KindColumns{"= 'integer'", "'integer', NULL, integer_value, NULL, NULL, NULL, NULL, NULL"},
           KindColumns{"= 'real'", "'real', NULL, NULL, real_value, NULL, NULL, NULL, NULL"},
           KindColumns{"= 'boolean'", "'boolean', NULL, NULL, NULL, boolean_value, NULL, NULL, NULL"},
           KindColumns{"IN ('unix-ms', 'unix-ms-range')",
                       "value_kind, NULL, NULL, NULL, NULL, unix_ms_value, unix_ms_end_value, include_time"},
       }) {
    // UNION ALL passes rows through without looking for duplicates, which would cost a comparison
    // of all rows. Every select names the same ?1, so binding the property once serves all five.
    if (!sql.empty()) sql += " UNION ALL ";
    sql += std::string("SELECT member_id, ") + columns + " FROM member_scalar_values WHERE property_id = ?1 AND value_kind " + kind;
  }
  auto* scalar = QX_TRY(ready(db_, property_scalars_, sql, kScalar, property));
  QX_TRY_VOID(each_row(*scalar, kScalar, [&](const sqlite::Statement& row) -> Status {
    const Uuid member = QX_TRY(id_in_row(QX_TRY(in_store(row.read_text_view(0), kScalar)), kScalar));
    auto [cell, added] = values.try_emplace(member);
    // These selects carry no revision, so the row ends at column 8 and scalar_columns would read
    // past it. As in read_member, only the first row of a member is decoded.
    if (added) apply_scalar_row(QX_TRY(in_store(value_columns(row, 1), kScalar)), cell->second);
    return {};
  }));
  constexpr const char* kOptions = "failed to read Structured Folder option cell";
  // Sorted by option within each member, so a cell's options come in the same order as from the
  // other reads.
  auto* options = QX_TRY(ready(db_, property_options_,
                               "SELECT member_id, option_id FROM member_option_values WHERE property_id = ?1"
                               " ORDER BY member_id, option_id",
                               kOptions, property));
  QX_TRY_VOID(each_row(*options, kOptions, [&](const sqlite::Statement& row) -> Status {
    const Uuid member = QX_TRY(id_in_row(QX_TRY(in_store(row.read_text_view(0), kOptions)), kOptions));
    const Uuid option = QX_TRY(id_in_row(QX_TRY(in_store(row.read_text_view(1), kOptions)),
                                         "failed to decode Structured Folder option cell: invalid option ID"));
    // Adds the member here if it has no scalar row for this property, as with a cell that holds
    // options only.
    values[member].selectedOptions.push_back(option.to_string());
    return {};
  }));
  constexpr const char* kRelations = "failed to list Structured Folder relations";
  auto* relations = QX_TRY(ready(db_, property_relations_,
                                 "SELECT source_member_id, target_folder_id, target_member_id, display_snapshot_json"
                                 " FROM relations WHERE source_property_id = ?1"
                                 " ORDER BY source_member_id, rowid",
                                 kRelations, property));
  for (auto& [member_text, folder, target, snapshot] :
       QX_TRY((rows_of<std::string, std::string, std::string, std::string>(*relations, kRelations)))) {
    const Uuid member = QX_TRY(id_in_row(member_text, kRelations));
    auto keys = QX_TRY(ids_of({{folder}, {target}}, "failed to decode Structured Folder relations: invalid target ID"));
    // The entry is made before the snapshot is decoded, so a member whose only relation does not
    // decode is still listed, with an empty value.
    PropertyValue& value = values[member];
    auto decoded = parse_relation_display_snapshot(structured::StructuredRelation{.source_member_id = member,
                                                                                  .source_property_id = property_id,
                                                                                  .target_folder_id = keys[0],
                                                                                  .target_member_id = keys[1],
                                                                                  .display_snapshot_json =
                                                                                      std::move(snapshot)});
    if (decoded) value.relations.push_back(std::move(*decoded));
  }
  return values;
}

Result<PropertyValue> stored_cell_value(const std::optional<structured::StructuredScalarRow>& scalar,
                                        const std::vector<Uuid>& option_ids,
                                        const std::vector<structured::StructuredRelation>& relations) {
  // Relations are withheld from build_property_value and decoded below one at a time, so a
  // snapshot that does not read costs just its own relation. Given no row, no options and no
  // relations, this yields the value callers use for a cell that has nothing stored.
  PropertyValue value = QX_TRY(build_property_value(scalar, option_ids, {}));
  for (const auto& relation : relations) {
    if (auto decoded = parse_relation_display_snapshot(relation)) value.relations.push_back(std::move(*decoded));
  }
  return value;
}

// Goes straight to the loader with the connection, using none of the reader's own statements. An
// empty optional means the slot holds nothing, which is distinct from a failed read.
Result<std::optional<PropertyValue>> StoredCellReader::read_slot(const Uuid& member_id, structured::GlobalSlot slot) {
  return load_global_scalar_values(db_, member_id, slot);
}

}  // namespace quorex::workspace
