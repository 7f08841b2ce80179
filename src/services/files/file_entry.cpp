#include "services/files/file_entry.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "core/io_error.h"
#include "core/percent_encoding.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "services/files/path_argument.h"

namespace quorex::files {

namespace {

using platform::FileKind;
using platform::FileStatus;
using platform::Follow;

// The final component as path parsing sees it: empty and "." components are skipped, and
// a path ending in ".." has none.
std::optional<std::string_view> last_normal_component(std::string_view path) {
  while (!path.empty()) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    bool leading = slash == std::string_view::npos;
    if (last == "." && !leading) {
      path = path.substr(0, slash);
      continue;
    }
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return last;
  }
  return std::nullopt;
}

std::optional<std::string> lossy(const Result<std::string, int>& text) {
  if (!text) return std::nullopt;
  return to_utf8_lossy(*text);
}

// Link facts once the item's own metadata says it is a link.
template <class Source>
void read_link_facts(const Source& source, FileFacts& facts, Result<FileStatus, int>& followed) {
  facts.is_symlink = true;
  followed = source.status(Follow::yes);
  auto stored = lossy(source.link_text());
  if (!followed) {
    facts.symlink_broken = true;
    facts.symlink_target = std::move(stored);
    return;
  }
  auto canonical = lossy(source.canonical());
  facts.symlink_target = canonical ? std::move(canonical) : std::move(stored);
}

template <class Source>
Result<FileFacts> build_facts(const Source& source, std::string_view path) {
  auto own = source.status(Follow::no);
  if (!own) return fail(io_error_text(own.error()));
  FileFacts facts;
  // A named pipe, a device or a socket is neither a file nor a folder.
  bool special = false;
  if (own->kind != FileKind::symlink) {
    special = own->kind == FileKind::other;
    facts.is_dir = own->kind == FileKind::directory;
    facts.online_only = own->online_only;
    facts.size = own->size;
    facts.created = unix_ms(own->created);
    facts.modified = unix_ms(own->modified);
  } else {
    Result<FileStatus, int> followed = fail(0);
    read_link_facts(source, facts, followed);
    const FileStatus& times = followed ? *followed : *own;
    facts.is_dir = followed && followed->kind == FileKind::directory;
    special = followed && followed->kind == FileKind::other;
    facts.online_only = followed && followed->online_only;
    facts.size = times.size;
    facts.created = unix_ms(times.created);
    facts.modified = unix_ms(times.modified);
  }
  if (facts.is_dir && has_bundle_extension(path)) facts.is_dir = false;
  facts.is_file = !facts.is_dir && !special;
  return facts;
}

struct PathSource {
  const std::string& path;
  Result<FileStatus, int> status(Follow follow) const { return platform::file_status(path, follow); }
  Result<std::string, int> link_text() const { return platform::read_link_text(path); }
  Result<std::string, int> canonical() const { return platform::canonical_path(path); }
};

struct FolderItemSource {
  const platform::Directory& folder;
  const char* name;
  const std::string& path;
  Result<FileStatus, int> status(Follow follow) const { return folder.status_of(name, follow); }
  Result<std::string, int> link_text() const { return folder.link_text_of(name); }
  Result<std::string, int> canonical() const { return platform::canonical_path(path); }
};

}  // namespace

Result<FileFacts> build_file_entry(const std::string& path) { return build_facts(PathSource{path}, path); }

Result<FileFacts> build_file_entry_in(const platform::Directory& folder, const char* name, const std::string& path) {
  return build_facts(FolderItemSource{folder, name, path}, path);
}

PathLinkInfo read_symlink_info(const std::string& path) {
  if (!check_path_text(path)) return {};
  auto own = platform::file_status(path, Follow::no);
  if (!own || own->kind != FileKind::symlink) return {};
  FileFacts facts;
  Result<FileStatus, int> followed = fail(0);
  read_link_facts(PathSource{path}, facts, followed);
  return PathLinkInfo{true, std::move(facts.symlink_target), facts.symlink_broken};
}

Result<FileEntry> get_path_entry(const std::string& path) {
  QX_TRY_VOID(check_absolute_path(path));
  auto facts = QX_TRY(build_file_entry(path));
  auto name = last_normal_component(path);
  if (!name) return fail("Path has no file name");
  return make_file_entry(*name, path, std::move(facts));
}

FileEntry make_file_entry(std::string_view name, std::string path, FileFacts facts) {
  FileEntry entry;
  entry.name = to_utf8_lossy(name);
  if (is_valid_utf8(path)) {
    entry.path = std::move(path);
  } else {
    entry.path = to_utf8_lossy(path);
    entry.path_encoded = percent_encode_invalid_utf8(path);
  }
  entry.is_file = facts.is_file;
  entry.is_dir = facts.is_dir;
  entry.is_symlink = facts.is_symlink;
  entry.symlink_target = std::move(facts.symlink_target);
  entry.symlink_broken = facts.symlink_broken;
  entry.online_only = facts.online_only;
  entry.size = facts.size;
  entry.created = facts.created;
  entry.modified = facts.modified;
  return entry;
}

std::optional<std::int64_t> unix_ms(const std::optional<platform::FileTime>& time) {
  if (!time || time->seconds < 0) return std::nullopt;
  constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000 - 1;
  if (time->seconds > kMaxSeconds) return std::nullopt;
  return time->seconds * 1000 + static_cast<std::int64_t>(time->nanoseconds / 1'000'000);
}

std::string_view path_extension(std::string_view path) {
  auto name = last_normal_component(path);
  if (!name) return {};
  auto dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name->substr(dot + 1);
}

std::string lower_case_extension(std::string_view path) {
  auto extension = path_extension(path);
  bool ascii = std::all_of(extension.begin(), extension.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) {
    std::string lower(extension);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  if (!is_valid_utf8(extension)) return {};
  return to_lower_full(extension);
}

bool has_bundle_extension(std::string_view path) {
  static constexpr std::array<std::string_view, 6> kBundles = {"app", "kext", "bundle", "plugin", "prefpane",
                                                               "framework"};
  auto lower = lower_case_extension(path);
  return std::find(kBundles.begin(), kBundles.end(), lower) != kBundles.end();
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  out.append(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

Result<std::uint64_t> now_unix_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) {
    return fail("system clock is before the Unix epoch: second time provided was later than self");
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return static_cast<std::uint64_t>(ms);
}

}  // namespace quorex::files
