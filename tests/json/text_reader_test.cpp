#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "json/json.h"

namespace quorex::json {
namespace {

std::string parse_error(std::string_view text) {
  auto r = parse(text);
  return r ? "ok" : r.error().display();
}

struct ErrorCase {
  std::string text;
  std::string error;
};

TEST(TextReader, SyntaxErrorsNameWhereTheReaderStopped) {
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n\t\r ", "EOF while parsing a value at line 2 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"[nul]", "expected ident at line 1 column 5"},
      {"[tru ]", "expected ident at line 1 column 5"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {R"("a\qb")", "invalid escape at line 1 column 4"},
      {R"("\u12x5")", "invalid escape at line 1 column 6"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {R"({"x": 1} z)", "trailing characters at line 1 column 10"},
      {"[\n  1,\n  x]", "expected value at line 3 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(TextReader, NestingStopsAtTheHundredTwentyEighthLevel) {
  std::string arrays127 = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(arrays127));
  EXPECT_EQ(parse_error(std::string(128, '[') + std::string(128, ']')),
            "recursion limit exceeded at line 1 column 128");

  std::string mixed;
  for (int i = 0; i < 64; ++i) mixed += "{\"k\":[";
  EXPECT_EQ(parse_error(mixed), "recursion limit exceeded at line 1 column 384");
  // The bound holds for arbitrarily deep input without exhausting the stack.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')));
}

TEST(TextReader, ValuesTakeTheirSubKindsAndObjectsSortAndKeepTheLaterKey) {
  auto v = parse(R"({"b": 1, "a": [true, null, "s"], "b": 3, "\u00e9": {}})");
  ASSERT_TRUE(v) << v.error().display();
  EXPECT_EQ(v->dump(), R"({"a":[true,null,"s"],"b":3,"é":{}})");

  struct NumberCase {
    const char* text;
    Value::value_t kind;
  };
  const NumberCase numbers[] = {
      {"0", Value::value_t::number_unsigned},
      {"18446744073709551615", Value::value_t::number_unsigned},
      {"18446744073709551616", Value::value_t::number_float},
      {"-1", Value::value_t::number_integer},
      {"-9223372036854775808", Value::value_t::number_integer},
      {"-9223372036854775809", Value::value_t::number_float},
      {"1.0", Value::value_t::number_float},
      {"1e3", Value::value_t::number_float},
  };
  for (const auto& n : numbers) {
    auto parsed = parse(n.text);
    ASSERT_TRUE(parsed) << n.text;
    EXPECT_EQ(parsed->type(), n.kind) << n.text;
  }
  EXPECT_EQ(parse("-9223372036854775808")->get<std::int64_t>(), INT64_MIN);
  EXPECT_EQ(parse("1E3")->get<double>(), 1000.0);
  EXPECT_EQ(parse("1e-400")->get<double>(), 0.0);
  EXPECT_EQ(parse("0.1")->get<double>(), 0.1);
}

TEST(TextReader, StringEscapesDecode) {
  auto v = parse(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00 raw é")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->get<std::string>(), "\"\\/\b\f\n\r\t\u00e9\U0001F600 raw \u00e9");
}

TEST(TextReader, WhitespaceIsOnlySpaceTabNewlineAndReturn) {
  EXPECT_TRUE(parse(" \t\r\n[ 1 ,\n2 ] \n "));
  EXPECT_EQ(parse_error("\f[]"), "expected value at line 1 column 1");
}

TEST(DescribeFound, NamesEachKindOfValue) {
  const std::pair<Value, std::string> cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {-3, "integer `-3`"},
      {7u, "integer `7`"},
      {1.5, "floating point `1.5`"},
      {2.0, "floating point `2.0`"},
      {-0.0, "floating point `-0.0`"},
      {1e20, "floating point `100000000000000000000.0`"},
      {1e-7, "floating point `0.0000001`"},
      {"a\"b\\c\n\x01", R"(string "a\"b\\c\n\u{1}")"},
      {Value::array(), "sequence"},
      {Value::object(), "map"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(describe_found(value), text) << value.dump();
}

TEST(ReadError, DisplaysThePositionOnlyWhenThereIsOne) {
  EXPECT_EQ((ReadError{"missing field `a`"}).display(), "missing field `a`");
  EXPECT_EQ((ReadError{"trailing characters", 2, 5}).display(), "trailing characters at line 2 column 5");
}

}  // namespace
}  // namespace quorex::json
