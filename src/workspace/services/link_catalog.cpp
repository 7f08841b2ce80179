/*
 * Builds a searchable catalog of a bundle's active members, caches it for the whole process, and
 * marks which top-level files the hide globs cover. A read takes the bundle's generation and
 * revision first, returns the cached catalog if both match, and otherwise lists the members and
 * builds a new one. Texts are packed into one string and addressed by offset, and the sorted
 * orders are made once that string is complete. The hidden marks sit in the shared catalog under
 * its own mutex, separate from the cache's.
 */
#include "workspace/services/link_catalog.h"

#include <fnmatch.h>

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <unordered_map>

#include "core/unicode.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "workspace/computations/member_paths.h"
#include "workspace/services/link_search.h"

namespace quorex::workspace {

namespace {

namespace fs = folder_store;
using Member = fs::structured::StructuredMember;

// Appends a text to the store, or finds it at the start or end of a text already there.
CatalogText store_text(std::string& text, std::string_view value, std::initializer_list<CatalogText> near) {
  // With `docs/Note.md` held at 0, `Note.md` is found as its ending and becomes the span at 5 with
  // size 7. An empty value is a prefix of whatever is held, so it adds nothing when a span is
  // offered.
  for (const CatalogText& span : near) {
    std::string_view held = std::string_view(text).substr(span.at, span.size);
    if (held.starts_with(value)) return {span.at, static_cast<std::uint32_t>(value.size())};
    if (held.ends_with(value)) {
      return {static_cast<std::uint32_t>(span.at + span.size - value.size()), static_cast<std::uint32_t>(value.size())};
    }
  }
  // The offset has to be taken before the append. Spans are kept instead of views because growing
  // the string may move its characters.
  CatalogText span{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(value.size())};
  text += value;
  return span;
}

// `note.tar.gz` gives 8, cutting only the last extension. `.env` gives 4, since a dot at the start
// begins the name, and a directory `v1.2` also keeps all 4 bytes.
std::uint32_t label_size_of(std::string_view basename, bool is_dir) {
  if (is_dir) return static_cast<std::uint32_t>(basename.size());
  auto dot = basename.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return static_cast<std::uint32_t>(basename.size());
  return static_cast<std::uint32_t>(dot);
}

CatalogPtr build_catalog(const std::vector<Member>& rows, std::string store_generation, std::int64_t commit_revision) {
  auto catalog = std::make_shared<BundleCatalog>();
  catalog->store_generation = std::move(store_generation);
  catalog->commit_revision = commit_revision;
  std::string& text = catalog->text;
  for (const auto& m : rows) {
    if (m.lifecycle != fs::structured::MemberLifecycle::Active) continue;
    CatalogMember c;
    c.id = m.member_id;
    c.is_dir = m.member_kind == fs::structured::MemberKind::Directory;
    std::string relative = m.relative_path;
    // Works on a copy, so `stored` keeps the separators of the catalog row.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string_view trimmed = relative;
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    // Order matters from here: each text is offered the spans made before it. For a file
    // `docs/Note.md`, only that path and `docs/note.md` are appended, 24 bytes in all, and the
    // other five spans point into them.
    c.stored = store_text(text, m.relative_path, {});
    c.relative = store_text(text, trimmed, {c.stored});
    c.basename = store_text(text, m.basename, {c.relative, c.stored});
    c.label_size = label_size_of(m.basename, c.is_dir);
    const std::string lower_stored = to_lower_full(m.relative_path);
    c.lower_stored = store_text(text, lower_stored, {c.stored});
    c.lower_relative = trimmed == m.relative_path ? c.lower_stored
                                                  : store_text(text, to_lower_full(trimmed), {c.relative, c.lower_stored});
    c.lower_basename = store_text(text, to_lower_full(m.basename), {c.basename, c.lower_relative, c.lower_stored});
    // The label is lower-cased from the original bytes, not cut from `lower_basename`, because
    // lower-casing can change a text's length in bytes and `label_size` counts the original ones.
    c.lower_label = c.label_size == m.basename.size()
                        ? c.lower_basename
                        : store_text(text, to_lower_full(std::string_view(m.basename).substr(0, c.label_size)),
                                     {c.lower_basename, c.basename});
    catalog->members.push_back(c);
  }
  // Nothing is appended to the text from here on, so the views compared by the sorts stay valid.
  const auto& members = catalog->members;
  auto& by_name = catalog->by_name;
  by_name.resize(members.size());
  for (std::uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  std::stable_sort(by_name.begin(), by_name.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto la = catalog->view(members[a].lower_basename), lb = catalog->view(members[b].lower_basename);
    if (la != lb) return la < lb;
    // Names that differ only in case are ordered by their exact bytes; identical names stay in
    // catalog order.
    return catalog->view(members[a].basename) < catalog->view(members[b].basename);
  });
  for (std::uint32_t i = 0; i < members.size(); ++i) {
    const auto relative = catalog->view(members[i].relative);
    // A relative path without `/` lies directly in the root. An empty one, from a stored path of
    // nothing but separators, is left out.
    if (!members[i].is_dir && !relative.empty() && relative.find('/') == std::string_view::npos) {
      catalog->top_files.push_back(i);
    }
  }
  auto& by_label = catalog->top_by_label;
  by_label.resize(catalog->top_files.size());
  for (std::uint32_t i = 0; i < by_label.size(); ++i) by_label[i] = i;
  std::stable_sort(by_label.begin(), by_label.end(), [&](std::uint32_t a, std::uint32_t b) {
    // Takes two steps: the sorted value is a position in `top_files`, which in turn holds the
    // index into `members`.
    return catalog->view(members[catalog->top_files[a]].lower_label) <
           catalog->view(members[catalog->top_files[b]].lower_label);
  });
  return catalog;
}

// The catalogs last read, by workspace id and bundle; one is read again when its bundle's
// generation or commit revision has moved, as every member change raises the revision.
class CatalogCache {
 public:
  CatalogPtr find(const std::string& key, const std::string& generation, std::int64_t revision) {
    std::lock_guard lock(mutex_);
    auto found = catalogs_.find(key);
    // A stale catalog counts as a miss but stays in the map until `keep` replaces it.
    if (found == catalogs_.end() || found->second->store_generation != generation ||
        found->second->commit_revision != revision) {
      return nullptr;
    }
    return found->second;
  }
  void keep(const std::string& key, CatalogPtr catalog) {
    std::lock_guard lock(mutex_);
    // A new key arriving when 256 catalogs are held empties the map; replacing a held key does
    // not. Searches still using a dropped catalog keep it alive through their shared pointer.
    if (catalogs_.size() >= kMaxCatalogs && !catalogs_.contains(key)) catalogs_.clear();
    catalogs_[key] = std::move(catalog);
  }

 private:
  static constexpr std::size_t kMaxCatalogs = 256;
  std::mutex mutex_;
  std::unordered_map<std::string, CatalogPtr> catalogs_;
};

CatalogCache& catalog_cache() {
  static CatalogCache cache;
  return cache;
}

bool glob_matches(const std::string& glob, const std::string& text, bool fold) {
  return ::fnmatch(glob.c_str(), text.c_str(), fold ? FNM_CASEFOLD : 0) == 0;
}

bool is_hidden(const HiddenGlobs& globs, const std::string& root, std::string_view relative, const std::string& basename) {
  std::string path = workspace_absolute_path(root, relative);
  // A backslash in the absolute path turns on case-insensitive matching for both glob lists. This
  // has to be tested before the next line replaces the backslashes.
  const bool fold = path.find('\\') != std::string::npos;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (const auto& glob : globs.names) {
    if (glob_matches(glob, basename, fold)) return true;
  }
  for (const auto& glob : globs.paths) {
    if (glob_matches(glob, path, fold)) return true;
  }
  return false;
}

}  // namespace

Result<CatalogPtr> read_catalog(fs::WorkspaceAccess& access, const std::string& root) {
  return fs::with_workspace_reader(
      access, root, [](sqlite::Database& db, const WorkspaceDescriptor& descriptor) -> Result<CatalogPtr> {
        // Read before the members, so a change committed in between reads them again next time.
        auto state = db.query_row<std::string, std::int64_t>(
            "SELECT store_generation, commit_revision FROM workspace_state WHERE singleton = 1");
        const std::string key = descriptor.workspaceId + '\n' + descriptor.storageRoot;
        if (state) {
          if (auto held = catalog_cache().find(key, std::get<0>(*state), std::get<1>(*state))) return held;
        }
        auto members = fs::structured::list_structured_folder_members(db);
        if (!members) return fail(fs::structured::structured_error_text(members.error()));
        // Without a state row there is no revision to compare later, so this catalog is returned
        // but not cached.
        if (!state) return build_catalog(*members, {}, 0);
        CatalogPtr catalog = build_catalog(*members, std::get<0>(*state), std::get<1>(*state));
        catalog_cache().keep(key, catalog);
        return catalog;
      });
}

std::shared_ptr<const std::vector<bool>> hidden_marks(const BundleCatalog& catalog, const HiddenGlobs& globs,
                                                      const std::string& root) {
  // The lock is held while the marks are computed, so a second search with the same globs waits
  // and then reuses them.
  std::lock_guard lock(catalog.hidden_mutex);
  auto& held = catalog.hidden;
  // `marks` is tested too because an unused slot has empty globs and an empty root, which could
  // equal the arguments while there is no result to return.
  if (held.marks && held.globs == globs && held.root == root) return held.marks;
  auto marks = std::make_shared<std::vector<bool>>(catalog.top_files.size());
  // Without globs the marks stay all false and no path is built.
  if (!globs.names.empty() || !globs.paths.empty()) {
    for (std::size_t i = 0; i < catalog.top_files.size(); ++i) {
      const CatalogMember& m = catalog.members[catalog.top_files[i]];
      (*marks)[i] = is_hidden(globs, root, catalog.view(m.relative), std::string(catalog.view(m.basename)));
    }
  }
  // One result is held, so searches alternating between two glob sets compute the marks each time.
  // Callers holding the previous marks keep their own vector.
  held = {globs, root, marks};
  return marks;
}


}  // namespace quorex::workspace
