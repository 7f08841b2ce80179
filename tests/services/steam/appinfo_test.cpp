/*
 * Checks the reader of Steam's appinfo.vdf against small files whose bytes AppInfoWriter puts
 * together, with keys written inline or held in a table. Tests go in through read_steam_appinfo,
 * which answers a bad file with empty details, or through read_appinfo_entry, which gives the
 * error text for the same file. Decoded entries stay cached between calls and are matched by
 * modification time, so the cache tests rewrite a file and then set its time by hand. Other tests
 * cover the limits on size, names, decoded bytes and memory, and a file that changes while it is
 * read.
 */
#include "services/steam/appinfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "appinfo_writer.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace quorex::steam {
namespace {

namespace fs = std::filesystem;
using testing::AppInfoWriter;

// The details of `id` in a fresh file of these bytes.
SteamAppDetails details_of(const std::string& bytes, std::uint32_t id) {
  testing::TempDir dir;
  const auto file = dir.path() / "appinfo.vdf";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read.
  std::ofstream(file, std::ios::binary) << bytes;
  const std::vector<fs::path> candidates{file};
  return read_steam_appinfo(candidates, id);
}

// The other fields keep their defaults, so comparing with this also shows that nothing but the
// name was decoded.
SteamAppDetails named(std::string name) {
  SteamAppDetails d;
  d.name = std::move(name);
  return d;
}

// One row of the table below. `key_table` picks the writer's mode before `build` runs, so the same
// build function can serve both formats, as full_entry does.
struct AppInfoCase {
  std::string name;
  std::function<std::string(AppInfoWriter&)> build;  // fills the writer; gives the file's bytes
  bool key_table;
  SteamAppDetails expected;  // for app id 10
};

class AppInfoFile : public ::testing::TestWithParam<AppInfoCase> {};

TEST_P(AppInfoFile, Decodes) {
  AppInfoWriter w(GetParam().key_table);
  EXPECT_EQ(details_of(GetParam().build(w), 10), GetParam().expected);
}

// Wraps "common" in an "appinfo" object, while other cases put "common" at the top of the entry;
// the reader has to accept both shapes.
std::string common_name(AppInfoWriter& w, const std::string& name) {
  w.app(10, w.object("appinfo", w.object("common", w.text("name", name))));
  return w.bytes();
}

// What full_entry must decode to. The number 7 becomes text, the padded capsule path is trimmed,
// "abc" is not taken as an asset, and `homepage` wins over the developer_url written before it.
SteamAppDetails full() {
  SteamAppDetails d;
  d.name = "Game";
  d.app_type = "7";
  d.oslist = "windows,linux";
  d.developer = "Dev";
  d.publisher = "Pub";
  d.homepage = "https://example.com";
  d.library_assets = {"en/capsule.jpg", "header.jpg"};
  return d;
}

// Apps 9 and 11 surround the wanted one, so the reader must step over an entry by its size and not
// mix in a neighbour's name. "Developer" has a capital to show that the case of a key does not
// matter.
std::string full_entry(AppInfoWriter& w) {
  w.app(9, w.object("common", w.text("name", "Other")));
  w.app(10, w.object("appinfo", w.object("common", w.text("name", "Game") + w.number("type", 7) +
                                                        w.text("oslist", "windows,linux") +
                                                        w.object("library_assets",
                                                                 w.text("library_capsule", " en/capsule.jpg ") +
                                                                     w.text("x", "abc")) +
                                                        w.text("library_hero", "header.jpg")) +
                                        w.object("extended", w.text("Developer", "Dev") + w.text("publisher", "Pub") +
                                                                 w.text("developer_url", "https://dev.example") +
                                                                 w.text("homepage", "https://example.com"))));
  w.app(11, w.object("common", w.text("name", "After")));
  return w.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppInfoFile,
    ::testing::Values(
        AppInfoCase{"inline_keys", full_entry, false, full()},
        AppInfoCase{"key_table", full_entry, true, full()},
        AppInfoCase{"unknown_magic",
                    [](AppInfoWriter& w) {
                      // Only the first byte of the magic changes; the rest stays well formed, so
                      // the empty result comes from the magic alone.
                      auto bytes = common_name(w, "Game");
                      bytes[0] = 0x27;
                      return bytes;
                    },
                    false, {}},
        AppInfoCase{"latin1_name", [](AppInfoWriter& w) { return common_name(w, "Caf\xE9"); }, false,
                    named("Caf\xC3\xA9")},
        AppInfoCase{"english_name_else_first_text",
                    [](AppInfoWriter& w) {
                      // The English text is blank, so it counts as missing and the French one is
                      // used.
                      w.app(10, w.object("common", w.object("name", w.text("english", "  ") + w.text("french", "Jeu"))));
                      return w.bytes();
                    },
                    false, named("Jeu")},
        AppInfoCase{"utf16_name",
                    [](AppInfoWriter& w) {
                      // Type 5 holds UTF-16LE text ended by a zero unit. The last unit before the
                      // end is 0xD800, half of a surrogate pair, which must decode to U+FFFD (EF
                      // BF BD). The length 10 is given because the literal contains zero bytes.
                      w.app(10, w.object("common", "\x05" + w.key("name") + std::string("J\0e\0u\0\x00\xD8\0\0", 10)));
                      return w.bytes();
                    },
                    false, named("Jeu\xEF\xBF\xBD")},
        // An index at the table's end is the empty key; the later of two empty keys wins.
        AppInfoCase{"empty_keys",
                    [](AppInfoWriter& w) {
                      // Registering both names first fixes them as indexes 0 and 1, so the table
                      // has two names and index 2 lies exactly at its end.
                      w.key("common");
                      w.key("name");
                      const auto junk = "\x01" + AppInfoWriter::index(2) + "a" + '\0';
                      const auto again = "\x01" + AppInfoWriter::index(2) + "b" + '\0';
                      w.app(10, w.object("common", w.text("name", "G")) + junk + again);
                      return w.bytes();
                    },
                    true, named("G")},
        AppInfoCase{"sixty_byte_entry_passed_over",
                    [](AppInfoWriter& w) {
                      // The entry consists of the 60 skipped bytes and no node body, so the search
                      // must go on to the next entry with the same id.
                      w.raw_app(10, std::string(60, 'x'));
                      return common_name(w, "Second");
                    },
                    false, named("Second")},
        AppInfoCase{"unknown_type_fails_the_entry",
                    [](AppInfoWriter& w) {
                      w.app(10, "\x09" + w.key("x"));
                      return w.bytes();
                    },
                    false, {}},
        AppInfoCase{"unterminated_list",
                    [](AppInfoWriter& w) {
                      // The file ends straight after app 7 with no closing 0, so the search for
                      // app 10 runs into the end of the file.
                      w.app(7, w.object("common", w.text("name", "Seven")));
                      return w.bytes(false);
                    },
                    false, {}},
        AppInfoCase{"entry_past_the_end",
                    [](AppInfoWriter& w) {
                      // The cut takes the 4-byte list end and 6 bytes of the entry (the "me" of
                      // the name, its zero and three end marks), so the entry's stated size
                      // reaches past the file.
                      auto bytes = common_name(w, "Game");
                      return bytes.substr(0, bytes.size() - 10);
                    },
                    false, {}}),
    [](const auto& info) { return info.param.name; });

TEST(AppInfo, AssetNamesAreCappedAtEightyInKeyOrder) {
  AppInfoWriter w(false);
  std::string assets;
  // Counting from 1000 keeps the keys at four digits, so text order equals number order: the cap
  // of 80 keeps k1000 to k1079. The hero image, whose key sorts after library_assets_full, is
  // dropped too.
  for (int i = 0; i < 100; ++i) assets += w.text("k" + std::to_string(1000 + i), "a" + std::to_string(1000 + i) + ".jpg");
  w.app(10, w.object("common", w.object("library_assets_full", assets) + w.text("library_hero", "hero.png")));
  const auto details = details_of(w.bytes(), 10);
  ASSERT_EQ(details.library_assets.size(), 80u);
  EXPECT_EQ(details.library_assets.front(), "a1000.jpg");
  EXPECT_EQ(details.library_assets.back(), "a1079.jpg");
}

TEST(AppInfo, HomepageFallsBackToTheFirstAddressInKeyOrder) {
  AppInfoWriter w(false);
  // "publisher_url" sorts before "support_url" although it is written second, so "d" is expected.
  w.app(10, w.object("extended", w.text("support_url", "c") + w.text("publisher_url", "d")));
  EXPECT_EQ(details_of(w.bytes(), 10).homepage, "d");
}

TEST(AppInfo, HostileFilesGiveNothingAndNeverCrash) {
  AppInfoWriter deep(false);
  std::string nested = deep.text("name", "x");
  // The name ends up inside a thousand nested objects, so a reader that recurses per level must
  // stop without exhausting the stack.
  for (int i = 0; i < 1000; ++i) nested = deep.object("common", nested);
  deep.app(10, nested);
  // A key table claiming four billion names in a few bytes.
  std::string huge = AppInfoWriter::le32(kAppInfoKeyTable) + AppInfoWriter::le32(1) + AppInfoWriter::le32(16) +
                     AppInfoWriter::le32(0) + AppInfoWriter::le32(0xFFFFFFFF) + "a";
  // The eight 0xFF bytes fill the table offset, which reads as -1 if taken as signed 64-bit.
  std::string negative = AppInfoWriter::le32(kAppInfoKeyTable) + AppInfoWriter::le32(1) + std::string(8, '\xFF');
  AppInfoWriter sizes(false);
  sizes.raw_app(10, "");
  std::string oversized = sizes.bytes();
  // Byte 12 is the low byte of the entry's size, after the 8-byte header and the 4-byte id. The
  // size turns from 0 into 255 with just 4 bytes left in the file.
  oversized[12] = '\xFF';
  for (const auto& bytes : {deep.bytes(), huge, negative, oversized, std::string(), std::string("\x28\x44\x56\x07")}) {
    EXPECT_EQ(details_of(bytes, 10), SteamAppDetails{});
  }
}

TEST(AppInfo, ACachedEntryServesUntilTheModificationSecondChanges) {
  testing::TempDir dir;
  const auto file = dir.path() / "appinfo.vdf";
  AppInfoWriter w(false);
  std::ofstream(file, std::ios::binary) << common_name(w, "Cached");
  const std::vector<fs::path> candidates{file};
  EXPECT_EQ(read_steam_appinfo(candidates, 10).name, "Cached");
  const auto time = fs::last_write_time(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "garbage";
  // Restoring the time makes the new content look unchanged. The name still comes back, though the
  // file now holds other bytes and another length, so it can only come from the cache.
  fs::last_write_time(file, time);
  EXPECT_EQ(read_steam_appinfo(candidates, 10).name, "Cached");
  // Two seconds move the time into another whole second whatever its fraction, so the garbage is
  // read and no name is found.
  fs::last_write_time(file, time + std::chrono::seconds(2));
  EXPECT_EQ(read_steam_appinfo(candidates, 10).name, std::nullopt);
}

// The client's own folders come before one derived from the browsed game folder.
TEST(AppInfo, CandidatesAreTheDefaultsThatExistThenTheSteamFolder) {
  testing::TempDir dir;
  const auto steam = dir.path() / "steam";
  const auto fallback = dir.path() / "default";
  testing::write_text(fallback / "appcache" / "appinfo.vdf", "x");
  fs::create_directories(steam / "appcache");
  // The repeated default must appear once in the answer and the missing one not at all. The steam
  // folder has an appcache but no file yet, so it is left out of the first result.
  const std::vector<fs::path> defaults{fallback, fallback, dir.path() / "missing"};
  EXPECT_EQ(steam_appinfo_candidates(steam, defaults), std::vector<fs::path>{fallback / "appcache" / "appinfo.vdf"});
  testing::write_text(steam / "appcache" / "appinfo.vdf", "x");
  EXPECT_EQ(steam_appinfo_candidates(steam, defaults),
            (std::vector<fs::path>{fallback / "appcache" / "appinfo.vdf", steam / "appcache" / "appinfo.vdf"}));
  EXPECT_EQ(steam_appinfo_candidates(steam, {}), std::vector<fs::path>{steam / "appcache" / "appinfo.vdf"});
}

// A key table's count was bounded only by the file size: a file of zeros behind a header
// asked for one string per byte.
TEST(AppInfo, FilesPastTheBoundsAreRefusedBeforeTheyAreRead) {
  testing::TempDir dir;
  struct Case {
    std::uint64_t size;  // sparse: zeros behind the header
    std::uint32_t key_count;
    std::string error;
  };
  // Each row passes the checks before the one it aims at. In the second, 128 MiB is 134,217,728
  // bytes, enough for 100,000,000 names of one byte, so the file size alone would not rule the
  // count out. In the third, the count is exactly at its limit and the table's bytes are what goes
  // over.
  for (const auto& c : std::vector<Case>{
           {kAppInfoFileLimit + 1, 1, fmt::format("appinfo.vdf is larger than the limit of {} bytes", kAppInfoFileLimit)},
           {std::uint64_t{128} << 20, 100'000'000,
            fmt::format("appinfo.vdf key table holds 100000000 names, more than the limit of {}", kAppInfoKeyLimit)},
           {std::uint64_t{64} << 20, kAppInfoKeyLimit,
            fmt::format("appinfo.vdf key table is larger than the limit of {} bytes", kAppInfoKeyTableBytes)},
       }) {
    const auto file = dir.path() / "appinfo.vdf";
    std::string header = AppInfoWriter::le32(kAppInfoKeyTable) + AppInfoWriter::le32(1) + AppInfoWriter::le32(16) +
                         AppInfoWriter::le32(0) + AppInfoWriter::le32(c.key_count);
    // One name longer than the bound on the table's bytes.
    if (c.key_count == kAppInfoKeyLimit) header += std::string(kAppInfoKeyTableBytes, 'a');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << header;
    // Growing the file after the header is written fills the rest with zeros without writing them
    // out.
    fs::resize_file(file, c.size);
    auto entry = read_appinfo_entry(file, 10);
    ASSERT_FALSE(entry) << c.error;
    EXPECT_EQ(entry.error(), c.error);
    EXPECT_EQ(read_steam_appinfo(std::vector<fs::path>{file}, 10), SteamAppDetails{});
  }
}

// The file was mapped, and a file that shrank under the scan raised SIGBUS.
TEST(AppInfo, AFileThatShrinksWhileReadGivesNothingInsteadOfAFault) {
  testing::TempDir dir;
  const auto file = dir.path() / "appinfo.vdf";
  // 512 entries of 64 KiB make a 32 MiB file. Its entries belong to app 7 while the reader asks
  // for 99, so it has to walk the whole list, which leaves time for the file to shrink meanwhile.
  constexpr std::uint32_t kEntry = 64 << 10;
  constexpr std::uint32_t kEntries = 512;
  const std::string header = AppInfoWriter::le32(kAppInfoInlineKeys) + AppInfoWriter::le32(1);
  // The stated size leaves out the id and size fields themselves: 65,536 - 8 = 65,528.
  const std::string entry = AppInfoWriter::le32(7) + AppInfoWriter::le32(kEntry - 8);
  auto fill = [&](int fd) {
    ASSERT_EQ(::ftruncate(fd, 8 + std::uint64_t{kEntry} * kEntries), 0);
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), 8);
    // Until an entry's header is written, the regrown file reads as zeros there, and an id of 0 is
    // the end of the list; the reader may meet that state too.
    for (std::uint32_t i = 0; i < kEntries; ++i) {
      ASSERT_EQ(::pwrite(fd, entry.data(), entry.size(), 8 + off_t{kEntry} * i), 8);
    }
  };
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  fill(fd);
  std::atomic_bool done = false;
  std::thread shrinker([&] {
    while (!done) {
      // Cuts the file back to its 8-byte header, so a read under way loses the data it was
      // stepping through.
      ASSERT_EQ(::ftruncate(fd, 8), 0);
      fill(fd);
    }
  });
  const std::vector<fs::path> candidates{file};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) EXPECT_EQ(read_steam_appinfo(candidates, 99), SteamAppDetails{});
  // Must be set before the join, or the thread would loop on; the descriptor is closed after the
  // join because the thread still uses it until then.
  done = true;
  shrinker.join();
  ::close(fd);
}


// A key table of two long names and a binary tree of objects `depth` deep under "common",
// each node naming one of the two.
std::string key_tree_file(int depth) {
  // A level has two nodes of 6 bytes (type, 4-byte key index, end mark), each around a copy of the
  // level below: 12 * (2^depth - 1) bytes. Depth 16 gives 786,420 bytes and 131,070 nodes, while
  // the two long names are stored once in the table.
  AppInfoWriter w(true);
  const std::string left = w.key(std::string(kAppInfoKeyNameLimit, 'l'));
  const std::string right = w.key(std::string(kAppInfoKeyNameLimit, 'r'));
  std::string level;
  for (int i = 0; i < depth; ++i) {
    std::string next;
    next.reserve(2 * (level.size() + 6));
    // The zero type byte is built with a length because a "\0" literal would append nothing.
    for (const auto& key : {left, right}) next += std::string(1, '\0') + key + level + "\x08";
    level = std::move(next);
  }
  w.app(10, w.object("common", w.text("name", "Tree") + level));
  return w.bytes();
}

// Every use of a key copied its name: a 1 MB file took 512 MiB and more.
TEST(AppInfo, SharedKeyNamesKeepACraftedFileSmall) {
  testing::TempDir dir;
  const auto file = dir.path() / "appinfo.vdf";
  std::ofstream(file, std::ios::binary) << key_tree_file(16);
  // Guards the premise of the test: the file itself must be small for the memory limit below to
  // mean something.
  ASSERT_LT(fs::file_size(file), std::uint64_t{1} << 20);
  // Created after the file is built and written, so that work comes before the measured span,
  // which covers decoding and extraction.
  const testing::PeakMemory memory;
  auto entry = read_appinfo_entry(file, 10);
  ASSERT_TRUE(entry) << entry.error();
  // Two separate results: the expectation above says that the file was read without error, this
  // one that app 10 was in it.
  ASSERT_TRUE(*entry);
  EXPECT_EQ(extract_steam_app_details(**entry).name, "Tree");
  EXPECT_LT(memory.rise(), std::int64_t{256} << 20);
}

TEST(AppInfo, NamesAndEntriesPastTheirLimitsAreRefused) {
  const std::string long_name(kAppInfoKeyNameLimit + 1, 'k');
  const std::string name_error =
      fmt::format("appinfo.vdf key name is longer than the limit of {} bytes", kAppInfoKeyNameLimit);
  // The table is read apart from any entry, so its error names no app; an inline key is met while
  // decoding app 10, and its error says so.
  AppInfoWriter table(true);
  table.app(10, table.text(long_name, "x"));
  AppInfoWriter inline_keys(false);
  inline_keys.app(10, inline_keys.text(long_name, "x"));
  struct Case {
    std::string bytes;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {table.bytes(), name_error},
           {inline_keys.bytes(), name_error + " (app 10)"},
           {key_tree_file(19),
            fmt::format("appinfo.vdf entry decodes to more than the limit of {} bytes (app 10)", kAppInfoDecodedLimit)},
       }) {
    testing::TempDir dir;
    const auto file = dir.path() / "appinfo.vdf";
    std::ofstream(file, std::ios::binary) << c.bytes;
    auto entry = read_appinfo_entry(file, 10);
    ASSERT_FALSE(entry) << c.error;
    EXPECT_EQ(entry.error(), c.error);
    EXPECT_EQ(read_steam_appinfo(std::vector<fs::path>{file}, 10), SteamAppDetails{});
  }
}

// The cache kept every entry ever decoded.
TEST(AppInfo, TheCacheDropsTheLeastRecentlyUsedPastItsCountOrBytes) {
  struct Case {
    std::size_t entries;
    std::size_t name_bytes;
  };
  // The first row goes one entry past the count with tiny names. The second aims at the bytes:
  // four names of a quarter less 4096 stay at least 16,384 bytes under the limit, and a fifth goes
  // over it.
  for (const auto& c : std::vector<Case>{{kAppInfoCacheEntries + 1, 4}, {5, kAppInfoCacheBytes / 4 - 4096}}) {
    testing::TempDir dir;
    const auto file = dir.path() / "appinfo.vdf";
    AppInfoWriter w(false);
    for (std::uint32_t id = 1; id <= c.entries; ++id) {
      w.app(id, w.object("common", w.text("name", std::to_string(id) + std::string(c.name_bytes, 'n'))));
    }
    std::ofstream(file, std::ios::binary) << w.bytes();
    const std::vector<fs::path> candidates{file};
    // Reading in id order makes app 1 the least recently used and the last id the newest.
    for (std::uint32_t id = 1; id <= c.entries; ++id) ASSERT_TRUE(read_steam_appinfo(candidates, id).name) << id;
    const auto time = fs::last_write_time(file);
    // With garbage in the file and its old time restored, a name can come only from the cache,
    // which tells a kept entry from a dropped one.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "garbage";
    fs::last_write_time(file, time);
    // App 1 was dropped, so this call goes back to the file and finds garbage; the newest entry
    // must still be served after that.
    EXPECT_EQ(read_steam_appinfo(candidates, 1).name, std::nullopt) << c.entries;
    EXPECT_TRUE(read_steam_appinfo(candidates, static_cast<std::uint32_t>(c.entries)).name) << c.entries;
  }
}

}  // namespace
}  // namespace quorex::steam
