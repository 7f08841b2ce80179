#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "fixtures.h"

namespace quorex::json {
namespace {

using testing::text_result;
using testing::tree_result;

// One read, given as the same text both ways: walked as a parsed tree (no position) and
// straight from the text (with one).
struct Case {
  std::string text;
  std::string tree;
  std::string text_error;
};

template <class T>
void expect_cases(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(tree_result<T>(c.text), c.tree) << c.text;
    EXPECT_EQ(text_result<T>(c.text), c.text_error.empty() ? c.tree : c.text_error) << c.text;
  }
}

TEST(ValueReaders, IntegersRefuseFloatsAndOutOfRangeValues) {
  expect_cases<std::uint32_t>({
      {"4294967295", "ok", ""},
      {"3.0", "invalid type: floating point `3.0`, expected u32",
       "invalid type: floating point `3.0`, expected u32 at line 1 column 3"},
      {"-1", "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"\"7\"", "invalid type: string \"7\", expected u32", "invalid type: string \"7\", expected u32 at line 1 column 3"},
      {" null", "invalid type: null, expected u32", "invalid type: null, expected u32 at line 1 column 5"},
  });
  expect_cases<std::uint8_t>({{"256", "invalid value: integer `256`, expected u8",
                               "invalid value: integer `256`, expected u8 at line 1 column 3"}});
  expect_cases<std::int32_t>({{"-2147483649", "invalid value: integer `-2147483649`, expected i32",
                               "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"}});
  expect_cases<std::int64_t>({{"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64",
                               "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"}});
  expect_cases<std::uint64_t>({{"1e2", "invalid type: floating point `100.0`, expected u64",
                                "invalid type: floating point `100.0`, expected u64 at line 1 column 3"}});

  EXPECT_EQ(from_text<std::int32_t>("-2147483648").value(), INT32_MIN);
  EXPECT_EQ(from_text<std::uint64_t>("18446744073709551615").value(), UINT64_MAX);
}

TEST(ValueReaders, FloatsAcceptEveryNumber) {
  EXPECT_EQ(from_text<double>("3").value(), 3.0);
  EXPECT_EQ(from_text<double>("-3").value(), -3.0);
  EXPECT_EQ(from_value<double>(Value(2.5)).value(), 2.5);
  expect_cases<double>({{"true", "invalid type: boolean `true`, expected f64",
                         "invalid type: boolean `true`, expected f64 at line 1 column 4"}});
}

TEST(ValueReaders, TextsBooleansAndPathsTakeOnlyTheirKind) {
  EXPECT_EQ(from_text<std::string>(R"("  Abc ")").value(), "  Abc ");
  EXPECT_EQ(from_text<std::filesystem::path>(R"("/tmp/a b")").value(), std::filesystem::path("/tmp/a b"));
  expect_cases<std::string>({{"5", "invalid type: integer `5`, expected a string",
                              "invalid type: integer `5`, expected a string at line 1 column 1"}});
  expect_cases<bool>({{"null", "invalid type: null, expected a boolean",
                       "invalid type: null, expected a boolean at line 1 column 4"},
                      {"\"true\"", "invalid type: string \"true\", expected a boolean",
                       "invalid type: string \"true\", expected a boolean at line 1 column 6"}});
  expect_cases<std::filesystem::path>({{"1", "invalid type: integer `1`, expected path string",
                                        "invalid type: integer `1`, expected path string at line 1 column 1"}});
  // A value of the wrong kind is still read through, so its own syntax errors come first.
  EXPECT_EQ(text_result<bool>("\"ab"), "EOF while parsing a string at line 1 column 3");
}

TEST(ValueReaders, ListsMapsAndOptionals) {
  using Tags = std::vector<std::uint8_t>;
  EXPECT_EQ(from_text<Tags>("[1, 2]").value(), (Tags{1, 2}));
  expect_cases<Tags>({
      {"[1, \"x\"]", "invalid type: string \"x\", expected u8",
       "invalid type: string \"x\", expected u8 at line 1 column 7"},
      {"{}", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence at line 1 column 0"},
      {"[1,]", "unparsable: trailing comma at line 1 column 4", "trailing comma at line 1 column 4"},
  });

  using Counts = std::map<std::string, std::uint32_t>;
  EXPECT_EQ(from_text<Counts>(R"({"b": 1, "a": 2, "b": 3})").value(), (Counts{{"a", 2}, {"b", 3}}));
  expect_cases<Counts>({{"[]", "invalid type: sequence, expected a map",
                         "invalid type: sequence, expected a map at line 1 column 0"}});

  EXPECT_EQ(from_text<std::optional<std::uint32_t>>("null").value(), std::nullopt);
  EXPECT_EQ(from_text<std::optional<std::uint32_t>>("4").value(), 4u);
  expect_cases<std::optional<std::uint32_t>>({{"\"x\"", "invalid type: string \"x\", expected u32",
                                               "invalid type: string \"x\", expected u32 at line 1 column 3"}});
}

TEST(ValueReaders, RawValuesAreTakenWhole) {
  auto v = from_text<std::vector<Value>>(R"([null, {"b":1,"a":[2]}, 1.5])");
  ASSERT_TRUE(v);
  EXPECT_EQ(Value(*v).dump(), R"([null,{"a":[2],"b":1},1.5])");
}

// A reader written elsewhere against a parsed tree only also reads from text.
struct Celsius {
  double degrees = 0;
};

}  // namespace

template <>
struct Reader<Celsius> {
  static Result<Celsius, ReadError> read(const Value& v) {
    if (!v.is_number() || v.get<double>() < -273.15) return fail(invalid_value(describe_found(v), "a temperature"));
    return Celsius{v.get<double>()};
  }
};

namespace {

TEST(ValueReaders, TreeOnlyReadersWorkFromText) {
  EXPECT_EQ(from_text<std::vector<Celsius>>("[20.5]").value()[0].degrees, 20.5);
  EXPECT_EQ(text_result<std::vector<Celsius>>("[1, -300]"),
            "invalid value: integer `-300`, expected a temperature at line 1 column 8");
}

}  // namespace
}  // namespace quorex::json
