/*
 * Pins down what the JSON reader accepts and the exact wording of its errors, for records,
 * enumerations, tagged records and untagged choices. Most error tests hand a table of inputs to
 * expect_cases, which reads each one through a parsed tree and straight from text. The two routes
 * may differ: a tree holds its keys sorted and without positions, while the text route meets keys
 * as written and adds a line and column. Successful reads are compared as whole values instead.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace quorex::json {
namespace {

using namespace testing;

// One input with the result expected from each route; "ok" stands for a successful read, whose
// value is not looked at.
struct Case {
  std::string text;
  std::string tree;
  std::string from_text;  // empty: the same as `tree`
};

template <class T>
void expect_cases(std::initializer_list<Case> cases) {
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the input is
  // printed because the line number is the same for all of them.
  for (const auto& c : cases) {
    EXPECT_EQ(tree_result<T>(c.text), c.tree) << "tree: " << c.text;
    EXPECT_EQ(text_result<T>(c.text), c.from_text.empty() ? c.tree : c.from_text) << "text: " << c.text;
  }
}

TEST(Records, ObjectFormFillsAbsentKeysByTheirKind) {
  // The keys stand in neither declared nor sorted order, the unknown key is skipped along with its
  // nested value, and the spaces around Abc must survive.
  auto item = from_text<Item>(R"({"count": 2, "name": "  Abc ", "unknown": {"deep": [1, {}]}})");
  ASSERT_TRUE(item) << item.error().display();
  EXPECT_EQ(*item, (Item{"  Abc ", 2, std::nullopt, {}, true, std::nullopt}));

  auto full = from_value<Item>(*parse(R"({"name":"n","count":1,"note":null,"tags":["t"],"hidden":false,"extra":-4})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (Item{"n", 1, std::nullopt, {"t"}, false, -4}));

  auto empty = from_text<Strict>("{}");
  ASSERT_TRUE(empty);
  // This tests whether the optionals hold a value, not the booleans in them: a present false would
  // fail here too.
  EXPECT_FALSE(empty->a || empty->b);
}

// Columns count from 1 and point at the last character read. In {"count": "x"} the closing quote
// of "x" is the 13th character, hence column 13; an absent key is noticed at the closing brace, so
// {} gives column 2. A repeated key is refused from text at its second closing quote, but a tree
// has already merged the two and reads as ok. A skipped unknown value must still be valid JSON, as
// [1,] shows.
TEST(Records, ObjectFormErrors) {
  expect_cases<Item>({
      // Walked sorted as a tree, in text order from text.
      {R"({"name": 1, "count": "x"})", R"(invalid type: string "x", expected u32)",
       "invalid type: integer `1`, expected a string at line 1 column 10"},
      // A wrong value wins over an absent required key.
      {R"({"count": "x"})", R"(invalid type: string "x", expected u32)",
       R"(invalid type: string "x", expected u32 at line 1 column 13)"},
      // The first absent required key in declaration order.
      {"{}", "missing field `name`", "missing field `name` at line 1 column 2"},
      {R"({"Name": "a", "count": 1})", "missing field `name`", "missing field `name` at line 1 column 25"},
      {R"({"name":"a","count":1,"tags":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 33"},
      {R"({"name":"a","count":1,"hidden":null})", "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean at line 1 column 35"},
      {R"({"name":"a","name":"b","count":1})", "ok", "duplicate field `name` at line 1 column 18"},
      {R"({"name":"a","count":1,"x":[1,]})", "unparsable: trailing comma at line 1 column 30",
       "trailing comma at line 1 column 30"},
      {"5", "invalid type: integer `5`, expected struct Item", "invalid type: integer `5`, expected struct Item at line 1 column 1"},
      {"\"s\"", "invalid type: string \"s\", expected struct Item",
       "invalid type: string \"s\", expected struct Item at line 1 column 3"},
      {"", "unparsable: EOF while parsing a value at line 1 column 0", "EOF while parsing a value at line 1 column 0"},
  });
}

TEST(Records, ArrayFormListsValuesInDeclarationOrder) {
  // Three elements are enough because the fields after note (tags, hidden and extra) all have
  // defaults; note itself is given as null.
  auto item = from_text<Item>(R"(["a", 1, null])");
  ASSERT_TRUE(item) << item.error().display();
  EXPECT_EQ(*item, (Item{"a", 1, std::nullopt, {}, true, std::nullopt}));

  // The stated length counts every declared field, including those with defaults, so the message
  // says 6 although 3 elements can suffice. A tree knows its full length and reports 7; the text
  // route stops at the first surplus element, the 9 in column 32.
  expect_cases<Item>({
      // An optional key without a default still needs its element.
      {R"(["a", 1])", "invalid length 2, expected struct Item with 6 elements",
       "invalid length 2, expected struct Item with 6 elements at line 1 column 8"},
      {"[]", "invalid length 0, expected struct Item with 6 elements",
       "invalid length 0, expected struct Item with 6 elements at line 1 column 2"},
      {R"(["a", 1, null, [], true, null, 9])", "invalid length 7, expected fewer elements in array",
       "trailing characters at line 1 column 32"},
      {R"(["a", 1, null, [], true, null,])", "unparsable: trailing comma at line 1 column 31",
       "trailing comma at line 1 column 31"},
  });
  expect_cases<Single>({{"[]", "invalid length 0, expected struct Single with 1 element",
                         "invalid length 0, expected struct Single with 1 element at line 1 column 2"}});
}

// An unknown key is refused as soon as its name is read, before its value: in the Strict case
// column 16 is the closing quote of "zz". The list of accepted keys follows declaration order.
TEST(Records, DescriptionFlagsRefuseArraysAndUnknownKeys) {
  expect_cases<Strict>({
      {"[true]", "invalid type: sequence, expected struct Strict",
       "invalid type: sequence, expected struct Strict at line 1 column 1"},
      {R"({"a": true, "zz": 1})", "unknown field `zz`, expected `a` or `b`",
       "unknown field `zz`, expected `a` or `b` at line 1 column 16"},
  });
  expect_cases<Empty>({{R"({"k": 1})", "unknown field `k`, there are no fields",
                        "unknown field `k`, there are no fields at line 1 column 4"}});
}

// The message names neither the element's index nor the outer list. From text, column 37 is the
// closing brace of the second object, where count turned out to be absent.
TEST(Records, NestedErrorsCarryNoPathAndNoPositionFromATree) {
  using Items = std::vector<Item>;
  EXPECT_EQ(tree_result<Items>(R"([{"name":"a","count":1}, {"name":"b"}])"), "missing field `count`");
  EXPECT_EQ(text_result<Items>(R"([{"name":"a","count":1}, {"name":"b"}])"),
            "missing field `count` at line 1 column 37");
}

// The object form takes exactly one key, with null as its value, and names match by case. A tree
// can see the whole shape and describes it, while the text route reports "expected value" where it
// stopped: with two keys that is column 9, the end of the first null.
TEST(Enumerations, ReadByNameOrSingleKeyObject) {
  EXPECT_EQ(from_text<Mode>(R"("b")").value(), Mode::b);
  EXPECT_EQ(from_text<Mode>(R"( { "c" : null } )").value(), Mode::c);
  EXPECT_EQ(from_value<Mode>(Value{{"a", nullptr}}).value(), Mode::a);

  expect_cases<Mode>({
      {R"("x")", "unknown variant `x`, expected one of `a`, `b`, `c`",
       "unknown variant `x`, expected one of `a`, `b`, `c` at line 1 column 3"},
      {R"("A")", "unknown variant `A`, expected one of `a`, `b`, `c`",
       "unknown variant `A`, expected one of `a`, `b`, `c` at line 1 column 3"},
      {R"({"a": 1})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit at line 1 column 7"},
      {"{}", "invalid value: map, expected map with a single key", "expected value at line 1 column 2"},
      {R"({"a":null,"b":null})", "invalid value: map, expected map with a single key",
       "expected value at line 1 column 9"},
      {R"({"a":null)", "unparsable: EOF while parsing an object at line 1 column 9",
       "EOF while parsing an object at line 1 column 9"},
      {"7", "invalid type: integer `7`, expected string or map", "expected value at line 1 column 1"},
      {"[]", "invalid type: sequence, expected string or map", "expected value at line 1 column 1"},
  });
  // The wording depends on how many names there are: three give "one of", two are joined by "or",
  // one stands alone and none gives "there are no variants".
  expect_cases<Order>({{R"("x")", "unknown variant `x`, expected `asc` or `desc`",
                        "unknown variant `x`, expected `asc` or `desc` at line 1 column 3"}});
  expect_cases<Lone>({{R"("x")", "unknown variant `x`, expected `only`",
                       "unknown variant `x`, expected `only` at line 1 column 3"}});
  expect_cases<Nothing>({{R"("x")", "unknown variant `x`, there are no variants",
                          "unknown variant `x`, there are no variants at line 1 column 3"}});
}

// With kind last, the fields before it have to be held until the variant is known. In the array
// form the tag must come first and the fields follow in declaration order.
TEST(TaggedRecords, TheTagPicksTheVariantWhereverItStands) {
  EXPECT_EQ(from_text<OptionColor>(R"({"r": 1, "g": 2, "b": 3, "kind": "rgb"})").value(), OptionColor(Rgb{1, 2, 3}));
  EXPECT_EQ(from_value<OptionColor>(*parse(R"({"token": "accent", "kind": "theme"})")).value(),
            OptionColor(Theme{"accent"}));
  EXPECT_EQ(from_text<OptionColor>(R"(["rgb", 4, 5, 6])").value(), OptionColor(Rgb{4, 5, 6}));
  EXPECT_EQ(from_text<std::optional<OptionColor>>("null").value(), std::nullopt);
}

// A bad field is reported at the end of the object, not where it stands: 256 ends in column 24,
// yet the error gives column 41, the closing brace. Faults in the tag itself are placed at the
// tag. Array lengths leave the tag out, so ["rgb", 1, 2] has length 2. The tree merges a repeated
// kind, so its next fault, the missing r, surfaces instead.
TEST(TaggedRecords, Errors) {
  expect_cases<OptionColor>({
      {R"({"kind": "theme"})", "missing field `token`", "missing field `token` at line 1 column 17"},
      {R"({"kind": "rgb", "r": 256, "g": 0, "b": 0})", "invalid value: integer `256`, expected u8",
       "invalid value: integer `256`, expected u8 at line 1 column 41"},
      {R"({"r": 1})", "missing field `kind`", "missing field `kind` at line 1 column 8"},
      {R"({"kind": "rgb", "kind": "rgb"})", "missing field `r`",
       "duplicate field `kind` at line 1 column 22"},
      {R"({"kind": "Rgb"})", "unknown variant `Rgb`, expected `theme` or `rgb`",
       "unknown variant `Rgb`, expected `theme` or `rgb` at line 1 column 14"},
      {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier",
       "invalid type: integer `1`, expected variant identifier at line 1 column 10"},
      {"[]", "missing field `kind`", "missing field `kind` at line 1 column 2"},
      {R"(["rgb", 1, 2])", "invalid length 2, expected struct variant OptionColor::Rgb with 3 elements",
       "invalid length 2, expected struct variant OptionColor::Rgb with 3 elements at line 1 column 13"},
      {R"(["rgb", 1, 2, 3, 4])", "invalid length 4, expected 3 elements in sequence",
       "invalid length 4, expected 3 elements in sequence at line 1 column 19"},
      {R"(["theme", "a", "b"])", "invalid length 2, expected 1 element in sequence",
       "invalid length 2, expected 1 element in sequence at line 1 column 19"},
      {"true", "invalid type: boolean `true`, expected internally tagged enum OptionColor",
       "invalid type: boolean `true`, expected internally tagged enum OptionColor at line 1 column 4"},
  });
}

using Limit = std::variant<std::uint32_t, std::string>;

}  // namespace

// Limit is an alias for a standard variant, so argument-dependent lookup reaches this overload
// through the namespace of Tag. Such lookup does not see into an unnamed namespace, which is why
// the block is closed above and reopened below.
inline auto json_description(Tag<Limit>) { return untagged<Limit>("Limit"); }

namespace {

// Alternatives are tried in the variant's order, the number before the string. -1 is neither a u32
// nor a string, and the error then gives no reason for each alternative.
TEST(UntaggedChoices, TakeTheFirstShapeThatReads) {
  EXPECT_EQ(from_text<Limit>("5").value(), Limit(5u));
  EXPECT_EQ(from_text<Limit>(R"("none")").value(), Limit("none"));
  expect_cases<Limit>({{"-1", "data did not match any variant of untagged enum Limit",
                        "data did not match any variant of untagged enum Limit at line 1 column 2"}});
}

}  // namespace
}  // namespace quorex::json
