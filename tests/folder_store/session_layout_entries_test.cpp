/*
 * Feeds one mixed JSON list to the session layout reader and checks which entries survive and how
 * their fields are normalised.
 */
#include "folder_store/session_layout_entries.h"

#include <gtest/gtest.h>

#include "json/read.h"

namespace quorex::folder_store {
namespace {

// The parse result is dereferenced unchecked, so the text must be valid JSON.
std::vector<app_store::LayoutRecord> read(const char* text) { return read_session_layout_entries(*json::parse(text)); }

TEST(SessionLayoutEntries, KeepWellFormedEntriesFirstIdWins) {
  auto records = read(R"([
    {"id":"a","name":"","createdAt":-5,"updatedAt":1,"snapshot":{"z":1,"b":[2]},"icon":7,"color":{"b":1,"a":"x"}},
    {"id":"a","name":"dup","createdAt":1,"updatedAt":1,"snapshot":{}},
    {"id":"","name":"n","createdAt":1,"updatedAt":1,"snapshot":{}},
    {"id":"c","name":"n","createdAt":2.0,"updatedAt":1,"snapshot":{}},
    {"id":"d","name":"n","createdAt":1,"updatedAt":1,"snapshot":"{}"},
    {"id":"e","name":"Work","createdAt":1,"updatedAt":2,"snapshot":{},"icon":"star","color":null},
    7])");
  // Two of seven remain. The others fall to a repeated id, an empty id, a createdAt of 2.0, a
  // snapshot given as a string, and a bare number.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, "a");
  EXPECT_EQ(records[0].name, "");
  EXPECT_EQ(records[0].created_at_unix_ms, -5);
  // Nested JSON is written back with its keys sorted.
  EXPECT_EQ(records[0].snapshot_json, R"({"b":[2],"z":1})");
  // An icon of the wrong type is dropped without losing its entry.
  EXPECT_EQ(records[0].icon, std::nullopt);
  EXPECT_EQ(records[0].color_json, R"({"a":"x","b":1})");
  EXPECT_EQ(records[1].id, "e");
  EXPECT_EQ(records[1].icon, "star");
  EXPECT_EQ(records[1].color_json, std::nullopt);
  for (const char* not_a_list : {"{}", "\"x\"", "null"}) EXPECT_TRUE(read(not_a_list).empty()) << not_a_list;
}

}  // namespace
}  // namespace quorex::folder_store
