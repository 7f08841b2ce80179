/*
 * Builds wiki-link suggestions, resolves a typed link to one entry, and searches one folder's
 * members as relation targets. Both link calls gather the registered folders with their catalogs,
 * then find the folder that holds the current file. Search orders the folders, keeps matches up to
 * the limit and turns them into candidates; resolve sorts matches into groups of falling priority
 * and answers from the first that is not empty. The helper views borrow text and members from the
 * gathered folders, so that vector must stay unchanged and alive while they are used.
 */
#include "workspace/services/link_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "core/unicode.h"
#include "folder_store/folder_registry.h"
#include "folder_store/transitions/transition_steps.h"
#include "folder_store/workspace_access/workspace_runtime.h"
#include "folder_store/workspace_data/folder_members.h"
#include "workspace/services/workspace_moves.h"
#include "json/writer.h"
#include "services/preferences/config_store.h"
#include "workspace/computations/member_paths.h"
#include "workspace/services/link_catalog.h"

namespace quorex::workspace {

namespace {

namespace fs = folder_store;

// Follows symbolic links, so a link to a directory counts. A failed stat reads as false, which is
// how a missing root becomes unavailable rather than an error.
bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reduces a folder-store error to its message so that QX_TRY can pass it up as this layer's
// Result; a success value is moved out of the argument.
template <class T>
Result<T> profile_answer(fs::ProfileResult<T>&& result) {
  if (!result) return fail(result.error().message());
  return std::move(*result);
}

// "docs/a.md" gives "docs"; a path without a slash gives an empty string.
std::string parent_of(std::string_view relative) {
  auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

// The text a link uses inside its workspace. A folder "docs" gives "docs/", a file "docs/a.md"
// labelled "a" gives "docs/a", and the root gives an empty string.
std::string relative_target(const WikiLinkEntry& e) {
  if (e.isDir) return e.relativePath.empty() ? std::string() : e.relativePath + "/";
  std::string parent = parent_of(e.relativePath);
  return parent.empty() ? e.label : parent + "/" + e.label;
}

// A file shows its full relative path here, not its label, so files that share a label can still
// be told apart.
std::string tooltip_of(const WikiLinkEntry& e) {
  return e.workspaceName + "/" + (e.isDir ? relative_target(e) : e.relativePath);
}

std::string_view icon_of(bool is_dir) { return is_dir ? "brenmoor-mono:folder" : "brenmoor-mono:file-outline"; }

std::string trimmed_text(std::string_view text) { return std::string(trim_unicode_space(text)); }

// No limit means 20, and 500 becomes 100. Zero stays zero: a link search then keeps nothing and
// reports "notFound".
std::uint64_t limit_of(const std::optional<json::Usize>& limit) { return limit ? std::min<std::uint64_t>(limit->value, 100) : 20; }

HiddenGlobs hidden_globs() {
  auto config = preferences::load_app_config();
  std::vector<std::string> globs = config ? config->explorer.hidden_file_globs : std::vector<std::string>{".DS_Store"};
  HiddenGlobs out;
  std::unordered_set<std::string> seen;
  for (const auto& glob : globs) {
    std::string text = trimmed_text(glob);
    if (text.empty() || !seen.insert(text).second) continue;
    (text.find_first_of("/\\") == std::string::npos ? out.names : out.paths).push_back(text);
  }
  return out;
}

// Works on the text alone without touching the disk. Resolve passes both sides of its folder
// comparison through here, so they are normalised alike.
std::string parent_path_text(const std::string& path) {
  return std::filesystem::path(path).parent_path().lexically_normal().native();
}

// One listed Workspace Folder with its catalog.
struct Space {
  std::string id;
  std::string root;
  std::string name;
  // Folded once here, because search both sorts and matches on it.
  std::string lower_name;
  // Whether the root was a directory when the folders were gathered; it is not checked again while
  // a request runs.
  bool available = false;
  // Member pointers and string views used during a request point into this catalog.
  CatalogPtr catalog;
};

// The link entries: the registered Workspace Folders in listing order, each root with its
// member entries read in place from its catalog; a root that cannot be summarised is left out.
Result<std::vector<Space>> gather_wiki_link_entries(const fs::FolderStore& store) {
  auto roots = QX_TRY(profile_answer(fs::list_structured_folder_roots(store)));
  std::vector<Space> spaces;
  // Returns before workspace access is asked for, so having no registered folders gives an empty
  // answer and not an access error.
  if (roots.empty()) return spaces;
  auto access = QX_TRY(fs::require_workspace_access(store));
  for (const auto& root : roots) {
    if (!root.summary) {
      fs::transitions::log_warning("Wiki links left out " + root.root_path + ": " + root.summary.error().message());
      continue;
    }
    Space space{root.summary->folder_id.to_string(), root.root_path, root.summary->name,
                to_lower_full(root.summary->name), is_directory(root.root_path), nullptr};
    // A catalog that cannot be read fails the whole request, unlike a missing summary, which
    // merely skips its root. It is read for unavailable roots too, so their entries can still be
    // offered and marked.
    space.catalog = QX_TRY(read_catalog(*access, root.root_path));
    spaces.push_back(std::move(space));
  }
  return spaces;
}

// The folder name serves as both basename and label, and the empty relative path marks the entry
// as the root.
WikiLinkEntry root_entry(const Space& s) { return {s.id, s.root, s.name, "", s.name, s.name, s.available, true}; }

WikiLinkEntry member_entry(const Space& s, const CatalogMember& m) {
  const BundleCatalog& c = *s.catalog;
  return {s.id, s.root, s.name, std::string(c.view(m.relative)), std::string(c.view(m.basename)),
          std::string(c.label(m)), s.available, m.is_dir};
}

// The Workspace Folder whose root holds `file`, the longest root text winning; the later of equals.
std::optional<std::string> current_workspace(const std::vector<Space>& spaces, const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  const Space* best = nullptr;
  for (const auto& s : spaces) {
    if (!path_has_component_prefix(*file, s.root)) continue;
    // With nested roots "/w" and "/w/a", the file "/w/a/x.md" belongs to "/w/a", since 4
    // characters beat 2.
    if (!best || s.root.size() >= best->root.size()) best = &s;
  }
  if (!best) return std::nullopt;
  return best->id;
}

// The files directly inside one root that a search may offer, walked in lower-cased label order.
struct VisibleFiles {
  const Space* space = nullptr;
  std::size_t order = 0;  // listing position
  // Indexed by position in the catalog's top_files, not by member index.
  std::shared_ptr<const std::vector<bool>> hidden;

  const BundleCatalog& catalog() const { return *space->catalog; }
  bool visible(std::uint32_t position) const { return !(*hidden)[position]; }
  // Goes through two tables: the position picks an entry of top_files, and that entry is the index
  // into members.
  const CatalogMember& member(std::uint32_t position) const {
    return catalog().members[catalog().top_files[position]];
  }
  // The visible files whose lower-cased label is `lower`, and of those the ones labelled `label`.
  std::pair<int, int> count_labels(std::string_view lower, std::string_view label) const {
    const auto& by_label = catalog().top_by_label;
    auto range = std::equal_range(by_label.begin(), by_label.end(), lower, LabelLess{this});
    int folded = 0, exact = 0;
    for (auto at = range.first; at != range.second; ++at) {
      if (!visible(*at)) continue;
      ++folded;
      if (catalog().label(member(*at)) == label) ++exact;
    }
    return {folded, exact};
  }
  struct LabelLess {
    const VisibleFiles* files;
    std::string_view key(std::uint32_t position) const {
      return files->catalog().view(files->member(position).lower_label);
    }
    // equal_range compares element with value and value with element, so both argument orders are
    // needed.
    bool operator()(std::uint32_t a, std::string_view b) const { return key(a) < b; }
    bool operator()(std::string_view a, std::uint32_t b) const { return a < key(b); }
  };
};

// What the shortest unambiguous target of a file directly inside its root is counted against:
// the roots (whose own target is empty) and the visible files of every root.
std::string shortest_file_target(const std::vector<VisibleFiles>& all, const VisibleFiles& own, const CatalogMember& m) {
  const std::string label(own.catalog().label(m));
  const std::string_view lower = own.catalog().view(m.lower_label);
  // folded counts matches that ignore case, exact those with the same case, and in_folder the
  // exact ones within the file's own workspace.
  int folded = 0, exact = 0, in_folder = 0;
  for (const auto& files : all) {
    auto [f, e] = files.count_labels(lower, label);
    if (label.empty()) ++e;  // the root's target
    folded += f;
    exact += e;
    if (files.space->id == own.space->id) in_folder += e;
  }
  // The file itself is visible and so counts once; a total of 1 means nothing else shares its
  // label, even ignoring case.
  if (folded == 1) return label;
  // "Plan" and "plan" in different places give folded 2 but exact 1 for either, so both keep their
  // bare label.
  if (exact == 1) return label;
  // The workspace name does not help when the clash is inside that workspace. If Plan.md and
  // Plan.txt are both labelled "Plan", the basename separates them.
  if (in_folder > 1) return own.space->name + "/" + std::string(own.catalog().view(m.basename));
  return own.space->name + "/" + label;
}

// A root (no member) or a member of one listed Workspace Folder, read in place.
struct EntryView {
  // Must not be null. The accessors return views into this folder's name or catalog; entry()
  // copies the text and may outlive both.
  const Space* space;
  const CatalogMember* member;

  std::string_view relative() const { return member ? space->catalog->view(member->relative) : std::string_view(); }
  std::string_view basename() const { return member ? space->catalog->view(member->basename) : space->name; }
  std::string_view label() const { return member ? space->catalog->label(*member) : space->name; }
  bool is_dir() const { return !member || member->is_dir; }
  WikiLinkEntry entry() const { return member ? member_entry(*space, *member) : root_entry(*space); }
  // Whether the workspace-relative target is `want`, without building it.
  bool target_is(std::string_view want) const {
    const std::string_view rel = relative();
    // A folder "docs" matches just "docs/": the length must be 4 + 1 and the last character a
    // slash. The root matches the empty text.
    if (is_dir()) return rel.empty() ? want.empty() : want.size() == rel.size() + 1 && want.starts_with(rel) && want.back() == '/';
    const auto slash = rel.rfind('/');
    const std::string_view name = label();
    if (slash == std::string_view::npos) return want == name;
    const std::string_view parent = rel.substr(0, slash);
    // For "docs/a.md" labelled "a", the target "docs/a" passes with 4 + 1 + 1 characters. The
    // length test comes first, which keeps the index of the slash in range.
    return want.size() == parent.size() + 1 + name.size() && want.starts_with(parent) && want[parent.size()] == '/' &&
           want.ends_with(name);
  }
};

bool contains(std::string_view text, std::string_view query) { return text.find(query) != std::string_view::npos; }

}  // namespace

// Offers roots and the files directly inside them. Members deeper down are not suggested here,
// though resolve_wiki_link can still reach them.
Result<WikiLinkSearchResult> search_wiki_links(const fs::FolderStore& store, const WikiLinkSearchRequest& request) {
  const HiddenGlobs globs = hidden_globs();
  const auto spaces = QX_TRY(gather_wiki_link_entries(store));
  const auto current = current_workspace(spaces, request.currentFilePath);
  const std::uint64_t limit = limit_of(request.limit);
  const std::string query = to_lower_full(trim_unicode_space(request.query));

  // Roots come first, then the current workspace, then by lower-cased workspace name and label;
  // equal keys keep listing order.
  std::vector<VisibleFiles> visible;
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    visible.push_back({&spaces[i], i, hidden_marks(*spaces[i].catalog, globs, spaces[i].root)});
  }
  // Listing position is the last key, so two folders do not compare equal and their order is the
  // same on every run.
  auto space_less = [&](const VisibleFiles* a, const VisibleFiles* b) {
    if (current) {
      const bool ac = a->space->id == *current, bc = b->space->id == *current;
      if (ac != bc) return ac;
    }
    if (a->space->lower_name != b->space->lower_name) return a->space->lower_name < b->space->lower_name;
    return a->order < b->order;
  };
  // Leaves out the listing position on purpose: folders that differ in nothing else form one
  // group, whose files are merged below.
  auto same_keys = [&](const VisibleFiles* a, const VisibleFiles* b) {
    return (!current || (a->space->id == *current) == (b->space->id == *current)) &&
           a->space->lower_name == b->space->lower_name;
  };
  // The pointers are taken after `visible` is complete, because a later push_back could move its
  // elements.
  std::vector<const VisibleFiles*> ordered;
  for (const auto& files : visible) ordered.push_back(&files);
  std::stable_sort(ordered.begin(), ordered.end(), space_less);

  struct Kept {
    const VisibleFiles* files;
    const CatalogMember* member;  // null for the root
  };
  // Roots and files share one limit. If enough roots match, no files are offered at all.
  std::vector<Kept> kept;
  for (const auto* files : ordered) {
    if (kept.size() >= limit) break;
    if (query.empty() || contains(files->space->lower_name, query)) kept.push_back({files, nullptr});
  }
  // Folders of equal sort keys interleave their files by label, so each such group is merged.
  for (std::size_t first = 0; first < ordered.size() && kept.size() < limit;) {
    // The sort has put folders with equal keys side by side, so the group is the half-open range
    // from first to last.
    std::size_t last = first + 1;
    while (last < ordered.size() && same_keys(ordered[first], ordered[last])) ++last;
    struct Cursor {
      const VisibleFiles* files;
      bool all;  // the workspace name holds the query
      // Index into top_by_label; once it equals that table's size, the cursor is used up.
      std::size_t at = 0;
    };
    std::vector<Cursor> cursors;
    for (std::size_t i = first; i < last; ++i) {
      cursors.push_back({ordered[i], query.empty() || contains(ordered[i]->space->lower_name, query)});
    }
    // Moves a cursor to the next visible file that matches, staying put if it is already on one. A
    // caller that has taken the current file must step past it first.
    auto settle = [&](Cursor& c) {
      const BundleCatalog& catalog = c.files->catalog();
      const auto& by_label = catalog.top_by_label;
      for (; c.at < by_label.size(); ++c.at) {
        const std::uint32_t position = by_label[c.at];
        if (!c.files->visible(position)) continue;
        const CatalogMember& m = c.files->member(position);
        if (c.all || contains(catalog.view(m.lower_label), query) || contains(catalog.view(m.lower_basename), query) ||
            contains(catalog.view(m.lower_relative), query)) {
          return;
        }
      }
    };
    // The merge below reads a cursor's position as a ready match, so all cursors have to be
    // settled before it starts.
    for (auto& c : cursors) settle(c);
    while (kept.size() < limit) {
      Cursor* next = nullptr;
      for (auto& c : cursors) {
        if (c.at >= c.files->catalog().top_by_label.size()) continue;
        if (!next) {
          next = &c;
          continue;
        }
        const auto& a = c.files->member(c.files->catalog().top_by_label[c.at]);
        const auto& b = next->files->member(next->files->catalog().top_by_label[next->at]);
        // Strictly less, so on a tie the earlier cursor wins and listing order holds. With cursors
        // at "beta", "alpha" and "alpha", the second is taken first, then the third if the second
        // has moved past "alpha".
        if (c.files->catalog().view(a.lower_label) < next->files->catalog().view(b.lower_label)) next = &c;
      }
      if (!next) break;
      kept.push_back({next->files, &next->files->member(next->files->catalog().top_by_label[next->at])});
      // Step past the file just taken, then settle, so that the cursor is again on a match or at
      // its end.
      ++next->at;
      settle(*next);
    }
    first = last;
  }

  WikiLinkSearchResult result;
  bool any_available = false;
  for (const auto& k : kept) any_available = any_available || k.files->space->available;
  // One candidate from a reachable folder is enough for "ready"; "unavailable" means that all kept
  // candidates lie in folders whose root is not a directory.
  result.state = kept.empty() ? "notFound" : any_available ? "ready" : "unavailable";
  result.candidates.reserve(kept.size());
  auto& unavailable = result.unavailableWorkspaceIds;
  for (const auto& k : kept) {
    const Space& s = *k.files->space;
    const WikiLinkEntry e = k.member ? member_entry(s, *k.member) : root_entry(s);
    // An id is listed once, in the order its first candidate appears, however many candidates the
    // folder has.
    if (!e.available && std::find(unavailable.begin(), unavailable.end(), e.workspaceId) == unavailable.end()) {
      unavailable.push_back(e.workspaceId);
    }
    // A root's target such as "Notes/" can be read back by resolve_wiki_link, which splits it into
    // the workspace name "Notes" and an empty rest that matches the root.
    std::string target = k.member ? shortest_file_target(visible, *k.files, *k.member) : e.workspaceName + "/";
    const std::string parent = parent_of(e.relativePath);
    std::string subtitle =
        target == e.label || parent.empty() ? e.workspaceName : e.workspaceName + " \u00b7 " + parent;
    result.candidates.push_back({workspace_absolute_path(e.rootPath, e.relativePath), std::move(target), e.label,
                                 std::move(subtitle), std::string(icon_of(e.isDir)), tooltip_of(e),
                                 e.available ? "available" : "unavailable"});
  }
  return result;
}

// Does not apply the hidden-file globs, so a link to a file that search leaves out can still
// resolve.
Result<WikiLinkResolveResult> resolve_wiki_link(const fs::FolderStore& store, const WikiLinkResolveRequest& request) {
  const std::string t = trimmed_text(request.target);
  std::optional<WikiLinkEntry> chosen_one;
  std::size_t chosen = 0;
  // An empty target or one relative to the current file is answered "notFound" without reading any
  // catalog.
  if (!(t.empty() || t.starts_with("./") || (t.size() > 2 && t.starts_with("../")))) {
    const auto spaces = QX_TRY(gather_wiki_link_entries(store));
    const auto current = current_workspace(spaces, request.currentFilePath);
    const bool wants_dir = t.ends_with('/');
    // Labels carry no trailing slash, so they are compared with this shortened text; `t` keeps the
    // slash for the comparison with whole targets.
    std::string s = t;
    while (!s.empty() && s.back() == '/') s.pop_back();
    // In order of priority. An entry may land in several groups, which is harmless because a
    // single group decides the result.
    std::vector<EntryView> qualified, same_folder, same_workspace, anywhere;
    const auto slash = t.find('/');
    // Splits at the first slash: "Notes/docs/a" gives the workspace name "Notes" and the rest
    // "docs/a".
    const std::string prefix = slash == std::string::npos ? std::string() : t.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : t.substr(slash + 1);
    std::optional<std::string> folder;
    if (request.currentFilePath) {
      std::string parent = parent_path_text(*request.currentFilePath);
      // A path that is its own parent, such as "/", has no containing folder to prefer.
      if (!parent.empty() && parent != *request.currentFilePath) folder = parent;
    }
    auto visit = [&](const EntryView& e) {
      // Tested before the kind check below, so "Notes/docs" without a trailing slash can still
      // reach the folder "docs" in the workspace "Notes".
      if (slash != std::string::npos && e.space->name == prefix &&
          (e.target_is(rest) || e.basename() == rest || e.relative() == rest)) {
        qualified.push_back(e);
      }
      if (e.is_dir() != wants_dir) return;
      const bool labelled = e.label() == s;
      if (folder && labelled &&
          parent_path_text(workspace_absolute_path(e.space->root, e.relative())) == *folder) {
        same_folder.push_back(e);
      }
      if (current && e.space->id == *current && labelled) same_workspace.push_back(e);
      // Besides the bare label, this accepts the full path inside a workspace, such as "docs/a",
      // in any registered folder.
      if (labelled || e.target_is(t)) anywhere.push_back(e);
    };
    for (const auto& space : spaces) {
      visit({&space, nullptr});
      for (const auto& m : space.catalog->members) {
        // The root was visited just above; a member with an empty path would count it twice and
        // turn a clear link ambiguous.
        if (m.relative.size != 0) visit({&space, &m});
      }
    }
    // The first group with an entry decides, and there is no falling through. One match in the
    // same folder wins over three elsewhere, but two in the same folder are ambiguous.
    for (auto* group : {&qualified, &same_folder, &same_workspace, &anywhere}) {
      if (!group->empty()) {
        chosen = group->size();
        // Copied out here because the views point into `spaces`, which ends with this block.
        if (chosen == 1) chosen_one = group->front().entry();
        break;
      }
    }
  }
  const WikiLinkEntry* one = chosen_one ? &*chosen_one : nullptr;
  WikiLinkResolveResult result;
  // With no single entry, chosen is either 0 for "notFound" or at least 2 for "ambiguous".
  result.state = one ? (one->available ? "exact" : "unavailable") : chosen == 0 ? "notFound" : "ambiguous";
  if (one) {
    result.absolutePath = workspace_absolute_path(one->rootPath, one->relativePath);
    result.tooltip = tooltip_of(*one);
    result.icon = std::string(icon_of(one->isDir));
    result.workspaceId = one->workspaceId;
  }
  return result;
}

Result<RelationTargetSearchResult> search_relation_targets(const fs::FolderStore& store,
                                                           const RelationTargetSearchRequest& request) {
  auto roots = QX_TRY(profile_answer(fs::list_structured_folder_roots(store)));
  const fs::StructuredRootEntry* found = nullptr;
  for (const auto& root : roots) {
    // The loop runs to the end, so if several roots carry the same id the last one is used.
    if (root.folder_id && root.folder_id->to_string() == request.targetWorkspaceId) found = &root;
  }
  // An unknown id and a root without a readable summary both give a normal "notFound" answer,
  // decided before workspace access is needed.
  if (!found || !found->summary) return RelationTargetSearchResult{"notFound", {}};
  auto access = QX_TRY(fs::require_workspace_access(store));
  const CatalogPtr catalog = QX_TRY(read_catalog(*access, found->root_path));
  const std::string query = to_lower_full(trim_unicode_space(request.query));
  const std::uint64_t limit = limit_of(request.limit);
  std::vector<FileBrief> files;
  // By lower-cased name, then name; equal names keep catalog order.
  for (const std::uint32_t index : catalog->by_name) {
    if (files.size() >= limit) break;
    const CatalogMember& m = catalog->members[index];
    // An empty query matches everything; otherwise the text may occur in the name or in the stored
    // path, both already lower-cased.
    if (!query.empty() && !contains(catalog->view(m.lower_basename), query) &&
        !contains(catalog->view(m.lower_stored), query)) {
      continue;
    }
    files.push_back({m.id.to_string(), workspace_absolute_path(found->root_path, catalog->view(m.stored)),
                     std::string(catalog->view(m.basename)), m.is_dir});
  }
  // The files come from the catalog, not from the disk, so they are returned even when the root is
  // "unavailable".
  return RelationTargetSearchResult{is_directory(found->root_path) ? "ready" : "unavailable", std::move(files)};
}

}  // namespace quorex::workspace
