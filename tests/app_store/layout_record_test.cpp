/*
 * Pins down how layout commits and records are read from JSON and written back. A struct may
 * arrive as an object with camelCase keys or as an array with its fields in declaration order.
 * Reading checks shape and types alone; rules on the values, such as non-empty snapshots, are left
 * to the database. Error texts are compared in full, so they are part of the contract.
 */
#include "app_store/layout_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorex::app_store {
namespace {

// The commit read from a parsed value, or the reader's error.
Result<LayoutCommit, json::ReadError> read_commit(const std::string& text) {
  // The text must be valid JSON, since value() is taken from the parse at once. The errors
  // returned here come from the conversion step.
  return json::from_value<LayoutCommit>(json::parse(text).value());
}

// The creation time of -1 and its place before an update time of 2 are fine for the reader,
// although the layouts table refuses a negative time on commit.
const std::string kRecord =
    R"({"id":"L1","name":"Work","createdAtUnixMs":-1,"updatedAtUnixMs":2,"snapshotJson":"{\"a\":1}"})";

TEST(LayoutRecords, CommitFormsThatRead) {
  const LayoutRecord work{"L1", "Work", std::nullopt, std::nullopt, -1, 2, "{\"a\":1}"};
  struct Case {
    std::string text;
    LayoutCommit expected;
  };
  // Absent keys and explicit nulls both give nullopt, while an empty string stays a present value.
  // Unknown keys are skipped, as the extra "name" in the outgoing capture shows. In the array form
  // each position has to be filled, so unused parts are written as null.
  const std::vector<Case> cases = {
      {"{}", {}},
      {R"({"activeLayoutId":"a"})", {std::nullopt, std::nullopt, "a", std::nullopt}},
      {R"([null,null,"a",null])", {std::nullopt, std::nullopt, "a", std::nullopt}},
      {R"({"upsert":null,"deleteId":"b"})", {std::nullopt, std::nullopt, std::nullopt, "b"}},
      {R"({"activeLayoutId":"","deleteId":""})", {std::nullopt, std::nullopt, "", ""}},
      {R"({"upsert":)" + kRecord + "}", {work, std::nullopt, std::nullopt, std::nullopt}},
      {R"({"upsert":["L1","Work",null,null,-1,2,"{\"a\":1}"]})", {work, std::nullopt, std::nullopt, std::nullopt}},
      {R"({"upsert":{"id":"L1","name":"Work","icon":null,"colorJson":"{\"k\":1}","createdAtUnixMs":-1,)"
       R"("updatedAtUnixMs":2,"snapshotJson":""}})",
       {LayoutRecord{"L1", "Work", std::nullopt, "{\"k\":1}", -1, 2, ""}, std::nullopt, std::nullopt, std::nullopt}},
      {R"({"outgoing":{"id":"L1","snapshotJson":"{}","updatedAtUnixMs":9,"name":"ignored"}})",
       {std::nullopt, LayoutOutgoingCapture{"L1", "{}", 9}, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    auto commit = read_commit(c.text);
    ASSERT_TRUE(commit) << c.text << ": " << commit.error().display();
    EXPECT_EQ(*commit, c.expected) << c.text;
  }
}

TEST(LayoutRecords, CommitFormsThatAreRefused) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Arrays must have the exact length, with different messages for too short and too long. When
  // several fields are missing, the first in declaration order is named, hence `id`.
  // 9223372036854775808 is one more than the largest 64-bit signed integer, and 5.0 is refused
  // even though it is whole. Snapshots and colors are strings that contain JSON, so a nested
  // object in their place is a type error.
  const std::vector<Case> cases = {
      {"7", "invalid type: integer `7`, expected struct LayoutCommit"},
      {"null", "invalid type: null, expected struct LayoutCommit"},
      {R"([null,null,"a"])", "invalid length 3, expected struct LayoutCommit with 4 elements"},
      {R"([null,null,"a",null,null])", "invalid length 5, expected fewer elements in array"},
      {R"({"upsert":true})", "invalid type: boolean `true`, expected struct LayoutRecord"},
      {R"({"upsert":{"createdAtUnixMs":1}})", "missing field `id`"},
      {R"({"upsert":{"id":"a","name":null,"createdAtUnixMs":1,"updatedAtUnixMs":1,"snapshotJson":"{}"}})",
       "invalid type: null, expected a string"},
      {R"({"upsert":{"id":"a","name":"n","createdAtUnixMs":1,"updatedAtUnixMs":1}})", "missing field `snapshotJson`"},
      {R"({"upsert":{"id":"a","name":"n","colorJson":{},"createdAtUnixMs":1,"updatedAtUnixMs":1,"snapshotJson":"{}"}})",
       "invalid type: map, expected a string"},
      {R"({"upsert":{"id":"a","name":"n","createdAtUnixMs":9223372036854775808,"updatedAtUnixMs":1,)"
       R"("snapshotJson":"{}"}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"upsert":["a","n",null,null,1,1]})", "invalid length 6, expected struct LayoutRecord with 7 elements"},
      {R"({"outgoing":{"id":"a","snapshotJson":"{}","updatedAtUnixMs":5.0}})",
       "invalid type: floating point `5.0`, expected i64"},
      {R"({"outgoing":["a","{}"]})", "invalid length 2, expected struct LayoutOutgoingCapture with 3 elements"},
      {R"({"outgoing":{"id":"a","snapshotJson":{"tabs":[]},"updatedAtUnixMs":5}})",
       "invalid type: map, expected a string"},
      {R"({"activeLayoutId":3})", "invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) {
    auto commit = read_commit(c.text);
    ASSERT_FALSE(commit) << c.text;
    // Compares the complete text, not a prefix.
    EXPECT_EQ(commit.error().display(), c.error) << c.text;
  }
}

TEST(LayoutRecords, NoneIsWrittenAsNullAndNoKeyIsLeftOut) {
  // Has the fields of a LayoutRecord apart from the snapshot.
  LayoutIdentityRecord identity{"a", "n", std::nullopt, std::nullopt, 1, 2};
  EXPECT_EQ(json::to_json(identity).value(),
            R"({"id":"a","name":"n","icon":null,"colorJson":null,"createdAtUnixMs":1,"updatedAtUnixMs":2})");
  LayoutRecord record{"a", "n", "i", "{}", 1, 2, "{\"s\":1}"};
  auto text = json::to_json(record).value();
  EXPECT_EQ(text, R"({"id":"a","name":"n","icon":"i","colorJson":"{}","createdAtUnixMs":1,"updatedAtUnixMs":2,)"
                  R"("snapshotJson":"{\"s\":1}"})");
  // Reading the text back also proves that the quotes inside the snapshot string are escaped and
  // restored correctly.
  EXPECT_EQ(json::from_value<LayoutRecord>(json::parse(text).value()).value(), record);
}

}  // namespace
}  // namespace quorex::app_store
