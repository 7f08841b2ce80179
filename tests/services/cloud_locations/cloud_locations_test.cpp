/*
 * Checks how cloud storage folders are found, labelled and told apart. A fixture builds a home
 * folder inside a temporary directory and keeps its environment in a map; both go to
 * list_cloud_locations, and the tests compare the listing that comes back. The last two tests
 * leave the fixture out and call make_candidate, disambiguated_label and cloud_location_records
 * directly, with names and counts chosen by hand.
 */
#include "services/cloud_locations/cloud_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/temp_dir.h"

namespace quorex::cloud_locations {
namespace {

namespace fs = std::filesystem;

// A fake home folder and environment.
class CloudFixture {
 public:
  fs::path folder(const std::string& relative) {
    fs::create_directories(home() / relative);
    return home() / relative;
  }
  void set(const std::string& name, const std::string& value) { env_[name] = value; }
  fs::path home() const { return dir_.path() / "home"; }

  // An unset variable answers nullopt, which keeps it apart from one set to an empty text. The
  // lookup captures this, so the fixture has to outlive any use of it.
  std::vector<CloudLocationInfo> list() const {
    CloudSources sources;
    sources.environment = [this](const char* name) -> std::optional<std::string> {
      auto found = env_.find(name);
      if (found == env_.end()) return std::nullopt;
      return found->second;
    };
    sources.home = home();
    return list_cloud_locations(sources);
  }

 private:
  testing::TempDir dir_;
  std::map<std::string, std::string> env_;
};

TEST(CloudLocations, NothingFoundIsAnEmptyList) {
  CloudFixture fixture;
  // The fixture does not create the home folder itself; folder() does so as a side effect, and
  // this test never calls it.
  fs::create_directories(fixture.home());
  EXPECT_TRUE(fixture.list().empty());
}

TEST(CloudLocations, ProviderFoldersOfTheHomeFolderSortedByLabel) {
  CloudFixture fixture;
  // Created out of label order, so a listing in order of creation would not match.
  const auto onedrive = fixture.folder("OneDrive");
  const auto dropbox = fixture.folder("Dropbox");
  const auto google = fixture.folder("Google Drive");
  // Has a provider's name but is no folder, so three records are expected and not four.
  std::ofstream(fixture.home() / "Proton Drive") << "a file, not a folder";

  const std::vector<CloudLocationInfo> expected{
      {dropbox.string(), "Dropbox", "Dropbox", "unknown", "common_folder"},
      {google.string(), "Google Drive", "Google Drive", "unknown", "common_folder"},
      {onedrive.string(), "OneDrive", "OneDrive", "unknown", "common_folder"},
  };
  EXPECT_EQ(fixture.list(), expected);
}

TEST(CloudLocations, AFolderFoundTwiceKeepsTheHigherSource) {
  CloudFixture fixture;
  const auto onedrive = fixture.folder("OneDrive");
  fs::create_directories(fixture.home() / "link");
  fs::create_symlink(onedrive, fixture.home() / "link/OneDrive");
  fixture.set("OneDrive", (fixture.home() / "link/OneDrive").string());
  // The one folder is now reachable three ways: by its place in the home folder, through the link,
  // and with a trailing slash. The record that stays keeps the link's spelling as its path, not
  // the link's target.
  fixture.set("OneDriveConsumer", onedrive.string() + "/");

  const auto listed = fixture.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].path, (fixture.home() / "link/OneDrive").string());
  EXPECT_EQ(listed[0].source, "onedrive_env");
  EXPECT_EQ(listed[0].label, "OneDrive");
}

TEST(CloudLocations, FoldersDifferingOnlyInCaseAreTwoFolders) {
  CloudFixture fixture;
  const auto upper = fixture.folder("Dropbox");
  const auto lower = fixture.folder("x/dropbox");
  fixture.set("OneDrive", lower.string());
  const auto listed = fixture.list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].path, upper.string());
  EXPECT_EQ(listed[1].path, lower.string());
}

TEST(CloudLocations, AccountsTellFoldersOfOneProviderApart) {
  CloudFixture fixture;
  fixture.set("OneDrive", fixture.folder("a/OneDrive-Personal").string());
  // The trailing space and the lower case both disappear: the label below is "OneDrive - Work".
  fixture.set("OneDriveCommercial", fixture.folder("b/onedrive-Work ").string());
  // A name with " - " is not read as provider and account, so this folder has no provider and its
  // own name is its label.
  fixture.set("OneDriveConsumer", fixture.folder("c/OneDrive - Team").string());
  fixture.folder("Dropbox");

  std::vector<std::pair<std::string, std::optional<std::string>>> labels;
  for (const auto& location : fixture.list()) labels.emplace_back(location.label, location.provider);
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected{
      {"Dropbox", "Dropbox"},
      {"OneDrive - Personal", "OneDrive"},
      {"OneDrive - Team", std::nullopt},
      {"OneDrive - Work", "OneDrive"},
  };
  EXPECT_EQ(labels, expected);
}

TEST(CloudLocations, RecordWithoutProviderHasNoProviderKey) {
  CloudFixture fixture;
  // The variable decides the source, but label and provider follow from the folder's name. The
  // second variable names a folder that does not exist and adds no record.
  fixture.set("OneDrive", fixture.folder("Nextcloud").string());
  fixture.set("OneDriveConsumer", (fixture.home() / "missing").string());
  const auto listed = fixture.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(*json::to_json(listed[0]), R"({"path":")" + (fixture.home() / "Nextcloud").string() +
                                           R"(","label":"Nextcloud","status":"unknown","source":"onedrive_env"})");
}

TEST(CloudLocations, DisplayNamesAndTheirProviders) {
  testing::TempDir dir;
  struct Case {
    std::string name;
    std::string label;
    std::optional<std::string> provider;
    std::optional<std::string> account;
  };
  const Case cases[] = {
      {"iCloud Drive", "iCloud Drive", "iCloud Drive", std::nullopt},
      {"com~apple~CloudDocs", "iCloud Drive", "iCloud Drive", std::nullopt},
      {"GoogleDrive-me@example.com", "Google Drive", "Google Drive", "me@example.com"},
      {"google drive-", "Google Drive", "Google Drive", std::nullopt},
      {" Dropbox-Work ", "Dropbox", "Dropbox", "Work"},
      {"ProtonDrive", "Proton Drive", "Proton Drive", std::nullopt},
      {"Dropbox - Work", "Dropbox - Work", std::nullopt, std::nullopt},
      {"   ", "Cloud Folder", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The path is the same existing folder in all cases; the name passed beside it is what varies.
    // A bare "google drive-" gives no account instead of an empty one, and a blank name falls back
    // to "Cloud Folder".
    auto candidate = make_candidate(dir.path(), c.name, "common_folder", 20);
    ASSERT_TRUE(candidate) << c.name;
    EXPECT_EQ(candidate->label, c.label) << c.name;
    EXPECT_EQ(candidate->provider, c.provider) << c.name;
    EXPECT_EQ(candidate->account, c.account) << c.name;
  }
  EXPECT_FALSE(make_candidate(dir.path() / "missing", "Dropbox", "common_folder", 20));
}

TEST(CloudLocations, ProviderWithoutAccountKeepsItsLabelButCounts) {
  const CloudLocationCandidate plain{"/a", "Dropbox", std::nullopt, "Dropbox", "common_folder", 20};
  const CloudLocationCandidate work{"/b", "Dropbox", "Work", "Dropbox", "onedrive_env", 30};
  // The account is added once a provider counts two folders: work becomes "Dropbox - Work" here
  // but stays "Dropbox" with a count of 1. Without an account, plain has nothing to add.
  const ProviderCounts counts{{"Dropbox", 2}};
  EXPECT_EQ(disambiguated_label(plain, counts), "Dropbox");
  EXPECT_EQ(disambiguated_label(work, counts), "Dropbox - Work");
  EXPECT_EQ(disambiguated_label(work, {{"Dropbox", 1}}), "Dropbox");

  const CloudLocationCandidate loose{"/c", "Cloud Folder", std::nullopt, std::nullopt, "common_folder", 20};
  auto records = cloud_location_records({work, loose}, counts);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(*json::to_json(records[0]),
            R"({"path":"/b","label":"Dropbox - Work","provider":"Dropbox","status":"unknown","source":"onedrive_env"})");
  EXPECT_EQ(records[1].label, "Cloud Folder");
  EXPECT_EQ(records[1].provider, std::nullopt);
  EXPECT_EQ(records[1].status, "unknown");
}

}  // namespace
}  // namespace quorex::cloud_locations
