/*
 * Exercises creating, listing, retiring and reviving global tags through their commands. An upsert
 * replies with the stored tag as an object, and listing shows the active tags unless retired ones
 * are asked for. Retiring keeps the row, which lets a later upsert with the same ID bring the tag
 * back with its creation time. Refused requests are checked by comparing the full list, retired
 * tags included, before and after.
 */
#include "commands/global_tag_commands.h"

#include <gtest/gtest.h>

#include "json/read.h"
#include "support/folder_store_app.h"

namespace quorex::commands {
namespace {

// The three IDs differ in the last digit alone, so they sort in the order a, b, c.
constexpr const char* kA = "00000000-0000-4000-8000-00000000000a";
constexpr const char* kB = "00000000-0000-4000-8000-00000000000b";
constexpr const char* kC = "00000000-0000-4000-8000-00000000000c";

class GlobalTagCommands : public testing::FolderStoreApp {
 protected:
  // The label is spliced in without escaping, so it must contain no quote or backslash. Further
  // fields follow it and have to start with a comma. An unparsable reply fails the test but
  // returns a null value, so the caller goes on.
  json::Value upsert(const std::string& id, const std::string& label, const std::string& more = "") {
    std::string reply = call("upsert_global_tag_cmd",
                             R"({"request":{"tagId":")" + id + R"(","label":")" + label + "\"" + more + "}}");
    auto parsed = json::parse(reply);
    EXPECT_TRUE(parsed && parsed->is_object()) << reply;
    return parsed ? *parsed : json::Value();
  }
  // Gives one "label:lifecycle" entry per row in list order, such as "Work:retired".
  std::vector<std::string> listed(bool retired) {
    std::vector<std::string> out;
    auto rows = *json::parse(call("list_global_tags_cmd", retired ? R"({"includeRetired":true})"
                                                                  : R"({"includeRetired":false})"));
    for (const auto& row : rows) out.push_back(row["label"].get<std::string>() + ":" + row["lifecycle"].get<std::string>());
    return out;
  }
};

TEST_F(GlobalTagCommands, ListInBinaryLabelOrderThenTagId) {
  // The tags are inserted out of order on purpose. By bytes "B" (0x42) comes before "b" (0x62),
  // and the two equal labels are settled by ID, 0a before 0c.
  upsert(kC, "beta");
  upsert(kB, "Beta");
  upsert(kA, "beta");
  upsert("00000000-0000-4000-8000-0000000000dd", "\xc3\xa9t\xc3\xa9");  // after every ASCII label
  auto rows = *json::parse(call("list_global_tags_cmd", R"({"includeRetired":false})"));
  std::vector<std::string> order;
  // A UUID in text form has 36 characters, so cutting at 34 leaves the last two.
  for (const auto& row : rows) order.push_back(row["label"].get<std::string>() + "/" + row["tagId"].get<std::string>().substr(34));
  EXPECT_EQ(order, (std::vector<std::string>{"Beta/0b", "beta/0a", "beta/0c", "\xc3\xa9t\xc3\xa9/dd"}));
}

TEST_F(GlobalTagCommands, RetiredTagsLeaveTheListAndAnUpsertRevivesThem) {
  json::Value first = upsert(std::string(kA), "Work", R"(,"icon":"briefcase","colorJson":"{\"kind\":\"theme\",\"token\":\"blue\"}")");
  EXPECT_EQ(first["tagId"], kA);
  EXPECT_EQ(first["icon"], "briefcase");
  EXPECT_EQ(first["colorJson"], R"({"kind":"theme","token":"blue"})");
  EXPECT_EQ(first["definitionRevision"], 1);
  EXPECT_EQ(first["lifecycle"], "active");
  upsert(kB, "Home");

  EXPECT_EQ(call("retire_global_tag_cmd", std::string(R"({"tagId":")") + kA + "\"}"), "null");
  EXPECT_EQ(listed(false), (std::vector<std::string>{"Home:active"}));
  EXPECT_EQ(listed(true), (std::vector<std::string>{"Home:active", "Work:retired"}));
  // The flag is optional: absent or null lists the active tags.
  for (const char* args : {"{}", R"({"includeRetired":null})"}) {
    auto rows = *json::parse(call("list_global_tags_cmd", args));
    ASSERT_EQ(rows.size(), 1u) << args;
    EXPECT_EQ(rows[0]["label"], "Home") << args;
  }
  // The row still exists, but retiring needs an active tag, so a second attempt is refused.
  EXPECT_EQ(call("retire_global_tag_cmd", std::string(R"({"tagId":")") + kA + "\"}"),
            "error: invalid profile store: active global tag does not exist");

  // Upper case in, lower case out; the revived tag keeps its creation time and revision 1.
  std::string upper = kA;
  // The cast to unsigned char is required because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // This request names no icon, and the old "briefcase" is gone afterwards: an upsert replaces the
  // fields and does not merge them.
  json::Value revived = upsert(upper, "Work again");
  EXPECT_EQ(revived["tagId"], kA);
  EXPECT_EQ(revived["lifecycle"], "active");
  EXPECT_EQ(revived["definitionRevision"], 1);
  EXPECT_EQ(revived["createdAtUnixMs"], first["createdAtUnixMs"]);
  // Both upserts can fall into the same millisecond, so an equal time has to pass.
  EXPECT_GE(revived["updatedAtUnixMs"].get<std::uint64_t>(), first["updatedAtUnixMs"].get<std::uint64_t>());
  EXPECT_EQ(revived["icon"], nullptr);
  EXPECT_EQ(listed(false), (std::vector<std::string>{"Home:active", "Work again:active"}));
}

TEST_F(GlobalTagCommands, RefusalsChangeNothing) {
  // Cases that reuse this ID would overwrite an existing tag if they got through, which the
  // comparison with the saved list would reveal.
  upsert(kA, "Work");
  const std::string before = call("list_global_tags_cmd", R"({"includeRetired":true})");
  struct Case {
    std::string name;
    std::string body;
    std::string expected_start;
  };
  // Empty labels and icons, and a color that is valid JSON but an array, get past argument parsing
  // and are stopped by the table's CHECK constraints. A bad ID or a missing field is refused
  // earlier, with a text of its own.
  const std::vector<Case> cases{
      {"upsert_global_tag_cmd", R"({"request":{"tagId":"abc","label":"x"}})", "error: Invalid tag ID: "},
      {"upsert_global_tag_cmd", std::string(R"({"request":{"tagId":")") + kA + R"(","label":""}})",
       "error: failed to upsert global tag: CHECK constraint failed"},
      {"upsert_global_tag_cmd", std::string(R"({"request":{"tagId":")") + kA + R"(","label":"x","icon":""}})",
       "error: failed to upsert global tag: CHECK constraint failed"},
      {"upsert_global_tag_cmd", std::string(R"({"request":{"tagId":")") + kA + R"(","label":"x","colorJson":"[1]"}})",
       "error: failed to upsert global tag: CHECK constraint failed"},
      {"upsert_global_tag_cmd", R"({"request":{"label":"x"}})",
       "error: invalid args `request` for command `upsert_global_tag_cmd`: missing field `tagId`"},
      {"retire_global_tag_cmd", R"({"tagId":"abc"})", "error: Invalid tag ID: "},
      {"retire_global_tag_cmd", std::string(R"({"tagId":")") + kC + "\"}",
       "error: invalid profile store: active global tag does not exist"},
      {"list_global_tags_cmd", R"({"includeRetired":"yes"})",
       "error: invalid args `includeRetired` for command `list_global_tags_cmd`: invalid type: string \"yes\", "
       "expected a boolean"},
  };
  for (const auto& c : cases) {
    std::string reply = call(c.name, c.body);
    EXPECT_TRUE(reply.starts_with(c.expected_start)) << c.body << " -> " << reply;
    EXPECT_EQ(call("list_global_tags_cmd", R"({"includeRetired":true})"), before) << c.body;
  }
}

}  // namespace
}  // namespace quorex::commands
