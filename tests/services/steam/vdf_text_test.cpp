/*
 * Checks the reader for Valve's text format: tokens, nesting, limits and errors, and the helpers
 * that pull quoted values and numbers out of raw text. Parsed trees are turned into short strings,
 * so one comparison covers keys, order and nesting, and errors go through the same comparison.
 * Some tests feed very large or broken input to see that depth, token count and memory stay
 * bounded.
 */
#include "services/steam/vdf_text.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include "services/steam/user_data.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::steam {
namespace {

// The tree as text: key=value pairs, objects in braces.
std::string shown(const VdfValue& value) {
  // A value is either text or an object, and string() gives null for an object. The object pointer
  // below is used unchecked for that reason.
  if (const auto* text = value.string()) return "'" + *text + "'";
  std::string out = "{";
  for (const auto& [key, inner] : value.object()->entries) out += key + "=" + shown(inner) + ";";
  return out + "}";
}

std::string parsed(std::string_view text) {
  auto root = parse_vdf_text(text);
  if (!root) return "error: " + root.error();
  return root->key + "=" + shown(root->value);
}

TEST(VdfText, ReadsTokensEscapesCommentsAndConditions) {
  struct Case {
    std::string text;
    std::string tree;
  };
  // Repeated keys are both kept, in order. An unknown escape such as \x keeps its backslash, while
  // bracketed conditions and leading directives leave no trace in the tree. An object cut off
  // before its brace fails while looking for the next key.
  for (const auto& c : std::vector<Case>{
           {R"("root" { "a" "1" "b" { "c" "x y" } })", "root={a='1';b={c='x y';};}"},
           {"root\n{\n  bare value\n  // a comment \"x\" \"y\"\n  \"k\"\t\"v\" [$WIN32]\n}\n",
            "root={bare='value';k='v';}"},
           {R"("r" { "e" "q\"b\\n\n\t\x" })", "r={e='q\"b\\n\n\t\\x';}"},
           {"#include \"other.vdf\"\n#base base.vdf\n\"r\" { \"a\" \"1\" }", "r={a='1';}"},
           {R"("r" "plain")", "r='plain'"},
           {R"("r" { "a" "1" "a" "2" })", "r={a='1';a='2';}"},
           {R"("r" { "a" "1" )", "error: expected a key"},
           {R"("r" { "a" })", "error: expected a value"},
           {R"("r" { "a" "unterminated })", "error: unterminated string"},
           {"", "error: expected the root key"},
       }) {
    EXPECT_EQ(parsed(c.text), c.tree) << c.text;
  }
}

TEST(VdfText, NestingDeeperThanTheLimitIsRefused) {
  std::string ok = "r ";
  std::string deep = "r ";
  // Exactly as many nested objects as the limit allows, all closed below, must still parse.
  for (int i = 0; i < kVdfDepthLimit; ++i) ok += "{ k ";
  for (int i = 0; i < 1000; ++i) deep += "{ k ";
  ok += "v" + std::string(kVdfDepthLimit, '}');
  EXPECT_TRUE(parse_vdf_text(ok));
  // This input is never closed, so getting the depth error and not one about missing text shows
  // that the check happens on the way down.
  EXPECT_EQ(parse_vdf_text(deep).error(), "nesting too deep");
}

// A failure inside the root object's body left the root key allocated.
TEST(VdfText, ARootWhoseBodyFailsLeavesNothingAllocated) {
  // The key is large so that a leak stands out: 4 tails times 50 failures would leave about 20 MB
  // behind, against an allowed growth of 1 MiB.
  const std::string key(100'000, 'k');
  auto in_use = [] {
    const auto info = mallinfo2();
    // Large blocks may be mapped outside the heap and then appear only in hblkhd, so both counts
    // are needed.
    return static_cast<long long>(info.uordblks + info.hblkhd);
  };
  const auto before = in_use();
  for (const std::string& tail : {"{ a", "{ a {", "{ [", "{ {"}) {
    for (int i = 0; i < 50; ++i) ASSERT_FALSE(parse_vdf_text("\"" + key + "\" " + tail));
  }
  EXPECT_LT(in_use() - before, 1 << 20);
}

// A file of directives once recursed per directive and overflowed the stack.
TEST(VdfText, RunsOfDirectivesAreSkippedWithoutRecursionAndTokensAreBounded) {
  testing::TempDir dir;
  const auto file = dir.path() / "loginusers.vdf";
  std::string directives;
  for (int i = 0; i < 300'000; ++i) directives += "#include\n";
  // Each directive claims the token after it, here another directive or one of the names.
  std::string names;
  // There are as many names as directives, and each directive uses up one of them in the end. That
  // leaves "users" as the first token for the root key.
  for (int i = 0; i < 300'000; ++i) names += "f ";
  testing::write_text(file, directives + names + R"("users" { "76561198000000000" { "MostRecent" "1" } })");
  auto root = read_vdf_file(file);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->key + "=" + shown(root->value), "users={76561198000000000={MostRecent='1';};}");

  // Conditions count as tokens too.
  std::string many = "r {";
  // The root key and its brace come on top of these, so the limit is passed before the closing
  // brace is reached.
  for (std::size_t i = 0; i < kVdfTokenLimit; ++i) many += " [c]";
  EXPECT_EQ(parse_vdf_text(many + " }").error(), "too many tokens");
}

TEST(VdfText, KeyValuePatternsMatchAcrossUnicodeWhiteSpace) {
  // The bytes E3 80 80 are the ideographic space U+3000, which counts as white space here. "Path"
  // fails on its capital letter and the first "/no" after a lower-case key fails because nothing
  // separates the two strings; an empty value is still a match.
  const std::string text = "\"path\"\n\t\"/lib/one\"\n\"Path\" \"/no\"\n\"path\"\xE3\x80\x80\"/lib/two\"\n"
                           "\"path\"\"/no\" \"path\" \"\"";
  EXPECT_EQ(parse_libraryfolders_paths(text), (std::vector<std::string>{"/lib/one", "/lib/two", ""}));
  // The last argument caps the number of matches, so the second value is left out.
  EXPECT_EQ(quoted_values_after(R"("a" "1" "a" "2")", "a", 1), std::vector<std::string_view>{"1"});
  EXPECT_TRUE(quoted_values_after(R"("a" "unterminated)", "a").empty());
}

TEST(VdfText, NumbersAreUnsignedDecimalsWithAnOptionalPlus) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> value;
  };
  // 18446744073709551615 is the largest 64-bit value. One more is refused, not clamped, and a lone
  // plus sign is no number.
  for (const auto& c : std::vector<Case>{{"1", 1},
                                         {" 01 ", 1},
                                         {"+7", 7},
                                         {"18446744073709551615", 18446744073709551615ULL},
                                         {"18446744073709551616", std::nullopt},
                                         {"", std::nullopt},
                                         {"+", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"true", std::nullopt},
                                         {"12a45", std::nullopt}}) {
    EXPECT_EQ(parse_unsigned(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace quorex::steam
