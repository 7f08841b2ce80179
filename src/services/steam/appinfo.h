#pragma once

// The Steam client's binary application cache (appcache/appinfo.vdf): finding it, decoding
// the one entry of an app id, and the facts the game preview shows from it. Decoded entries
// are cached while the file's modification second stays the same, up to a count and a size.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace quorex::steam {

struct AppInfoValue;

// A key name, shared by every field of one decoded entry that bears it.
using AppInfoKey = std::shared_ptr<const std::string>;
struct AppInfoKeyLess {
  using is_transparent = void;
  bool operator()(const AppInfoKey& a, const AppInfoKey& b) const { return *a < *b; }
  bool operator()(const AppInfoKey& a, std::string_view b) const { return *a < b; }
  bool operator()(std::string_view a, const AppInfoKey& b) const { return a < *b; }
};
using AppInfoObject = std::map<AppInfoKey, AppInfoValue, AppInfoKeyLess>;

// Null, an unsigned number, a string or an object.
struct AppInfoValue {
  std::variant<std::monostate, std::uint64_t, std::string, std::shared_ptr<const AppInfoObject>> value;
  const std::string* string() const { return std::get_if<std::string>(&value); }
  const AppInfoObject* object() const {
    auto* held = std::get_if<std::shared_ptr<const AppInfoObject>>(&value);
    return held ? held->get() : nullptr;
  }
};

struct SteamAppDetails {
  std::vector<std::string> library_assets;  // ascending, unique, at most 80
  std::optional<std::string> name;
  std::optional<std::string> developer;
  std::optional<std::string> publisher;
  std::optional<std::string> app_type;
  std::optional<std::string> oslist;
  std::optional<std::string> homepage;

  friend bool operator==(const SteamAppDetails&, const SteamAppDetails&) = default;
};

inline constexpr std::uint32_t kAppInfoInlineKeys = 0x07564428;
inline constexpr std::uint32_t kAppInfoKeyTable = 0x07564429;
inline constexpr int kAppInfoDepthLimit = 64;
// Bounds on what one look-up reads: the file, the names of its key table and their bytes,
// the wanted entry, and the window the entry list is scanned through.
inline constexpr std::uint64_t kAppInfoFileLimit = std::uint64_t{1} << 30;
inline constexpr std::uint32_t kAppInfoKeyLimit = 1u << 20;
inline constexpr std::size_t kAppInfoKeyTableBytes = std::size_t{16} << 20;
inline constexpr std::size_t kAppInfoEntryLimit = std::size_t{16} << 20;
inline constexpr std::size_t kAppInfoWindow = std::size_t{1} << 20;
// One key name's bytes, and what one entry may take once decoded (its fields, strings and
// names counted): past either the look-up is refused.
inline constexpr std::size_t kAppInfoKeyNameLimit = 4096;
inline constexpr std::size_t kAppInfoDecodedLimit = std::size_t{32} << 20;
// The decoded entries kept between look-ups: at most this many, of at most this many bytes
// together; the least recently used goes first.
inline constexpr std::size_t kAppInfoCacheEntries = 32;
inline constexpr std::size_t kAppInfoCacheBytes = std::size_t{64} << 20;

// appcache/appinfo.vdf under each default Steam folder, then under the Steam folder, once
// each; only those that are regular files.
std::vector<std::filesystem::path> steam_appinfo_candidates(const std::optional<std::filesystem::path>& steam_folder,
                                                            std::span<const std::filesystem::path> default_roots);

// The root of `app_id`'s entry in the file, null when no entry of it decodes, or why the file
// is refused: not a regular file, larger than kAppInfoFileLimit, a key table past its
// bounds ("appinfo.vdf key table holds N names, more than the limit of ..."), a key name
// longer than kAppInfoKeyNameLimit ("appinfo.vdf key name is longer than the limit of 4096
// bytes"), or an entry past kAppInfoDecodedLimit ("appinfo.vdf entry decodes to more than the
// limit of 33554432 bytes (app N)").
Result<std::shared_ptr<const AppInfoObject>> read_appinfo_entry(const std::filesystem::path& path,
                                                                std::uint32_t app_id);

// The details of `app_id` from the first candidate; the empty result when anything fails or
// `stop` is set during the scan of the entries.
SteamAppDetails read_steam_appinfo(std::span<const std::filesystem::path> candidates, std::uint32_t app_id,
                                   const std::atomic_bool* stop = nullptr);

// One node body from `at` up to the end of `bytes`; `keys` is the key table in table mode.
// `decoded` counts the bytes the result takes, refused past kAppInfoDecodedLimit.
Result<AppInfoObject> parse_appinfo_vdf_node(std::span<const std::uint8_t> bytes, std::size_t& at,
                                             const std::vector<std::string>* keys, std::size_t& decoded);

SteamAppDetails extract_steam_app_details(const AppInfoObject& root);

}  // namespace quorex::steam
