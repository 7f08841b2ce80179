/*
 * Builds staged names, takes them apart again and tells how each kind is settled. Parsing works
 * from both ends inwards and accepts only what the builder can produce, so a stranger's file is
 * not mistaken for a staged one. Apart from that, a mutex-guarded set of paths, shared by the
 * whole process, records what its writers are using now.
 */
#include "core/staged_name.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "core/uuid.h"

namespace quorex {

namespace {
constexpr std::string_view kMark = ".quorex-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kUuidLength = 36;

// Accepts lower-case digits only, the form Uuid::to_string writes.
bool is_uuid_text(std::string_view text) {
  if (text.size() != kUuidLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Fails both for a missing hyphen and for one out of place.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::mutex live_mutex;
std::unordered_set<std::string> live_paths;
}  // namespace

std::optional<StagedSettling> staged_settling(std::string_view kind) {
  namespace k = staged_kind;
  for (std::string_view removed : {k::save, k::autosave, k::copy, k::compress, k::extract, k::replace}) {
    if (kind == removed) return StagedSettling::remove;
  }
  if (kind == k::replaced) return StagedSettling::put_back;
  if (kind == k::write) return StagedSettling::by_journal;
  return std::nullopt;
}

std::string staged_name(std::string_view target_name, std::string_view kind) {
  std::string name = ".";
  name += target_name;
  name += kMark;
  name += kind;
  name += '-';
  name += Uuid::random_v4().to_string();
  name += kSuffix;
  return name;
}

std::optional<StagedName> parse_staged_name(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kSuffix)) return std::nullopt;
  // For the name ".tmp" the length wraps around and substr clamps it; the "tmp" left over is too
  // short for the next check.
  std::string_view rest = name.substr(1, name.size() - 1 - kSuffix.size());
  if (rest.size() < kUuidLength + 1 || !is_uuid_text(rest.substr(rest.size() - kUuidLength))) return std::nullopt;
  rest.remove_suffix(kUuidLength);
  if (!rest.ends_with('-')) return std::nullopt;
  rest.remove_suffix(1);
  // The last mark is the right one, since a target may contain the mark itself:
  // ".a.quorex-b.quorex-save-<uuid>.tmp" gives the target "a.quorex-b" and the kind "save".
  const std::size_t mark = rest.rfind(kMark);
  // A mark at 0 would mean an empty target name.
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view kind = rest.substr(mark + kMark.size());
  if (kind.empty() || !std::all_of(kind.begin(), kind.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return std::nullopt;
  }
  return StagedName{std::string(rest.substr(0, mark)), std::string(kind)};
}

LiveStagedNames::LiveStagedNames(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {
  std::lock_guard lock(live_mutex);
  // Paths are matched by their exact text, so a sweep must ask with the same spelling. The set
  // keeps no count: the first owner to go unmarks a path for all.
  for (const auto& path : paths_) live_paths.insert(path.native());
}

LiveStagedNames::~LiveStagedNames() {
  std::lock_guard lock(live_mutex);
  for (const auto& path : paths_) live_paths.erase(path.native());
}

bool is_live_staged(const std::filesystem::path& path) {
  std::lock_guard lock(live_mutex);
  return live_paths.contains(path.native());
}

}  // namespace quorex
