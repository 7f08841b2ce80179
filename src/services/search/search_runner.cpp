/*
 * Runs one file search from query to sorted, duplicate-free result. run_search settles the
 * conditions, resolves the root, decides whether the disk must be walked and whether workspace
 * members are needed, builds the matchers once and hands them to both passes. walk tests what the
 * walker yields and keeps the hits; the member pass adds those that need global property values.
 * Both passes build entries with make_search_entry and share the cancel flag, and the walked hit
 * is kept when both find the same path.
 */
#include "services/search/search_runner.h"

#include <algorithm>
#include <map>

#include "core/unicode.h"
#include "core/utf8.h"
#include "folder_store/workspace_access/result_order.h"
#include "formula/engine/collection_steps.h"
#include "platform/known_folders.h"
#include "services/files/file_entry.h"
#include "services/files/path_argument.h"
#include "services/search/filter_evaluation.h"
#include "services/search/matchers.h"
#include "services/search/member_search.h"
#include "services/search/system_paths.h"
#include "services/search/walker.h"

namespace quorex::search {

namespace {

using platform::FileKind;
using platform::Follow;

bool has_text(const std::string& text) { return !trim_unicode_space(text).empty(); }

// Paths that differ in the kind of slash share one key, so "/a\b" and "/a/b" count as one hit.
std::string hit_key(const std::string& path) {
  std::string key = path;
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// Whether file properties alone could satisfy the top level of the filter.
std::string last_component(const std::string& path) {
  std::string_view view(path);
  while (view.size() > 1 && view.back() == '/') view.remove_suffix(1);
  std::size_t slash = view.rfind('/');
  return std::string(slash == std::string_view::npos ? view : view.substr(slash + 1));
}

struct Walked {
  std::vector<SearchHit> hits;
  bool truncated = false;
};

Result<Walked> walk(const SearchQuery& query, const SearchRoot& root, const SearchMatchers& matchers,
                    const std::vector<filter::FilterNode>& conditions, filter::FilterLogic logic,
                    const CancelFlag& cancel, const StructuredPaths& structured) {
  WalkOptions options;
  options.skip_hidden = !query.includeHidden;
  options.git_ignore = query.respectGitignore;
  // The root is depth 0, so 1 yields its direct entries and enters none of them.
  if (!root.recursive) options.max_depth = 1;
  if (root.home && !query.includeSystem) {
    // The closure holds its own copy of the home path. A folder it refuses is not entered, so the
    // whole subtree is spared.
    options.keep = [home = *root.home](std::string_view path, bool) { return !is_skipped_system_path(path, home); };
  }
  const std::uint64_t limit = query.maxResults.value;
  const bool dated = query.dateFromMs || query.dateToMs;
  Walked walked;
  Walker walker(root.path, std::move(options));
  while (const WalkEntry* item = walker.next()) {
    if (cancel->load(std::memory_order_relaxed)) {
      walked.truncated = true;
      break;
    }
    std::optional<platform::FileStatus> status;
    auto read_status = [&] {
      auto read = platform::file_status(item->path, Follow::no);
      if (read) status = *read;
      return read.has_value();
    };
    if (dated) {
      // Skipping an entry in this loop drops just that hit: the walker has already decided whether
      // to enter the folder, so what lies below is still tested.
      if (!read_status()) continue;
      files::FileEntry times;
      times.created = files::unix_ms(status->created);
      times.modified = files::unix_ms(status->modified);
      if (!in_date_range(query, times)) continue;
    }
    const std::string_view name = item->name();
    if (name.empty() || !is_valid_utf8(name)) continue;
    // Below a folder whose name is not text the path is not text either: such hits are left out.
    if (!is_valid_utf8(item->path)) continue;
    std::optional<SearchMatchPreview> preview;
    if (matchers.name) {
      if (!name_matches(*matchers.name, name)) continue;
    } else if (matchers.content) {
      const bool package = item->kind == FileKind::directory && files::has_bundle_extension(name);
      if (item->kind == FileKind::symlink || (item->kind == FileKind::directory && !package)) continue;
      auto found = search_file_content(*matchers.content, item->path);
      // A file that cannot be read counts as no match, so one failure does not end the search.
      if (!found || !*found) continue;
      preview = std::move(**found);
    }
    // The status is read this late so that entries refused by name or content cost no lookup; a
    // date test has filled it already.
    if (!status && !read_status()) continue;
    files::FileEntry entry = make_search_entry(item->path, *status, structured, false);
    if (!filter_group_matches(conditions, logic, entry, nullptr)) continue;
    walked.hits.push_back(SearchHit{std::move(entry), std::move(preview)});
    // Reaching the limit sets truncated without looking for a further match: with maxResults 2 the
    // second hit ends the walk. 0 lifts the limit.
    if (limit != 0 && walked.hits.size() >= limit) {
      walked.truncated = true;
      break;
    }
  }
  return walked;
}

}  // namespace

Result<SearchRoot> resolve_search_root(const SearchQuery& query) {
  if (std::holds_alternative<filter::scope::Home>(query.scope)) {
    auto home = platform::known_folder(platform::KnownFolder::Home);
    if (!home || home->empty()) return fail(std::string("Could not resolve user home"));
    auto status = platform::file_status(home->string(), Follow::yes);
    if (!status || status->kind != FileKind::directory) return fail(std::string("User home is not a directory"));
    return SearchRoot{home->string(), true, home->string()};
  }
  const auto [path, recursive] = std::visit(
      [](const auto& scope) -> std::pair<std::string, bool> {
        // A scope without a path member gives an empty path, which the checks below refuse.
        if constexpr (requires { scope.path; }) {
          return {scope.path, scope.recursive};
        } else {
          return {std::string(), true};
        }
      },
      static_cast<const filter::SearchScope::Base&>(query.scope));
  QX_TRY_VOID(files::check_path_text(path));
  // A relative path names no folder the user chose.
  if (path.empty() || path.front() != '/') return fail(std::string("Directory does not exist"));
  auto status = platform::file_status(path, Follow::yes);
  if (!status) return fail(std::string("Directory does not exist"));
  if (status->kind != FileKind::directory) return fail(std::string("Path is not a directory"));
  return SearchRoot{path, recursive, std::nullopt};
}

files::FileEntry make_search_entry(const std::string& path, const platform::FileStatus& status,
                                   const StructuredPaths& structured, bool followed) {
  files::FileEntry entry;
  std::string name = last_component(path);
  // A name that is not UTF-8 becomes empty, while the path is converted with losses, so both
  // fields stay valid text.
  entry.name = is_valid_utf8(name) ? std::move(name) : std::string();
  entry.path = to_utf8_lossy(path);
  files::PathLinkInfo link;
  // With followed set, the status speaks of the target, so its kind cannot show a link and the
  // path itself has to be asked.
  if (followed || status.kind == FileKind::symlink) link = files::read_symlink_info(path);
  const bool package = files::has_bundle_extension(entry.name);
  const bool directory = status.kind == FileKind::directory;
  // At most one of the two flags is set: a link is neither folder nor file, and a package, which
  // is a folder with a bundle extension, counts as a file.
  entry.is_dir = directory && !link.is_symlink && !package;
  entry.is_file = !link.is_symlink && (!directory || package);
  if (entry.is_dir) {
    std::string trimmed = entry.path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    entry.is_workspace = structured.contains(entry.path) || structured.contains(trimmed);
  }
  entry.is_symlink = link.is_symlink;
  entry.symlink_target = std::move(link.symlink_target);
  entry.symlink_broken = link.symlink_broken;
  entry.size = status.size;
  entry.created = files::unix_ms(status.created);
  entry.modified = files::unix_ms(status.modified);
  return entry;
}

Result<SearchFilesResult> run_search(const SearchQuery& query, const CancelFlag& cancel,
                                     const StructuredPaths& structured,
                                     const std::shared_ptr<folder_store::FolderStore>& store) {
  if (query.target == SearchTarget::Content && query.mode == SearchMode::Glob) {
    return fail(std::string("Glob patterns are not supported for content search"));
  }
  const auto conditions = select_search_conditions(query.filterGroup.children);
  const auto logic = query.filterGroup.logic;
  const bool text = has_text(query.text);
  // With neither text nor a condition there is nothing to look for, and the empty answer comes
  // before the root is resolved, so a bad path raises no error here.
  if (!text && conditions.empty()) return SearchFilesResult{};
  const SearchRoot root = QX_TRY(resolve_search_root(query));

  bool walk_needed = text;
  if (!text) {
    const std::vector<bool> covered = formula::collect_file_field_coverage(conditions);
    const auto is_set = [](bool flag) { return flag; };
    // With Or, one condition that file fields cover is enough to give walked hits; with And, one
    // uncovered condition defeats them all. For coverage {true, false} Or walks and And does not.
    walk_needed = logic == filter::FilterLogic::Or ? std::any_of(covered.begin(), covered.end(), is_set)
                                                   : std::all_of(covered.begin(), covered.end(), is_set);
  }
  const bool uses_globals = std::any_of(conditions.begin(), conditions.end(), uses_global_property);

  const SearchMatchers matchers = QX_TRY(build_search_matchers(query, text));
  Walked walked;
  if (walk_needed) walked = QX_TRY(walk(query, root, matchers, conditions, logic, cancel, structured));

  std::vector<SearchHit> hits;
  // Shared by both loops below: emplace reports second as false for a key already taken, and the
  // later hit is skipped.
  std::map<std::string, bool> keys;
  for (SearchHit& hit : walked.hits) {
    if (!keys.emplace(hit_key(hit.entry.path), true).second) continue;
    hits.push_back(std::move(hit));
  }
  if (uses_globals) {
    if (cancel->load()) return SearchFilesResult{std::move(hits), 0, true};
    if (store) {
      MemberSearch search{query, root, conditions, logic, matchers, text, structured, cancel};
      for (SearchHit& hit : QX_TRY(search_workspace_members(search, *store))) {
        if (!keys.emplace(hit_key(hit.entry.path), true).second) continue;
        hits.push_back(std::move(hit));
      }
    }
  }
  // Member hits are appended behind the walked ones, so the merged list is sorted as a whole.
  folder_store::sort_search_hits(hits, [](const SearchHit& hit) -> std::string_view { return hit.entry.path; });
  SearchFilesResult result;
  // Read before the move below, which takes the elements out of hits.
  result.totalMatches = hits.size();
  result.files = std::move(hits);
  result.truncated = walked.truncated;
  return result;
}

}  // namespace quorex::search
