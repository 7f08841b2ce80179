/*
 * Runs the library scan on a game folder inside a temporary Steam library and checks what it
 * reports. Tests add manifests, a steam_appid.txt, appinfo, user records or cached images step by
 * step, and compare either the whole result as JSON or single fields. The fixture passes its own
 * list of default Steam roots, empty unless a test fills it, so those roots do not depend on the
 * machine. The test of the default roots themselves points HOME at a temporary directory and puts
 * the old value back afterwards.
 */
#include "services/steam/library_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "appinfo_writer.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::steam {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// Text of an app manifest whose size is padded with spaces inside the quotes, so that reading it
// needs trimming. The extra text lands just before the closing brace and must therefore be
// complete key and value lines.
std::string manifest(const std::string& id, const std::string& installdir, const std::string& extra = "") {
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"Manifest Name\"\n\t\"installdir\"\t\t\"" +
         installdir + "\"\n\t\"SizeOnDisk\"\t\t\" 12345 \"\n\t\"LastUpdated\"\t\t\"1700000000\"\n" + extra + "}\n";
}

class SteamLibrary : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(game); }
  // Turns success and failure into one string, so a test can compare the complete result at once,
  // null fields included.
  std::string scan(const fs::path& path) {
    auto info = scan_steam_library(path.string(), defaults);
    if (!info) return "error: " + info.error();
    return *json::to_json(*info);
  }

  testing::TempDir dir;
  fs::path lib = dir.path() / "Lib";
  fs::path steamapps = lib / "steamapps";
  fs::path game = steamapps / "common" / "Example Game";
  std::vector<fs::path> defaults;
};

TEST_F(SteamLibrary, FoldersThatAreNotGameFoldersFail) {
  write_text(dir.path() / "file", "x");
  fs::create_directories(dir.path() / "steamapps" / "other" / "G");
  // The same layout in other letter case must be accepted, since the last check wants no error for
  // it.
  fs::create_directories(dir.path() / "SteamApps" / "Common" / "G");
  EXPECT_EQ(scan(dir.path() / "file"), "error: Path is not a directory");
  EXPECT_EQ(scan(dir.path() / "missing"), "error: Path is not a directory");
  EXPECT_EQ(scan_steam_library("Lib/steamapps/common/G", defaults).error(), "Path is not a directory");
  EXPECT_EQ(scan(dir.path() / "steamapps" / "other" / "G"), "error: Not a direct steamapps/common game folder");
  EXPECT_EQ(scan(steamapps / "common"), "error: Not a direct steamapps/common game folder");
  EXPECT_NE(scan(dir.path() / "SteamApps" / "Common" / "G").substr(0, 6), "error:");
}

TEST_F(SteamLibrary, NoAppIdGivesOnlyTheHintAndTheCacheRoot) {
  fs::create_directories(lib / "appcache" / "librarycache");
  // Fields without a value are written as null, not left out. The cache path is pasted into the
  // expected text unescaped, which works as long as the temporary path has no character that JSON
  // escapes.
  EXPECT_EQ(scan(game),
            R"({"appId":null,"name":null,"installdir":null,"sizeOnDisk":null,"lastUpdated":null,"buildId":null,)"
            R"("developer":null,"publisher":null,"gameType":null,"oslist":null,"homepage":null,"lastPlayed":null,)"
            R"("playtimeSeconds":null,"librarycacheRoot":")" +
                (lib / "appcache" / "librarycache").string() +
                R"(","coverPath":null,"heroPath":null,"iconPath":null,)"
                R"("errorHint":"Could not resolve Steam app id (steam_appid.txt or appmanifest)."})");
}

TEST_F(SteamLibrary, AppIdFromTheFirstLineOfSteamAppId) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> id;
  };
  // This manifest is the fallback: its folder name differs from the real one only in case, so a
  // rejected steam_appid.txt yields 99.
  write_text(steamapps / "appmanifest_99.acf", manifest("99", "EXAMPLE GAME"));
  // Only the first line counts, and spaces around it are trimmed. 4294967296 is one more than 32
  // bits can hold, and a leading byte order mark makes the number unreadable, so both fall back to
  // 99.
  for (const auto& c : std::vector<Case>{{" 123456 \r\nrest", 123456},
                                         {"+5", 5},
                                         {"-5", 99},
                                         {"4294967296", 99},
                                         {"12ab", 99},
                                         {"\xEF\xBB\xBF" "5", 99},
                                         {"", 99}}) {
    write_text(game / "steam_appid.txt", c.text);
    auto info = scan_steam_library(game.string(), defaults);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->appId, c.id) << c.text;
    // The name comes from manifest 99 even when the text file gives 123456 or 5, ids that have no
    // manifest of their own.
    EXPECT_EQ(info->name, "Manifest Name") << c.text;
  }
}

TEST_F(SteamLibrary, ManifestSearchMatchesTheFolderNameOnlyInExactManifestNames) {
  // Three near misses that must not give an id: a file name in other letter case, one with a
  // suffix after .acf, and a correct file name whose manifest names another folder.
  write_text(steamapps / "AppManifest_5.acf", manifest("5", "Example Game"));
  write_text(steamapps / "appmanifest_6.acf.bak", manifest("6", "Example Game"));
  write_text(steamapps / "appmanifest_7.acf", manifest("7", "other"));
  EXPECT_EQ(scan_steam_library(game.string(), defaults)->appId, std::nullopt);
  // A build id that is not a plain number is dropped by itself; the id, size and folder name from
  // the same manifest are still used.
  write_text(steamapps / "appmanifest_8.acf", manifest("8", "example game", "\t\"buildid\"\t\t\"12a45\"\n"));
  auto info = scan_steam_library(game.string(), defaults);
  EXPECT_EQ(info->appId, 8u);
  EXPECT_EQ(info->sizeOnDisk, 12345u);
  EXPECT_EQ(info->buildId, std::nullopt);
  // The spelling is the manifest's, not that of the folder on disk.
  EXPECT_EQ(info->installdir, "example game");
}

// A whole library: manifest, appinfo.vdf, a user's play records and the library cache.
TEST_F(SteamLibrary, DescribesAGameFromEverySource) {
  write_text(game / "steam_appid.txt", "440\n");
  write_text(steamapps / "appmanifest_440.acf", manifest("440", "Example Game", "\t\"buildid\"\t\t\"77\"\n"));
  testing::AppInfoWriter w(true);
  // The name given here must replace "Manifest Name" from the manifest. The capsule value is a
  // path relative to the app's folder in the cache, and leads to 440/en/library_600x900.jpg.
  w.app(440, w.object("appinfo", w.object("common", w.text("name", "Appinfo Name") + w.text("type", "Game") +
                                                        w.text("oslist", "windows") +
                                                        w.text("library_capsule", "en/library_600x900.jpg")) +
                                        w.object("extended", w.text("developer", "Valve"))));
  write_text(lib / "appcache" / "appinfo.vdf", w.bytes());
  write_text(lib / "appcache" / "librarycache" / "440" / "en" / "library_600x900.jpg", "c");
  write_text(lib / "appcache" / "librarycache" / "440_header.jpg", "h");
  // A generic image that could serve in any slot, but must lose all three to the better matches
  // around it.
  write_text(lib / "appcache" / "librarycache" / "440" / "random.png", "g");
  write_text(lib / "appcache" / "librarycache" / "440_icon.jpg", "i");
  // Playtime is in minutes, so 3 becomes 180 seconds in the expected result.
  write_text(lib / "userdata" / "1" / "config" / "localconfig.vdf",
             R"("c" { "Software" { "Valve" { "Steam" { "apps" { "440" { "LastPlayed" "1700000001" "Playtime" "3" } } } } } })");
  const auto cache = (lib / "appcache" / "librarycache").string();
  EXPECT_EQ(scan(game),
            R"({"appId":440,"name":"Appinfo Name","installdir":"Example Game","sizeOnDisk":12345,)"
            R"("lastUpdated":1700000000,"buildId":77,"developer":"Valve","publisher":null,"gameType":"Game",)"
            R"("oslist":"windows","homepage":null,"lastPlayed":1700000001,"playtimeSeconds":180,"librarycacheRoot":")" +
                cache + R"(","coverPath":")" + cache + R"(/440/en/library_600x900.jpg","heroPath":")" + cache +
                R"(/440_header.jpg","iconPath":")" + cache + R"(/440_icon.jpg","errorHint":null})");
}

TEST_F(SteamLibrary, AKnownIdWithoutArtworkGetsTheArtworkHint) {
  write_text(game / "steam_appid.txt", "440");
  // The library has no cache of its own here, so the cache root has to come from the default Steam
  // folder.
  defaults = {dir.path() / "default-steam"};
  write_text(dir.path() / "default-steam" / "appcache" / "librarycache" / "440_icon.jpg", "i");
  auto info = scan_steam_library(game.string(), defaults);
  EXPECT_EQ(info->librarycacheRoot, (dir.path() / "default-steam" / "appcache" / "librarycache").string());
  EXPECT_EQ(info->iconPath, (dir.path() / "default-steam" / "appcache" / "librarycache" / "440_icon.jpg").string());
  // An icon alone does not count as artwork: its path is filled in and the hint is given all the
  // same.
  EXPECT_EQ(info->errorHint, "No librarycache artwork found; open the game in Steam once to refresh cache.");
}

TEST(SteamDefaults, TheClientFoldersUnderHomeThatExistOnceEach) {
  testing::TempDir dir;
  const char* old = std::getenv("HOME");
  // The value is copied before HOME is changed, because setenv may invalidate the pointer that
  // getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("HOME", dir.path().c_str(), 1);
  EXPECT_TRUE(default_steam_roots().empty());
  fs::create_directories(dir.path() / ".local" / "share" / "Steam");
  fs::create_directories(dir.path() / ".steam");
  // Both client folders now lead to one directory, which must be listed once, under the .steam
  // path.
  fs::create_directory_symlink(dir.path() / ".local" / "share" / "Steam", dir.path() / ".steam" / "steam");
  EXPECT_EQ(default_steam_roots(), std::vector<fs::path>{dir.path() / ".steam" / "steam"});
  ::setenv("HOME", saved.c_str(), 1);
}

TEST_F(SteamLibrary, AStoppedScanEndsWithoutReadingTheManifests) {
  for (int i = 0; i < 50; ++i) write_text(steamapps / ("appmanifest_" + std::to_string(i) + ".acf"), manifest("1", "x"));
  write_text(steamapps / "appmanifest_99.acf", manifest("99", "Example Game"));
  // The flag is already set when the scan begins, so the scan must end with the stop error even
  // though a matching manifest exists. The second scan, without the flag, finds that manifest and
  // shows that the tree itself was good.
  const std::atomic_bool stop = true;
  EXPECT_EQ(scan_steam_library(game.string(), defaults, &stop).error(), "Steam preview stopped");
  EXPECT_EQ(scan_steam_library(game.string(), defaults)->appId, 99u);
}

}  // namespace
}  // namespace quorex::steam
