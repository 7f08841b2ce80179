/*
 * Checks which characters are replaced in a file name, and that each becomes one replacement
 * however many bytes it takes.
 */
#include "core/file_name_characters.h"

#include <gtest/gtest.h>

namespace quorex {
namespace {

std::string replaced(std::string_view text, std::string_view replacement) {
  // The function appends to its output, so text already there must survive; the four bytes of
  // "pre:" are cut off again.
  std::string out = "pre:";
  replace_file_name_characters(text, replacement, out);
  return out.substr(4);
}

TEST(FileNameCharacters, ReplacesEachRefusedCharacterOneForOne) {
  struct Case {
    std::string text;
    std::string underscore;
  };
  // U+0085 is the two bytes C2 85 yet gives one underscore, while U+00A0 (C2 A0) stays. The
  // explicit length 5 keeps the NUL inside its string.
  const std::vector<Case> cases = {
      {"a/b:c?.png", "a_b_c_.png"},
      {R"("*<>\|)", "______"},
      {std::string("\t\n\0\x1f\x7f", 5), "_____"},
      {"x\xC2\x85y\xC2\x9F", "x_y_"},
      {"no\xC2\xA0" "break caf\xC3\xA9 . ok", "no\xC2\xA0" "break caf\xC3\xA9 . ok"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(replaced(c.text, "_"), c.underscore) << c.text;
  EXPECT_EQ(replaced("a/b:c?.png", "-"), "a-b-c-.png");
}

}  // namespace
}  // namespace quorex
