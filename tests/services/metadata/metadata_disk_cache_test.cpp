/*
 * Follows a cache entry from its JSON text, through the hashed key that names it, to the file on
 * disk. The first tests work on strings alone; the fixture then activates a real cache in a
 * temporary folder and records the size and modified time of a small source file. Those two values
 * and the path must match for an entry to be found, and a write compares them with the file again
 * before it stores anything.
 */
#include "services/metadata/metadata_disk_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "core/blake3_hash.h"
#include "services/files/file_stat.h"
#include "support/temp_dir.h"

namespace quorex::metadata {
namespace {

namespace fs = std::filesystem;

// An empty optional means the whole document is refused, which a reader treats differently from an
// empty map.
struct DocumentCase {
  std::string text;
  std::optional<MetadataMap> fields;
};

// The version must be the number 1 and the data a non-empty object of strings. One wrong value, a
// missing member or trailing text refuses everything, while unknown extra members are ignored. In
// the array form position replaces the names: version first, data second.
TEST(MetadataCacheFile, ReadsBothKeyOrdersExtraKeysAndTheArrayFormOnly) {
  const MetadataMap one{{"A", "1"}};
  const std::vector<DocumentCase> cases = {
      {R"({"v":1,"data":{"A":"1"}})", one},
      {R"({"data":{"A":"1"},"v":1})", one},
      {R"({"v":1,"data":{"A":"1"},"extra":[1,2]})", one},
      {R"([1,{"A":"1"}])", one},
      {R"({"v":2,"data":{"A":"1"}})", std::nullopt},
      {R"({"v":1,"data":{}})", std::nullopt},
      {R"({"v":1})", std::nullopt},
      {R"({"data":{"A":"1"}})", std::nullopt},
      {R"({"v":1,"data":{"A":1}})", std::nullopt},
      {R"({"v":"1","data":{"A":"1"}})", std::nullopt},
      {R"([1])", std::nullopt},
      {R"("text")", std::nullopt},
      {R"({"v":1,"data":{"A":"1"}} trailing)", std::nullopt},
      {R"({"v":1,"data":{"A":"1")", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_metadata_cache_document(c.text), c.fields) << c.text;
}

// The fields go in as B, A and come out as A, B, so equal maps give equal bytes.
TEST(MetadataCacheFile, WrittenCompactWithTheVersionFirst) {
  EXPECT_EQ(metadata_cache_document({{"B", "x\"y"}, {"A", "1"}}), R"({"v":1,"data":{"A":"1","B":"x\"y"}})");
}

TEST(MetadataCacheKey, HashesPathSizeAndTimeJoinedByBars) {
  EXPECT_EQ(metadata_cache_key("/a/b.rs", 12, 1700000000123), blake3_hex("/a/b.rs|12|1700000000123"));
  EXPECT_EQ(metadata_cache_key("/a/b.rs", 12, -5), blake3_hex("/a/b.rs|12|-5"));
  // The path is hashed as it is spelled: the doubled slash gives another key even though both
  // spellings lead to the same file.
  EXPECT_NE(metadata_cache_key("/a/b.rs", 12, 1), metadata_cache_key("/a//b.rs", 12, 1));
}

class MetadataDiskCache : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = *artifact_cache::activate_artifact_cache(dir_.path() / "cache");
    file_ = (dir_.path() / "main.rs").string();
    std::ofstream(file_) << "fn main() {}\n";
    // Read only after the temporary stream above has closed, so the size covers all 13 bytes
    // written.
    identity_ = *files::stat_size_and_modified(file_);
  }
  // Namespace, name and version must be the ones the cache writer uses, or the listings below
  // would look into the wrong folder.
  fs::path entry_dir() {
    return *artifact_cache::artifact_namespace_dir(*cache_, artifact_cache::ArtifactNamespace::Metadata, "file-meta", 1);
  }

  testing::TempDir dir_;
  std::shared_ptr<artifact_cache::ArtifactCache> cache_;
  std::string file_;
  files::FileStatResult identity_;
};

TEST_F(MetadataDiskCache, AStoredMapIsReadBackUnderItsKeyAndNoTemporaryFileStays) {
  const MetadataMap fields{{"LineCount", "1"}};
  ASSERT_TRUE(write_metadata_disk_cache(*cache_, file_, identity_.size, identity_.modified, fields));
  EXPECT_EQ(read_metadata_disk_cache(*cache_, file_, identity_.size, identity_.modified), fields);
  // One unit of difference in the modified time already leads to another key, so the entry is
  // missed.
  EXPECT_EQ(read_metadata_disk_cache(*cache_, file_, identity_.size, identity_.modified + 1), std::nullopt);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(entry_dir())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{metadata_cache_key(file_, identity_.size, identity_.modified) + ".json"}));
}

TEST_F(MetadataDiskCache, EmptyMapsAreNotStoredAndAChangedFileIsRefused) {
  // An empty map is reported as success, yet leaves no file.
  ASSERT_TRUE(write_metadata_disk_cache(*cache_, file_, identity_.size, identity_.modified, {}));
  EXPECT_TRUE(fs::is_empty(entry_dir()));
  // Appending makes the file 8 bytes longer, so the recorded identity is out of date even if the
  // clock has not visibly moved.
  std::ofstream(file_, std::ios::app) << "// more\n";
  auto written = write_metadata_disk_cache(*cache_, file_, identity_.size, identity_.modified, {{"A", "1"}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Metadata request content identity changed");
  EXPECT_TRUE(fs::is_empty(entry_dir()));
}

}  // namespace
}  // namespace quorex::metadata
