#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "fixtures.h"

namespace quorex::json {
namespace {

using namespace testing;

TEST(FormatF64, ShortestDigitsPlainInTheMiddleRangeExponentOutside) {
  const std::pair<double, const char*> cases[] = {
      {3.0, "3.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {50.0, "50.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {1e-5, "0.00001"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1.234e33, "1.234e+33"},
      {1e30, "1e+30"},
      {-1e100, "-1e+100"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_f64(value), text) << text;
}

TEST(Writer, EscapesOnlyWhatJsonRequires) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"/ \x7f \u00e9 \U0001F600", "\"/ \x7f \u00e9 \U0001F600\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(to_json(text).value(), json);

  // Texts longer than the writer's eight-byte steps: every byte that needs no escape passes
  // as it is, and an escaped byte is found at any position.
  std::string clean;
  for (int c = 0x20; c <= 0xff; ++c) {
    if (c != '"' && c != '\\') clean += static_cast<char>(c);
  }
  EXPECT_EQ(to_json(clean).value(), "\"" + clean + "\"");
  const std::pair<char, std::string> escapes[] = {
      {'"', R"(\")"}, {'\\', R"(\\)"}, {'\n', R"(\n)"}, {'\x01', R"(\u0001)"}, {'\x1f', R"(\u001f)"}};
  for (const auto& [special, escaped] : escapes) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string text = "!#[]\x7f\xc3\xa9 0123456789ab";
      text[at] = special;
      const std::string expected = "\"" + text.substr(0, at) + escaped + text.substr(at + 1) + "\"";
      EXPECT_EQ(to_json(text).value(), expected) << at;
    }
  }
}

TEST(Writer, PlacesCommasAndWritesEveryKindCompactly) {
  Writer w;
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.integer(std::uint8_t{255});
  w.integer(std::int64_t{-9});
  w.number(2.0);
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null();
  w.end_array();
  w.key("b");
  w.boolean(false);
  w.key("c");
  w.string("");
  w.end_object();
  EXPECT_EQ(w.text(), R"({"a":[255,-9,2.0,{},[],null],"b":false,"c":""})");
}

TEST(Writer, RawValuesUseThisWritersNumbersAndKeepTheirKeyOrder) {
  auto v = parse(R"({"z": [1e-6, 3.0, -0, 18446744073709551615], "a": "\u001b", "m": {}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(to_json(*v).value(), R"({"a":"\u001b","m":{},"z":[1e-6,3.0,-0.0,18446744073709551615]})");

  Value deep = Value::array();
  Value* inner = &deep;
  for (int i = 0; i < 100000; ++i) inner = &inner->emplace_back(Value::array());
  EXPECT_EQ(to_json(deep).value().size(), 200002u);
}

TEST(Writer, RecordsWriteKeysInDeclarationOrder) {
  Item item{"n", 3, std::nullopt, {"x", "y"}, true, std::nullopt};
  EXPECT_EQ(to_json(item).value(), R"({"name":"n","count":3,"note":null,"tags":["x","y"],"hidden":true,"extra":null})");
  EXPECT_EQ(to_json(std::vector<Item>{}).value(), "[]");
  EXPECT_EQ(to_json(Order::desc).value(), R"("desc")");
  EXPECT_EQ(to_json(OptionColor(Rgb{1, 2, 3})).value(), R"({"kind":"rgb","r":1,"g":2,"b":3})");
  EXPECT_EQ(to_json(OptionColor(Theme{"accent"})).value(), R"({"kind":"theme","token":"accent"})");
  EXPECT_EQ(to_json(std::map<std::string, int>{{"b", 1}, {"a", 2}}).value(), R"({"a":2,"b":1})");
}

struct Option {
  std::string value;
  std::optional<std::string> icon;
};

}  // namespace

inline auto json_description(Tag<Option>) {
  return record<Option>("Option", required("value", &Option::value),
                        optional("icon", &Option::icon).omitted_when_absent());
}

namespace {

TEST(Writer, KeysMarkedOmittedLeaveTheObjectWhenAbsent) {
  EXPECT_EQ(to_json(Option{"v", std::nullopt}).value(), R"({"value":"v"})");
  EXPECT_EQ(to_json(Option{"v", "star"}).value(), R"({"value":"v","icon":"star"})");
}

TEST(Writer, WrittenRecordsReadBack) {
  Item item{"tab\there \"q\" \u00e9", 4294967295u, "note", {"", "\x01"}, false, -1};
  auto text = to_json(item);
  ASSERT_TRUE(text);
  EXPECT_EQ(from_text<Item>(*text).value(), item);

  std::vector<OptionColor> colors{Rgb{0, 128, 255}, Theme{"x"}};
  EXPECT_EQ(from_text<std::vector<OptionColor>>(to_json(colors).value()).value(), colors);
}

TEST(Writer, PathsMustBeValidUtf8) {
  EXPECT_EQ(to_json(std::filesystem::path("/tmp/\u00e9")).value(), "\"/tmp/\u00e9\"");
  std::vector<std::filesystem::path> paths{"/ok", "/bad\xff"};
  auto written = to_json(paths);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "path contains invalid UTF-8 characters");
}

// One routine written to the three outputs: the same text, its length, its tree.
template <class W>
void write_sample(W& w) {
  w.begin_object();
  w.key("n");
  w.integer(std::uint64_t{7});
  w.key("neg");
  w.integer(-3);
  w.key("f");
  w.number(2.0);
  w.key("inf");
  w.number(std::numeric_limits<double>::infinity());
  w.key("list");
  w.begin_array();
  w.string("a\"b");
  w.boolean(true);
  w.null();
  w.begin_object();
  w.end_object();
  w.end_array();
  w.end_object();
}

TEST(Writers, MeasuringAndTreeWritersFollowTheTextWriter) {
  Writer text;
  write_sample(text);
  EXPECT_EQ(text.text(), R"({"n":7,"neg":-3,"f":2.0,"inf":null,"list":["a\"b",true,null,{}]})");

  MeasuringWriter exact(text.text().size(), "too long");
  write_sample(exact);
  EXPECT_TRUE(exact.status());
  EXPECT_EQ(exact.size(), text.text().size());
  MeasuringWriter short_by_one(text.text().size() - 1, "too long");
  write_sample(short_by_one);
  EXPECT_TRUE(short_by_one.refused());
  EXPECT_EQ(short_by_one.status().error(), "too long");

  TreeWriter tree;
  write_sample(tree);
  Value built = std::move(tree).take();
  EXPECT_EQ(built, parse(text.text()).value());
  EXPECT_TRUE(built["n"].is_number_unsigned());
  EXPECT_TRUE(built["neg"].is_number_integer());
  EXPECT_TRUE(built["f"].is_number_float());
}

}  // namespace
}  // namespace quorex::json
