/*
 * Lists one folder, without descending, and returns the paths of its cover pictures, best choice
 * first. Entries are filtered by name before any stat is spent on them, the survivors are kept
 * with two numeric ranks, and one sort at the end gives the order. A folder with no match gives an
 * empty list, while a directory that cannot be opened or read to its end gives an error.
 */
#include "services/filesystem/folder_cover_images.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <tuple>

#include "core/io_error.h"
#include "core/owned_dir.h"
#include "core/utf8.h"

namespace quorex::services {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

Result<std::vector<std::string>> find_folder_cover_images(const std::string& folder) {
  OwnedDir dir(::opendir(folder.c_str()));
  if (!dir) return fail("Failed to read directory: " + io_error_text(errno));
  constexpr std::array<std::string_view, 4> kExtensions = {"png", "jpg", "jpeg", "webp"};
  std::vector<std::tuple<int, int, std::filesystem::path>> found;
  while (true) {
    // readdir returns null both at the end and on failure, so errno is cleared before the call to
    // tell the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return fail("Failed to read directory entry: " + io_error_text(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !is_valid_utf8(name)) continue;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) continue;
    const std::string stem = ascii_lower(name.substr(0, dot));
    const std::string ext = ascii_lower(name.substr(dot + 1));
    const int stem_kind = stem == "cover" ? 0 : stem == "folder" ? 1 : -1;
    // An unlisted extension gives a rank of 4, the array's size. "Folder.JPG" becomes (1, 1) and
    // "cover.webp" (0, 3), so the cover sorts first.
    const auto rank = std::find(kExtensions.begin(), kExtensions.end(), ext) - kExtensions.begin();
    if (stem_kind < 0 || rank == static_cast<long>(kExtensions.size())) continue;
    const std::filesystem::path path = std::filesystem::path(folder) / std::string(name);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.emplace_back(stem_kind, static_cast<int>(rank), path);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (const auto& [kind, rank, path] : found) paths.push_back(path.string());
  return paths;
}

}  // namespace quorex::services
