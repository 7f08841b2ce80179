/*
 * Runs patch_directory_listing, which applies a batch of watch events to a known listing and reads
 * from disk just the entries that need it. A fake disk stands behind the reader, so the tests
 * decide which paths can be read. The patch either gives a complete new listing or gives nothing,
 * and then the folder has to be read in full.
 */
#include "services/directory_runtime/listing_patch.h"

#include <gtest/gtest.h>

#include <set>

namespace quorex::directory_runtime {
namespace {

using K = FolderWatchEventKind;

FileEntry entry(std::string path, std::uint64_t size = 0) {
  FileEntry e;
  e.path = std::move(path);
  // A path ending in a slash, such as "/w/b/", gets an empty name here; the tests compare paths.
  e.name = e.path.substr(e.path.rfind('/') + 1);
  e.size = size;
  return e;
}

FolderWatchEvent at(K kind, std::string path) { return {kind, std::move(path), std::nullopt, std::nullopt}; }

// Entries of paths that "exist": their size is the number of times they were read.
struct FakeDisk {
  std::set<std::string> present;
  std::map<std::string, std::uint64_t> reads;
  EntryReader reader() {
    // The reader holds a pointer to this disk, so the disk must outlive it; later changes to
    // present take effect at once.
    return [this](const std::string& path) -> Result<FileEntry> {
      if (!present.contains(path)) return fail("No such file or directory (os error 2)");
      // The count rises before the entry is made, so a first successful read gives size 1 and a
      // second gives 2.
      return entry(path, ++reads[path]);
    };
  }
};

std::vector<std::string> paths_of(const std::vector<FileEntry>& listing) {
  std::vector<std::string> paths;
  for (const auto& e : listing) paths.push_back(e.path);
  return paths;
}

TEST(ListingPatch, AppliesCreationsRemovalsRenamesAndContentChangesInOrder) {
  FakeDisk disk{{"/w/a", "/w/b", "/w/c", "/w/d"}, {}};
  const std::vector<FileEntry> listing = {entry("/w/a"), entry("/w/b/"), entry("/w/x")};

  // Step by step: "/w/c" is appended, "/w/b" takes the place of "/w/b/", "/w/x" goes, "/w/a" goes
  // and "/w/d" is appended, then "/w/c" is read again. The last two events name unlisted items and
  // must not make the batch fail.
  auto patched = patch_directory_listing("/w", listing,
                                           {at(K::Create, "/w/c"), at(K::Create, "/w/b"), at(K::Remove, "/w/x"),
                                            {K::Rename, std::nullopt, "/w/a", "/w/d"},
                                            at(K::ContentChange, "/w/c"), at(K::ContentChange, "/w/missing"),
                                            at(K::Remove, "/w/never-listed")},
                                           disk.reader());
  ASSERT_TRUE(patched);
  // "/w/b/" matched "/w/b" and was replaced in place; new items stand at the end.
  EXPECT_EQ(paths_of(*patched), (std::vector<std::string>{"/w/b", "/w/c", "/w/d"}));
  EXPECT_EQ((*patched)[1].size, 2u);  // re-read by its content change
  EXPECT_EQ(disk.reads.count("/w/missing"), 0u);
  // The caller's listing must stay as it was, since the patch is a new list.
  EXPECT_EQ(paths_of(listing), (std::vector<std::string>{"/w/a", "/w/b/", "/w/x"}));
}

TEST(ListingPatch, RenameOutOfTheFolderOnlyRemovesTheItem) {
  // "/elsewhere/a" is readable, so its absence from the result comes from lying outside the folder
  // and not from a failed read.
  FakeDisk disk{{"/elsewhere/a", "/w/in"}, {}};
  auto patched = patch_directory_listing(
      "/w", {entry("/w/a")},
      {{K::Rename, std::nullopt, "/w/a", "/elsewhere/a"}, {K::Rename, std::nullopt, "/elsewhere/in", "/w/in"}},
      disk.reader());
  ASSERT_TRUE(patched);
  EXPECT_EQ(paths_of(*patched), std::vector<std::string>{"/w/in"});
}

TEST(ListingPatch, BatchesThatCannotBeAppliedExactlyAskForAFullRead) {
  FakeDisk disk{{"/w/a"}, {}};
  const std::vector<FileEntry> listing = {entry("/w/a")};
  const std::vector<std::pair<const char*, std::vector<FolderWatchEvent>>> cases = {
      {"overflow among creations", {at(K::Create, "/w/a"), {K::Overflow, {}, {}, {}}}},
      {"ambiguous", {{K::Ambiguous, {}, {}, {}}}},
      {"root gone", {at(K::RootGone, "/w")}},
      {"creation read fails", {at(K::Create, "/w/vanished")}},
      {"creation without path", {{K::Create, {}, {}, {}}}},
      {"rename target unreadable", {{K::Rename, std::nullopt, "/w/a", "/w/vanished"}}},
      {"rename without target", {{K::Rename, std::nullopt, "/w/a", std::nullopt}}},
      {"content change of a listed item that vanished", {at(K::Remove, "/w/zzz"), at(K::ContentChange, "/w/a/")}},
  };
  // From here "/w/a" is still listed but can no longer be read, which the last case needs: its
  // content change names "/w/a/", which matches the listed "/w/a".
  disk.present.clear();
  disk.present.insert("/w/zzz");
  for (const auto& [what, events] : cases) {
    EXPECT_FALSE(patch_directory_listing("/w", listing, events, disk.reader())) << what;
  }
}

}  // namespace
}  // namespace quorex::directory_runtime
