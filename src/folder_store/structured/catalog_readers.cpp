/*
 * Reads members, properties, options, cell values, relations and global tags out of a Structured
 * Folder database into typed records, using SELECT statements alone. A public reader supplies SQL
 * text and parameters; the shared helpers prepare a kept statement, bind, step and decode, and the
 * first failure ends the read, so a listing is returned whole or not at all. SQLite failures carry
 * a context text naming the stage, while stored text that does not parse reports its own label or
 * value. Some listings sort in SQL, and others scan the table and sort in memory, but both give
 * callers a fixed order. Columns are matched to fields by position, so a SELECT list and its
 * decoder have to change together.
 */
#include "folder_store/structured/catalog_readers.h"

#include <algorithm>
#include <utility>
#include <tuple>

#include <fmt/format.h>

#include "core/sqlite/statement_cache.h"
#include "folder_store/structured/bundle_verification.h"

namespace quorex::folder_store::structured {

namespace {

// The order is a contract with read_member_row, which reads these fourteen columns by index, 0 for
// member_id up to 13 for updated_at_unix_ms. A column added in the middle shifts the later ones,
// and neighbours of the same type, such as the two revisions, would then swap without an error.
constexpr const char* kMemberColumns =
    "member_id, relative_path, basename, member_kind, lifecycle, entity_revision, catalog_revision, observed_size,"
    " observed_mtime_unix_ms, observed_ctime_unix_ms, platform_identity, content_fingerprint, created_at_unix_ms,"
    " updated_at_unix_ms";

using ScalarColumns = std::tuple<std::string, std::optional<std::string>, std::optional<std::int64_t>,
                                 std::optional<double>, std::optional<bool>, std::optional<std::int64_t>,
                                 std::optional<std::int64_t>, std::optional<bool>, std::int64_t>;

// Error texts for the stages of one listing. The struct holds plain pointers and copies nothing,
// so the texts have to outlive the read; the callers here pass string literals.
struct ListContexts {
  const char* prepare;
  // Used for a failure to bind the parameters, after preparing and before the first step.
  const char* list;
  // Covers stepping as well as reading columns, so an error SQLite raises midway through a scan is
  // reported under this text too.
  const char* decode;
};

// Turns a tuple type back into the separate column types that read_row takes as template
// arguments. It is a class because a function template cannot be partially specialised, and the
// general form has no body, so a Row that is not a tuple fails to compile.
template <class T>
struct RowOf;
template <class... C>
struct RowOf<std::tuple<C...>> {
  // The tuple's types have to follow the order of the SELECT list: the first type reads column 0,
  // the second column 1, and so on.
  static sqlite::Result<std::tuple<C...>> read(const sqlite::Statement& statement) {
    return statement.read_row<C...>();
  }
};

// Binds a kept statement and takes every row's columns; decoding into records is the caller's.
template <class Row, class... P>
StructuredResult<std::vector<Row>> list_rows(sqlite::Database& db, std::string_view sql, const ListContexts& contexts,
                                             const P&... params) {
  // Preparing has its own context, so an SQL or schema mismatch can be told apart from a bad
  // parameter or a bad row.
  auto statement = QX_TRY(in_context(sqlite::prepare_cached(db, sql), contexts.prepare));
  QX_TRY_VOID(in_context(statement->bind_all(params...), contexts.list));
  std::vector<Row> rows;
  // The loop ends when step reports no further row. An error from step or from a column leaves the
  // function at once, and the rows gathered so far are dropped with it.
  while (QX_TRY(in_context(statement->step(), contexts.decode))) {
    rows.push_back(QX_TRY(in_context(RowOf<Row>::read(*statement), contexts.decode)));
  }
  return rows;
}

// Binds a kept statement and steps once; any failure gets the one context.
template <class Row, class... P>
StructuredResult<std::optional<Row>> read_one_row(sqlite::Database& db, std::string_view sql, const char* context,
                                                  const P&... params) {
  auto statement = QX_TRY(in_context(sqlite::prepare_cached(db, sql), context));
  QX_TRY_VOID(in_context(statement->bind_all(params...), context));
  // No row is a success holding an empty optional, so callers can tell an absent row from a failed
  // read. A second matching row would not be looked at, so the condition should select at most
  // one.
  if (!QX_TRY(in_context(statement->step(), context))) return std::optional<Row>();
  return std::optional<Row>(QX_TRY(in_context(RowOf<Row>::read(*statement), context)));
}

// Binds and steps a kept statement and hands each row to `decode` as it stands, for listings
// whose rows are decoded in place instead of copied into columns first.
template <class Decode, class... P>
StructuredResult<void> each_row(sqlite::Database& db, std::string_view sql, const ListContexts& contexts,
                                Decode&& decode, const P&... params) {
  // Rows are handed over while the statement still stands on them. Text views taken from a row are
  // good until the next step, so the callback has to parse or copy what it wants to keep. An error
  // returned by the callback stops the scan and reaches the caller unchanged, with no context
  // added.
  auto statement = QX_TRY(in_context(sqlite::prepare_cached(db, sql), contexts.prepare));
  QX_TRY_VOID(in_context(statement->bind_all(params...), contexts.list));
  while (QX_TRY(in_context(statement->step(), contexts.decode))) QX_TRY_VOID(decode(*statement));
  return {};
}

// Indexes count from 0 in the order of the SELECT list, unlike the ?1 parameters, which count from
// 1. A failed read takes the decode context.
template <class T>
StructuredResult<T> column(const sqlite::Statement& statement, int index, const ListContexts& contexts) {
  return in_context(statement.read<T>(index), contexts.decode);
}

// An optional column: a NULL, as most value columns of a row hold, answered without the strict read.
template <class T>
StructuredResult<std::optional<T>> optional_column(const sqlite::Statement& statement, int index,
                                                   const ListContexts& contexts) {
  // The type is asked for before the value is read, so NULL becomes an empty optional, while a
  // stored 0, false or empty text stays a present value.
  if (statement.column_type(index) == sqlite::ColumnType::Null) return std::optional<T>();
  return std::optional<T>(QX_TRY(column<T>(statement, index, contexts)));
}

// Parses the text straight from the row without building a string first; the view is finished with
// before the statement moves on. There are two kinds of failure: an unreadable column gets the
// decode context, and text that is not a UUID gets the label, as in "malformed target member ID:
// ...".
StructuredResult<Uuid> uuid_column(const sqlite::Statement& statement, int index, std::string_view label,
                                   const ListContexts& contexts) {
  return parse_labelled_uuid(label, QX_TRY(in_context(statement.read_text_view(index), contexts.decode)));
}

StructuredResult<std::optional<Uuid>> optional_uuid_column(const sqlite::Statement& statement, int index,
                                                           std::string_view label, const ListContexts& contexts) {
  // NULL means the row has no such ID. Text that is present still has to be a UUID, so a malformed
  // one fails instead of passing as absent.
  if (statement.column_type(index) == sqlite::ColumnType::Null) return std::optional<Uuid>();
  return std::optional<Uuid>(QX_TRY(uuid_column(statement, index, label, contexts)));
}

// The value columns of a `member_scalar_values` row, columns 2 to 10 of the listings' selects.
StructuredResult<StructuredScalarRow> scalar_cell(const sqlite::Statement& row, const ListContexts& contexts) {
  // Columns 0 and 1 hold the row's key, which is the member and then either a property or a global
  // slot; starting at 2 lets both listings share this code. The kind and the revision are required
  // and the values between them may be NULL. Whether the filled value suits the kind is not
  // checked here.
  StructuredScalarRow cell;
  cell.value_kind = QX_TRY(column<std::string>(row, 2, contexts));
  cell.text_value = QX_TRY(optional_column<std::string>(row, 3, contexts));
  cell.integer_value = QX_TRY(optional_column<std::int64_t>(row, 4, contexts));
  cell.real_value = QX_TRY(optional_column<double>(row, 5, contexts));
  cell.boolean_value = QX_TRY(optional_column<bool>(row, 6, contexts));
  cell.unix_ms_value = QX_TRY(optional_column<std::int64_t>(row, 7, contexts));
  cell.unix_ms_end_value = QX_TRY(optional_column<std::int64_t>(row, 8, contexts));
  cell.include_time = QX_TRY(optional_column<bool>(row, 9, contexts));
  cell.value_revision = QX_TRY(column<std::int64_t>(row, 10, contexts));
  return cell;
}

// Rows of a listing read in table order, in the order of their keys: the keys are sorted beside
// each row's position and each row moved once, cheaper than sorting rows that hold strings.
template <class Row, class KeyOf>
std::vector<Row> sorted_by_key(std::vector<Row> rows, KeyOf key_of) {
  using Key = decltype(key_of(rows.front()));
  // Pairs compare by key and then by position, so rows with equal keys keep the order they were
  // read in. With keys C, A, C the pairs (C,0), (A,1), (C,2) sort to positions 1, 0, 2.
  std::vector<std::pair<Key, std::uint32_t>> order;
  order.reserve(rows.size());
  for (std::uint32_t at = 0; at < rows.size(); ++at) order.emplace_back(key_of(rows[at]), at);
  // Rows that already arrive in key order are returned as they are, with no row moved; an empty
  // listing leaves here too.
  if (std::is_sorted(order.begin(), order.end())) return rows;
  std::sort(order.begin(), order.end());
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  // A position occurs once in the order, so no row is moved from twice.
  for (const auto& [key, at] : order) sorted.push_back(std::move(rows[at]));
  return sorted;
}

// The member of the statement's row of kMemberColumns, read in place: every column is read before
// any is parsed, and a column that cannot be read fails in the decode context.
StructuredResult<StructuredMember> read_member_row(const sqlite::Statement& row, const ListContexts& contexts) {
  // The ID, kind and lifecycle stay views into the current row and are parsed further down, before
  // the caller can step again. Path and basename are copied because the returned member owns them.
  const std::string_view id = QX_TRY(in_context(row.read_text_view(0), contexts.decode));
  std::string path = QX_TRY(column<std::string>(row, 1, contexts));
  std::string basename = QX_TRY(column<std::string>(row, 2, contexts));
  const std::string_view kind = QX_TRY(in_context(row.read_text_view(3), contexts.decode));
  const std::string_view lifecycle = QX_TRY(in_context(row.read_text_view(4), contexts.decode));
  const auto entity_revision = QX_TRY(column<std::int64_t>(row, 5, contexts));
  const auto catalog_revision = QX_TRY(column<std::int64_t>(row, 6, contexts));
  // The three observations, the platform identity and the fingerprint are read as optionals, so a
  // member without them decodes normally; a NULL in one of the other columns is not accepted as a
  // missing value.
  const auto size = QX_TRY(column<std::optional<std::int64_t>>(row, 7, contexts));
  const auto mtime = QX_TRY(column<std::optional<std::int64_t>>(row, 8, contexts));
  const auto ctime = QX_TRY(column<std::optional<std::int64_t>>(row, 9, contexts));
  auto identity = QX_TRY(column<std::optional<std::string>>(row, 10, contexts));
  auto fingerprint = QX_TRY(column<std::optional<std::string>>(row, 11, contexts));
  const auto created = QX_TRY(column<std::int64_t>(row, 12, contexts));
  const auto updated = QX_TRY(column<std::int64_t>(row, 13, contexts));
  // Parsing comes after the last column read, so a row with both an unreadable column and a
  // malformed ID reports the unreadable column.
  Uuid member_id = QX_TRY(parse_labelled_uuid("member ID", id));
  MemberKind member_kind = QX_TRY(parse_member_kind(kind));
  MemberLifecycle member_lifecycle = QX_TRY(parse_member_lifecycle(lifecycle));
  return StructuredMember{
      .member_id = member_id,
      .relative_path = std::move(path),
      .basename = std::move(basename),
      .member_kind = member_kind,
      .lifecycle = member_lifecycle,
      .entity_revision = entity_revision,
      .catalog_revision = catalog_revision,
      .observed_size = size,
      .observed_mtime_unix_ms = mtime,
      .observed_ctime_unix_ms = ctime,
      .platform_identity = std::move(identity),
      .content_fingerprint = std::move(fingerprint),
      .created_at_unix_ms = created,
      .updated_at_unix_ms = updated,
  };
}

// Shared by the listings that go through list_members, so their failures read alike whichever
// listing was asked for.
constexpr ListContexts kMemberListContexts{"failed to prepare Structured Folder member listing",
                                           "failed to list Structured Folder members",
                                           "failed to decode Structured Folder members"};

// Every member row `sql` selects (kMemberColumns), each decoded as it is stepped to.
template <class... P>
StructuredResult<std::vector<StructuredMember>> list_members(sqlite::Database& db, std::string_view sql,
                                                            const P&... params) {
  std::vector<StructuredMember> members;
  QX_TRY_VOID(each_row(
      db, sql, kMemberListContexts,
      [&](const sqlite::Statement& row) -> StructuredResult<void> {
        // The SQL passed in has to select kMemberColumns from column 0 on, since the row is
        // decoded by fixed positions.
        members.push_back(QX_TRY(read_member_row(row, kMemberListContexts)));
        return {};
      },
      params...));
  return members;
}

// Takes the columns in the order of read_structured_cell's SELECT. The fields of
// StructuredScalarRow are filled by position, so the SELECT, ScalarColumns and that struct have to
// agree: the two optional times next to each other could be swapped and still compile.
StructuredScalarRow scalar_row(ScalarColumns&& row) {
  auto& [kind, text, integer, real, boolean, start, end, include_time, revision] = row;
  return StructuredScalarRow{std::move(kind), std::move(text), integer, real, boolean, start, end, include_time,
                             revision};
}

// Maps a stored name to the enumerator whose value is the name's place in the list. With the
// lifecycle names, "departed" is third and becomes the value 2. The list therefore has to follow
// the enum's declaration order, with values counting from 0 without gaps. The comparison is exact,
// so "Active" is refused and quoted in the error.
template <class T>
StructuredResult<T> parse_name(std::string_view text, std::initializer_list<std::string_view> names,
                               const char* what) {
  std::size_t index = 0;
  for (std::string_view name : names) {
    if (name == text) return static_cast<T>(index);
    ++index;
  }
  return invalid_message_error(fmt::format("unsupported {}: {}", what, text));
}

// The condition becomes part of the SQL text, while the argument is bound as ?1. Values from
// outside belong in the argument; the callers here pass fixed conditions. The condition may also
// carry ORDER BY and LIMIT, as the lookup by identity does.
StructuredResult<std::optional<StructuredMember>> read_member(sqlite::Database& db, std::string_view condition,
                                                              std::string_view argument, const char* context) {
  // A single lookup reports its failures under one text, but the row decoder expects the three
  // contexts, so the same text fills them all.
  const ListContexts contexts{context, context, context};
  auto statement = QX_TRY(in_context(
      sqlite::prepare_cached(db, fmt::format("SELECT {} FROM members WHERE {}", kMemberColumns, condition)), context));
  QX_TRY_VOID(in_context(statement->bind_all(argument), context));
  // The first row is the answer and no match is an empty optional. Where several rows can match,
  // the condition has to order them itself.
  if (!QX_TRY(in_context(statement->step(), context))) return std::optional<StructuredMember>();
  return std::optional<StructuredMember>(QX_TRY(read_member_row(*statement, contexts)));
}

}  // namespace

// A name added here goes at the position of its enumerator, because the position is what gets
// cast.
StructuredResult<MemberKind> parse_member_kind(std::string_view text) {
  return parse_name<MemberKind>(text, {"file", "directory"}, "member kind");
}

StructuredResult<MemberLifecycle> parse_member_lifecycle(std::string_view text) {
  return parse_name<MemberLifecycle>(text, {"active", "missing", "departed", "deleted"}, "member lifecycle");
}

// The order is tags, rating, calendar, which is not the order of the names. Code that needs name
// order has to rank the slots itself, as list_global_scalar_values does.
StructuredResult<GlobalSlot> parse_global_slot(std::string_view text) {
  return parse_name<GlobalSlot>(text, {"tags", "rating", "calendar"}, "global slot");
}

// The names come from the property type lookup shared with property_kind_name, so there is no
// second list to keep in step here. An unknown name is an error, not a default kind.
StructuredResult<PropertyKind> parse_property_kind(std::string_view text) {
  if (auto kind = property_type_from_name(text)) return *kind;
  return invalid_message_error(fmt::format("unsupported property kind: {}", text));
}

std::string_view property_kind_name(PropertyKind kind) { return property_type_name(kind); }

// Finds the member in whatever lifecycle it has, deleted ones included, so a caller that wants a
// live member has to check the lifecycle.
StructuredResult<std::optional<StructuredMember>> read_member_by_id(sqlite::Database& db, const Uuid& member_id) {
  return read_member(db, "member_id = ?1", member_id.to_string(), "failed to read Structured Folder member by ID");
}

// Considers active members alone: a path held by nothing but missing, departed or deleted rows
// gives an empty optional.
StructuredResult<std::optional<StructuredMember>> read_member_by_path(sqlite::Database& db,
                                                                      std::string_view relative_path) {
  return read_member(db, "relative_path = ?1 AND lifecycle = 'active'", relative_path,
                     "failed to read Structured Folder member by path");
}

// Several missing members can share one identity. The most recently updated wins and the member ID
// settles a tie, so the choice is repeatable: of rows updated at 100 and 200, the one at 200 is
// returned.
StructuredResult<std::optional<StructuredMember>> read_missing_member_by_identity(sqlite::Database& db,
                                                                                  std::string_view platform_identity) {
  // The lifecycle index narrows the read to the missing rows.
  return read_member(db,
                     "lifecycle = 'missing' AND platform_identity = ?1"
                     " ORDER BY updated_at_unix_ms DESC, member_id LIMIT 1",
                     platform_identity, "failed to read a missing Structured Folder member by identity");
}

// Returns the whole set and not one pick, so a caller can see when several active members share an
// identity.
StructuredResult<std::vector<StructuredMember>> list_active_members_by_identity(sqlite::Database& db,
                                                                                std::string_view platform_identity) {
  // INDEXED BY makes the index part of the contract: SQLite refuses to prepare the statement if
  // members_live_platform_identity is gone or cannot serve the query, instead of quietly scanning
  // the table. Renaming or dropping the index breaks this reader.
  static const std::string sql = fmt::format(
      "SELECT {} FROM members INDEXED BY members_live_platform_identity WHERE lifecycle = 'active'"
      " AND platform_identity = ?1 ORDER BY relative_path, member_id",
      kMemberColumns);
  return list_members(db, sql, std::string(platform_identity));
}

// Includes members of every lifecycle. The member ID in the ordering matters because a path can
// occur more than once, for example on an active row and on a deleted one.
StructuredResult<std::vector<StructuredMember>> list_structured_folder_members(sqlite::Database& db) {
  static const std::string sql =
      fmt::format("SELECT {} FROM members ORDER BY relative_path, member_id", kMemberColumns);
  return list_members(db, sql);
}

// Gives the ID and path of active members, ordered by ID and not by path. NOT INDEXED keeps SQLite
// on a plain pass through the table, which promises no useful order, hence the sort afterwards.
StructuredResult<std::vector<StructuredMemberPath>> list_active_member_paths(sqlite::Database& db) {
  static constexpr ListContexts kContexts{"failed to prepare Structured Folder member listing",
                                          "failed to list Structured Folder members",
                                          "failed to decode Structured Folder members"};
  std::vector<StructuredMemberPath> members;
  QX_TRY_VOID(each_row(
      db, "SELECT member_id, relative_path FROM members NOT INDEXED WHERE lifecycle = 'active'", kContexts,
      [&](const sqlite::Statement& row) -> StructuredResult<void> {
        Uuid id = QX_TRY(uuid_column(row, 0, "member ID", kContexts));
        members.push_back({id, QX_TRY(column<std::string>(row, 1, kContexts))});
        return {};
      }));
  // Read in table order and sorted here, as the relations are.
  return sorted_by_key(std::move(members), [](const StructuredMemberPath& row) { return row.member_id; });
}

StructuredResult<std::vector<StructuredMember>> list_structured_folder_members_at_or_under(
    sqlite::Database& db, const std::string& relative_path) {
  // Below "a" is every path from "a/" up to, not including, "a0" ('0' follows '/'). Active rows
  // come from the index of active paths as one range from "a", the others by their lifecycle.
  static const std::string sql = fmt::format(
      "SELECT {0} FROM members INDEXED BY members_active_relative_path WHERE lifecycle = 'active'"
      " AND relative_path >= ?1 AND relative_path < ?3 AND (relative_path = ?1 OR relative_path >= ?2)"
      " UNION ALL SELECT {0} FROM members WHERE lifecycle IN ('missing', 'departed', 'deleted')"
      " AND (relative_path = ?1 OR (relative_path >= ?2 AND relative_path < ?3))"
      " ORDER BY relative_path, member_id",
      kMemberColumns);
  // For "a" the bounds are "a", "a/" and "a0". "a" matches by equality and "a/b" lies between the
  // last two. "a.txt" falls inside the index range, because '.' sorts before '/', but it is below
  // "a/" and the extra condition drops it; "a0" and "ab" are past the end. The path is passed
  // without a trailing slash.
  return list_members(db, sql, relative_path, relative_path + "/", relative_path + "0");
}

// Reads the two tables a cell can have values in. A cell with no rows in either comes back with no
// scalar and no option IDs, not as an error, and the same result is given for a member or property
// that does not exist.
StructuredResult<StructuredCell> read_structured_cell(sqlite::Database& db, const Uuid& member_id,
                                                      const Uuid& property_id) {
  std::string member = member_id.to_string();
  std::string property = property_id.to_string();
  // ScalarColumns is a named type partly so that the call has no bare commas between template
  // arguments inside the macro.
  auto scalar = QX_TRY(read_one_row<ScalarColumns>(
      db,
      "SELECT value_kind, text_value, integer_value, real_value, boolean_value, unix_ms_value, unix_ms_end_value,"
      " include_time, value_revision FROM member_scalar_values WHERE member_id = ?1 AND property_id = ?2",
      "failed to read Structured Folder scalar cell", member, property));
  // Ordering by ID gives a cell's options the same sequence on each read, however they were
  // inserted.
  auto options = QX_TRY(list_rows<std::tuple<std::string>>(
      db, "SELECT option_id FROM member_option_values WHERE member_id = ?1 AND property_id = ?2 ORDER BY option_id",
      {"failed to prepare Structured Folder option cell", "failed to read Structured Folder option cell",
       "failed to decode Structured Folder option cell"},
      member, property));
  StructuredCell cell;
  if (scalar) cell.scalar = scalar_row(std::move(*scalar));
  for (auto& [option] : options) cell.option_ids.push_back(QX_TRY(parse_labelled_uuid("option ID", option)));
  return cell;
}

StructuredResult<std::vector<StructuredProperty>> list_structured_properties(sqlite::Database& db) {
  // The extra parentheses are needed: without them the preprocessor would take the commas between
  // the tuple's types as separators of macro arguments. The tuple follows the SELECT list, where
  // five text columns stand in a row before the optional icon, so a swap there would still
  // compile.
  auto rows = QX_TRY((list_rows<std::tuple<std::string, std::string, std::string, std::string,
                                           std::optional<std::string>, std::optional<std::string>, std::int64_t,
                                           std::int64_t>>(
      db,
      "SELECT property_id, name, display_name, property_kind, definition_json, icon, display_order,"
      " definition_revision FROM properties ORDER BY display_order, property_id",
      {"failed to prepare Structured Folder property listing", "failed to list Structured Folder properties",
       "failed to decode Structured Folder properties"})));
  std::vector<StructuredProperty> properties;
  for (auto& [id, name, display_name, kind, definition, icon, order, revision] : rows) {
    // The ID and kind are checked for each property, so one row with an unknown kind fails the
    // whole listing. The definition JSON is handed on as text without being parsed.
    Uuid property_id = QX_TRY(parse_labelled_uuid("property ID", id));
    PropertyKind property_kind = QX_TRY(parse_property_kind(kind));
    properties.push_back(StructuredProperty{property_id, std::move(name), std::move(display_name), property_kind,
                                            std::move(definition), std::move(icon), order, revision});
  }
  return properties;
}

// Options come in display order, with the option ID settling equal positions. A property without
// options, or one that does not exist, gives an empty list.
StructuredResult<std::vector<StructuredPropertyOption>> list_property_options(sqlite::Database& db,
                                                                              const Uuid& property_id) {
  auto rows = QX_TRY((list_rows<std::tuple<std::string, std::string, std::string, std::optional<std::string>,
                                           std::int64_t, std::int64_t>>(
      db,
      "SELECT option_id, property_id, label, presentation_json, display_order, option_revision"
      " FROM property_options WHERE property_id = ?1 ORDER BY display_order, option_id",
      {"failed to prepare property option listing", "failed to list Structured Folder property options",
       "failed to decode Structured Folder property options"},
      property_id.to_string())));
  std::vector<StructuredPropertyOption> options;
  for (auto& [option, property, label, presentation, order, revision] : rows) {
    Uuid option_id = QX_TRY(parse_labelled_uuid("option ID", option));
    // The owner is taken from the row and not from the argument, so the record reflects what is
    // stored.
    Uuid owner = QX_TRY(parse_labelled_uuid("property ID", property));
    options.push_back(StructuredPropertyOption{option_id, owner, std::move(label), std::move(presentation), order,
                                               revision});
  }
  return options;
}

namespace {

// The `where` text follows the table name directly and may be a full WHERE clause or just an ORDER
// BY. It goes into the SQL unchanged, so values belong in the arguments, bound from ?1 on.
template <class... Args>
StructuredResult<std::vector<StructuredRelation>> relation_rows(sqlite::Database& db, std::string_view where,
                                                                const Args&... args) {
  static constexpr ListContexts kContexts{"failed to prepare Structured Folder relation listing",
                                          "failed to list Structured Folder relations",
                                          "failed to decode Structured Folder relations"};
  std::vector<StructuredRelation> relations;
  QX_TRY_VOID(each_row(
      db,
      fmt::format("SELECT source_member_id, source_property_id, target_folder_id, target_member_id,"
                  " display_snapshot_json, pair_id, pair_operation_id, entity_revision FROM relations {}",
                  where),
      kContexts,
      [&](const sqlite::Statement& row) -> StructuredResult<void> {
        // The record is added first and filled in place. If a later column fails, the half-filled
        // record is discarded with the vector, because the error leaves relation_rows without
        // returning it.
        StructuredRelation& relation = relations.emplace_back();
        relation.source_member_id = QX_TRY(uuid_column(row, 0, "source member ID", kContexts));
        relation.source_property_id = QX_TRY(uuid_column(row, 1, "source property ID", kContexts));
        relation.target_folder_id = QX_TRY(uuid_column(row, 2, "target Folder ID", kContexts));
        relation.target_member_id = QX_TRY(uuid_column(row, 3, "target member ID", kContexts));
        relation.display_snapshot_json = QX_TRY(column<std::string>(row, 4, kContexts));
        // The pair ID and its operation ID are independent optionals; a relation with one and not
        // the other is decoded without complaint.
        relation.pair_id = QX_TRY(optional_uuid_column(row, 5, "relation pair ID", kContexts));
        relation.pair_operation_id = QX_TRY(optional_uuid_column(row, 6, "relation pair operation ID", kContexts));
        relation.entity_revision = QX_TRY(column<std::int64_t>(row, 7, kContexts));
        return {};
      },
      args...));
  return relations;
}

}  // namespace

// Links of one cell in rowid order, the same order list_all_structured_relations keeps within a
// cell.
StructuredResult<std::vector<StructuredRelation>> list_structured_relations(sqlite::Database& db,
                                                                            const Uuid& source_member_id,
                                                                            const Uuid& source_property_id) {
  return relation_rows(db,
                       "WHERE source_member_id = ?1 AND source_property_id = ?2 ORDER BY rowid",
                       source_member_id.to_string(), source_property_id.to_string());
}

StructuredResult<std::vector<StructuredRelation>> list_all_structured_relations(sqlite::Database& db) {
  // Read in table order and grouped by cell here: the key's index order would cost a table
  // lookup per row. Ids are lower-case hex, so their byte order is their text order; within a
  // cell the links keep the order they were written in.
  auto relations = QX_TRY(relation_rows(db, "ORDER BY rowid"));
  // The comparison covers the cell and not the target, so links of one cell count as equal and the
  // sort has to be stable to keep them in rowid order. Rows 1 to 3 from cells B, A, B come out as
  // row 2, then rows 1 and 3; a plain sort could swap the last two.
  std::stable_sort(relations.begin(), relations.end(), [](const StructuredRelation& a, const StructuredRelation& b) {
    return std::tie(a.source_member_id, a.source_property_id) < std::tie(b.source_member_id, b.source_property_id);
  });
  return relations;
}

// Walks the relations in rowid order without collecting them, so memory use does not grow with
// their number. Unlike list_all_structured_relations, it does not group by cell, and it leaves out
// the pair IDs and the revision.
StructuredResult<void> each_structured_relation_keys(
    sqlite::Database& db, const std::function<StructuredResult<void>(const StructuredRelationKeys&)>& each) {
  static constexpr ListContexts kContexts{"failed to prepare Structured Folder relation listing",
                                          "failed to list Structured Folder relations",
                                          "failed to decode Structured Folder relations"};
  // One record is reused for the whole walk and overwritten at the next row, so a callback that
  // keeps something has to copy it and not hold the reference.
  StructuredRelationKeys keys;
  return each_row(
      db,
      "SELECT source_member_id, source_property_id, target_folder_id, target_member_id, display_snapshot_json"
      " FROM relations ORDER BY rowid",
      kContexts, [&](const sqlite::Statement& row) -> StructuredResult<void> {
        keys.source_member_id = QX_TRY(uuid_column(row, 0, "source member ID", kContexts));
        keys.source_property_id = QX_TRY(uuid_column(row, 1, "source property ID", kContexts));
        keys.target_folder_id = QX_TRY(uuid_column(row, 2, "target Folder ID", kContexts));
        keys.target_member_id = QX_TRY(uuid_column(row, 3, "target member ID", kContexts));
        keys.display_snapshot_json = QX_TRY(in_context(row.read_text_view(4), kContexts.decode));
        // An error from the callback ends the walk and is returned as it is. This is also the way
        // for a callback to stop early.
        return each(keys);
      });
}

// The table holds both property values and global slot values; the property_id condition picks the
// former. Without it, a global row would reach the property ID read with a NULL and fail the
// listing.
StructuredResult<std::vector<StructuredLocalScalar>> list_local_scalar_values(sqlite::Database& db) {
  static constexpr ListContexts kContexts{"failed to prepare Structured Folder scalar listing",
                                          "failed to list Structured Folder scalar cells",
                                          "failed to decode Structured Folder scalar cells"};
  std::vector<StructuredLocalScalar> values;
  QX_TRY_VOID(each_row(
      db,
      "SELECT member_id, property_id, value_kind, text_value, integer_value, real_value, boolean_value,"
      " unix_ms_value, unix_ms_end_value, include_time, value_revision FROM member_scalar_values NOT INDEXED"
      " WHERE property_id IS NOT NULL",
      kContexts, [&](const sqlite::Statement& row) -> StructuredResult<void> {
        StructuredLocalScalar& value = values.emplace_back();
        value.member_id = QX_TRY(uuid_column(row, 0, "member ID", kContexts));
        value.property_id = QX_TRY(uuid_column(row, 1, "property ID", kContexts));
        // Columns 0 and 1 were the member and the property, so the value starts at column 2, where
        // scalar_cell expects it.
        value.value = QX_TRY(scalar_cell(row, kContexts));
        return {};
      }));
  // Read in table order and sorted here, as the relations are; a cell has one row.
  return sorted_by_key(std::move(values),
                       [](const StructuredLocalScalar& row) { return std::pair(row.member_id, row.property_id); });
}

// Takes the option rows that belong to a property; the global tag rows in the same table have
// their own listing. The sort is done in SQL, by member, property and option.
StructuredResult<std::vector<StructuredLocalOption>> list_local_option_values(sqlite::Database& db) {
  auto rows = QX_TRY((list_rows<std::tuple<std::string, std::string, std::string>>(
      db,
      "SELECT member_id, property_id, option_id FROM member_option_values WHERE property_id IS NOT NULL"
      " ORDER BY member_id, property_id, option_id",
      {"failed to prepare Structured Folder option listing", "failed to list Structured Folder option cells",
       "failed to decode Structured Folder option cells"})));
  std::vector<StructuredLocalOption> values;
  values.reserve(rows.size());
  for (auto& [member, property, option] : rows) {
    values.push_back(StructuredLocalOption{QX_TRY(parse_labelled_uuid("member ID", member)),
                                           QX_TRY(parse_labelled_uuid("property ID", property)),
                                           QX_TRY(parse_labelled_uuid("option ID", option))});
  }
  return values;
}

// Sorted by label for display, with the tag ID deciding between tags that share a label so that
// their order does not change from read to read. The colour stays JSON text and is not parsed
// here.
StructuredResult<std::vector<StructuredTagCapsule>> list_global_tag_capsules(sqlite::Database& db) {
  auto rows = QX_TRY((list_rows<std::tuple<std::string, std::string, std::uint64_t, std::string,
                                           std::optional<std::string>, std::optional<std::string>>>(
      db,
      "SELECT tag_id, origin_profile_id, definition_revision, label, icon, color_json FROM global_tag_capsules"
      " ORDER BY label, tag_id",
      {"failed to prepare global tag capsule listing", "failed to list global tag capsules",
       "failed to decode global tag capsules"})));
  std::vector<StructuredTagCapsule> capsules;
  for (auto& [tag, origin, revision, label, icon, color] : rows) {
    Uuid tag_id = QX_TRY(parse_labelled_uuid("tag ID", tag));
    Uuid origin_id = QX_TRY(parse_labelled_uuid("origin profile ID", origin));
    capsules.push_back(StructuredTagCapsule{tag_id, origin_id, revision, std::move(label), std::move(icon),
                                            std::move(color)});
  }
  return capsules;
}

namespace {

// Despite the name this is a whole SELECT up to the table name. Callers append the rest, which has
// to begin with a space. The slot stands where the local listing has the property, so the value
// columns again run from 2 to 10.
constexpr const char* kGlobalScalarColumns =
    "SELECT member_id, global_slot, value_kind, text_value, integer_value, real_value, boolean_value,"
    " unix_ms_value, unix_ms_end_value, include_time, value_revision FROM member_scalar_values";

// Decoded in place from the statement's row: no copy of the columns first.
template <class... Args>
StructuredResult<std::vector<StructuredGlobalScalar>> global_scalar_rows(sqlite::Database& db, const std::string& sql,
                                                                         const Args&... args) {
  static constexpr ListContexts kContexts{"failed to prepare global scalar listing",
                                          "failed to list global scalar values",
                                          "failed to decode global scalar values"};
  std::vector<StructuredGlobalScalar> values;
  QX_TRY_VOID(each_row(
      db, sql, kContexts,
      [&](const sqlite::Statement& row) -> StructuredResult<void> {
        // The slot is parsed from a view before the record is added, and a name other than the
        // three known slots fails the listing.
        Uuid member_id = QX_TRY(uuid_column(row, 0, "member ID", kContexts));
        GlobalSlot global_slot =
            QX_TRY(parse_global_slot(QX_TRY(in_context(row.read_text_view(1), kContexts.decode))));
        StructuredGlobalScalar& value = values.emplace_back();
        value.member_id = member_id;
        value.global_slot = global_slot;
        value.value = QX_TRY(scalar_cell(row, kContexts));
        return {};
      },
      args...));
  return values;
}

// The SQL has to select member_id and then tag_id. Both are UUID text, so reversed columns would
// parse without an error and yield assignments the wrong way round.
template <class... Args>
StructuredResult<std::vector<GlobalTagAssignment>> global_tag_rows(sqlite::Database& db, const char* sql,
                                                                   const Args&... args) {
  auto rows = QX_TRY((list_rows<std::tuple<std::string, std::string>>(
      db, sql,
      {"failed to prepare global tag assignment listing", "failed to list global tag assignments",
       "failed to decode global tag assignments"},
      args...)));
  std::vector<GlobalTagAssignment> assignments;
  for (auto& [member, tag] : rows) {
    assignments.push_back(
        GlobalTagAssignment{QX_TRY(parse_labelled_uuid("member ID", member)), QX_TRY(parse_labelled_uuid("tag ID", tag))});
  }
  return assignments;
}

}  // namespace

// Covers the whole table; for one member, list_member_global_scalar_values asks SQLite for just
// that member's rows.
StructuredResult<std::vector<StructuredGlobalScalar>> list_global_scalar_values(sqlite::Database& db) {
  // Read in table order and sorted here, by member and then slot name, as the local values are:
  // the slot index would cost a table lookup for every row.
  auto values = QX_TRY(global_scalar_rows(
      db, std::string(kGlobalScalarColumns) + " NOT INDEXED WHERE global_slot IS NOT NULL"));
  // The rank is spelled out because parse_global_slot numbers the slots tags 0, rating 1, calendar
  // 2, and sorting on those numbers would give the reverse of the name order. The result then
  // agrees with the ORDER BY global_slot of the single-member reader.
  return sorted_by_key(std::move(values), [](const StructuredGlobalScalar& row) {
    // The slots in the order of their names: "calendar", "rating", "tags".
    const int name_rank = row.global_slot == GlobalSlot::Calendar ? 0 : row.global_slot == GlobalSlot::Rating ? 1 : 2;
    return std::pair(row.member_id, name_rank);
  });
}

// The slot is stored as text, so ordering by it puts calendar before rating before tags. A member
// with no global values gives an empty list.
StructuredResult<std::vector<StructuredGlobalScalar>> list_member_global_scalar_values(sqlite::Database& db,
                                                                                      const Uuid& member_id) {
  return global_scalar_rows(db,
                            std::string(kGlobalScalarColumns) +
                                " WHERE member_id = ?1 AND global_slot IS NOT NULL ORDER BY global_slot",
                            member_id.to_string());
}

// Tag rows share their table with the options of properties; the 'tags' slot selects them.
// Assignments of one member are adjacent, so a caller can group them in a single pass.
StructuredResult<std::vector<GlobalTagAssignment>> list_global_tag_assignments(sqlite::Database& db) {
  return global_tag_rows(
      db, "SELECT member_id, tag_id FROM member_option_values WHERE global_slot = 'tags' ORDER BY member_id, tag_id");
}

// The same rows as the full listing gives for this member, in the same tag order.
StructuredResult<std::vector<GlobalTagAssignment>> list_member_global_tag_assignments(sqlite::Database& db,
                                                                                     const Uuid& member_id) {
  return global_tag_rows(db,
                         "SELECT member_id, tag_id FROM member_option_values WHERE member_id = ?1"
                         " AND global_slot = 'tags' ORDER BY tag_id",
                         member_id.to_string());
}

}  // namespace quorex::folder_store::structured
