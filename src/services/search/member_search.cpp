/*
 * Finds the workspace folder members that lie inside a search's root and pass its tests, for
 * run_search to merge with the walked hits. search_workspace_members reads one folder's catalog at
 * a time, gathers tags, ratings and calendar values by member id, then puts the active members
 * through the path rules, the date range, the filter tree and the text matcher in that order.
 * Catalog paths do not come through the walker, so the hidden, system and ignore rules are applied
 * here too. An unreadable catalog or member file is left out without failing the search.
 */
#include "services/search/member_search.h"

#include <algorithm>
#include <map>

#include "core/file_bytes.h"
#include "core/utf8.h"
#include "folder_store/folder_registry.h"
#include "folder_store/workspace_access/search_readers.h"
#include "services/search/gitignore.h"
#include "services/search/system_paths.h"

namespace quorex::search {

namespace {

namespace structured = folder_store::structured;
using platform::Follow;

constexpr std::size_t kIgnoreFileLimit = std::size_t{8} << 20;

// `path` is `root` or, when `recursive`, lies below it (component-wise).
bool inside(std::string_view path, std::string_view root, bool recursive) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (path == root) return true;
  if (!recursive) return false;
  if (root == "/") return path.starts_with("/");
  // The slash test keeps a mere text prefix out: below "/a/b", the path "/a/bc" has 'c' at index 4
  // and fails, while "/a/b/c" has '/' there and passes.
  return path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/';
}

// Backslashes in the stored relative path become slashes and outer slashes go, so "/w/" with
// "\sub\x.txt" gives "/w/sub/x.txt". An empty relative path gives the folder itself.
std::string member_path(std::string_view folder, const std::string& relative) {
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
  std::string r = relative;
  std::replace(r.begin(), r.end(), '\\', '/');
  std::string_view rv(r);
  while (!rv.empty() && rv.front() == '/') rv.remove_prefix(1);
  while (!rv.empty() && rv.back() == '/') rv.remove_suffix(1);
  std::string out(folder);
  if (!rv.empty()) {
    out += '/';
    out += rv;
  }
  return out;
}

// Looks at the components of the whole path it is given, the folders above the search root
// included; "." and ".." do not count as hidden.
bool has_hidden_component(std::string_view path) {
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part.front() == '.' && part != "." && part != "..") return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

std::string parent_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Each `.gitignore` from the member's folder up to the root, alone; only ignoring counts.
bool ignored_by_gitignore(const std::string& path, bool is_dir, std::string_view root) {
  std::string root_text(root);
  while (root_text.size() > 1 && root_text.back() == '/') root_text.pop_back();
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  std::string folder = parent_of(path);
  while (true) {
    auto text = read_file_bytes(folder + (folder == "/" ? "" : "/") + ".gitignore", kIgnoreFileLimit);
    if (text) {
      // The text after base + 1 is the path relative to this folder: for "/a/b/c.txt" the folder
      // "/a" has base 2 and yields "b/c.txt". The folder "/" needs base 0, as its own slash is the
      // separator.
      const std::size_t base = folder == "/" ? 0 : folder.size();
      if (IgnoreFile::parse(*text).match(std::string_view(path).substr(base + 1), name, is_dir) ==
          IgnoreVerdict::Ignore) {
        return true;
      }
    }
    // Stopping at "/" as well ends the climb when root_text is not among the parents, for
    // parent_of("/") is "/" again.
    if (folder == root_text || folder == "/") return false;
    folder = parent_of(folder);
  }
}

}  // namespace

bool in_date_range(const SearchQuery& query, const files::FileEntry& entry) {
  if (!query.dateFromMs && !query.dateToMs) return true;
  const auto& time = query.dateField == DateField::Created ? entry.created : entry.modified;
  // An entry without the chosen time cannot be placed in the range and drops out once a bound is
  // set. Both bounds are inclusive.
  if (!time) return false;
  if (query.dateFromMs && *time < *query.dateFromMs) return false;
  if (query.dateToMs && *time > *query.dateToMs) return false;
  return true;
}

Result<std::vector<SearchHit>> search_workspace_members(const MemberSearch& search, const folder_store::FolderStore& store) {
  auto paths = folder_store::list_structured_folder_paths(store);
  if (!paths) return fail(paths.error().message());
  auto access = folder_store::require_workspace_access(store);
  if (!access) return std::vector<SearchHit>{};
  const SearchQuery& query = search.query;
  std::vector<SearchHit> hits;
  for (const std::string& folder : *paths) {
    if (search.cancel->load()) break;
    if (!inside(folder, search.root.path, search.root.recursive)) continue;
    auto catalog = folder_store::read_workspace_search_catalog(**access, folder);
    if (!catalog) continue;

    std::map<Uuid, std::vector<std::string>> tags;
    std::map<Uuid, double> ratings;
    std::map<Uuid, std::pair<std::int64_t, bool>> calendars;
    for (const auto& assignment : catalog->tag_assignments) tags[assignment.member_id].push_back(assignment.tag_id.to_string());
    for (const auto& scalar : catalog->global_scalars) {
      const auto& v = scalar.value;
      if (scalar.global_slot == structured::GlobalSlot::Rating) {
        if (v.real_value) {
          ratings[scalar.member_id] = *v.real_value;
        } else if (v.integer_value) {
          ratings[scalar.member_id] = static_cast<double>(*v.integer_value);
        }
      } else if (scalar.global_slot == structured::GlobalSlot::Calendar && v.unix_ms_value) {
        calendars[scalar.member_id] = {*v.unix_ms_value, v.include_time.value_or(false)};
      }
    }
    // The slot flags tell which properties the folder has, apart from whether a member holds a
    // value; they are copied for each member tested below and its own values filled in.
    GlobalPropertyValues slots;
    for (const auto& property : catalog->properties) {
      slots.has_tags_slot = slots.has_tags_slot || property.property_kind == structured::PropertyKind::Tags;
      slots.has_rating_slot = slots.has_rating_slot || property.property_kind == structured::PropertyKind::Rating;
      slots.has_calendar_slot =
          slots.has_calendar_slot || property.property_kind == structured::PropertyKind::Calendar;
    }

    for (const auto& member : catalog->members) {
      if (member.lifecycle != structured::MemberLifecycle::Active) continue;
      const std::string path = member_path(folder, member.relative_path);
      // The status of the path itself shows that it still exists and gives the kind for the ignore
      // rules, so a link to a folder is not tested as a directory. The followed status below
      // describes the entry, and a link whose target is gone fails there.
      auto own = platform::file_status(path, Follow::no);
      if (!own) continue;
      if (!query.includeHidden && has_hidden_component(path)) continue;
      if (search.root.home && !query.includeSystem && is_skipped_system_path(path, *search.root.home)) continue;
      if (query.respectGitignore &&
          ignored_by_gitignore(path, own->kind == platform::FileKind::directory, search.root.path)) {
        continue;
      }
      auto followed = platform::file_status(path, Follow::yes);
      if (!followed) continue;
      files::FileEntry entry = make_search_entry(path, *followed, search.structured, true);
      // The query's date range holds for members as for walked entries.
      if (!in_date_range(query, entry)) continue;
      GlobalPropertyValues values = slots;
      if (auto t = tags.find(member.member_id); t != tags.end()) values.tags = t->second;
      if (auto r = ratings.find(member.member_id); r != ratings.end()) values.rating = r->second;
      if (auto c = calendars.find(member.member_id); c != calendars.end()) values.calendar = c->second;
      if (!filter_group_matches(search.conditions, search.logic, entry, &values)) continue;
      std::optional<SearchMatchPreview> preview;
      if (search.has_text) {
        if (search.matchers.content) {
          // Ordinary folders and links both have is_file false, so they are left out before
          // search_file_content is called.
          if (!entry.is_file || entry.is_dir) continue;
          auto found = search_file_content(*search.matchers.content, path);
          if (!found || !*found) continue;
          preview = std::move(**found);
        } else if (search.matchers.name && !name_matches(*search.matchers.name, entry.name)) {
          continue;
        }
      }
      hits.push_back(SearchHit{std::move(entry), std::move(preview)});
    }
  }
  return hits;
}

}  // namespace quorex::search
