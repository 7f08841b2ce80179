#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"

namespace quorex::shell {

// One built interface file, Brotli-compressed, keyed by its "/"-rooted path.
struct AssetEntry {
  std::string_view key;
  const std::uint8_t* data;
  std::size_t size;
};

// The embedded interface files, with the hashes of their scripts.
class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::span<const AssetEntry> entries, std::vector<std::string> script_hashes);

  const AssetEntry* find(std::string_view key) const;
  std::size_t size() const { return by_key_.size(); }
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }

 private:
  std::unordered_map<std::string_view, AssetEntry> by_key_;
  std::vector<std::string> script_hashes_;
};

struct ServedAsset {
  std::string key;
  std::string content_type;
  const AssetEntry* entry;
};

// Finds the file for a page request: "/" is "/index.html", "/settings" is
// "/settings.html", and a route without a file falls back to "/index.html".
Result<ServedAsset> find_page_asset(const AssetTable& table, std::string_view request_path);

Result<std::vector<std::uint8_t>> decompress_asset(const AssetEntry& entry);

std::string content_type_for(std::string_view path);

// The route of local files for the page: <route><percent-encoded absolute path>. Its answers
// are never active content, and the window's init script is never injected under it.
inline constexpr std::string_view kLocalFileRoute = "/__quorex/asset/";

// The table compiled into the program (defined by the generated asset index).
const AssetTable& embedded_assets();

}  // namespace quorex::shell
