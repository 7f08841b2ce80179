/*
 * Checks a plugin store's schema by comparison with a throwaway one built in memory from the given
 * schema text. Both sides are read back through sqlite_master, so the text SQLite recorded is
 * compared with text it recorded the same way, not with the raw script. One check compares two
 * complete ordered listings, while the other looks up each expected object by name in the store.
 * The first failure of a query or a comparison ends the check with an error.
 */
#include "plugin_store/plugin_schema_verification.h"

#include <fmt/format.h>

#include "lib/schema_history.h"

namespace quorex::plugin_store {

namespace {

// `construct_context` labels only a failure to open the memory database; a snapshot that does not
// apply is reported as Invalid with its own message.
PluginResult<sqlite::Database> build_reference(std::string_view schema_sql, std::uint32_t version,
                                               const char* construct_context) {
  auto reference = QX_TRY(
      with_context(sqlite::Database::open(":memory:", {.create = true, .threading = sqlite::Threading::MultiThread}),
                   construct_context));
  auto applied = lib::apply_schema_snapshot(reference, schema_sql, version);
  if (!applied) return tl::unexpected(PluginStoreError::invalid(std::move(applied).error()));
  return reference;
}

}  // namespace

PluginResult<std::vector<SchemaObject>> read_schema_objects(sqlite::Database& db) {
  // The order matters: listings are compared position by position, so the same objects created in
  // another sequence must still line up.
  auto statement = QX_TRY(with_context(db.prepare("SELECT type, name, sql FROM sqlite_master\n"
                                                  "    WHERE name NOT LIKE 'sqlite_%'\n"
                                                  "    ORDER BY type, name"),
                                       "failed to inspect plugin store schema"));
  std::vector<SchemaObject> objects;
  bool has_row = QX_TRY(with_context(statement.step(), "failed to query plugin store schema"));
  while (has_row) {
    auto [type, name, sql] =
        QX_TRY(with_context(statement.read_row<std::string, std::string, std::optional<std::string>>(),
                            "failed to decode plugin store schema"));
    objects.push_back({std::move(type), std::move(name), std::move(sql)});
    has_row = QX_TRY(with_context(statement.step(), "failed to decode plugin store schema"));
  }
  return objects;
}

PluginResult<void> verify_fresh_plugin_schema(sqlite::Database& store, std::string_view schema_sql,
                                              std::uint32_t version) {
  auto reference = QX_TRY(build_reference(schema_sql, version, "failed to construct plugin schema verifier"));
  auto stored = QX_TRY(read_schema_objects(store));
  auto expected = QX_TRY(read_schema_objects(reference));
  // Vector equality covers the count too: a store holding the reference's objects plus one extra
  // table fails here, yet passes verify_plugin_host_objects.
  if (stored != expected) {
    return tl::unexpected(PluginStoreError::invalid("schema objects differ from the current plugin store snapshot"));
  }
  return {};
}

PluginResult<void> verify_plugin_host_objects(sqlite::Database& store, std::string_view schema_sql,
                                              std::uint32_t version) {
  auto reference = QX_TRY(build_reference(schema_sql, version, "failed to construct current plugin schema verifier"));
  auto expected = QX_TRY(read_schema_objects(reference));
  constexpr const char* kInspect = "failed to inspect current plugin host object";
  for (const auto& object : expected) {
    auto statement =
        QX_TRY(with_context(store.prepare("SELECT type, sql FROM sqlite_master WHERE name = ?1"), kInspect));
    QX_TRY_VOID(with_context(statement.bind(1, object.name), kInspect));
    bool found = QX_TRY(with_context(statement.step(), kInspect));
    // Stays false when no row is found, so a missing object and an altered one give the same
    // error.
    bool same = false;
    if (found) {
      auto [type, sql] = QX_TRY(with_context(statement.read_row<std::string, std::optional<std::string>>(), kInspect));
      // Two NULL definitions count as equal, NULL and a text do not.
      same = type == object.type && sql == object.sql;
    }
    if (!same) {
      return tl::unexpected(PluginStoreError::invalid(
          fmt::format("host-owned plugin schema object {} differs from the current snapshot", object.name)));
    }
  }
  return {};
}

}  // namespace quorex::plugin_store
