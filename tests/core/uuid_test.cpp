/*
 * Checks parse_uuid, Uuid::to_string and Uuid::random_v4 against each other. Different spellings
 * of one identifier must print as the same lower-case hyphenated text, malformed ones must give an
 * exact reason through error(), and random identifiers must come back equal after a trip through
 * text.
 */
#include "core/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace quorex {
namespace {

constexpr const char* kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, AcceptsEveryStandardFormAsTheSameIdentifier) {
  for (const char* text : {
           "67e55044-10b1-426f-9247-bb680e5fe0c8",
           "67E55044-10B1-426F-9247-BB680E5FE0C8",
           "67e5504410b1426f9247bb680e5fe0c8",
           "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
           "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
       }) {
    auto parsed = parse_uuid(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(parsed->to_string(), kCanonical) << text;
  }
}

// Positions in the reasons count from one: the last group starts at 25, so a z in its twelfth
// place is at 36. A length counts the braces as well, hence 38 for 36 characters between them.
TEST(Uuid, NamesTheFaultOfAMalformedText) {
  struct Case {
    const char* text;
    const char* reason;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", "invalid length: found 0"},
           {"67e5504410b1426f9247bb680e5fe0", "invalid length: found 30"},
           {"67e55044-10b1-426f-9247-bb680e5fe0cz", "invalid character: found `z` at 36"},
           {"67e55044-10b1-426f-9247-bb680e5fé0c", "invalid character: found `é` at 33"},
           {"67e55044-10b1-426f-9247bb680e5fe0c8", "invalid group count: expected 5, found 4"},
           {"67e55044-10b1-426f-9247-bb680e5fe-c8", "invalid group count: expected 5, found 6"},
           {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 1: expected 8, found 7"},
           {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 5: expected 12, found 11"},
           {"{67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `{` at 1"},
           {"urn:uuid:67e5504410b1426f9247bb680e5fe0c8", "invalid character: found `u` at 1"},
           {"{67e5504410b1426f9247bb680e5fe0c8abcd}", "invalid length: found 38"},
       }) {
    auto parsed = parse_uuid(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.reason) << c.text;
  }
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
  std::set<Uuid> seen;
  for (int i = 0; i < 64; ++i) {
    Uuid id = Uuid::random_v4();
    std::string text = id.to_string();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), which holds the version.
    // Index 19 opens the fourth group, whose top two bits are 10 in this variant, leaving 8, 9, a
    // or b.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    EXPECT_EQ(parse_uuid(text).value(), id);
    seen.insert(id);
  }
  // The set absorbs duplicates, so a repeated identifier would show as a size below 64.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace quorex
