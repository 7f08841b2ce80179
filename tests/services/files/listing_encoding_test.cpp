/*
 * Encodes folder listings in a columns form and a packed binary form, decodes them with readers
 * written here, and compares the outcome with the plain JSON of the same entries. The two forms
 * meet in one place: unpack turns the binary into the same columns object that the text form
 * parses to, and expand rebuilds the entries from it. varied_entries supplies rows that strain the
 * encodings. `json` is the nlohmann library here, so the program's own writer has to be spelled
 * quorex::json.
 */
#include "services/files/listing_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace quorex::files {
namespace {

using json = nlohmann::json;

// Rebuilds the entries' JSON from the columns form, the way a page expands it.
json expand(const json& columns, const std::string& folder) {
  const std::size_t count = columns.at("count");
  std::vector<std::string> names;
  const std::string joined = columns.at("names");
  // Splitting an empty string would still give one empty name, so an empty folder must be told
  // apart by its count. A slash can join the names because no file name contains one.
  if (count > 0) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t slash = joined.find('/', start);
      // For "etc/home" the first pass finds the slash at 3 and takes "etc"; the second starts at 4
      // and finds none. `slash - start` is then a huge length, which substr cuts to the rest,
      // "home".
      names.push_back(joined.substr(start, slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  EXPECT_EQ(names.size(), count);
  json out = json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const unsigned flags = columns.at("flags").at(i);
    // The path defaults to folder plus name, with the root handled apart to avoid "//etc". Link
    // targets and EXIF start as null because only rows that have them are listed, in columns of
    // their own.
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
  // These columns hold [row, value] pairs that overwrite the defaults, so the rows must all exist
  // first.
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
  // The path is built before the name is moved from on the next line; swapped, it would end in an
  // emptied string.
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

// Every kind of entry: flags, link targets, EXIF, absent times, a size past 2^53's neighbourhood,
// and paths that are not the folder's joined with the name.
std::vector<FileEntry> varied_entries(const std::string& folder) {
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
  // With both times absent, the columns form has to carry null and the packed form NaN.
  broken.created.reset();
  broken.modified.reset();
  entries.push_back(broken);
  auto photo = entry(folder, "IMG_1.jpg");
  photo.exif_data = std::map<std::string, std::string>{{"Make", "Canon"}, {"Model", "R5"}};
  // This is 992 below 2^53, so a double still holds it exactly. That matters because the packed
  // form stores sizes as doubles.
  photo.size = 9'007'199'254'740'000ull;
  entries.push_back(photo);
  // Listed under another form of the folder's path, and a name that only starts like a child's.
  auto other = entry(folder, "moved");
  // The folder's text "/data/photos" is a prefix of this path, but the next character is "2" and
  // not a slash.
  other.path = "/data/photos2/moved";
  entries.push_back(other);
  auto prefix = entry(folder, "x");
  // The folder's text followed directly by the name "x". Only a check for the slash between them
  // tells it from "/data/photos/x".
  prefix.path = "/data/photosx";
  entries.push_back(prefix);

  return entries;
}

TEST(ListingEncodingTest, ColumnsCarryEveryFieldOfTheEntries) {
  const std::string folder = "/data/photos";
  const auto entries = varied_entries(folder);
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

// Reads the packed form back as the columns object and the header's other members.
std::pair<json, json> unpack(const std::vector<std::uint8_t>& bytes) {
  // memcpy reads at any offset without needing alignment, and takes the bytes in the machine's own
  // order.
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  };
  const auto f64 = [&](std::size_t at) {
    double v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  };
  // Layout: a four-byte tag, then four 32-bit numbers at 4, 8, 12 and 16 for version, row count,
  // header length and length of the names. The JSON header starts at 20.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QXLP");
  EXPECT_EQ(u32(4), kListingPackedVersion);
  const std::size_t count = u32(8);
  const std::size_t header_bytes = u32(12);
  const std::size_t name_bytes = u32(16);
  json header = json::parse(std::string(bytes.begin() + 20, bytes.begin() + 20 + header_bytes));
  // Rounds up to a multiple of 8 so that the doubles start aligned. A header of 30 bytes ends at
  // 50, and the numbers start at 57 / 8 * 8 = 56.
  const std::size_t numbers = (20 + header_bytes + 7) / 8 * 8;
  // A row takes 25 bytes: three doubles and one flag byte. With two rows, sizes start at 0,
  // created times at 16, modified times at 32, flags at 48 and the joined names at 50, counted
  // from `numbers`.
  EXPECT_EQ(bytes.size(), numbers + count * 25 + name_bytes);
  json columns = {{"count", count}};
  const auto times = [&](std::size_t from) {
    json out = json::array();
    for (std::size_t i = 0; i < count; ++i) {
      const double t = f64(from + i * 8);
      // NaN marks an absent time, since zero is a time in its own right.
      out.push_back(std::isnan(t) ? json(nullptr) : json(static_cast<std::int64_t>(t)));
    }
    return out;
  };
  json size = json::array();
  for (std::size_t i = 0; i < count; ++i) size.push_back(static_cast<std::uint64_t>(f64(numbers + i * 8)));
  columns["size"] = size;
  columns["created"] = times(numbers + count * 8);
  columns["modified"] = times(numbers + count * 16);
  json flags = json::array();
  for (std::size_t i = 0; i < count; ++i) flags.push_back(bytes[numbers + count * 24 + i]);
  columns["flags"] = flags;
  columns["names"] = std::string(bytes.begin() + static_cast<std::ptrdiff_t>(numbers + count * 25), bytes.end());
  // The sparse columns travel in the JSON header beside the caller's own members. They are moved
  // out, so what remains is just what the caller wrote. `at` throws on a missing key, so even an
  // empty listing must carry all four.
  for (const char* rare : {"paths", "symlinkTargets", "encodedPaths", "exif"}) {
    columns[rare] = header.at(rare);
    header.erase(rare);
  }
  return {columns, header};
}

TEST(ListingEncodingTest, APathThatIsNotUtf8IsGivenWithItsBytesBesideItsText) {
  FileFacts file;
  file.is_file = true;
  // The lone byte E9 is not valid UTF-8. The text form replaces it with U+FFFD, the bytes EF BF
  // BD, while the encoded form keeps it as %E9.
  const auto lossy = make_file_entry("caf\xe9.txt", "/data/caf\xe9.txt", file);
  EXPECT_EQ(lossy.path, "/data/caf\xef\xbf\xbd.txt");
  EXPECT_EQ(lossy.path_encoded, "/data/caf%E9.txt");
  EXPECT_EQ(make_file_entry("plain.txt", "/data/plain.txt", file).path_encoded, std::nullopt);
  const json columns = json::parse(columns_of("/data", {entry("/data", "plain.txt"), lossy}));
  // Pairs are keyed by the path's text here, not by row number as in the other sparse columns, and
  // the plain row adds none.
  EXPECT_EQ(columns.at("encodedPaths"), json::parse(R"([["/data/caf\ufffd.txt","/data/caf%E9.txt"]])"));
}

TEST(ListingEncodingTest, PackedFormCarriesEveryFieldAndTheAnswersMembers) {
  const std::string folder = "/data/photos";
  const auto entries = varied_entries(folder);
  // The callback writes bare keys and values, with no braces, because they land inside the header
  // object that is already open.
  const auto packed = pack_listing(folder, entries, [](quorex::json::Writer& w) -> Status {
    w.key("path");
    w.string("/data/photos");
    w.key("listingVersion");
    w.integer(7);
    return {};
  });
  ASSERT_TRUE(packed) << packed.error();
  const auto [columns, header] = unpack(*packed);
  EXPECT_EQ(header, json::parse(R"({"path":"/data/photos","listingVersion":7})"));
  EXPECT_EQ(expand(columns, folder), json::parse(*quorex::json::to_json(entries)));
  // Byte for byte the same listing as the columns form gives.
  EXPECT_EQ(expand(columns, folder), expand(json::parse(columns_of(folder, entries)), folder));

  const auto empty = pack_listing("/tmp", {}, [](quorex::json::Writer&) -> Status { return {}; });
  ASSERT_TRUE(empty);
  const auto [none, rest] = unpack(*empty);
  EXPECT_EQ(none.at("names"), "");
  EXPECT_EQ(expand(none, "/tmp"), json::array());
  // With no members from the callback, nothing but the four sparse columns may be in the header.
  EXPECT_EQ(rest, json::object());
}

TEST(ListingEncodingTest, AcceptHeaderNamesTheColumnsForm) {
  // A match needs the whole media type: spaces around it, a parameter such as q=0.9 and its place
  // in the list do not matter, but "+jsonx" is another type. A wildcard or a missing header does
  // not ask for columns.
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
  EXPECT_TRUE(accepts_media_type("application/vnd.quorex.listing-packed", kListingPackedMediaType));
  EXPECT_FALSE(accepts_media_type("application/vnd.quorex.listing-columns+json", kListingPackedMediaType));
}

}  // namespace
}  // namespace quorex::files
