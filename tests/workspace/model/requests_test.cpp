/*
 * Checks how request bodies turn into typed workspace requests, and the exact refusal wording when
 * they do not. The first two tests hand JSON text to a tree reader and compare its outcome with a
 * string, where "ok" stands for success. The last test goes through the command argument reader
 * instead, which puts the key and command name in front of the same kind of message. Messages are
 * compared whole, so a changed word, field order or number format in a reader fails here.
 */
#include <gtest/gtest.h>

#include "commands/binding.h"
#include "support.h"
#include "shell/request.h"
#include "workspace/model/requests.h"
#include "workspace/model/view.h"

namespace quorex::workspace {
namespace {

using namespace testing;

// One input and its outcome: `text` is the JSON to read, `result` is "ok" or the complete error
// message without any line and column.
struct TreeCase {
  std::string text;
  std::string result;
};

// T appears nowhere in the parameters, so it cannot be deduced and each call must name the type to
// read. The input is streamed after the check because many cases share the result "ok" and could
// not be told apart in a failure.
template <class T>
void expect_tree_reads(const std::vector<TreeCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(tree_result<T>(c.text), c.result) << c.text;
}

TEST(WorkspaceRequestsJson, CellRequestsAndKeys) {
  // A variant without data may be a plain string or a one-key map whose value is null, so
  // {"overscan":null} reads and {"overscan":1} does not. Names are case-sensitive. For the
  // revision, 1.0 is the wrong type even though it is whole, while -1 is an integer outside the
  // range and gives "invalid value". Structs also read from arrays by position, as the cell
  // ["f","p"] shows; three values for four fields are refused.
  expect_tree_reads<WorkspaceCellRequest>({
      {R"({"workspaceId":"w","cells":[],"demand":"semantic","requestRevision":0})", "ok"},
      {R"({"workspaceId":"w","cells":[],"demand":"Semantic","requestRevision":0})",
       "unknown variant `Semantic`, expected one of `presentation`, `overscan`, `semantic`"},
      {R"({"workspaceId":"w","cells":[],"demand":{"overscan":null},"requestRevision":0})", "ok"},
      {R"({"workspaceId":"w","cells":[],"demand":{"overscan":1},"requestRevision":0})",
       "invalid type: integer `1`, expected unit"},
      {R"({"workspaceId":"w","cells":[],"demand":null,"requestRevision":0})",
       "invalid type: null, expected string or map"},
      {R"({"workspaceId":"w","cells":[],"demand":"overscan","requestRevision":1.0})",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"workspaceId":"w","cells":[],"demand":"overscan","requestRevision":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"cells":[],"demand":"overscan","requestRevision":1})", "missing field `workspaceId`"},
      {R"({"workspaceId":"w","cells":[{"fileId":"f"}],"demand":"overscan","requestRevision":1})",
       "missing field `propertyId`"},
      {R"({"workspaceId":"w","cells":[["f","p"]],"demand":"overscan","requestRevision":1})", "ok"},
      {R"(["w",[],"semantic"])", "invalid length 3, expected struct WorkspaceCellRequest with 4 elements"},
  });
  // Too few and too many elements are worded differently: one value names the struct and its 2
  // fields, while a third value gives "expected fewer elements in array".
  expect_tree_reads<WorkspaceCellKey>({
      {"{}", "missing field `fileId`"},
      {R"({"fileId":7,"propertyId":"p"})", "invalid type: integer `7`, expected a string"},
      {R"(["f"])", "invalid length 1, expected struct WorkspaceCellKey with 2 elements"},
      {R"(["f","p","x"])", "invalid length 3, expected fewer elements in array"},
  });
}

TEST(WorkspaceRequestsJson, MutationsSelectorsAndTags) {
  // Leaving `value` out is allowed in the object form only. By position it needs an explicit null:
  // ["p",null] reads, but ["p"] is refused with length 1. The key `propertyId` may be neither
  // absent nor null.
  expect_tree_reads<WorkspacePropertyValueMutation>({
      {R"({"propertyId":"p"})", "ok"},
      {R"({"value":{}})", "missing field `propertyId`"},
      {R"({"propertyId":null})", "invalid type: null, expected a string"},
      {R"(["p",null])", "ok"},
      {R"(["p"])", "invalid length 1, expected struct WorkspacePropertyValueMutation with 2 elements"},
  });
  // "ok" alone does not show what an absent field became; this pins it to an empty optional, not
  // to an empty property value.
  EXPECT_FALSE(read_tree<WorkspacePropertyValueMutation>(R"({"propertyId":"p"})").value);
  // Both fields may be absent or null in an object, so even {} reads. The array form still needs
  // both positions.
  expect_tree_reads<WorkspaceOpenSelector>({
      {"{}", "ok"},
      {R"({"path":null,"workspaceId":"w"})", "ok"},
      {R"(["/p"])", "invalid length 1, expected struct WorkspaceOpenSelector with 2 elements"},
  });
  // `colorJson` carries the colour as JSON text inside a string, so a colour object placed there
  // directly is refused as a map.
  expect_tree_reads<GlobalTagUpsertRequest>({
      {R"({"tagId":"t","label":"Urgent"})", "ok"},
      {R"({"label":"Urgent"})", "missing field `tagId`"},
      {R"({"tagId":"t","label":"x","colorJson":{"kind":"theme"}})", "invalid type: map, expected a string"},
      {R"(["t","x",null])", "invalid length 3, expected struct GlobalTagUpsertRequest with 4 elements"},
  });
  // With two variants the message reads "expected `file` or `page`"; with three or more, as for
  // `demand` above, it becomes "expected one of" and a comma list.
  expect_tree_reads<FolderHeaderMode>({
      {R"("page")", "ok"},
      {R"({"file":null})", "ok"},
      {R"("Page")", "unknown variant `Page`, expected `file` or `page`"},
      {"1", "invalid type: integer `1`, expected string or map"},
  });
}

// The argument readers, with the wrapper that names key and command.
template <class T>
std::string argument(std::string_view body, std::string_view command, std::string_view key) {
  shell::CommandRequest request;
  request.name = std::string(command);
  // The parse result is dereferenced unchecked, so `body` must be well-formed JSON. Cases here can
  // exercise wrong shapes and missing keys, not syntax errors.
  request.body = *json::parse(body);
  commands::ArgumentItem item{command, key, request};
  // The "x" template argument does not reach the messages: the expected texts name the key held in
  // `item`, for example `propertyType`. That lets one helper serve all the keys.
  auto r = commands::Arg<T, "x">::read(item);
  // The value read is dropped; only success or the error text is compared.
  return r ? "ok" : r.error();
}

TEST(WorkspaceArgumentReaders, WrapTheReaderErrorWithKeyAndCommand) {
  struct Case {
    std::string result;
    std::string expected;
  };
  // The readers run while this list is being built, before the loop starts. An empty body shows
  // that a missing key is wrapped like a bad value, so the command name appears twice in that
  // message. For `formulaConfigs`, entry "a" with {} is accepted and the refusal comes from the
  // null `options` in entry "b". In [104,-1] the first byte fits u8 and -1 does not. An optional
  // argument accepts null, but a colour that is present must be complete.
  std::vector<Case> cases = {
      {argument<PropertyType>(R"({"propertyType":"multi-select"})", "create_property_cmd", "propertyType"), "ok"},
      {argument<PropertyType>(R"({"propertyType":"Multi-Select"})", "create_property_cmd", "propertyType"),
       "invalid args `propertyType` for command `create_property_cmd`: unknown variant `Multi-Select`, expected one "
       "of `text`, `select`, `multi-select`, `tags`, `status`, `rating`, `url`, `date`, `calendar`, `time`, "
       "`number`, `boolean`, `relation`, `rollup`, `formula`"},
      {argument<PropertyType>(R"({"propertyType":3})", "create_property_cmd", "propertyType"),
       "invalid args `propertyType` for command `create_property_cmd`: invalid type: integer `3`, expected string "
       "or map"},
      {argument<RelationDirectionArgument>(R"({"direction":{"two-way":null}})", "create_relation_property_cmd",
                                           "direction"),
       "ok"},
      {argument<RelationDirectionArgument>(R"({"direction":"both"})", "create_relation_property_cmd", "direction"),
       "invalid args `direction` for command `create_relation_property_cmd`: unknown variant `both`, expected one "
       "of `one-way`, `two-way`"},
      {argument<WorkspacePageConfig>(R"({"page":{"fullWidth":"yes"}})", "update_workspace_page_config_cmd", "page"),
       "invalid args `page` for command `update_workspace_page_config_cmd`: invalid type: string \"yes\", expected "
       "a boolean"},
      {argument<WorkspacePageConfig>(R"({"page":{"theme":1}})", "update_workspace_page_config_cmd", "page"), "ok"},
      {argument<FormulaConfigs>(R"({"formulaConfigs":[]})", "update_formula_property_cmd", "formulaConfigs"),
       "invalid args `formulaConfigs` for command `update_formula_property_cmd`: invalid type: sequence, expected "
       "a map"},
      {argument<FormulaConfigs>(R"({"formulaConfigs":{}})", "update_formula_property_cmd", "formulaConfigs"), "ok"},
      {argument<FormulaConfigs>(R"({"formulaConfigs":{"a":{},"b":{"options":null}}})", "update_formula_property_cmd",
                                "formulaConfigs"),
       "invalid args `formulaConfigs` for command `update_formula_property_cmd`: invalid type: null, expected a "
       "sequence"},
      {argument<SavedWorkspaceView>(R"({})", "save_workspace_view_cmd", "view"),
       "invalid args `view` for command `save_workspace_view_cmd`: command save_workspace_view_cmd missing required "
       "key view"},
      {argument<PropertyValue>(R"({"value":{"valueDate":1.5}})", "set_file_property_value_cmd", "value"),
       "invalid args `value` for command `set_file_property_value_cmd`: invalid type: floating point `1.5`, "
       "expected i64"},
      {argument<std::vector<WorkspacePropertyValueMutation>>(R"({"mutations":[{"value":{}}]})",
                                                             "set_file_property_values_atomic_cmd", "mutations"),
       "invalid args `mutations` for command `set_file_property_values_atomic_cmd`: missing field `propertyId`"},
      {argument<std::vector<RelationTarget>>(R"({"targets":{}})", "set_file_relations_cmd", "targets"),
       "invalid args `targets` for command `set_file_relations_cmd`: invalid type: map, expected a sequence"},
      {argument<WorkspaceSchema>(R"({"schema":{"version":7.5}})", "save_workspace_schema_cmd", "schema"),
       "invalid args `schema` for command `save_workspace_schema_cmd`: invalid type: floating point `7.5`, "
       "expected u32"},
      {argument<std::optional<OptionColor>>(R"({"color":null})", "add_property_option_cmd", "color"), "ok"},
      {argument<std::optional<OptionColor>>(R"({"color":{"kind":"rgb"}})", "add_property_option_cmd", "color"),
       "invalid args `color` for command `add_property_option_cmd`: missing field `r`"},
      {argument<std::vector<std::uint8_t>>(R"({"data":[104,-1]})", "write_terminal_cmd", "data"),
       "invalid args `data` for command `write_terminal_cmd`: invalid value: integer `-1`, expected u8"},
  };
  // No label is streamed because a refusal already names its key and command on one side of the
  // comparison.
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected);
}

}  // namespace
}  // namespace quorex::workspace
