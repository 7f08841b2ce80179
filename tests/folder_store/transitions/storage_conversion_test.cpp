/*
 * Converts a bundle between its folder's own `.quorex` and `local_root/<id>`, then compares the
 * trees on disk, the binding row and the journal with what they were. SetUp binds a portable
 * folder, so a conversion test starts with the bind's journal row, which conversions() cuts off.
 * Where a conversion has to fail after it has begun, the test takes snapshots first and expects
 * the same trees and a last row that failed. The final test needs no store and calls
 * move_bundle_directory() on plain directories.
 */
#include <sys/stat.h>

#include "core/io_error.h"
#include "folder_store/transitions/bundle_tree.h"
#include "folder_store/transitions/transition_fixture.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::folder_store {
namespace {

namespace fs = std::filesystem;
using testing::JournalRow;
using testing::tree_snapshot;

class StorageConversionTest : public testing::TransitionTest {
 protected:
  void SetUp() override {
    // The base opens the store that bound_portable() writes to, so it has to come first.
    TransitionTest::SetUp();
    folder = data / "ws";
    id = bound_portable(folder);
    // fs::canonical needs an existing path, so this waits until bound_portable() has made the
    // directory. The payloads and messages compared below contain the resolved path.
    folder = fs::canonical(folder);
    testing::write_text(folder / ".quorex" / "notes" / "a.md", "note a");
    ::chmod((folder / ".quorex" / "notes" / "a.md").c_str(), 0640);
    // A directory with no file in it would be lost by a copy that walked files only.
    fs::create_directories(folder / ".quorex" / "empty");
  }

  // The journal rows after the bind.
  std::vector<JournalRow> conversions() {
    auto all = journal();
    // Needs at least one row, which the bind in SetUp provides.
    all.erase(all.begin());
    return all;
  }

  fs::path folder;
  Uuid id;
};

TEST_F(StorageConversionTest, ConvertingToLocalAndBackMovesTheWholeBundleAndSwitchesTheBinding) {
  const auto before = tree_snapshot(folder / ".quorex");
  auto local = run(folder, ConvertStorageRequest{false});
  ASSERT_TRUE(local) << local.error().message();
  const fs::path destination = local_root / id.to_string();
  // fs::canonical throws when the path is missing, so this also needs the bundle to be in place
  // already.
  EXPECT_EQ(local->storage_root, fs::canonical(destination).native());
  EXPECT_EQ(local->storage_mode, StorageMode::Local);
  EXPECT_FALSE(fs::exists(folder / ".quorex"));
  EXPECT_EQ(tree_snapshot(destination), before);
  struct stat st {};
  ASSERT_EQ(::stat((destination / "notes" / "a.md").c_str(), &st), 0);
  // The mask drops the file type bits, so only the permissions set in SetUp are compared.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The locator is relative to the home folder, and the operation id is that of the conversion
  // just run.
  EXPECT_EQ(binding(id)[0], std::make_tuple(std::string("structured-local"),
                                            std::optional<std::string>("workspaces/" + id.to_string()),
                                            std::optional<std::string>(local->operation_id.to_string())));

  auto portable = run(folder, ConvertStorageRequest{true});
  ASSERT_TRUE(portable) << portable.error().message();
  // Compared with the snapshot from before the first conversion, so the two moves together must
  // lose nothing.
  EXPECT_EQ(tree_snapshot(folder / ".quorex"), before);
  EXPECT_FALSE(fs::exists(destination));
  EXPECT_TRUE(leftovers(folder).empty());
  EXPECT_TRUE(leftovers(local_root).empty());
  const std::string ws = (folder / ".quorex").string();
  const std::string home = destination.string();
  // Payloads are compared as text, so the order of the keys counts. `authority` names the side
  // converted to, and the second row has `from` and `to` swapped.
  EXPECT_EQ(conversions(),
            (std::vector<JournalRow>{
                {"convert-storage", "completed", "completed",
                 R"({"authority":"structured-local","folderId":")" + id.to_string() + R"(","from":")" + ws +
                     R"(","to":")" + home + R"("})",
                 true},
                {"convert-storage", "completed", "completed",
                 R"({"authority":"structured-portable","folderId":")" + id.to_string() + R"(","from":")" + home +
                     R"(","to":")" + ws + R"("})",
                 true}}));
}

TEST_F(StorageConversionTest, AnExistingDestinationOfTheSameFolderIsAdoptedAndOfAnotherRefused) {
  const fs::path destination = local_root / id.to_string();
  fs::create_directories(local_root);
  // The copy carries the same Folder ID inside, which is what lets the conversion adopt it instead
  // of refusing it.
  ASSERT_EQ(::system(("cp -a '" + (folder / ".quorex").string() + "' '" + destination.string() + "'").c_str()), 0);
  // This file is in the destination only. It would be gone if the conversion had replaced the
  // existing bundle with a fresh copy.
  testing::write_text(destination / "notes" / "only-here.md", "adopted");
  auto adopted = run(folder, ConvertStorageRequest{false});
  ASSERT_TRUE(adopted) << adopted.error().message();
  EXPECT_TRUE(fs::exists(destination / "notes" / "only-here.md"));
  EXPECT_FALSE(fs::exists(folder / ".quorex"));

  // Back in the folder sits another bundle: the conversion refuses it and changes nothing.
  make_portable(data / "other");
  // The adopted conversion has cleared this name, so the rename finds it free. The bundle moved in
  // has a random Folder ID of its own, not the one in the binding.
  fs::rename(data / "other" / ".quorex", folder / ".quorex");
  const auto folder_before = tree_snapshot(folder);
  const auto home_before = tree_snapshot(destination);
  auto refused = run(folder, ConvertStorageRequest{true});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "invalid profile store: Cannot adopt an existing Structured Folder bundle with a different Folder ID");
  EXPECT_EQ(tree_snapshot(folder), folder_before);
  EXPECT_EQ(tree_snapshot(destination), home_before);
  EXPECT_EQ(std::get<0>(binding(id)[0]), "structured-local");
  EXPECT_EQ(conversions().back().terminal_state, "failed");
}

TEST_F(StorageConversionTest, ALinkOrAFifoInTheBundleFailsTheCopyWithoutBlockingAndLeavesTheSourceAsItWas) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"link", [](const fs::path& at) { fs::create_symlink("/etc/passwd", at); }},
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    const fs::path odd = folder / ".quorex" / "notes" / c.name;
    // Taken before the odd entry is made and compared after it is removed, so both snapshots see
    // ordinary files only.
    const auto before = tree_snapshot(folder);
    c.make(odd);
    auto refused = run(folder, ConvertStorageRequest{false});
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().message(), "invalid profile store: Unsupported entry in Structured Folder bundle: " +
                                             odd.string());
    // is_symlink looks at the link itself, not at its target. The failed copy must have left the
    // entry where it was.
    EXPECT_TRUE(fs::is_symlink(odd) || fs::is_fifo(odd));
    fs::remove(odd);  // a snapshot would block on the FIFO
    EXPECT_EQ(tree_snapshot(folder), before);
    EXPECT_TRUE(leftovers(local_root).empty()) << c.name;
    EXPECT_FALSE(fs::exists(local_root / id.to_string()));
    // A pass of the loop adds its own row, so the last one belongs to this case.
    EXPECT_EQ(conversions().back().terminal_state, "failed");
  }
  EXPECT_EQ(std::get<0>(binding(id)[0]), "structured-portable");
}

TEST_F(StorageConversionTest, AFailedSwitchIsUndoneToTheExactStartingTree) {
  // The trigger fires on updates of the binding only, so the journal can still be written. Its
  // text "no switch" comes back as the end of the error message.
  exec("CREATE TEMP TRIGGER refuse_switch BEFORE UPDATE ON folder_bindings BEGIN SELECT RAISE(ABORT, 'no switch'); END");
  // Made beforehand, so that it can be snapshotted and so that its creation does not count as a
  // change.
  fs::create_directories(local_root);
  const auto folder_before = tree_snapshot(folder);
  const auto home_before = tree_snapshot(local_root);
  const auto revision = read_profile_state(store).value().commit_revision;
  auto refused = run(folder, ConvertStorageRequest{false});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "failed to update Structured Folder binding: no switch");
  EXPECT_EQ(tree_snapshot(folder), folder_before);
  EXPECT_EQ(tree_snapshot(local_root), home_before);
  // The failed attempt leaves a journal row but must not advance the profile's revision.
  EXPECT_EQ(read_profile_state(store).value().commit_revision, revision);
  EXPECT_EQ(conversions().back().phase, "failed");
}

TEST_F(StorageConversionTest, ADifferentFolderIdInTheBundleThanInTheBindingIsRefusedBeforeAnyRow) {
  make_portable(data / "other");
  fs::remove_all(folder / ".quorex");
  fs::rename(data / "other" / ".quorex", folder / ".quorex");
  auto refused = run(folder, ConvertStorageRequest{false});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid profile store: Structured Folder binding disagrees with bundle identity");
  // The identity check comes before the journal is written, unlike the failures above, which leave
  // a row marked failed.
  EXPECT_TRUE(conversions().empty());
}

// A bundle never takes the place of an empty folder; the failure is the system's own error.
TEST(MoveBundleDirectory, AnEmptyFolderAtTheTargetFailsWithFileExists) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "from" / "notes");
  // A plain POSIX rename replaces an empty directory without an error, so this target tells a move
  // that refuses to replace from an ordinary one.
  fs::create_directories(dir.path() / "to");

  std::error_code moved = move_bundle_directory(dir.path() / "from", dir.path() / "to");
  EXPECT_EQ(moved, std::errc::file_exists);
  EXPECT_EQ(io_error_text(moved), "File exists (os error 17)");
  EXPECT_TRUE(fs::is_directory(dir.path() / "from" / "notes"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "to"));
  // A false error_code means success: with the target name free, the same source can still be
  // moved.
  EXPECT_FALSE(move_bundle_directory(dir.path() / "from", dir.path() / "moved"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "moved" / "notes"));
}

}  // namespace
}  // namespace quorex::folder_store
