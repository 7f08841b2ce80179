#include "services/files/listing_encoding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorex::files {
namespace {

using json = nlohmann::json;

// Rebuilds the entries' JSON from the columns form, the way a page expands it.
json expand(const json& columns, const std::string& folder) {
  const std::size_t count = columns.at("count");
  std::vector<std::string> names;
  const std::string joined = columns.at("names");
  if (count > 0) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t slash = joined.find('/', start);
      names.push_back(joined.substr(start, slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  EXPECT_EQ(names.size(), count);
  json out = json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const unsigned flags = columns.at("flags").at(i);
    out.push_back({{"name", names[i]},
                   {"path", folder == "/" ? "/" + names[i] : folder + "/" + names[i]},
                   {"is_file", (flags & kColumnIsFile) != 0},
                   {"is_dir", (flags & kColumnIsDir) != 0},
                   {"is_workspace", (flags & kColumnIsWorkspace) != 0},
                   {"is_child_workspace", (flags & kColumnIsChildWorkspace) != 0},
                   {"is_symlink", (flags & kColumnIsSymlink) != 0},
                   {"symlink_target", nullptr},
                   {"symlink_broken", (flags & kColumnSymlinkBroken) != 0},
                   {"online_only", (flags & kColumnOnlineOnly) != 0},
                   {"size", columns.at("size").at(i)},
                   {"created", columns.at("created").at(i)},
                   {"modified", columns.at("modified").at(i)},
                   {"exif_data", nullptr}});
  }
  const auto fill = [&](const char* column, const char* field) {
    for (const auto& pair : columns.at(column)) out.at(pair.at(0).get<std::size_t>())[field] = pair.at(1);
  };
  fill("paths", "path");
  fill("symlinkTargets", "symlink_target");
  fill("exif", "exif_data");
  return out;
}

FileEntry entry(std::string folder, std::string name) {
  FileEntry e;
  e.path = (folder == "/" ? "" : folder) + "/" + name;
  e.name = std::move(name);
  e.is_file = true;
  e.size = 12;
  e.created = 1'700'000'000'123;
  e.modified = 1'700'000'000'456;
  return e;
}

std::string columns_of(const std::string& folder, const std::vector<FileEntry>& entries) {
  quorex::json::Writer w;
  EXPECT_TRUE(write_listing_columns(w, folder, entries));
  return std::move(w).take();
}

TEST(ListingEncodingTest, ColumnsCarryEveryFieldOfTheEntries) {
  const std::string folder = "/data/photos";
  std::vector<FileEntry> entries;
  entries.push_back(entry(folder, "plain.txt"));
  auto dir = entry(folder, "Sub folder");
  dir.is_file = false;
  dir.is_dir = true;
  dir.is_workspace = true;
  dir.is_child_workspace = true;
  dir.size = 0;
  entries.push_back(dir);
  auto link = entry(folder, "link \"quoted\" ü");
  link.is_symlink = true;
  link.symlink_target = "../elsewhere/target";
  entries.push_back(link);
  auto broken = entry(folder, "broken");
  broken.is_file = false;
  broken.is_symlink = true;
  broken.symlink_broken = true;
  broken.symlink_target = "/gone";
  broken.online_only = true;
  broken.created.reset();
  broken.modified.reset();
  entries.push_back(broken);
  auto photo = entry(folder, "IMG_1.jpg");
  photo.exif_data = std::map<std::string, std::string>{{"Make", "Canon"}, {"Model", "R5"}};
  photo.size = 9'007'199'254'740'000ull;
  entries.push_back(photo);
  // Listed under another form of the folder's path, and a name that only starts like a child's.
  auto other = entry(folder, "moved");
  other.path = "/data/photos2/moved";
  entries.push_back(other);
  auto prefix = entry(folder, "x");
  prefix.path = "/data/photosx";
  entries.push_back(prefix);

  const auto columns = json::parse(columns_of(folder, entries));
  EXPECT_EQ(expand(columns, folder), json::parse(*quorex::json::to_json(entries)));
  // Only the unusual paths are spelled out.
  EXPECT_EQ(columns.at("paths").size(), 2u);
}

TEST(ListingEncodingTest, RootAndEmptyFolders) {
  const std::vector<FileEntry> root{entry("/", "etc"), entry("/", "home")};
  const auto columns = json::parse(columns_of("/", root));
  EXPECT_EQ(columns.at("names"), "etc/home");
  EXPECT_TRUE(columns.at("paths").empty());
  EXPECT_EQ(expand(columns, "/"), json::parse(*quorex::json::to_json(root)));

  const auto empty = json::parse(columns_of("/tmp", {}));
  EXPECT_EQ(empty.at("count"), 0);
  EXPECT_EQ(empty.at("names"), "");
  EXPECT_EQ(expand(empty, "/tmp"), json::array());
}

TEST(ListingEncodingTest, AcceptHeaderNamesTheColumnsForm) {
  const struct {
    std::optional<std::string_view> accept;
    bool columns;
  } cases[] = {
      {std::nullopt, false},
      {"application/json", false},
      {"*/*", false},
      {"application/vnd.quorex.listing-columns+json", true},
      {"application/json, application/vnd.quorex.listing-columns+json;q=0.9", true},
      {" application/vnd.quorex.listing-columns+json ", true},
      {"application/vnd.quorex.listing-columns+jsonx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts_listing_columns(c.accept), c.columns) << c.accept.value_or("<none>");
}

}  // namespace
}  // namespace quorex::files
