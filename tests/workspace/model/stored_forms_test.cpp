/*
 * Checks the JSON texts kept in storage: property definitions, option presentations, relation
 * snapshots and tag colours. Options live in rows of their own, so the definition text leaves them
 * out when written and takes them from the rows when read. Damage is handled in different ways: a
 * property configuration or relation snapshot returns an error with its position, while an option
 * row falls back to no colour and no icon. Columns in the messages are counted from 1, apart from
 * column 0 for empty text.
 */
#include <gtest/gtest.h>

#include "support.h"
#include "workspace/model/stored_forms.h"

namespace quorex::workspace {
namespace {

using namespace testing;

// An arbitrary property id; it matters only as text to be found again in the error message.
constexpr std::string_view kProperty = "0b6f3c1e-2a4d-4e8f-9c10-1d2e3f405162";

// Builds a valid configuration whose unknown colour key "x" holds nested arrays, to reach the
// depth limit of the text reader even inside a value that is otherwise ignored.
std::string deep_color_config(std::size_t arrays) {
  // Object, options list, option object and colour object enclose the arrays.
  return R"({"options":[{"id":"a","value":"A","sortOrder":0,"color":{"kind":"theme","token":"red","x":)" +
         std::string(arrays, '[') + std::string(arrays, ']') + "}}]}";
}

TEST(PropertyDefinitionJson, StoredWithoutOptionsAndNullWhenNothingElse) {
  PropertyConfig config;
  config.options = {{"o", "O", std::nullopt, std::nullopt, 0}};
  // Options alone do not justify a stored text, so the result is empty instead of "{}". A caller
  // must still save the option rows separately.
  EXPECT_EQ(encode_property_definition(config), std::nullopt);
  EXPECT_EQ(encode_property_definition(PropertyConfig{}), std::nullopt);

  config.rollupOutputType = "list";
  config.relationDirection = RelationDirection::OneWay;
  // Keys come in the writer's fixed order, not the order of assignment above, and the options
  // still do not appear.
  EXPECT_EQ(encode_property_definition(config), R"({"relationDirection":"one-way","rollupOutputType":"list"})");

  // NULL and no option rows: no configuration at all; option rows alone make one.
  auto none = decode_property_config(kProperty, std::nullopt, {});
  // Two layers are checked: the outer result says that decoding succeeded, the inner optional says
  // whether there is a configuration.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto with_rows = decode_property_config(kProperty, "{}", config.options);
  ASSERT_TRUE(with_rows && *with_rows);
  EXPECT_EQ((*with_rows)->options, config.options);
  // Options kept in the text are replaced by the rows.
  auto replaced = decode_property_config(
      kProperty, R"({"options":[{"id":"x","value":"X","sortOrder":1}],"displayAs":"d"})", {});
  // An empty row list wins over the option "x" in the text, while `displayAs` from the same text
  // survives.
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_TRUE((*replaced)->options.empty());
  EXPECT_EQ((*replaced)->displayAs, "d");
}

TEST(PropertyDefinitionJson, DamagedTextIsRefusedWithItsPosition) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The column marks where reading stopped. A repeated `formula` is refused at the closing quote
  // of the second key, 16 + 9 = 25, although both values are null. By position there are 14
  // fields, so the fifteenth element is refused at its first character, column 70. A wrong theme
  // token is reported at column 88, the brace that closes the colour object, not at the token's
  // end in column 87. Nesting counts the four enclosing levels: 123 + 4 = 127 reads, while 124 + 4
  // = 128 is refused at the last opening bracket, 90 + 124 = 214.
  std::vector<Case> cases = {
      {R"({"formula":null,"formula":null})", "duplicate field `formula` at line 1 column 25"},
      {R"({"options":null})", "invalid type: null, expected a sequence at line 1 column 15"},
      {R"({"relationDirection":"One-Way"})",
       "unknown variant `One-Way`, expected `one-way` or `two-way` at line 1 column 30"},
      {R"({"relationDirection":1})", "expected value at line 1 column 22"},
      {R"({"relationDirection":{"one-way":null}})", "ok"},
      {R"({"displayAs":"x"} z)", "trailing characters at line 1 column 19"},
      {"[[],null,null,null,null,null,null,null,null,null,null,null,null,null,null]",
       "trailing characters at line 1 column 70"},
      {R"({"Options":{"deep":[[[{"a":1}]]]},"customNumberAffix":{"prefix":null,"prefix":null}})",
       "duplicate field `prefix` at line 1 column 77"},
      {R"({"options":[{"id":"a","value":"A","sortOrder":3.0}]})",
       "invalid type: floating point `3.0`, expected i32 at line 1 column 49"},
      {R"({"options":[{"id":"a","value":"A","sortOrder":0,"color":{"token":"green","kind":"theme"}}]})", "ok"},
      {R"({"options":[{"id":"a","value":"A","sortOrder":0,"color":{"kind":"theme","token":"brown"}}]})",
       "unknown variant `brown`, expected one of `red`, `orange`, `yellow`, `green`, `cyan`, `blue`, `purple`, "
       "`pink`, `gray` at line 1 column 88"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {deep_color_config(123), "ok"},
      {deep_color_config(124), "recursion limit exceeded at line 1 column 214"},
  };
  for (const auto& c : cases) {
    // Uses the plain text reader, so these messages come without the property id that the decoder
    // puts in front.
    auto read = read_property_config_text(c.text);
    EXPECT_EQ(read ? "ok" : read.error(), c.message) << c.text;
  }
  auto decoded = decode_property_config(kProperty, std::string(R"({"displayAs":5})"), {});
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), std::string("Failed to decode config for property ") + std::string(kProperty) +
                                 ": invalid type: integer `5`, expected a string at line 1 column 14");
}

TEST(OptionPresentationJson, WrittenColorFirstAndDamagedTextDropsBoth) {
  // With nothing to store the result is empty, not "{}".
  EXPECT_EQ(encode_option_presentation(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(encode_option_presentation(option_color::Rgb{1, 2, 3}, "tag"),
            R"({"color":{"kind":"rgb","r":1,"g":2,"b":3},"icon":"tag"})");
  EXPECT_EQ(encode_option_presentation(std::nullopt, "tag"), R"({"icon":"tag"})");

  struct Case {
    std::optional<std::string> stored;
    std::optional<OptionColor> color;
    std::optional<std::string> icon;
  };
  const OptionColor red = option_color::Theme{OptionThemeColor::Red};
  // Colour and icon stand or fall together: an unknown colour kind also loses the readable icon
  // "i". A colour may be given by position as ["theme","red"], and so may the presentation itself,
  // but then both places are needed, which is why ["i"] yields nothing.
  std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {"{}", std::nullopt, std::nullopt},
      {R"({"icon":"i"})", std::nullopt, "i"},
      {R"({"color":["theme","red"],"icon":"i"})", red, "i"},
      {"[null,null]", std::nullopt, std::nullopt},
      {R"(["i"])", std::nullopt, std::nullopt},
      {R"({"color":{"kind":"hsl"},"icon":"i"})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The row decoder returns an option and not a result, so damaged presentation text cannot make
    // the option itself disappear; its label is kept in each case.
    auto option = decode_option_row("o", "Label", c.stored, 9);
    EXPECT_EQ(option.color, c.color) << c.stored.value_or("NULL");
    EXPECT_EQ(option.icon, c.icon) << c.stored.value_or("NULL");
    EXPECT_EQ(option.value, "Label");
  }
  // The underlying reader does report the damage that the row decoder swallows.
  EXPECT_EQ(read_option_presentation_text("[null]").error(),
            "invalid length 1, expected struct OptionPresentation with 2 elements at line 1 column 6");
  // A sort order above the 32-bit range is clamped to 2147483647 and does not wrap around.
  EXPECT_EQ(decode_option_row("o", "L", std::nullopt, 5'000'000'000).sortOrder, 2147483647);
}

TEST(RelationSnapshotJson, KeyColumnsWinAndDamagedSnapshotsAreReported) {
  RelationTarget target{"/w", "old-ws", "old-file", "/w/a", "a", false};
  EXPECT_EQ(serialize_relation_target(target),
            R"({"workspacePath":"/w","targetWorkspaceId":"old-ws","fileId":"old-file","filePath":"/w/a",)"
            R"("filename":"a","isDir":false})");
  // The second and third arguments replace the file id and target workspace id found in the text.
  // The path still comes from the snapshot.
  auto read = parse_relation_display_snapshot(serialize_relation_target(target), "member", "folder");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->fileId, "member");
  EXPECT_EQ(read->targetWorkspaceId, "folder");
  EXPECT_EQ(read->filePath, "/w/a");

  struct Case {
    std::string text;
    std::string message;
  };
  // `collectionPath` is accepted as another name for `workspacePath`, so giving both counts as a
  // duplicate, reported under the second name. The file id must be in the text even though the
  // argument overrides it. By position the final `isDir` may be left out: five elements read, four
  // do not, and a seventh is trailing text.
  std::vector<Case> cases = {
      {R"({"collectionPath":"/w","fileId":"f","filePath":"p","filename":"a"})", "ok"},
      {R"({"collectionPath":"/w","workspacePath":"/w","fileId":"f","filePath":"p","filename":"a"})",
       "Invalid relation display snapshot: duplicate field `workspacePath` at line 1 column 38"},
      {R"({"workspacePath":"/w","filePath":"p","filename":"a"})",
       "Invalid relation display snapshot: missing field `fileId` at line 1 column 52"},
      {R"({"filePath":"p","filename":"a"})",
       "Invalid relation display snapshot: missing field `workspacePath` at line 1 column 31"},
      {R"({"workspacePath":"/w","fileId":"f","filePath":"p","filename":"a","isDir":1})",
       "Invalid relation display snapshot: invalid type: integer `1`, expected a boolean at line 1 column 74"},
      {R"(["/w",null,"f","p"])",
       "Invalid relation display snapshot: invalid length 4, expected struct RelationTarget with 6 elements at line 1 "
       "column 19"},
      {R"(["/w",null,"f","p","a"])", "ok"},
      {R"(["/w",null,"f","p","a",null,1])", "Invalid relation display snapshot: trailing characters at line 1 column 29"},
  };
  for (const auto& c : cases) {
    auto r = parse_relation_display_snapshot(c.text, "m", "w");
    EXPECT_EQ(r ? "ok" : r.error(), c.message) << c.text;
  }
}

TEST(GlobalTagColorJson, DefaultIsGrayThemeAndStoredColoursRead) {
  EXPECT_EQ(default_global_tag_color_json(), R"({"kind":"theme","token":"gray"})");
  // Reads the default back, so writer and reader must agree on the form of a theme colour.
  auto color = parse_option_color_text(default_global_tag_color_json());
  ASSERT_TRUE(color);
  EXPECT_EQ(*color, OptionColor(option_color::Theme{OptionThemeColor::Gray}));
  EXPECT_EQ(parse_option_color_text(R"({"kind":1})").error().display(),
            "invalid type: integer `1`, expected variant identifier at line 1 column 9");
}

}  // namespace
}  // namespace quorex::workspace
