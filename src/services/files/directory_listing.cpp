#include "services/files/directory_listing.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <system_error>
#include <thread>

#include "core/io_error.h"
#include "core/unicode.h"
#include "core/utf8.h"
#include "services/files/path_argument.h"

namespace quorex::files {

namespace {

std::string_view without_trailing_separators(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return path;
}

Result<platform::Directory> open_listed_folder(const std::string& path) {
  QX_TRY_VOID(check_absolute_path(path));
  auto status = platform::file_status(path, platform::Follow::yes);
  if (!status) return fail("Directory does not exist");
  if (status->kind != platform::FileKind::directory) return fail("Path is not a directory");
  auto folder = platform::Directory::open(path, platform::Directory::kLargeBatch);
  if (!folder) return fail("Failed to read directory: " + io_error_text(folder.error()));
  return std::move(*folder);
}

struct ListingSink {
  std::function<void(FileEntry&&)> entry;
  std::function<void(int error)> enumeration_failed;                         // may be empty
  std::function<void(std::string path, std::string message)> item_failed;  // may be empty
};

struct ListingContext {
  const std::string& path;
  const std::optional<std::string>& active_root;
  const WorkspaceRootSet* roots;
};

// The entry of one enumerated item, or none when its metadata cannot be read.
Result<FileEntry> entry_of(const ListingContext& context, const platform::Directory& folder, const char* name,
                           std::string_view name_view) {
  std::string item_path = join_path(context.path, name_view);
  auto facts = build_file_entry_in(folder, name, item_path);
  if (!facts) return fail(std::move(facts).error());
  FileEntry entry = make_file_entry(name_view, std::move(item_path), std::move(*facts));
  if (entry.is_dir) {
    entry.is_workspace = is_workspace_root(entry.path, context.roots);
    entry.is_child_workspace = entry.is_workspace && is_child_workspace_root(entry.path, context.active_root);
  }
  return entry;
}

// Builds each entry as its name is read, in enumeration order.
Status list_folder(const ListingContext& context, const ListingSink& sink) {
  auto folder = QX_TRY(open_listed_folder(context.path));
  while (true) {
    auto item = folder.next();
    if (!item) {
      // The enumeration cannot go on past a failed read.
      if (sink.enumeration_failed) sink.enumeration_failed(item.error());
      break;
    }
    if (!*item) break;
    auto entry = entry_of(context, folder, (*item)->name, (*item)->view());
    if (!entry) {
      if (sink.item_failed) sink.item_failed(join_path(context.path, (*item)->view()), std::move(entry).error());
      continue;
    }
    sink.entry(std::move(*entry));
  }
  return {};
}

// The names of a folder, read before any metadata; an enumeration error ends them.
struct FolderNames {
  std::string blob;  // each name followed by a NUL
  std::vector<std::size_t> starts;

  std::size_t size() const { return starts.size(); }
  const char* name(std::size_t i) const { return blob.data() + starts[i]; }
  std::string_view view(std::size_t i) const {
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] : blob.size();
    return {blob.data() + starts[i], end - starts[i] - 1};
  }
};

FolderNames read_names(platform::Directory& folder) {
  FolderNames names;
  while (true) {
    auto item = folder.next();
    if (!item || !*item) break;
    names.starts.push_back(names.blob.size());
    names.blob.append((*item)->view());
    names.blob.push_back('\0');
  }
  return names;
}

// Large folders have their metadata read by several threads, each over one contiguous
// run of names; `work(begin, end, chunk)` runs once per chunk.
constexpr std::size_t kNamesPerThread = 2048;
constexpr std::size_t kMaxThreads = 4;
// The JSON of one entry beyond its path and name, about.
constexpr std::size_t kJsonBytesPerEntry = 256;

std::size_t chunk_count(std::size_t names) {
  std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(names / kNamesPerThread, 1, std::min(kMaxThreads, cores));
}

template <class Work>
void in_chunks(std::size_t names, std::size_t chunks, const Work& work) {
  std::vector<std::jthread> threads;
  std::size_t per_chunk = (names + chunks - 1) / chunks;
  for (std::size_t c = 1; c < chunks; ++c) {
    std::size_t begin = std::min(names, c * per_chunk);
    std::size_t end = std::min(names, begin + per_chunk);
    try {
      threads.emplace_back([&work, begin, end, c] { work(begin, end, c); });
    } catch (const std::system_error&) {
      work(begin, end, c);  // no thread to be had: this one does the chunk
    }
  }
  work(0, std::min(names, per_chunk), 0);
}

}  // namespace

bool is_workspace_root(const std::string& path, const WorkspaceRootSet* roots) {
  if (roots == nullptr || roots->empty()) return false;
  if (roots->contains(path)) return true;
  return roots->contains(std::string(without_trailing_separators(trim_unicode_space(path))));
}

bool is_child_workspace_root(const std::string& path, const std::optional<std::string>& active_root) {
  if (!active_root) return false;
  return *active_root != path && without_trailing_separators(*active_root) != without_trailing_separators(path);
}

Status for_each_directory_entry(const std::string& path, const std::optional<std::string>& active_workspace_root,
                                const WorkspaceRootSet* workspace_roots,
                                const std::function<void(FileEntry&&)>& each) {
  return list_folder(ListingContext{path, active_workspace_root, workspace_roots}, ListingSink{each, {}, {}});
}

Result<std::vector<FileEntry>> list_directory_entries(const std::string& path,
                                                      const std::optional<std::string>& active_workspace_root,
                                                      const WorkspaceRootSet* workspace_roots) {
  ListingContext context{path, active_workspace_root, workspace_roots};
  auto folder = QX_TRY(open_listed_folder(path));
  FolderNames names = read_names(folder);
  // Each chunk builds its entries in their places, so that none is moved again to join them.
  std::vector<FileEntry> entries(names.size());
  std::vector<char> listed(names.size(), 0);
  in_chunks(names.size(), chunk_count(names.size()), [&](std::size_t begin, std::size_t end, std::size_t) {
    for (std::size_t i = begin; i < end; ++i) {
      if (auto entry = entry_of(context, folder, names.name(i), names.view(i))) {
        entries[i] = std::move(*entry);
        listed[i] = 1;
      }
    }
  });
  // Items whose metadata could not be read leave no entry.
  if (std::find(listed.begin(), listed.end(), 0) != listed.end()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (listed[i] && kept != i) entries[kept] = std::move(entries[i]);
      if (listed[i]) ++kept;
    }
    entries.resize(kept);
  }
  return entries;
}

struct FolderListing::Opened {
  std::string path;
  std::optional<std::string> active_root;
  platform::Directory folder;
  FolderNames names;
};

FolderListing::FolderListing(std::unique_ptr<Opened> opened) : opened_(std::move(opened)) {}
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;
FolderListing::~FolderListing() = default;

Result<FolderListing> FolderListing::open(std::string path, std::optional<std::string> active_workspace_root) {
  auto folder = QX_TRY(open_listed_folder(path));
  FolderNames names = read_names(folder);
  return FolderListing(std::make_unique<Opened>(
      Opened{std::move(path), std::move(active_workspace_root), std::move(folder), std::move(names)}));
}

Status FolderListing::write_entries(json::Writer& w) const {
  const Opened& in = *opened_;
  ListingContext context{in.path, in.active_root, nullptr};
  std::size_t chunks = chunk_count(in.names.size());
  std::size_t per_chunk = (in.names.size() + chunks - 1) / chunks;
  w.reserve(std::min(in.names.size(), per_chunk) * (in.path.size() + kJsonBytesPerEntry));
  w.begin_array();
  // The first run is written here; each other run into its own array, appended after it.
  std::vector<std::string> parts(chunks);
  std::vector<Status> written(chunks);
  in_chunks(in.names.size(), chunks, [&](std::size_t begin, std::size_t end, std::size_t chunk) {
    json::Writer own;
    json::Writer& writer = chunk == 0 ? w : own;
    if (chunk != 0) {
      writer.reserve((end - begin) * (in.path.size() + kJsonBytesPerEntry));
      writer.begin_array();
    }
    for (std::size_t i = begin; i < end && written[chunk]; ++i) {
      if (auto entry = entry_of(context, in.folder, in.names.name(i), in.names.view(i))) {
        written[chunk] = json::write_with(writer, *entry);
      }
    }
    if (chunk != 0) {
      writer.end_array();
      parts[chunk] = std::move(writer).take();
    }
  });
  for (auto& status : written) QX_TRY_VOID(status);
  for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
    std::string_view items = std::string_view(parts[chunk]).substr(1, parts[chunk].size() - 2);
    if (!items.empty()) w.written(items);
  }
  w.end_array();
  return {};
}

Result<DirectoryReadResult> read_plugin_directory(const std::string& path,
                                                  const std::optional<std::string>& active_workspace_root) {
  DirectoryReadResult result;
  ListingSink sink{
      [&](FileEntry&& entry) { result.entries.push_back(std::move(entry)); },
      [&](int error) {
        bool denied = error == EACCES || error == EPERM;
        result.failures.push_back({denied ? "permission-denied" : "io-error", io_error_text(error), std::nullopt});
      },
      [&](std::string item_path, std::string message) {
        result.failures.push_back({"io-error", std::move(message), to_utf8_lossy(item_path)});
      }};
  QX_TRY_VOID(list_folder(ListingContext{path, active_workspace_root, nullptr}, sink));
  return result;
}

void serialize_directory_read_failure(json::Writer& w, const DirectoryReadFailure& failure) {
  w.begin_object();
  w.key("code");
  w.string(failure.code);
  w.key("message");
  w.string(failure.message);
  w.key("path");
  if (failure.path) {
    w.string(*failure.path);
  } else {
    w.null();
  }
  w.end_object();
}

}  // namespace quorex::files
