#include "workspace/services/link_search.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "core/unicode.h"
#include "folder_store/folder_registry.h"
#include "folder_store/structured/catalog_readers.h"
#include "folder_store/structured/structured_error.h"
#include "folder_store/transitions/transition_steps.h"
#include "folder_store/workspace_access/workspace_frames.h"
#include "folder_store/workspace_moves.h"
#include "json/writer.h"
#include "services/preferences/config_store.h"
#include "workspace/services/folder_members.h"

namespace quorex::workspace {

namespace {

namespace fs = folder_store;
using Member = fs::structured::StructuredMember;

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

template <class T>
Result<T> profile_answer(fs::ProfileResult<T>&& result) {
  if (!result) return fail(result.error().message());
  return std::move(*result);
}

Result<std::vector<Member>> read_members(fs::WorkspaceAccess& access, const std::string& root) {
  return fs::with_workspace_reader(access, root,
                                   [](sqlite::Database& db, const WorkspaceDescriptor&) -> Result<std::vector<Member>> {
                                     auto members = fs::structured::list_structured_folder_members(db);
                                     if (!members) return fail(fs::structured::structured_error_text(members.error()));
                                     return std::move(*members);
                                   });
}

std::string file_label(const std::string& basename) {
  auto dot = basename.rfind('.');
  if (dot == std::string::npos || dot == 0) return basename;
  return basename.substr(0, dot);
}

std::string parent_of(std::string_view relative) {
  auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

std::string relative_target(const WikiLinkEntry& e) {
  if (e.isDir) return e.relativePath.empty() ? std::string() : e.relativePath + "/";
  std::string parent = parent_of(e.relativePath);
  return parent.empty() ? e.label : parent + "/" + e.label;
}

std::string tooltip_of(const WikiLinkEntry& e) {
  return e.workspaceName + "/" + (e.isDir ? relative_target(e) : e.relativePath);
}

std::string_view icon_of(bool is_dir) { return is_dir ? "brenmoor-mono:folder" : "brenmoor-mono:file-outline"; }

std::string trimmed_text(std::string_view text) { return std::string(trim_unicode_space(text)); }

std::uint64_t limit_of(const std::optional<std::uint64_t>& limit) { return limit ? std::min<std::uint64_t>(*limit, 100) : 20; }

// The registered root that holds `file` with the longest root text; the later of equals.
std::optional<std::string> current_workspace(const std::vector<WikiLinkEntry>& entries,
                                             const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  const WikiLinkEntry* best = nullptr;
  for (const auto& e : entries) {
    if (!e.is_root() || !fs::path_has_component_prefix(*file, e.rootPath)) continue;
    if (!best || e.rootPath.size() >= best->rootPath.size()) best = &e;
  }
  if (!best) return std::nullopt;
  return best->workspaceId;
}

struct HiddenGlobs {
  std::vector<std::string> names;
  std::vector<std::string> paths;
};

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

bool glob_matches(const std::string& glob, const std::string& text, bool fold) {
  return ::fnmatch(glob.c_str(), text.c_str(), fold ? FNM_CASEFOLD : 0) == 0;
}

bool is_hidden(const HiddenGlobs& globs, const WikiLinkEntry& e) {
  std::string path = workspace_absolute_path(e.rootPath, e.relativePath);
  const bool fold = path.find('\\') != std::string::npos;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (const auto& glob : globs.names) {
    if (glob_matches(glob, e.basename, fold)) return true;
  }
  for (const auto& glob : globs.paths) {
    if (glob_matches(glob, path, fold)) return true;
  }
  return false;
}

// Counts behind the shortest unambiguous targets.
struct TargetCounts {
  std::unordered_map<std::string, int> labels;     // kind + lower-cased label
  std::unordered_map<std::string, int> targets;    // workspace-relative target
  std::unordered_map<std::string, int> in_folder;  // workspace id + target

  explicit TargetCounts(const std::vector<const WikiLinkEntry*>& visible) {
    for (const auto* e : visible) {
      ++labels[std::string(e->isDir ? "d" : "f") + to_lower_full(e->label)];
      const std::string target = relative_target(*e);
      ++targets[target];
      ++in_folder[e->workspaceId + "\n" + target];
    }
  }

  std::string shortest(const WikiLinkEntry& e) const {
    if (e.is_root()) return e.workspaceName + "/";
    auto count = [](const auto& map, const std::string& key) {
      auto found = map.find(key);
      return found == map.end() ? 0 : found->second;
    };
    if (count(labels, std::string(e.isDir ? "d" : "f") + to_lower_full(e.label)) == 1) {
      return e.isDir ? e.label + "/" : e.label;
    }
    const std::string target = relative_target(e);
    if (count(targets, target) == 1) return target;
    if (count(in_folder, e.workspaceId + "\n" + target) > 1) {
      std::string parent = parent_of(e.relativePath);
      return e.workspaceName + "/" + (parent.empty() ? "" : parent + "/") + e.basename;
    }
    return e.workspaceName + "/" + target;
  }
};

void write_nullable(json::Writer& w, std::string_view key, const std::optional<std::string>& value) {
  w.key(key);
  if (value) {
    w.string(*value);
  } else {
    w.null();
  }
}

std::string parent_path_text(const std::string& path) {
  return std::filesystem::path(path).parent_path().lexically_normal().native();
}

}  // namespace

std::string workspace_absolute_path(std::string_view root, std::string_view relative) {
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  if (relative.empty()) return std::string(root);
  std::string out(root);
  if (out.empty() || out.back() != '/') out += '/';
  out += relative;
  return out;
}

Result<std::vector<WikiLinkEntry>> gather_wiki_link_entries(const fs::FolderStore& store) {
  auto roots = QX_TRY(profile_answer(fs::list_structured_folder_roots(store)));
  std::vector<WikiLinkEntry> entries;
  if (roots.empty()) return entries;
  auto access = QX_TRY(fs::require_workspace_access(store));
  for (const auto& root : roots) {
    if (!root.summary) {
      fs::transitions::log_warning("Wiki links left out " + root.root_path + ": " + root.summary.error().message());
      continue;
    }
    const std::string id = root.summary->folder_id.to_string();
    const std::string& name = root.summary->name;
    const bool available = is_directory(root.root_path);
    entries.push_back({id, root.root_path, name, "", name, name, available, true});
    auto members = QX_TRY(read_members(*access, root.root_path));
    for (const auto& m : members) {
      if (m.lifecycle != fs::structured::MemberLifecycle::Active) continue;
      std::string relative = m.relative_path;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      std::string_view trimmed = relative;
      while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
      while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
      if (trimmed.empty()) continue;
      const bool dir = m.member_kind == fs::structured::MemberKind::Directory;
      entries.push_back({id, root.root_path, name, std::string(trimmed), m.basename,
                         dir ? m.basename : file_label(m.basename), available, dir});
    }
  }
  return entries;
}

Result<std::string> search_wiki_links(const fs::FolderStore& store, const WikiLinkSearchRequest& request) {
  const HiddenGlobs globs = hidden_globs();
  const auto entries = QX_TRY(gather_wiki_link_entries(store));
  const auto current = current_workspace(entries, request.currentFilePath);
  const std::uint64_t limit = limit_of(request.limit);
  const std::string query = to_lower_full(trim_unicode_space(request.query));

  std::vector<const WikiLinkEntry*> visible;
  for (const auto& e : entries) {
    if (!e.is_root() && (e.isDir || e.relativePath.find('/') != std::string::npos)) continue;
    if (!e.is_root() && is_hidden(globs, e)) continue;
    visible.push_back(&e);
  }
  struct Match {
    const WikiLinkEntry* entry;
    std::string workspace_key;
    std::string label_key;
  };
  std::vector<Match> matches;
  for (const auto* e : visible) {
    std::string label = to_lower_full(e->label);
    std::string workspace = to_lower_full(e->workspaceName);
    if (!query.empty() && label.find(query) == std::string::npos &&
        to_lower_full(e->basename).find(query) == std::string::npos &&
        to_lower_full(e->relativePath).find(query) == std::string::npos &&
        workspace.find(query) == std::string::npos) {
      continue;
    }
    matches.push_back({e, std::move(workspace), std::move(label)});
  }
  std::stable_sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) {
    if (a.entry->is_root() != b.entry->is_root()) return a.entry->is_root();
    if (current) {
      const bool ac = a.entry->workspaceId == *current, bc = b.entry->workspaceId == *current;
      if (ac != bc) return ac;
    }
    if (a.workspace_key != b.workspace_key) return a.workspace_key < b.workspace_key;
    return a.label_key < b.label_key;
  });
  if (matches.size() > limit) matches.resize(limit);

  const TargetCounts counts(visible);
  std::vector<std::string> unavailable;
  json::Writer w;
  w.begin_object();
  w.key("state");
  bool any_available = false;
  for (const auto& m : matches) any_available = any_available || m.entry->available;
  w.string(matches.empty() ? "notFound" : any_available ? "ready" : "unavailable");
  w.key("candidates");
  w.begin_array();
  for (const auto& m : matches) {
    const WikiLinkEntry& e = *m.entry;
    if (!e.available && std::find(unavailable.begin(), unavailable.end(), e.workspaceId) == unavailable.end()) {
      unavailable.push_back(e.workspaceId);
    }
    const std::string target = counts.shortest(e);
    const std::string parent = parent_of(e.relativePath);
    w.begin_object();
    w.key("id");
    w.string(workspace_absolute_path(e.rootPath, e.relativePath));
    w.key("target");
    w.string(target);
    w.key("label");
    w.string(e.label);
    w.key("subtitle");
    w.string(target == e.label || parent.empty() ? e.workspaceName : e.workspaceName + " \u00b7 " + parent);
    w.key("icon");
    w.string(icon_of(e.isDir));
    w.key("tooltip");
    w.string(tooltip_of(e));
    w.key("availability");
    w.string(e.available ? "available" : "unavailable");
    w.end_object();
  }
  w.end_array();
  w.key("unavailableWorkspaceIds");
  w.begin_array();
  for (const auto& id : unavailable) w.string(id);
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

Result<std::string> resolve_wiki_link(const fs::FolderStore& store, const WikiLinkResolveRequest& request) {
  const std::string t = trimmed_text(request.target);
  std::vector<const WikiLinkEntry*> chosen;
  std::vector<WikiLinkEntry> entries;
  if (!(t.empty() || t.starts_with("./") || (t.size() > 2 && t.starts_with("../")))) {
    entries = QX_TRY(gather_wiki_link_entries(store));
    const auto current = current_workspace(entries, request.currentFilePath);
    const bool wants_dir = t.ends_with('/');
    std::string s = t;
    while (!s.empty() && s.back() == '/') s.pop_back();
    std::vector<const WikiLinkEntry*> qualified, same_folder, same_workspace, anywhere;
    const auto slash = t.find('/');
    std::optional<std::string> folder;
    if (request.currentFilePath) {
      std::string parent = parent_path_text(*request.currentFilePath);
      if (!parent.empty() && parent != *request.currentFilePath) folder = parent;
    }
    for (const auto& e : entries) {
      const std::string target = relative_target(e);
      if (slash != std::string::npos) {
        const std::string prefix = t.substr(0, slash), rest = t.substr(slash + 1);
        if (e.workspaceName == prefix && (target == rest || e.basename == rest || e.relativePath == rest)) {
          qualified.push_back(&e);
        }
      }
      if (e.isDir != wants_dir) continue;
      if (folder && e.label == s &&
          parent_path_text(workspace_absolute_path(e.rootPath, e.relativePath)) == *folder) {
        same_folder.push_back(&e);
      }
      if (current && e.workspaceId == *current && e.label == s) same_workspace.push_back(&e);
      if (e.label == s || target == t) anywhere.push_back(&e);
    }
    for (auto* group : {&qualified, &same_folder, &same_workspace, &anywhere}) {
      if (!group->empty()) {
        chosen = *group;
        break;
      }
    }
  }
  json::Writer w;
  w.begin_object();
  w.key("state");
  const WikiLinkEntry* one = chosen.size() == 1 ? chosen.front() : nullptr;
  w.string(one ? (one->available ? "exact" : "unavailable") : chosen.empty() ? "notFound" : "ambiguous");
  std::optional<std::string> path, tooltip, icon, id;
  if (one) {
    path = workspace_absolute_path(one->rootPath, one->relativePath);
    tooltip = tooltip_of(*one);
    icon = std::string(icon_of(one->isDir));
    id = one->workspaceId;
  }
  write_nullable(w, "absolutePath", path);
  write_nullable(w, "tooltip", tooltip);
  write_nullable(w, "icon", icon);
  write_nullable(w, "workspaceId", id);
  w.end_object();
  return std::move(w).take();
}

Result<std::string> search_relation_targets(const fs::FolderStore& store, const RelationTargetSearchRequest& request) {
  auto roots = QX_TRY(profile_answer(fs::list_structured_folder_roots(store)));
  const fs::StructuredRootEntry* found = nullptr;
  for (const auto& root : roots) {
    if (root.folder_id && root.folder_id->to_string() == request.targetWorkspaceId) found = &root;
  }
  if (!found || !found->summary) return std::string(R"({"state":"notFound","files":[]})");
  auto access = QX_TRY(fs::require_workspace_access(store));
  auto members = QX_TRY(read_members(*access, found->root_path));
  const std::string query = to_lower_full(trim_unicode_space(request.query));
  std::vector<FileBrief> files;
  for (const auto& m : members) {
    if (m.lifecycle != fs::structured::MemberLifecycle::Active) continue;
    if (!query.empty() && to_lower_full(m.basename).find(query) == std::string::npos &&
        to_lower_full(m.relative_path).find(query) == std::string::npos) {
      continue;
    }
    files.push_back({m.member_id.to_string(), workspace_absolute_path(found->root_path, m.relative_path), m.basename,
                     m.member_kind == fs::structured::MemberKind::Directory});
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const FileBrief& a, const FileBrief& b) { return cmp_lowercase(a.filename, b.filename); });
  const std::uint64_t limit = limit_of(request.limit);
  if (files.size() > limit) files.resize(limit);
  json::Writer w;
  w.begin_object();
  w.key("state");
  w.string(is_directory(found->root_path) ? "ready" : "unavailable");
  w.key("files");
  w.begin_array();
  for (const auto& file : files) write_json(w, file);
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

}  // namespace quorex::workspace
