/*
 * Checks which images are picked for an app from Steam library cache folders, using small trees
 * written to a temporary directory. The fixture creates placeholder files under two cache folders
 * and looks up the art of app 7, so file names and places alone decide the result. The last test
 * calls the name scorer directly, without a tree.
 */
#include "services/steam/library_art.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::steam {
namespace {

namespace fs = std::filesystem;

class SteamArt : public ::testing::Test {
 protected:
  fs::path file(const fs::path& relative) {
    testing::write_text(dir.path() / relative, "img");
    return dir.path() / relative;
  }
  SteamGameArt art(std::vector<fs::path> folders) { return read_steam_game_assets(folders, 7); }

  testing::TempDir dir;
  fs::path a = dir.path() / "a";
  fs::path b = dir.path() / "b";
};

// The flat webp wins over a flat png and over a jpg in the app's own folder.
TEST_F(SteamArt, FlatCoverWinsByGroupOrder) {
  file("a/7_library_600x900.png");
  const auto webp = file("a/7_library_600x900.webp");
  file("a/7/library_600x900.jpg");
  EXPECT_EQ(art({a}).cover, webp);
}

TEST_F(SteamArt, TheWalkScoresSubfolderImages) {
  // The image one level further down still wins, so the better name outweighs the shorter path.
  const auto deep = file("a/7/sub/library_600x900.jpg");
  file("a/7/library_capsule.jpg");
  EXPECT_EQ(art({a}).cover, deep);
}

TEST_F(SteamArt, AGenericImageIsCoverHeroAndIcon) {
  const auto logo = file("a/7/logo.png");
  EXPECT_EQ(art({a}), (SteamGameArt{logo, logo, logo}));
}

TEST_F(SteamArt, AHeroOnlyFolderFallsThroughToTheNextFolder) {
  const auto hero = file("a/7/library_hero.jpg");
  const auto cover = file("b/7_library_capsule.jpg");
  const auto icon = file("b/7_icon.png");
  // Each slot is filled on its own: the hero stays from the first folder, and the second supplies
  // the cover and icon.
  EXPECT_EQ(art({a, b}), (SteamGameArt{cover, hero, icon}));
}

TEST_F(SteamArt, AWalkedLibraryHeroBeatsTheFlatHero) {
  file("a/7/header.jpg");
  const auto hero = file("a/7/library_hero.jpg");
  file("a/7_library_hero.jpg");
  EXPECT_EQ(art({a}).hero, hero);
  // With the walked library hero gone, header.jpg is still there but loses to the flat hero.
  fs::remove(hero);
  EXPECT_EQ(art({a}).hero, dir.path() / "a/7_library_hero.jpg");
}

TEST_F(SteamArt, DepthAndCountLimitsHold) {
  std::string deep = "a/7";
  for (int i = 0; i < 12; ++i) deep += "/d";
  file(deep + "/library_600x900.jpg");
  EXPECT_EQ(art({a}).cover, std::nullopt);
  const auto shallow = file("a/7/d/d/d/d/d/d/d/d/d/d/d/library_capsule.jpg");
  EXPECT_EQ(art({a}).cover, shallow);
}

TEST_F(SteamArt, AppInfoAssetNamesAreJoinedAsPlainNames) {
  const auto in_app = file("a/7/abc/library_capsule.jpg");
  const auto direct = file("b/abc/cover_600x900.jpg");
  // The ".." is dropped, not resolved: resolving it would lead to a/7/library_capsule.jpg, which
  // does not exist. Backslashes separate folders too.
  const std::vector<std::string> names{" /abc/../library_capsule.jpg ", "", "abc\\cover_600x900.jpg"};
  EXPECT_EQ(match_appinfo_assets(std::vector<fs::path>{a, b}, 7, names), in_app);
  EXPECT_EQ(match_appinfo_assets(std::vector<fs::path>{b}, 7, names), direct);
}

TEST(SteamArtScore, ScoresByNameParts) {
  EXPECT_EQ(steam_art_score("/c/Library_Capsule.PNG"), 135);
  EXPECT_EQ(steam_art_score("/c/cover_600x900.jpg"), 130);
  // "logo" in the name pulls a header from 75 down to 10.
  EXPECT_EQ(steam_art_score("/c/header_logo.jpg"), 10);
  EXPECT_EQ(steam_art_score("/c/header.jpg"), 75);
  EXPECT_EQ(steam_art_score("/c/readme.txt"), 0);
}

}  // namespace
}  // namespace quorex::steam
