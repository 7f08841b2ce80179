/*
 * Gathers folder statistics by running one shared walk with a callback for each entry it reports.
 * The plain count only tells files from folders, while the full statistics also add up sizes,
 * track the modification range and sort files into categories by extension. The per-category
 * totals sit in arrays indexed like the category table, and are turned into shares and colours
 * once the walk is over. A cancelled walk returns an error, so partial totals never reach the
 * caller.
 */
#include "services/folder_scan/folder_stats.h"

#include <fts.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "core/unicode.h"
#include "core/utf8.h"
#include "services/folder_scan/folder_scan.h"

namespace quorex::folder_scan {

namespace {

constexpr std::string_view kNotADirectory = "Path does not exist or is not a directory";

struct CategoryRow {
  StatsCategory category;
  std::initializer_list<std::string_view> extensions;
};

// The last row, "Other", takes every extension the others do not list.
const std::array<CategoryRow, 11> kCategories = {{
    {{"Images", "#10b981"}, {"ai", "jpg", "png", "gif", "svg", "bmp", "ico", "tif", "raw", "cr2", "nef", "arw",
                             "dng", "psd", "eps", "jpeg", "webp", "tiff", "heic", "heif"}},
    {{"Videos", "#8b5cf6"}, {"mp4", "mkv", "avi", "mov", "wmv", "flv", "m4v", "mpg", "3gp", "ogv", "webm", "mpeg"}},
    {{"Audio", "#f59e0b"}, {"mp3", "wav", "aac", "ogg", "wma", "m4a", "mid", "flac", "aiff", "opus", "midi"}},
    {{"Documents", "#3b82f6"}, {"pdf", "doc", "xls", "ppt", "odt", "ods", "odp", "rtf", "txt", "key", "docx", "xlsx",
                                "pptx", "pages", "numbers"}},
    {{"Code", "#ec4899"}, {"c",    "h",    "m",    "r",     "v",     "js",   "ts",   "py",   "rb",   "cs",   "go",
                           "rs",   "kt",   "md",   "sh",    "mm",    "ex",   "hs",   "ml",   "cr",   "jsx",  "tsx",
                           "cpp",  "hpp",  "php",  "css",   "vue",   "xml",  "yml",  "sql",  "zsh",  "ps1",  "lua",
                           "exs",  "erl",  "clj",  "elm",   "nim",   "zig",  "java", "html", "scss", "sass", "less",
                           "json", "yaml", "toml", "bash",  "dart",  "swift", "scala", "svelte"}},
    {{"Archives", "#6366f1"}, {"7z", "gz", "xz", "zip", "rar", "tar", "bz2", "dmg", "iso", "pkg", "deb", "rpm"}},
    {{"Executables", "#ef4444"}, {"exe", "msi", "app", "apk", "ipa", "bin", "run"}},
    {{"Fonts", "#14b8a6"}, {"ttf", "otf", "eot", "woff", "woff2"}},
    {{"3D Models", "#f97316"}, {"obj", "fbx", "glb", "stl", "3ds", "dae", "ply", "gltf", "blend"}},
    {{"Data", "#06b6d4"}, {"db", "csv", "tsv", "sqlite", "sqlite3", "parquet"}},
    {{"Other", "#6b7280"}, {}},
}};
// The index of the last of the 11 rows, counted from 0. It has to move along when a row is added
// before "Other".
constexpr std::size_t kOther = 10;

std::size_t category_index(std::string_view file_name) {
  // Built once, on the first call. The keys are views of string literals in the table, so they
  // stay valid for the life of the process.
  static const auto by_extension = [] {
    std::unordered_map<std::string_view, std::size_t> map;
    for (std::size_t i = 0; i < kCategories.size(); ++i) {
      for (auto extension : kCategories[i].extensions) map.emplace(extension, i);
    }
    return map;
  }();
  const auto dot = file_name.rfind('.');
  // No dot, or a name that begins with its only dot: no extension.
  if (dot == std::string_view::npos || dot == 0) return kOther;
  // Only the part after the last dot counts: "a.tar.gz" is looked up as "gz" and gives Archives,
  // index 5. ".config.json" has a second dot and gives Code, while "name." has an empty extension
  // and ends up as "Other".
  const auto extension = file_name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return kOther;
  const auto lower = to_lower_full(extension);
  auto it = by_extension.find(lower);
  return it == by_extension.end() ? kOther : it->second;
}

// A label that is not in the table gets the "Other" row, so a caller's own category still receives
// a colour.
const StatsCategory& category_named(std::string_view label) {
  for (const auto& row : kCategories) {
    if (row.category.label == label) return row.category;
  }
  return kCategories[kOther].category;
}

struct FtsCloser {
  void operator()(FTS* fts) const { ::fts_close(fts); }
};

// Walks everything below `root` (links not followed, unreadable entries skipped), calling
// on_entry(entry, is_folder) for each; a folder is what its path names after following
// links, so a link to a folder counts as one but is not entered.
template <class OnEntry>
Status walk_below(const std::string& root, const std::optional<std::string>& scan_id, OnEntry&& on_entry) {
  // stat follows a link at the root, and FTS_COMFOLLOW below does the same for the walk, so a root
  // that is a link to a folder works. The check comes before registration, so a bad path never
  // registers the scan id.
  struct stat root_stat {};
  if (::stat(root.c_str(), &root_stat) != 0 || !S_ISDIR(root_stat.st_mode)) return fail(std::string(kNotADirectory));
  std::optional<FolderScanRegistration> scan;
  if (scan_id) scan.emplace(QX_TRY(register_folder_scan(*scan_id)));

  // fts_open wants a null-terminated array of non-const pointers, hence the cast.
  char* roots[] = {const_cast<char*>(root.c_str()), nullptr};
  // FTS_PHYSICAL reports links as links instead of entering them. FTS_NOCHDIR keeps the walk from
  // changing the working directory, which the whole process shares.
  std::unique_ptr<FTS, FtsCloser> fts(::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR | FTS_COMFOLLOW, nullptr));
  if (!fts) return fail(std::string(kNotADirectory));
  while (FTSENT* entry = ::fts_read(fts.get())) {
    // Level 0 is the root itself, which is not part of its own contents. FTS_DP is the visit to a
    // folder after its children, and counting it would count the folder again.
    if (entry->fts_level == 0 || entry->fts_info == FTS_DP) continue;
    // Polled before each reported entry, so a cancel takes effect between entries and not during a
    // blocking file system call.
    if (scan && scan->cancelled()) return fail("cancelled");
    bool is_folder = false;
    switch (entry->fts_info) {
      case FTS_NS:
      case FTS_ERR:
        // Leaves the switch and goes on with the next entry, so on_entry never sees an entry whose
        // metadata could not be read.
        continue;
      case FTS_D:
      case FTS_DNR:
      case FTS_DC:
        is_folder = true;
        break;
      case FTS_SL:
      case FTS_SLNONE: {
        struct stat target {};
        // A dangling link fails this stat and is therefore passed on as a file.
        is_folder = ::stat(entry->fts_accpath, &target) == 0 && S_ISDIR(target.st_mode);
        break;
      }
      default:
        break;
    }
    on_entry(*entry, is_folder);
  }
  return {};
}

}  // namespace

StatsCategory stats_category_of(std::string_view file_name) { return kCategories[category_index(file_name)].category; }

std::vector<FileTypeStats> file_type_stats(const std::vector<CategoryTotal>& totals) {
  std::uint64_t sum = 0;
  for (const auto& total : totals) sum += total.bytes;
  std::vector<FileTypeStats> stats;
  stats.reserve(totals.size());
  for (const auto& total : totals) {
    // With a sum of 0, as when all files are empty, the division would give NaN, so the share is
    // 0. Totals of 300 and 100 bytes give 75 and 25.
    const double share = sum == 0 ? 0.0 : static_cast<double>(total.bytes) / static_cast<double>(sum) * 100.0;
    stats.push_back(FileTypeStats{total.category, total.count, total.bytes, share,
                                  std::string(category_named(total.category).color)});
  }
  return stats;
}

Result<FolderCounts> count_folder_entries(const std::string& path, const std::optional<std::string>& scan_id) {
  FolderCounts counts;
  QX_TRY_VOID(walk_below(path, scan_id, [&](const FTSENT&, bool is_folder) {
    // The conditional yields the chosen member itself, not a copy, so the increment lands in
    // counts.
    ++(is_folder ? counts.total_folders : counts.total_files);
  }));
  return counts;
}

Result<FolderStats> compute_folder_stats(const std::string& path, const std::optional<std::string>& scan_id) {
  FolderStats stats;
  std::array<CategoryTotal, kCategories.size()> totals{};
  // Kept apart from the byte totals so that a category holding only empty files is still listed.
  std::array<bool, kCategories.size()> seen{};
  QX_TRY_VOID(walk_below(path, scan_id, [&](const FTSENT& entry, bool is_folder) {
    if (is_folder) {
      ++stats.total_folders;
      return;
    }
    ++stats.total_files;
    const std::string_view name(entry.fts_name, entry.fts_namelen);
    // Counts files only, since folders have already returned above.
    if (name.starts_with('.') && is_valid_utf8(name)) ++stats.hidden_files;
    // The metadata the walk saw: a link's own.
    const struct stat* st = entry.fts_statp;
    if (st == nullptr) return;
    // Times before 1970 are negative and stay out of the range, but the file's size and category
    // still count.
    if (st->st_mtim.tv_sec >= 0) {
      const std::int64_t seconds = st->st_mtim.tv_sec;
      if (!stats.oldest_modified || seconds < *stats.oldest_modified) stats.oldest_modified = seconds;
      if (!stats.newest_modified || seconds > *stats.newest_modified) stats.newest_modified = seconds;
    }
    // For a link this is the size of the link, not of its target.
    const auto size = static_cast<std::uint64_t>(st->st_size);
    stats.total_size += size;
    const auto category = category_index(name);
    seen[category] = true;
    totals[category].count += 1;
    totals[category].bytes += size;
  }));
  std::vector<CategoryTotal> occurred;
  for (std::size_t i = 0; i < kCategories.size(); ++i) {
    if (!seen[i]) continue;
    totals[i].category = std::string(kCategories[i].category.label);
    occurred.push_back(std::move(totals[i]));
  }
  stats.file_types = file_type_stats(occurred);
  // Largest first; the stable sort keeps categories with equal bytes in table order, so the result
  // does not vary between runs.
  std::stable_sort(stats.file_types.begin(), stats.file_types.end(),
                   [](const FileTypeStats& a, const FileTypeStats& b) { return a.bytes > b.bytes; });
  return stats;
}

}  // namespace quorex::folder_scan
