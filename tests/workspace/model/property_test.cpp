/*
 * Checks how property records are written to JSON and read back, including the exact wording of
 * refusals. Records are compared as text in declaration order and as value trees with sorted keys;
 * table-driven cases then feed JSON to the readers and compare either "ok" or the error message.
 * Most refusals are read from a parsed tree, whose messages carry no position, while a few go
 * straight from text and end in a line and column. Since messages are matched word for word,
 * renaming a field or reordering an enum's names breaks these tests.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support.h"
#include "workspace/model/property.h"

namespace quorex::workspace {
namespace {

using namespace testing;

// One row of a reader table: the JSON to parse and the outcome the reader must report for it.
struct TreeCase {
  std::string text;
  std::string result;  // "ok" or the message, read from the parsed tree
};

// T appears only in the body, so callers must name the record type themselves. EXPECT_EQ lets the
// loop go on after a mismatch, and the streamed JSON text tells which row failed.
template <class T>
void expect_tree_reads(const std::vector<TreeCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(tree_result<T>(c.text), c.result) << c.text;
}

OptionColor theme(OptionThemeColor token) { return option_color::Theme{token}; }
OptionColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return option_color::Rgb{r, g, b}; }

TEST(PropertyRecordsJson, GoldenTextKeepsDeclarationOrderAndOmissions) {
  // Positional initialisation: the two nullopts are config and icon, and 3 is sortOrder. Neither
  // empty optional may show up in the written text, not even as null.
  PropertyDef bare{"p1", "p1", "Title", PropertyType::MultiSelect, std::nullopt, std::nullopt, 3};
  PropertyDef full = bare;
  full.icon = "star";
  full.config = PropertyConfig{};
  full.config->displayAs = "number-custom";
  // The option's empty fourth field is left out of the text, but its sortOrder of 0 is still
  // written: a zero in a required number is a value, not an absence.
  full.config->options.push_back({"o1", "Red", theme(OptionThemeColor::Red), std::nullopt, 0});

  PropertyConfig relation;
  // Set out of order: the writer still follows the declaration order.
  relation.relationCounterpartWorkspaceId = "w2";
  // Enum values are written by their hyphenated names, here `two-way`, and not as numbers.
  relation.relationDirection = RelationDirection::TwoWay;
  relation.targetCollection = "/t";
  // Without a prefix the affix drops that key, yet both spacing strings remain because they are
  // required.
  relation.customNumberAffix = CustomNumberAffix{std::nullopt, "kg", "attached", "spaced"};

  PropertyConfig only_empty_options;

  PropertyValue value;
  // A whole number in this floating-point field is written with a fraction, so 1 becomes `1.0`.
  // The integer fields, such as sortOrder and valueDate, get none.
  value.valueNumber = 1;
  value.valueText = "x";
  value.rollupPending = true;
  value.selectedOptions = {"a", "b"};

  PropertyValue defaults_only;
  // A false flag counts as the default and is omitted, so this value must write the same `{}` as
  // an untouched one.
  defaults_only.rollupUnavailable = false;

  PropertyValue nan;
  // JSON has no NaN. The optional is set, so the key stays and its value becomes null, unlike an
  // empty optional, which loses its key.
  nan.valueNumber = std::nan("");

  PropertyValue dates;
  dates.valueDateIncludeTime = true;
  dates.valueDateEnd = 2;
  // Dates are signed, so a value below zero must keep its minus sign.
  dates.valueDate = -86400000;

  // The two targets differ in their optional fields: the first has neither targetWorkspaceId nor
  // isDir and writes neither key, the second has both.
  RelationTarget target{"/w", std::nullopt, "f", "/w/a", "a", std::nullopt};
  RelationTarget dir_target{"/w", "w1", "f", "/w/d", "d", true};

  struct Golden {
    std::string written;
    std::string expected;
  };
  std::vector<Golden> cases = {
      {to_json_text(bare), R"({"id":"p1","name":"p1","displayName":"Title","type":"multi-select","sortOrder":3})"},
      {to_json_text(full),
       R"({"id":"p1","name":"p1","displayName":"Title","type":"multi-select","config":{"options":[{"id":"o1",)"
       R"("value":"Red","color":{"kind":"theme","token":"red"},"sortOrder":0}],"displayAs":"number-custom"},)"
       R"("icon":"star","sortOrder":3})"},
      {to_json_text(relation),
       R"({"targetCollection":"/t","relationDirection":"two-way","relationCounterpartWorkspaceId":"w2",)"
       R"("customNumberAffix":{"suffix":"kg","prefixSpacing":"attached","suffixSpacing":"spaced"}})"},
      {to_json_text(only_empty_options), "{}"},
      {to_json_text(PropertyValue{}), "{}"},
      {to_json_text(defaults_only), "{}"},
      {to_json_text(value), R"({"valueText":"x","valueNumber":1.0,"selectedOptions":["a","b"],"rollupPending":true})"},
      {to_json_text(nan), R"({"valueNumber":null})"},
      {to_json_text(dates), R"({"valueDate":-86400000,"valueDateEnd":2,"valueDateIncludeTime":true})"},
      {to_json_text(rgb(255, 0, 128)), R"({"kind":"rgb","r":255,"g":0,"b":128})"},
      {to_json_text(target), R"({"workspacePath":"/w","fileId":"f","filePath":"/w/a","filename":"a"})"},
      {to_json_text(dir_target),
       R"({"workspacePath":"/w","targetWorkspaceId":"w1","fileId":"f","filePath":"/w/d","filename":"d","isDir":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
  EXPECT_EQ(*json::to_json(std::vector<PropertyType>{PropertyType::Text, PropertyType::Formula}),
            R"(["text","formula"])");
}

TEST(PropertyRecordsJson, ValueTreesSortKeysAndCompareByContent) {
  // A tree orders its keys by name, giving b, g, kind, r, whereas the writer puts kind first and
  // then r, g, b.
  EXPECT_EQ(to_json_value(rgb(1, 2, 3)).dump(), R"({"b":3,"g":2,"kind":"rgb","r":1})");
  EXPECT_EQ(to_json_value(CustomNumberAffix{"$", std::nullopt, "attached", "spaced"}).dump(),
            R"({"prefix":"$","prefixSpacing":"attached","suffixSpacing":"spaced"})");

  PropertyConfig a, b;
  a.options = {{"1", "A", std::nullopt, std::nullopt, 0}, {"2", "B", std::nullopt, std::nullopt, 1}};
  // The same two options in reverse order. Arrays compare by position, so the trees must differ
  // even though their elements match.
  b.options = {a.options[1], a.options[0]};
  EXPECT_NE(to_json_value(a), to_json_value(b));
  EXPECT_EQ(to_json_value(PropertyConfig{}), json::Value::object());
  // The tree and the text carry the same keys and values.
  a.displayAs = "x";
  EXPECT_EQ(to_json_value(a), *json::parse(to_json_text(a)));
}

TEST(PropertyRecordsJson, PropertyDefReaderRefusals) {
  // Covers required fields, number ranges, enum names and the array form. sortOrder is a signed
  // 32-bit integer, so 2147483647 passes and 2147483648 is refused. Enum names are case-sensitive,
  // but a name may also come as the single key of an object with a null value. In the five-element
  // array, config is null at index 4, icon at index 5 falls back to empty, and sortOrder is
  // missing at index 6, hence "invalid length 6" rather than 5.
  expect_tree_reads<PropertyDef>({
      {R"({"id":"p","name":"p","displayName":"P","type":"text"})", "missing field `sortOrder`"},
      {R"({"id":"p","name":"p","displayName":"P","type":"text","sortOrder":0,"config":null,"icon":null})", "ok"},
      {R"({"id":"p","name":"p","displayName":null,"type":"text","sortOrder":0})",
       "invalid type: null, expected a string"},
      {R"({"id":"p","name":"p","displayName":"P","type":"text","sortOrder":2147483647})", "ok"},
      {R"({"id":"p","name":"p","displayName":"P","type":"text","sortOrder":-2147483648})", "ok"},
      {R"({"id":"p","name":"p","displayName":"P","type":"text","sortOrder":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"id":"p","name":"p","displayName":"P","type":"text","sortOrder":1.5})",
       "invalid type: floating point `1.5`, expected i32"},
      {R"({"id":"p","name":"p","displayName":"P","type":"Text","sortOrder":0})",
       "unknown variant `Text`, expected one of `text`, `select`, `multi-select`, `tags`, `status`, `rating`, "
       "`url`, `date`, `calendar`, `time`, `number`, `boolean`, `relation`, `rollup`, `formula`"},
      {R"({"id":"p","name":"p","displayName":"P","type":"multiselect","sortOrder":0})",
       "unknown variant `multiselect`, expected one of `text`, `select`, `multi-select`, `tags`, `status`, "
       "`rating`, `url`, `date`, `calendar`, `time`, `number`, `boolean`, `relation`, `rollup`, `formula`"},
      {R"({"id":"p","name":"p","displayName":"P","type":{"formula":null},"sortOrder":0})", "ok"},
      {R"("p")", "invalid type: string \"p\", expected struct PropertyDef"},
      // Array form: `config` and `icon` may be missing, but `sortOrder` follows them.
      {R"(["p","p","P","text",null,null,1])", "ok"},
      {R"(["p","p","P","text",null])", "invalid length 6, expected struct PropertyDef with 7 elements"},
      {R"(["p","p","P"])", "invalid length 3, expected struct PropertyDef with 7 elements"},
      {R"(["p","p","P","text",null,null,1,8])", "invalid length 8, expected fewer elements in array"},
  });
  // Leaving config and icon out gives the same empty optionals as the nulls accepted above.
  auto def = read_tree<PropertyDef>(R"({"id":"p","name":"n","displayName":"P","type":"rollup","sortOrder":4})");
  EXPECT_EQ(def.type, PropertyType::Rollup);
  EXPECT_FALSE(def.config);
  EXPECT_FALSE(def.icon);
}

TEST(PropertyRecordsJson, OptionColorInEveryForm) {
  const OptionColor green = theme(OptionThemeColor::Green);
  struct Form {
    std::string text;
    OptionColor color;
  };
  // Forms that must give the same colour. `kind` need not come first, so the reader cannot rely on
  // knowing the variant when it meets the other members. Members that belong to no field of the
  // chosen variant are ignored unread: `brown` is not a valid token, yet it does no harm beside an
  // rgb colour.
  std::vector<Form> forms = {
      {R"({"kind":"theme","token":"green"})", green},
      {R"({"token":"green","kind":"theme"})", green},
      {R"({"kind":"theme","token":"green","r":7,"extra":[1]})", green},
      {R"({"kind":"theme","token":{"green":null}})", green},
      {R"(["theme","green"])", green},
      {R"({"kind":"rgb","r":255,"g":0,"b":128,"token":"brown"})", rgb(255, 0, 128)},
      {R"({"b":128,"kind":"rgb","g":0,"r":255})", rgb(255, 0, 128)},
      {R"(["rgb",1,2,3])", rgb(1, 2, 3)},
  };
  for (const auto& f : forms) {
    // Both entry points are tried, since a tree has sorted its keys while text presents them in
    // the order written. ASSERT_TRUE is needed because the result is dereferenced on the next
    // line.
    auto tree = json::from_value<OptionColor>(*json::parse(f.text));
    ASSERT_TRUE(tree) << f.text << ": " << tree.error().display();
    EXPECT_EQ(*tree, f.color) << f.text;
    auto text = json::from_text<OptionColor>(f.text);
    ASSERT_TRUE(text) << f.text << ": " << text.error().display();
    EXPECT_EQ(*text, f.color) << f.text;
  }
  // In the array form the first element is the tag and is not counted in later messages:
  // `["theme"]` reports length 0 and `["rgb",1,2,3,4]` reports 4. An empty array has no tag, so it
  // reads as a missing `kind`. Channels are unsigned bytes: 256 and -1 are out of range, while 1.5
  // is a wrong type.
  expect_tree_reads<OptionColor>({
      {R"({"kind":"theme","token":"grey"})",
       "unknown variant `grey`, expected one of `red`, `orange`, `yellow`, `green`, `cyan`, `blue`, `purple`, "
       "`pink`, `gray`"},
      {R"({"kind":"theme","token":"Gray"})",
       "unknown variant `Gray`, expected one of `red`, `orange`, `yellow`, `green`, `cyan`, `blue`, `purple`, "
       "`pink`, `gray`"},
      {R"({"kind":"Theme","token":"gray"})", "unknown variant `Theme`, expected `theme` or `rgb`"},
      {R"({"kind":"","token":"gray"})", "unknown variant ``, expected `theme` or `rgb`"},
      {R"({"kind":1,"token":"gray"})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"token":"gray"})", "missing field `kind`"},
      {R"({"kind":"theme"})", "missing field `token`"},
      {R"({"kind":"rgb","r":255,"g":0})", "missing field `b`"},
      {R"({"kind":"rgb","r":255,"g":0,"b":256})", "invalid value: integer `256`, expected u8"},
      {R"({"kind":"rgb","r":-1,"g":0,"b":0})", "invalid value: integer `-1`, expected u8"},
      {R"({"kind":"rgb","r":1.5,"g":0,"b":0})", "invalid type: floating point `1.5`, expected u8"},
      {R"([])", "missing field `kind`"},
      {R"(["theme"])", "invalid length 0, expected struct variant OptionColor::Theme with 1 element"},
      {R"(["theme","red","blue"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["rgb",1,2])", "invalid length 2, expected struct variant OptionColor::Rgb with 3 elements"},
      {R"(["rgb",1,2,3,4])", "invalid length 4, expected 3 elements in sequence"},
      {R"("red")", "invalid type: string \"red\", expected internally tagged enum OptionColor"},
  });
  // A repeated `token` can only be met in text.
  EXPECT_EQ(text_result<OptionColor>(R"({"kind":"theme","token":"red","token":"red"})"),
            "duplicate field `token` at line 1 column 44");
  // The two columns show when a repeat is noticed. A second `kind` is refused as soon as its key
  // has been read: the opening `{"kind":"theme",` takes 16 characters and the next `"kind"` 6
  // more, giving 22. The repeated `token` above is reported only at column 44, the closing brace.
  EXPECT_EQ(text_result<OptionColor>(R"({"kind":"theme","kind":"rgb"})"), "duplicate field `kind` at line 1 column 22");
}

TEST(PropertyRecordsJson, PropertyConfigAndAffixReaders) {
  // An absent `options` gives an empty list, but null is refused; the optional fields take null.
  // In the array form only the first place, `options`, is seen to fall back, so `[]` fails at
  // index 1 with "invalid length 1", and 13 elements fail at index 13. rollupCalculation and the
  // two spacings are free strings: `anything` and `wide` pass, because the reader checks their
  // type and not their content.
  expect_tree_reads<PropertyConfig>({
      {"{}", "ok"},
      {R"({"options":null})", "invalid type: null, expected a sequence"},
      {R"({"options":[{"id":"a","value":"A"}]})", "missing field `sortOrder`"},
      {R"({"relationDirection":"one_way"})", "unknown variant `one_way`, expected `one-way` or `two-way`"},
      {R"({"relationDirection":"Two-Way"})", "unknown variant `Two-Way`, expected `one-way` or `two-way`"},
      {R"({"relationDirection":null,"rollupCalculation":"anything"})", "ok"},
      {R"({"rollupCalculation":5})", "invalid type: integer `5`, expected a string"},
      {"[]", "invalid length 1, expected struct PropertyConfig with 14 elements"},
      {"[[],null,null,null,null,null,null,null,null,null,null,null,null,null]", "ok"},
      {"[[],null,null,null,null,null,null,null,null,null,null,null,null]",
       "invalid length 13, expected struct PropertyConfig with 14 elements"},
      {R"({"customNumberAffix":{"prefix":"$","suffix":"kg"}})", "missing field `prefixSpacing`"},
      {R"({"customNumberAffix":{"prefix":"$","prefixSpacing":"a"}})", "missing field `suffixSpacing`"},
      {R"({"customNumberAffix":{"suffix":null,"prefixSpacing":"a","suffixSpacing":"wide","note":1}})", "ok"},
      {R"({"customNumberAffix":{"prefixSpacing":null,"suffixSpacing":"s"}})", "invalid type: null, expected a string"},
      {R"({"customNumberAffix":["$",null,"attached"]})",
       "invalid length 3, expected struct CustomNumberAffix with 4 elements"},
      {R"({"customNumberAffix":["$",null,"attached","spaced",1]})",
       "invalid length 5, expected fewer elements in array"},
  });
  // Combines the affix as an array with an enum name as an object key, and checks the values and
  // not just that the read succeeds.
  auto config = read_tree<PropertyConfig>(
      R"({"customNumberAffix":["$",null,"attached","spaced"],"relationDirection":{"two-way":null}})");
  EXPECT_EQ(config.customNumberAffix, (CustomNumberAffix{"$", std::nullopt, "attached", "spaced"}));
  EXPECT_EQ(config.relationDirection, RelationDirection::TwoWay);
}

TEST(PropertyRecordsJson, RelationTargetAliasAndArrayForm) {
  // `collectionPath` is accepted as another name for workspacePath on input, but the writer uses
  // only `workspacePath`.
  expect_written_back<RelationTarget>(R"({"collectionPath":"/w","fileId":"f","filePath":"/w/a","filename":"a"})",
                                      R"({"workspacePath":"/w","fileId":"f","filePath":"/w/a","filename":"a"})");
  // Both names fill one field, so using them together is a duplicate even when the values agree.
  // With several fields missing, the first in declaration order is named: workspacePath before
  // fileId. In the array form isDir may be cut off the end, so five elements pass. `["/w"]`
  // reports length 2 because targetWorkspaceId at index 1 falls back and fileId at index 2 does
  // not.
  expect_tree_reads<RelationTarget>({
      {R"({"collectionPath":"/w","workspacePath":"/w","fileId":"f","filePath":"p","filename":"a"})",
       "duplicate field `workspacePath`"},
      {R"({"filePath":"p","filename":"a"})", "missing field `workspacePath`"},
      {R"({"workspacePath":"/w","filePath":"p","filename":"a"})", "missing field `fileId`"},
      {R"({"workspacePath":"/w","fileId":"f","filePath":"p","filename":"a","isDir":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"workspacePath":"/w","fileId":"f","filePath":"p","filename":"a","isDir":null})", "ok"},
      {R"(["/w",null,"f","p","a"])", "ok"},
      {R"(["/w",null,"f","p"])", "invalid length 4, expected struct RelationTarget with 6 elements"},
      {R"(["/w"])", "invalid length 2, expected struct RelationTarget with 6 elements"},
  });
  // From text the clash is found right after the second key: 22 characters up to and including the
  // first comma, plus 16 for `"collectionPath"`, make column 38. The differing value `/x` has not
  // been reached yet.
  EXPECT_EQ(text_result<RelationTarget>(
                R"({"workspacePath":"/w","collectionPath":"/x","fileId":"f","filePath":"p","filename":"a"})"),
            "duplicate field `workspacePath` at line 1 column 38");
}

TEST(PropertyRecordsJson, PropertyValueReader) {
  // Optional values accept null, while flags and lists may be left out but not null. In the array
  // form, indexes 7 to 11 hold lists and flags that fall back when missing, so seven elements fail
  // only at index 12, the formula result. Five elements fail at once at index 5, which has no
  // fallback. Dates are signed 64-bit, so 9223372036854775808 is one too large.
  expect_tree_reads<PropertyValue>({
      {"{}", "ok"},
      {R"({"valueDate":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"valueDate":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"valueText":null,"valueBoolean":null,"formulaResult":null})", "ok"},
      {R"({"rollupPending":null})", "invalid type: null, expected a boolean"},
      {R"({"selectedOptions":null})", "invalid type: null, expected a sequence"},
      {R"({"selectedOptions":["a",3]})", "invalid type: integer `3`, expected a string"},
      {R"({"formulaResult":{"status":"Ready"}})",
       "unknown variant `Ready`, expected one of `ready`, `pending`, `error`"},
      {R"({"relations":[{"fileId":"f"}]})", "missing field `workspacePath`"},
      {R"([null,null,null,null,null,null,[],[],false,false,[],[],null])", "ok"},
      {R"([null,null,null,null,null,null,[]])", "invalid length 12, expected struct PropertyValue with 13 elements"},
      {R"([null,null,null,null,null])", "invalid length 5, expected struct PropertyValue with 13 elements"},
      {R"([null,null,null,null,null,null,[],[],null,false,[],[],null])", "invalid type: null, expected a boolean"},
      {R"(7)", "invalid type: integer `7`, expected struct PropertyValue"},
  });
  // Keys are case-sensitive: `ValueText` is skipped as an unknown member and leaves valueText
  // empty. The integer 3 is accepted for a floating-point field.
  auto value = read_tree<PropertyValue>(R"({"valueNumber":3,"ValueText":"x","formulaResult":{"status":"pending"}})");
  EXPECT_EQ(value.valueNumber, 3.0);
  EXPECT_FALSE(value.valueText);
  EXPECT_TRUE(value.formulaResult);
  EXPECT_TRUE(is_empty(read_tree<PropertyValue>("{}")));
  // Reading and writing again normalises the record: the false flag and the empty list vanish, and
  // 2 comes back as `2.0`.
  expect_written_back<PropertyValue>(R"({"rollupUnavailable":false,"relations":[],"valueNumber":2})",
                                     R"({"valueNumber":2.0})");
}

}  // namespace
}  // namespace quorex::workspace
