/*
 * Checks diff_listings, which compares two listings of a folder, and write_columns_change, which
 * writes either that difference or the whole listing as JSON. A difference consists of removed
 * paths and upserted entries, and there is one when replaying it on the old listing gives the new
 * listing in the same order. The tests do that replay with apply_diff and compare names. Listings
 * are spelled as strings, one letter for each entry, so "abc" stands for three files in "/w".
 */
#include "services/directory_runtime/listing_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

namespace quorex::directory_runtime {
namespace {

using nlohmann::json;

FileEntry entry(const std::string& name, std::uint64_t size = 0) {
  FileEntry e;
  e.name = name;
  e.path = "/w/" + name;
  e.is_file = true;
  e.size = size;
  return e;
}

// A repeated letter gives two entries with the same path, which is how the cases below make a path
// listed twice.
std::vector<FileEntry> listing(const std::string& spec) {
  std::vector<FileEntry> out;
  for (char c : spec) out.push_back(entry(std::string(1, c)));
  return out;
}

std::string names_of(const std::vector<FileEntry>& entries) {
  std::string names;
  for (const auto& e : entries) names += e.name;
  return names;
}

// The difference applied as a window applies it: removed paths dropped, upserted entries
// put in place of their path or else appended in order.
std::vector<FileEntry> apply_diff(const std::vector<FileEntry>& before, const ListingDiff& diff) {
  std::map<std::string, const FileEntry*> upserts;
  // The map points into diff.upserted, which stays alive and unchanged for the whole call.
  for (const auto& e : diff.upserted) upserts[e.path] = &e;
  std::vector<FileEntry> out;
  for (const auto& e : before) {
    if (std::find(diff.removed_paths.begin(), diff.removed_paths.end(), e.path) != diff.removed_paths.end()) continue;
    auto up = upserts.find(e.path);
    if (up == upserts.end()) {
      out.push_back(e);
      continue;
    }
    out.push_back(*up->second);
    // Taking the entry out marks it as placed; what remains in the map after the loop is new to
    // the listing.
    upserts.erase(up);
  }
  // Walks the vector and not the map, because the map is sorted by path and would lose the order
  // in which new entries must be appended.
  for (const auto& e : diff.upserted) {
    if (upserts.contains(e.path)) out.push_back(e);
  }
  return out;
}

TEST(ListingChange, TheDifferenceRebuildsTheNewListingInItsOrderOrThereIsNone) {
  struct Case {
    std::string before;
    std::string after;
    bool exists;
    std::string removed;
    std::string upserted;
  };
  // From "abc" to "bcde", "a" is dropped, "b" and "c" keep their places and "d", "e" are appended.
  // "adbc" has no difference, since an appended "d" would give "abcd" instead.
  const std::vector<Case> cases = {
      {"abc", "abc", true, "", ""},
      {"abc", "abcd", true, "", "d"},
      {"abc", "ac", true, "b", ""},
      {"abc", "bcde", true, "a", "de"},
      {"", "xy", true, "", "xy"},
      {"abc", "", true, "abc", ""},
      {"abc", "acb", false, "", ""},   // moved
      {"abc", "adbc", false, "", ""},  // a new entry ahead of kept ones
      {"abc", "abb", false, "", ""},   // a path listed twice
      {"aab", "ab", false, "", ""},
  };
  for (const auto& c : cases) {
    const auto before = listing(c.before);
    const auto after = listing(c.after);
    auto diff = diff_listings(before, after);
    ASSERT_EQ(diff.has_value(), c.exists) << c.before << " -> " << c.after;
    if (!diff) continue;
    std::string removed;
    // Cuts off the three characters of "/w/", leaving the one-letter name.
    for (const auto& p : diff->removed_paths) removed += p.substr(3);
    EXPECT_EQ(removed, c.removed) << c.before << " -> " << c.after;
    EXPECT_EQ(names_of(diff->upserted), c.upserted) << c.before << " -> " << c.after;
    EXPECT_EQ(names_of(apply_diff(before, *diff)), c.after);
  }
}

TEST(ListingChange, AChangedEntryIsUpsertedInPlace) {
  auto before = listing("abc");
  auto after = before;
  // The paths stay the same, so a change of size or modification time alone must be enough to
  // upsert an entry, and nothing may be removed.
  after[1].size = 7;
  after[2].modified = 5;
  auto diff = diff_listings(before, after);
  ASSERT_TRUE(diff);
  EXPECT_TRUE(diff->removed_paths.empty());
  EXPECT_EQ(names_of(diff->upserted), "bc");
  auto applied = apply_diff(before, *diff);
  EXPECT_EQ(applied[1].size, 7u);
  EXPECT_EQ(applied[2].modified, 5);
}

TEST(ListingChange, AWindowIsSentTheDifferenceWhenSmallerAndTheWholeListingOtherwise) {
  // Against the base "abc" the payload's listing "abcd" differs by one entry, so the difference is
  // the smaller message.
  DirectoryChangePayload payload{"/w", {4}, {{FolderWatchEventKind::Create, "/w/d", {}, {}}}, listing("abcd"), false};
  const auto before = listing("abc");

  // 12 is the version of the listing being sent and 11 that of the base; the second appears as
  // changesSince only when a difference is written.
  auto diff = json::parse(*write_columns_change(payload, 12, &before, 11));
  EXPECT_EQ(diff.at("path"), "/w");
  EXPECT_EQ(diff.at("revision"), json({{"filesystemGeneration", 4}}));
  EXPECT_EQ(diff.at("evidence"), json::parse(R"([{"kind":"create","path":"/w/d"}])"));
  EXPECT_EQ(diff.at("folderUnavailable"), false);
  EXPECT_EQ(diff.at("listingVersion"), 12);
  EXPECT_EQ(diff.at("changesSince"), 11);
  EXPECT_EQ(diff.at("removedPaths"), json::array());
  EXPECT_EQ(diff.at("entryColumns").at("count"), 1);
  EXPECT_EQ(diff.at("entryColumns").at("names"), "d");

  // Without a base, with a base it does not follow, or when most entries changed: the whole listing.
  const auto moved = listing("bac");
  // "xyz" does have a difference to "abcd", but it removes three paths and upserts all four
  // entries, so the whole listing goes out. "bac" has none, because "a" and "b" changed places.
  const auto other = listing("xyz");
  // The cast gives the null pointer the same type as the two addresses, without which the braced
  // list has no common element type.
  for (const std::vector<FileEntry>* base : {static_cast<const std::vector<FileEntry>*>(nullptr), &moved, &other}) {
    auto whole = json::parse(*write_columns_change(payload, 12, base, 11));
    EXPECT_FALSE(whole.contains("changesSince"));
    EXPECT_FALSE(whole.contains("removedPaths"));
    EXPECT_EQ(whole.at("entryColumns").at("names"), "a/b/c/d");
    EXPECT_EQ(whole.at("listingVersion"), 12);
  }
}

}  // namespace
}  // namespace quorex::directory_runtime
