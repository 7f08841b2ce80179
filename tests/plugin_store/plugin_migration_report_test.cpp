/*
 * Feeds JSON texts through the conversion to a migration report and back to text, and compares the
 * result or the error message with an exact string. One helper turns both outcomes into a string,
 * so one table can hold accepted and refused inputs side by side.
 */
#include "plugin_store/plugin_migration_report.h"

#include <gtest/gtest.h>

namespace quorex::plugin_store {
namespace {

std::string read(const std::string& text) {
  // The cases hold only well-formed JSON, as the parse result is dereferenced at once; each error
  // text therefore comes from the conversion to the report.
  auto report = json::from_value<PluginMigrationReport>(*json::parse(text));
  if (!report) return "error: " + report.error().display();
  return json::to_json(*report).value();
}

TEST(PluginMigrationReport, ObjectAndArrayForms) {
  struct Case {
    std::string text, result;
  };
  // Optional fields missing from the input come back as explicit nulls.
  const std::string ready =
      R"({"pluginId":"p","phase":"ready","foundVersion":null,"currentVersion":3,"migrationFrom":null,"migrationTo":null,"message":null})";
  // The array form is positional, in the key order of the output, and needs all 7 elements even
  // where the object form may leave a null out. 4294967296 is 2^32, one past the largest u32.
  const Case cases[] = {
      {R"({"pluginId":"p","phase":"ready","currentVersion":3})", ready},
      {R"({"pluginId":"p","phase":{"ready":null},"currentVersion":3,"foundVersion":null})", ready},
      {R"(["p","ready",null,3,null,null,null])", ready},
      {R"(["p","failed",1,3,1,2,"boom"])",
       R"({"pluginId":"p","phase":"failed","foundVersion":1,"currentVersion":3,"migrationFrom":1,"migrationTo":2,"message":"boom"})"},
      {R"(["p","ready",null,3,null,null])",
       "error: invalid length 6, expected struct PluginMigrationReport with 7 elements"},
      {R"(["p","ready",null,3,null,null,null,1])", "error: invalid length 8, expected fewer elements in array"},
      {R"({"currentVersion":3})", "error: missing field `pluginId`"},
      {R"({"pluginId":"p","currentVersion":3})", "error: missing field `phase`"},
      {R"({"pluginId":"p","phase":"ready"})", "error: missing field `currentVersion`"},
      {R"({"pluginId":"p","phase":"Ready","currentVersion":3})",
       "error: unknown variant `Ready`, expected one of `pending`, `migrating`, `ready`, `failed`"},
      {R"({"pluginId":"p","phase":null,"currentVersion":3})", "error: invalid type: null, expected string or map"},
      {R"({"pluginId":"p","phase":"ready","currentVersion":3.0})",
       "error: invalid type: floating point `3.0`, expected u32"},
      {R"({"pluginId":"p","phase":"ready","currentVersion":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"pluginId":"p","phase":"ready","currentVersion":4294967296})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {"5", "error: invalid type: integer `5`, expected struct PluginMigrationReport"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.result) << c.text;
}

}  // namespace
}  // namespace quorex::plugin_store
