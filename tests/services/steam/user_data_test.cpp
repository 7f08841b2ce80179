/*
 * Checks how last-played times and play time for one app are gathered from the localconfig.vdf
 * files of several Steam users. The fixture writes these files below a library root and reads them
 * back through the game folder, optionally with a Steam path and default roots. Later tests cover
 * how roots are discovered and merged, and how many files are read per root.
 */
#include "services/steam/user_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::steam {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

constexpr std::uint32_t kApp = 440;

// Builds a localconfig in which app 9 also has play time, which must never be added to that of app
// 440. The tail starts without its opening quote because the function supplies it.
std::string localconfig(const std::string& fields, const std::string& software = "Software",
                        const std::string& tail = "Valve\" { \"Steam\" { \"apps\"") {
  return "\"UserLocalConfigStore\" { \"" + software + "\" { \"" + tail + " { \"440\" { " + fields +
         " } \"9\" { \"Playtime\" \"999\" } } } } } }";
}

class SteamUsers : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(game); }
  void user(const fs::path& root, const std::string& folder, const std::string& fields) {
    write_text(root / "userdata" / folder / "config" / "localconfig.vdf", localconfig(fields));
  }
  SteamLocalStats read(std::optional<fs::path> steam = std::nullopt, std::vector<fs::path> defaults = {}) {
    return read_steam_localconfig(game, steam, kApp, defaults);
  }

  testing::TempDir dir;
  fs::path lib = dir.path() / "Lib";
  fs::path game = lib / "steamapps" / "common" / "Game";
};

TEST_F(SteamUsers, LatestPlayAndSummedPlayTimeAcrossUsers) {
  user(lib, "1", R"("LastPlayed" "1700000000" "Playtime" "10")");
  user(lib, "2", R"("LastPlayed" "1710000000" "PlaytimeSeconds" "30")");
  user(lib, "3", R"("LastPlayed" "0" "PlaytimeSeconds" "abc" "Playtime" "2")");
  // The latest play wins and the times add up: 10 minutes are 600 seconds, plus 30, plus 2
  // minutes, makes 750. The unreadable "abc" gives way to the minutes beside it.
  EXPECT_EQ(read(), (SteamLocalStats{1710000000, 750}));
}

TEST_F(SteamUsers, FilesThatGiveNothingChangeNothing) {
  user(lib, "1", R"("PlaytimeSeconds" "0")");
  user(lib, "2", R"("LastPlayed" "0")");
  write_text(lib / "userdata" / "3" / "config" / "localconfig.vdf", "not { vdf");
  // Valid text, but the app sits under the wrong branch, so its time is not found.
  write_text(lib / "userdata" / "4" / "config" / "localconfig.vdf", localconfig(R"("LastPlayed" "5")", "Other"));
  EXPECT_EQ(read(), SteamLocalStats{});
}

TEST_F(SteamUsers, LowerCaseKeysAndSaturatingTotals) {
  // This many minutes times 60 is 45 more than 64 bits can hold, so the product stops at the
  // maximum. Adding the other user's 5 seconds must not wrap it round.
  write_text(lib / "userdata" / "1" / "config" / "localconfig.vdf",
             localconfig(R"("lastplayed" "3" "playtime" "307445734561825861")", "software",
                         "valve\" { \"steam\" { \"apps\""));
  user(lib, "2", R"("PlaytimeSeconds" "5")");
  EXPECT_EQ(read(), (SteamLocalStats{3, 18446744073709551615ULL}));
}

TEST_F(SteamUsers, OneRootReachedThreeWaysIsReadOnce) {
  user(lib, "1", R"("PlaytimeSeconds" "7")");
  write_text(lib / "steamapps" / "libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" \"" + lib.string() + "\" } }");
  // Counting the root a second time would give 14.
  EXPECT_EQ(read(lib, {lib, dir.path() / "no-steam"}), (SteamLocalStats{std::nullopt, 7}));
}

TEST_F(SteamUsers, LibraryFoldersLeadToFurtherRootsEvenWithoutUserData) {
  const auto other = dir.path() / "Other";
  user(other, "1", R"("PlaytimeSeconds" "9")");
  write_text(lib / "steamapps" / "libraryfolders.vdf", "\"libraryfolders\"\n{\n \"1\" { \"path\"\n\t\"" +
                                                            other.string() + "\" \"Path\" \"/nowhere\" }\n}");
  EXPECT_EQ(read(), (SteamLocalStats{std::nullopt, 9}));
}

TEST_F(SteamUsers, AtMostFortyEightFilesPerRootMostRecentUsersFirst) {
  // With 48 files read, the recent user's 1000 plus 47 others at 1 second each make 1047. Reading
  // all 61 would give 1060.
  for (int i = 0; i < 60; ++i) user(lib, std::to_string(100 + i), R"("PlaytimeSeconds" "1")");
  // The folder is the account number of the 64-bit id marked as most recent: 76561198000000000
  // less 76561197960265728 is 39734272.
  user(lib, "39734272", R"("PlaytimeSeconds" "1000")");
  write_text(lib / "config" / "loginusers.vdf",
             R"("users" { "76561198000000000" { "MostRecent" "01" } "123" { "MostRecent" "true" } })");
  EXPECT_EQ(read(), (SteamLocalStats{std::nullopt, 1047}));
}

}  // namespace
}  // namespace quorex::steam
