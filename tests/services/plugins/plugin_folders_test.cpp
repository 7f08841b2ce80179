/*
 * Exercises the part of plug-in storage that lists, reads and removes what lies under the plugins
 * folder of a private home. Each test lays out folders, files and links by hand and then asks the
 * functions what they see, so odd states can be built that an install wouldn't leave. Three rules
 * run through the tests: a listed folder needs a valid id and a manifest file, a read must end
 * inside the plug-in's own folder, and a removal takes a link without following it.
 */
#include "services/plugins/plugin_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/plugins/plugin_disk.h"
#include "support/home_env.h"
#include "support/tree_snapshot.h"

namespace quorex::services::plugins {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class PluginFolders : public ::testing::Test {
 protected:
  fs::path plugins() const { return env_.home() / "plugins"; }
  // The smallest layout that counts as installed: a folder named by the id with a manifest file in
  // it.
  void install(const std::string& id) { write(plugins() / id / "manifest.json", "{\"id\":\"" + id + "\"}"); }
  testing::HomeEnv env_;
};

TEST_F(PluginFolders, ListingWithoutAPluginsFolderIsEmptyAndCreatesNothing) {
  // Listing has to come first, because get_plugins_dir creates the folder and would hide a listing
  // that did so too.
  EXPECT_EQ(list_installed_plugins().value(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(plugins()));
  EXPECT_EQ(get_plugins_dir().value(), plugins().string());
  EXPECT_TRUE(fs::is_directory(plugins()));
}

TEST_F(PluginFolders, ListingKeepsOnlyInstalledIdsInByteOrder) {
  // All of these get a manifest, so only the name can rule one out. "acme.bak" has the shape of an
  // id but ends like a backup, and "Tools" has a capital and no dot.
  for (const char* id : {"b.cd", "acme.tools", "acme.tool", "acme.tool.bak", "c.three.uninstall_staging",
                         "d.four.install_staging", "Tools", "acme.bak"}) {
    install(id);
  }
  fs::create_directories(plugins() / "e.five");                           // no manifest
  fs::create_directories(plugins() / "f.six" / "manifest.json");          // manifest is a folder
  write(plugins() / "g.seven", "a file");                                  // not a folder
  fs::create_directory_symlink(plugins() / "b.cd", plugins() / "h.eight");  // a linked folder counts
  // Byte order puts "acme.tool" before "acme.tools", as a prefix sorts first.
  EXPECT_EQ(list_installed_plugins().value(), (std::vector<std::string>{"acme.tool", "acme.tools", "b.cd", "h.eight"}));
}

TEST_F(PluginFolders, ReadsAFileOfThePluginAsStored) {
  write(plugins() / "acme.tool" / "main.js", "export default {};\r\n");
  write(plugins() / "acme.tool" / "themes" / "dark" / "theme.css", "a{}");
  install("acme.tool");
  // The carriage return must survive, so the text is read without line-end conversion.
  EXPECT_EQ(read_plugin_file("acme.tool", "main.js").value(), "export default {};\r\n");
  EXPECT_EQ(read_plugin_file("acme.tool", "themes/dark/theme.css").value(), "a{}");
  EXPECT_EQ(read_plugin_manifest("acme.tool").value(), "{\"id\":\"acme.tool\"}");
}

TEST_F(PluginFolders, ReadFailuresNameTheirCause) {
  install("acme.tool");
  // The bytes FF and FE can't occur in UTF-8, so the file is found but its text is refused.
  write(plugins() / "acme.tool" / "main.js", "\xFF\xFE");
  fs::create_directories(plugins() / "acme.tool" / "styles.css");
  struct Case {
    std::string id, file, error;
  };
  // A folder under the file's name counts as a missing file. The last two cases fail on the id and
  // on the file name, whereas b.cd is well formed and simply not there.
  const Case cases[] = {
      {"acme.tool", "styles.css", "Plugin file not found: acme.tool/styles.css"},
      {"acme.tool", "themes/dark/theme.css", "Plugin file not found: acme.tool/themes/dark/theme.css"},
      {"b.cd", "main.js", "Plugin directory not found: b.cd"},
      {"B.cd", "main.js", "Invalid plugin id format: B.cd"},
      {"acme.tool", "../x", "Invalid install filename: ../x"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_plugin_file(c.id, c.file).error(), c.error) << c.file;
  EXPECT_TRUE(read_plugin_file("acme.tool", "main.js").error().starts_with("Failed to read file: invalid utf-8"));
  // The manifest reader puts its own prefix before the underlying cause, so both a missing plug-in
  // and a malformed id stay recognisable.
  EXPECT_EQ(read_plugin_manifest("b.cd").error(), "Plugin manifest not found: Plugin directory not found: b.cd");
  EXPECT_EQ(read_plugin_manifest("bcd").error(), "Plugin manifest not found: Invalid plugin id format: bcd");
}

TEST_F(PluginFolders, LinkLeadingOutOfThePluginIsNotServed) {
  install("acme.tool");
  install("b.cd");
  write(env_.root() / "secret" / "id_rsa", "PRIVATE KEY");
  fs::create_symlink(env_.root() / "secret" / "id_rsa", plugins() / "acme.tool" / "main.js");
  // This target exists and lies within the plugins folder, but belongs to another plug-in; the
  // boundary is the single plug-in's folder. The error equals that of a missing file, so it
  // doesn't reveal the link.
  fs::create_symlink("../b.cd/manifest.json", plugins() / "acme.tool" / "styles.css");
  EXPECT_EQ(read_plugin_file("acme.tool", "main.js").error(), "Plugin file not found: acme.tool/main.js");
  EXPECT_EQ(read_plugin_file("acme.tool", "styles.css").error(), "Plugin file not found: acme.tool/styles.css");
  EXPECT_EQ(plugin_file_path(plugins(), "acme.tool", "main.js").error(), "Plugin file not found: acme.tool/main.js");
  // A link that stays inside the plug-in resolves to its target.
  fs::create_directories(plugins() / "acme.tool" / "themes" / "dark");
  write(plugins() / "acme.tool" / "themes" / "dark" / "theme.json", "{}");
  fs::create_symlink("theme.json", plugins() / "acme.tool" / "themes" / "dark" / "theme.css");
  // The path comes back resolved, so the expected side names theme.json and not the link.
  EXPECT_EQ(plugin_file_path(plugins(), "acme.tool", "themes/dark/theme.css").value(),
            fs::canonical(plugins() / "acme.tool" / "themes" / "dark" / "theme.json"));
}

TEST_F(PluginFolders, RemovalTakesLinksThemselvesAndNeverWhatTheyPointTo) {
  write(env_.root() / "outside" / "keep.txt", "keep");
  fs::create_directories(plugins() / "acme.tool" / "inner");
  fs::create_directory_symlink(env_.root() / "outside", plugins() / "acme.tool" / "inner" / "link");
  fs::create_directory_symlink(env_.root() / "outside", plugins() / "top-link");
  // Taken before the removals, so a file lost through either link, the nested one or the top one,
  // would show as a difference.
  const auto before = testing::tree_snapshot(env_.root() / "outside");
  EXPECT_TRUE(remove_path_if_present(plugins() / "top-link"));
  EXPECT_TRUE(remove_path_if_present(plugins() / "acme.tool"));
  // A path that isn't there counts as removed, so callers need no check beforehand.
  EXPECT_TRUE(remove_path_if_present(plugins() / "nothing-here"));
  EXPECT_FALSE(path_present(plugins() / "acme.tool"));
  EXPECT_FALSE(path_present(plugins() / "top-link"));
  EXPECT_EQ(testing::tree_snapshot(env_.root() / "outside"), before);
  // fs::exists follows links and would report false here; path_present must see the link itself.
  fs::create_symlink(env_.root() / "missing", plugins() / "dangling");
  EXPECT_TRUE(path_present(plugins() / "dangling"));
}

}  // namespace
}  // namespace quorex::services::plugins
