#include "folder_store/workspace_access/listing_ranks.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <boost/unordered/unordered_flat_map.hpp>

#include "core/sqlite/transaction.h"
#include "core/uuid.h"
#include "folder_store/property_definition_loader.h"
#include "folder_store/structured/presentation_document.h"
#include "folder_store/workspace_access/cell_reads.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_data/member_files.h"
#include "folder_store/workspace_data/workspace_schema.h"
#include "workspace/computations/member_paths.h"

namespace quorex::folder_store {

using workspace::PropertyType;

std::optional<double> listing_sort_key(const workspace::PropertyDef& property,
                                       const std::optional<workspace::PropertyValue>& value) {
  if (!reads_as_stored(property)) return std::nullopt;
  switch (property.type) {
    case PropertyType::Boolean:
      return value && value->valueBoolean.value_or(false) ? 1.0 : 0.0;
    case PropertyType::Date:
    case PropertyType::Calendar:
      return value ? static_cast<double>(value->valueDate.value_or(0)) : 0.0;
    case PropertyType::MultiSelect:
    case PropertyType::Tags:
      return value ? static_cast<double>(value->selectedOptions.size()) : 0.0;
    case PropertyType::Rating:
    case PropertyType::Number:
    case PropertyType::Time:
      return value ? value->valueNumber.value_or(0.0) : 0.0;
    case PropertyType::Select:
    case PropertyType::Status: {
      // The option named by the value's text, else by its first selected option.
      std::string id;
      if (value && value->valueText) id = *value->valueText;
      else if (value && !value->selectedOptions.empty()) id = value->selectedOptions.front();
      if (id.empty()) return std::numeric_limits<double>::infinity();
      if (!property.config) return std::nullopt;
      const auto& options = property.config->options;
      const auto found = std::ranges::find_if(options, [&](const auto& o) { return o.id == id; });
      if (found == options.end()) return std::nullopt;
      return static_cast<double>(found->sortOrder);
    }
    default:
      return std::nullopt;
  }
}

namespace {

// One select per kind of stored value, so each reads its kind's index by property: the member
// and the column its sort key comes from, nothing decoded.
std::string scalar_key_sql(std::initializer_list<std::pair<const char*, const char*>> kinds) {
  std::string sql;
  for (const auto& [kind, column] : kinds) {
    if (!sql.empty()) sql += " UNION ALL ";
    sql += std::string("SELECT member_id, ") + column + " FROM member_scalar_values WHERE property_id = ?1 AND value_kind " + kind;
  }
  return sql;
}

// Each member's option cell of the property: its count of options and its first option (in text order).
constexpr const char* kOptionKeySql =
    "SELECT member_id, count(*), min(option_id) FROM member_option_values WHERE property_id = ?1 GROUP BY member_id";

// A member's key by its id; none when its value is not ordered here (a Select naming no option of the property).
using KeysByMember = boost::unordered_flat_map<Uuid, std::optional<double>, std::hash<Uuid>>;

// A failed read of the keys, with the store's reason.
tl::unexpected<std::string> key_read_failed(const sqlite::Error& error) {
  return fail("failed to read Workspace sort keys: " + error.message);
}

// Every row of `sql`, bound to `params`, handed to `row` with its first column's text.
template <class Row, class... P>
Status each_key_row(sqlite::Database& db, const std::string& sql, Row&& row, const P&... params) {
  auto statement = db.prepare(sql);
  if (!statement) return key_read_failed(statement.error());
  if (auto bound = statement->bind_all(params...); !bound) return key_read_failed(bound.error());
  while (true) {
    auto more = statement->step();
    if (!more) return key_read_failed(more.error());
    if (!*more) return {};
    auto first = statement->read_text_view(0);
    if (!first) return key_read_failed(first.error());
    QX_TRY_VOID(row(*first, *statement));
  }
}

Result<double> number_in(const sqlite::Statement& row, int column) {
  auto value = row.read_double(column);
  if (!value) return key_read_failed(value.error());
  return *value;
}

Result<std::string_view> text_in(const sqlite::Statement& row, int column) {
  auto value = row.read_text_view(column);
  if (!value) return key_read_failed(value.error());
  return *value;
}

// The member id a row's first column holds.
Result<Uuid> member_in(std::string_view text) {
  auto id = parse_uuid(text);
  if (!id) return fail("failed to read Workspace sort keys: a member id reads " + id.error());
  return *id;
}

// The key of each member that holds a value of `def`, as `listing_sort_key` gives it from the
// member's whole value; a member without one reads as missing. None when `def` is not ordered here.
Result<std::optional<KeysByMember>> member_keys(sqlite::Database& db, const workspace::PropertyDef& def) {
  using Keys = std::optional<KeysByMember>;
  KeysByMember keys;
  const auto read_numbers = [&](const std::string& sql, int column, auto&& key) -> Status {
    return each_key_row(
        db, sql,
        [&](std::string_view member, const sqlite::Statement& row) -> Status {
          keys.emplace(QX_TRY(member_in(member)), key(QX_TRY(number_in(row, column))));
          return {};
        },
        def.id);
  };
  const auto as_is = [](double v) { return v; };
  switch (def.type) {
    case PropertyType::Boolean:
      QX_TRY_VOID(read_numbers(scalar_key_sql({{"= 'boolean'", "boolean_value"}}), 1,
                               [](double v) { return v != 0 ? 1.0 : 0.0; }));
      return Keys{std::move(keys)};
    case PropertyType::Date:
    case PropertyType::Calendar:
      QX_TRY_VOID(read_numbers(scalar_key_sql({{"IN ('unix-ms', 'unix-ms-range')", "unix_ms_value"}}), 1, as_is));
      return Keys{std::move(keys)};
    case PropertyType::Rating:
    case PropertyType::Number:
    case PropertyType::Time:
      QX_TRY_VOID(read_numbers(scalar_key_sql({{"= 'integer'", "integer_value"}, {"= 'real'", "real_value"}}), 1, as_is));
      return Keys{std::move(keys)};
    case PropertyType::MultiSelect:
    case PropertyType::Tags:
      QX_TRY_VOID(read_numbers(kOptionKeySql, 1, as_is));
      return Keys{std::move(keys)};
    case PropertyType::Select:
    case PropertyType::Status: {
      // The option named by the value's text, else by its first option; no name reads as missing.
      std::unordered_map<std::string_view, double> places;
      if (def.config)
        for (const auto& option : def.config->options) places.emplace(option.id, static_cast<double>(option.sortOrder));
      // Each member's first name: the option's place, none when the property has no such option.
      struct Named {
        bool empty = false;
        std::optional<double> place;
      };
      boost::unordered_flat_map<Uuid, Named, std::hash<Uuid>> named;
      const auto read_names = [&](const std::string& sql, int column) -> Status {
        return each_key_row(
            db, sql,
            [&](std::string_view member, const sqlite::Statement& row) -> Status {
              const auto id = QX_TRY(text_in(row, column));
              const auto place = places.find(id);
              named.try_emplace(QX_TRY(member_in(member)),
                                Named{id.empty(), place == places.end() ? std::nullopt : std::optional{place->second}});
              return {};
            },
            def.id);
      };
      QX_TRY_VOID(read_names(scalar_key_sql({{"= 'text'", "text_value"}}), 1));
      QX_TRY_VOID(read_names(kOptionKeySql, 2));
      for (const auto& [member, name] : named)
        if (!name.empty) keys.emplace(member, name.place);
      return Keys{std::move(keys)};
    }
    default:
      return Keys{};
  }
}

}  // namespace

namespace {

// The property's keys, read in one transaction, beside whatever holds the workspace's connection
// (a snapshot build, a reconcile's batch) where the bundle allows: no open snapshot is built or
// waited for, and no value is decoded.
Result<std::optional<StoredSortKeys>> keys_of(WorkspaceRuntime& runtime, const std::string& property_id) {
  using Keys = std::optional<StoredSortKeys>;
  if (!parse_uuid(property_id)) return Keys{};
  return with_runtime_unqueued_reader(runtime, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor) -> Result<Keys> {
    std::optional<sqlite::Transaction> reading;
    if (!db.in_transaction()) {
      auto begun = sqlite::Transaction::begin(db);
      if (!begun) return fail("failed to read Workspace cells: " + begun.error().message);
      reading.emplace(std::move(*begun));
    }
    // Built-in global properties are not ordered here: their definitions are not read.
    const auto properties = QX_TRY(load_property_configs(db, {}));
    const auto def = std::ranges::find_if(properties, [&](const auto& p) { return p.id == property_id; });
    if (def == properties.end() || !listing_sort_key(*def, std::nullopt)) return Keys{};
    auto by_member = QX_TRY(member_keys(db, *def));
    if (!by_member) return Keys{};
    StoredSortKeys keys;
    keys.root = workspace::member_path_text(workspace::workspace_root(descriptor), "");
    keys.missing = *listing_sort_key(*def, std::nullopt);
    if (by_member->empty()) return Keys{std::move(keys)};
    // The active members' paths, read in table order and matched to their keys here: cheaper
    // than a lookup of each member's row from its key's row.
    keys.by_relative_path.reserve(by_member->size());
    bool ordered = true;
    QX_TRY_VOID(each_key_row(db, "SELECT member_id, relative_path FROM members NOT INDEXED WHERE lifecycle = 'active'",
                             [&](std::string_view member, const sqlite::Statement& row) -> Status {
                               const auto key = by_member->find(QX_TRY(member_in(member)));
                               if (key == by_member->end()) return {};
                               if (!key->second) ordered = false;
                               else keys.by_relative_path.emplace(QX_TRY(text_in(row, 1)), *key->second);
                               return {};
                             }));
    return ordered ? Keys{std::move(keys)} : Keys{};
  });
}

}  // namespace

Result<std::optional<StoredSortKeys>> read_stored_sort_keys(WorkspaceAccess& access, const std::string& workspace_path,
                                                            const std::string& property_id) {
  using Keys = std::optional<StoredSortKeys>;
  if (!parse_uuid(property_id)) return Keys{};
  auto runtime = QX_TRY(acquire_workspace_runtime(access, workspace_path));
  return keys_of(*runtime, property_id);
}

std::optional<std::string> restored_view_lead(const std::vector<workspace::SavedWorkspaceView>& views,
                                              const std::string& choice) {
  if (views.empty()) return std::nullopt;
  const auto chosen = std::ranges::find_if(views, [&](const auto& v) { return v.id == choice; });
  const auto& view = chosen != views.end() ? *chosen : views.front();
  if (view.sortCriteria && !view.sortCriteria->empty()) return view.sortCriteria->front().property;
  return view.sortBy;
}

namespace {

// The saved views in the bundle's presentation document itself, read apart from the profile's
// store and with no connection held; none when the document does not read as valid.
Result<std::optional<std::vector<workspace::SavedWorkspaceView>>> bundle_saved_views(WorkspaceRuntime& runtime) {
  using Views = std::optional<std::vector<workspace::SavedWorkspaceView>>;
  const auto descriptor = QX_TRY(read_workspace_descriptor_copy(runtime));
  auto loaded = structured::load_structured_presentation_state(descriptor.storageRoot);
  if (!loaded || loaded->state != structured::StructuredPresentationState::Valid) return Views{};
  auto document = structured::structured_presentation_to_value(loaded->document);
  const auto folder_id = parse_uuid(descriptor.workspaceId);
  if (!document || !folder_id) return Views{};
  auto schema = workspace::workspace_schema_from_presentation(*folder_id, *document);
  if (!schema) return Views{};
  return Views{std::move(schema->savedViews)};
}

}  // namespace

Result<std::optional<std::vector<workspace::SavedWorkspaceView>>> read_bundle_saved_views(
    WorkspaceAccess& access, const std::string& workspace_path) {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, workspace_path));
  return bundle_saved_views(*runtime);
}

Result<std::optional<LeadSortKeys>> read_restored_view_sort_keys(WorkspaceAccess& access,
                                                                 const std::string& workspace_path,
                                                                 const std::string& choice) {
  using Keys = std::optional<LeadSortKeys>;
  auto runtime = QX_TRY(acquire_workspace_runtime(access, workspace_path));
  // A view led by no property waits for nothing.
  const auto views = QX_TRY(bundle_saved_views(*runtime));
  if (!views) return Keys{};
  auto lead = restored_view_lead(*views, choice);
  if (!lead || !parse_uuid(*lead)) return Keys{};
  auto keys = QX_TRY(keys_of(*runtime, *lead));
  if (!keys) return Keys{};
  return Keys{LeadSortKeys{std::move(*lead), std::move(*keys)}};
}

std::optional<double> StoredSortKeys::key_of(std::string_view path) const {
  if (!path.starts_with(root)) return std::nullopt;
  const auto found = by_relative_path.find(path.substr(root.size()));
  if (found == by_relative_path.end()) return std::nullopt;
  return found->second;
}

std::vector<std::uint32_t> rank_paths(const StoredSortKeys& keys, std::span<const std::string_view> paths) {
  std::vector<double> placed;
  placed.reserve(paths.size());
  for (const auto& path : paths) placed.push_back(keys.key_of(path).value_or(keys.missing));
  std::vector<double> distinct = placed;
  std::ranges::sort(distinct);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<std::uint32_t> ranks;
  ranks.reserve(placed.size());
  for (double key : placed)
    ranks.push_back(static_cast<std::uint32_t>(std::ranges::lower_bound(distinct, key) - distinct.begin()));
  return ranks;
}

}  // namespace quorex::folder_store
