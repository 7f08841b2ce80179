/*
 * Collects the last-played time and playtime of one app from the localconfig.vdf files under a set
 * of Steam root folders. read_steam_localconfig builds the root list from the game folder, the
 * given Steam folder and the defaults; localconfig_files then names the files of each root, and
 * their numbers are merged into one result. Files and values that are missing or do not parse are
 * passed over, so the caller gets empty fields rather than an error.
 */
#include "services/steam/user_data.h"

#include <algorithm>
#include <limits>

#include "core/unicode.h"
#include "services/steam/paths.h"

namespace quorex::steam {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFilesPerRoot = 48;
constexpr std::uint64_t kIndividualBase = 0x0110000100000000ULL;
constexpr std::uint64_t kIndividualLast = 0x01100001FFFFFFFFULL;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Object look-up matches case exactly, so two spellings are tried; null when neither key is there.
const VdfValue* first_of(const VdfObject& object, std::string_view a, std::string_view b) {
  if (const auto* found = object.find(a)) return found;
  return object.find(b);
}

void add_library_roots(std::vector<fs::path>& roots, std::set<std::string>& seen, const fs::path& steamapps) {
  const auto file = steamapps / "libraryfolders.vdf";
  if (!names_regular_file(file)) return;
  auto text = read_utf8_file(file, kVdfTextReadLimit);
  if (!text) return;
  for (const auto& path : parse_libraryfolders_paths(*text)) add_steam_root_candidate(roots, seen, path);
}

// The account folder name of a user key: the account number of an individual Steam id, else
// the key itself.
std::string account_folder(const std::string& key) {
  auto id = parse_unsigned(key);
  // 76561197960265738 lies 10 above the base and gives "10"; a key that is already "10" is below
  // the range and stays as it is.
  if (id && *id >= kIndividualBase && *id <= kIndividualLast) return std::to_string(*id - kIndividualBase);
  return key;
}

// Files of users marked most recent come first, the others follow in directory order. A root whose
// `userdata` cannot be listed gives none.
std::vector<fs::path> localconfig_files(const fs::path& root) {
  const auto userdata = root / "userdata";
  std::error_code error;
  fs::directory_iterator listing(userdata, error);
  if (error) return {};
  std::vector<fs::path> files;
  // A file keeps its first place in the list, so the directory pass below neither repeats nor
  // moves one already taken.
  auto take = [&](const fs::path& file) {
    if (names_regular_file(file) && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  };
  if (auto users = read_vdf_file(root / "config" / "loginusers.vdf")) {
    if (const auto* object = users->value.object()) {
      for (const auto& [key, user] : object->entries) {
        const auto* fields = user.object();
        if (fields == nullptr) continue;
        if (vdf_value_as_u64(first_of(*fields, "MostRecent", "mostrecent")) != 1) continue;
        // Both possible folder names are tried; `take` drops the one that names no file, and the
        // second when both are the same.
        for (const auto& name : {key, account_folder(key)}) take(userdata / name / "config" / "localconfig.vdf");
      }
    }
  }
  for (auto it = listing; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code kind_error;
    if (it->is_symlink(kind_error) || !it->is_directory(kind_error)) continue;
    take(it->path() / "config" / "localconfig.vdf");
  }
  // Cutting after the ordering means that the files of the most recent users are the ones kept.
  if (files.size() > kFilesPerRoot) files.resize(kFilesPerRoot);
  return files;
}

// The test is made by subtraction because a + b could already have wrapped.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; }

}  // namespace

std::optional<fs::path> parent_of(const fs::path& path) {
  // Stops the climb at "/", whose parent_path is "/" again. A single name such as "games" still
  // has a parent, the empty path.
  if (!path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  text = trim_unicode_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, which could wrap: after 1844674407370955161 a digit 5
    // gives exactly kMax and is taken, a 6 is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> vdf_value_as_u64(const VdfValue* value) {
  if (value == nullptr || value->string() == nullptr) return std::nullopt;
  return parse_unsigned(*value->string());
}

std::vector<std::string> parse_libraryfolders_paths(std::string_view text) {
  std::vector<std::string> out;
  for (auto value : quoted_values_after(text, "path")) out.emplace_back(value);
  return out;
}

void add_steam_root_candidate(std::vector<fs::path>& roots, std::set<std::string>& seen, const fs::path& folder) {
  if (!names_directory(folder / "userdata")) return;
  std::error_code error;
  auto canonical = fs::canonical(folder, error);
  // The resolved path lets two spellings of one folder, or a link to it, count as the same entry
  // in `seen`.
  const fs::path root = error ? folder : canonical;
  if (!seen.insert(root.string()).second) return;
  roots.push_back(root);
}

SteamLocalStats read_steam_localconfig(const fs::path& game_folder, const std::optional<fs::path>& steam_folder,
                                       std::uint32_t app_id, std::span<const fs::path> default_roots) {
  std::vector<fs::path> roots;
  std::set<std::string> seen;
  // For library/steamapps/common/game the grandparent is steamapps and one step further up is the
  // library, which may itself be a root. A path too short for these steps adds nothing.
  if (auto parent = parent_of(game_folder)) {
    if (auto grandparent = parent_of(*parent)) {
      if (auto library = parent_of(*grandparent)) add_steam_root_candidate(roots, seen, *library);
      add_library_roots(roots, seen, *grandparent);
    }
  }
  if (steam_folder) {
    add_steam_root_candidate(roots, seen, *steam_folder);
    add_library_roots(roots, seen, *steam_folder / "steamapps");
  }
  for (const auto& root : default_roots) add_steam_root_candidate(roots, seen, root);

  SteamLocalStats stats;
  std::set<fs::path> processed;
  const auto app_key = std::to_string(app_id);
  for (const auto& root : roots) {
    for (const auto& file : localconfig_files(root)) {
      // Playtimes are summed, so a file reached a second time would count twice.
      if (!processed.insert(file).second) continue;
      auto config = read_vdf_file(file);
      if (!config || config->value.object() == nullptr) continue;
      const auto& top = *config->value.object();
      const VdfValue* apps = vdf_path(top, {"Software", "Valve", "Steam", "apps"});
      // The lower-case path is tried as a whole; a mix of the two spellings matches neither.
      if (apps == nullptr || apps->object() == nullptr) apps = vdf_path(top, {"software", "valve", "steam", "apps"});
      if (apps == nullptr || apps->object() == nullptr) continue;
      const auto* entry = apps->object()->find(app_key);
      if (entry == nullptr || entry->object() == nullptr) continue;
      const auto& game = *entry->object();
      auto last = vdf_value_as_u64(first_of(game, "LastPlayed", "lastplayed"));
      // A stored 0 is treated as no date. An empty optional does not equal 0 and passes unchanged.
      if (last == 0) last.reset();
      std::optional<std::uint64_t> playtime = vdf_value_as_u64(first_of(game, "PlaytimeSeconds", "playtimeseconds"));
      if (!playtime) {
        if (auto minutes = vdf_value_as_u64(first_of(game, "Playtime", "playtime"))) {
          // Minutes serve only when no seconds value parses: 90 becomes 5400, and a product past
          // 64 bits becomes kMax.
          playtime = *minutes > kMax / 60 ? kMax : *minutes * 60;
        }
      }
      const std::uint64_t seconds = playtime.value_or(0);
      if (!last && seconds == 0) continue;
      // Across files the latest date wins while playtimes add up: 600 and 300 seconds give 900.
      // Zero seconds leave the field empty rather than setting it to 0.
      if (last) stats.last_played = std::max(stats.last_played.value_or(0), *last);
      if (seconds != 0) stats.playtime_seconds = saturating_add(stats.playtime_seconds.value_or(0), seconds);
    }
  }
  return stats;
}

}  // namespace quorex::steam
