/*
 * Gives the artifact cache tests a throwaway cache root and short ways to fill it, damage it and
 * read it back. The fixture owns the temporary folder, so paths from `root()` are good just for
 * the life of one test. `create_and_publish` builds on `create`, and `current_id` opens what the
 * pointer then names. `write_document` goes round publication and puts a correctly checksummed
 * document at a path, which lets a test plant well-formed but wrong content.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "artifact_cache/checksummed_document.h"
#include "artifact_cache/generations.h"
#include "artifact_cache/publication.h"
#include "support/temp_dir.h"

namespace quorex::artifact_cache::testing {

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
  std::stringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

inline void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Dereferences the parse result unchecked, so `text` must be a valid id.
inline GenerationId id_of(std::string_view text) { return *GenerationId::parse(text); }

template <class T>
std::string error_text(const CacheResult<T>& result) {
  return result ? "ok" : result.error().text();
}

// A cache root inside a fresh temporary folder; the root itself does not exist yet.
class CacheTest : public ::testing::Test {
 protected:
  fs::path root() const { return temp_.path() / "artifact-cache"; }
  fs::path pointer_path() const { return root() / "current.json"; }

  // Returns an id even after a failed expectation, as gtest's fatal ASSERT macros need a void
  // function.
  GenerationId create(std::uint64_t created_at = 1000) {
    const auto id = GenerationId::random();
    auto created = create_artifact_generation(root(), id, created_at);
    EXPECT_TRUE(created) << error_text(created);
    return id;
  }

  GenerationId create_and_publish(std::optional<GenerationId> expected = std::nullopt) {
    const auto id = create();
    auto published = publish_artifact_generation(root(), id, expected, 2000);
    EXPECT_TRUE(published) << error_text(published);
    return id;
  }

  std::optional<GenerationId> current_id() {
    auto current = open_current_artifact_generation(root());
    EXPECT_TRUE(current) << error_text(current);
    // Two layers: a failed result, then a success that holds no current generation.
    if (!current || !*current) return std::nullopt;
    return (*current)->manifest.generation_id;
  }

  template <class T>
  void write_document(const fs::path& path, const T& payload) {
    auto bytes = encode_checksummed_document(payload);
    ASSERT_TRUE(bytes);
    write_text(path, *bytes);
  }

  ::quorex::testing::TempDir temp_;
};

}  // namespace quorex::artifact_cache::testing
