#pragma once

// Wiki-link candidates and resolution over the member catalogs of every registered Workspace
// Folder, and the relation-target search of one Workspace Folder. Each bundle's catalog is kept
// between requests, read again once its commit revision moves.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "folder_store/folder_store.h"
#include "json/json.h"
#include "workspace/model/registry.h"

namespace quorex::workspace {

struct WikiLinkSearchRequest {
  std::string query;
  std::optional<std::string> currentFilePath;
  std::optional<json::Usize> limit;
};

struct WikiLinkResolveRequest {
  std::string target;
  std::optional<std::string> currentFilePath;
};

struct RelationTargetSearchRequest {
  std::string targetWorkspaceId;
  std::string query;
  std::optional<json::Usize> limit;
};

template <std::same_as<WikiLinkSearchRequest> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("WikiLinkSearchRequest", json::required("query", &R::query),
                         json::optional("currentFilePath", &R::currentFilePath), json::optional("limit", &R::limit));
}
template <std::same_as<WikiLinkResolveRequest> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("WikiLinkResolveRequest", json::required("target", &R::target),
                         json::optional("currentFilePath", &R::currentFilePath));
}
template <std::same_as<RelationTargetSearchRequest> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("RelationTargetSearchRequest", json::required("targetWorkspaceId", &R::targetWorkspaceId),
                         json::required("query", &R::query), json::optional("limit", &R::limit));
}

// One linkable root, file or folder of a registered Workspace Folder.
struct WikiLinkEntry {
  std::string workspaceId;
  std::string rootPath;
  std::string workspaceName;
  std::string relativePath;  // "/"-separated, empty for the root
  std::string basename;
  std::string label;
  bool available = false;
  bool isDir = false;
  bool is_root() const { return isDir && relativePath.empty(); }
};

// One offered wiki link: `availability` is "available" or "unavailable".
struct WikiLinkCandidate {
  std::string id;  // the absolute path
  std::string target;
  std::string label;
  std::string subtitle;
  std::string icon;
  std::string tooltip;
  std::string availability;
};

template <std::same_as<WikiLinkCandidate> T>
auto json_description(json::Tag<T>) {
  using C = T;
  return json::record<C>("WikiLinkCandidate", json::required("id", &C::id), json::required("target", &C::target),
                         json::required("label", &C::label), json::required("subtitle", &C::subtitle),
                         json::required("icon", &C::icon), json::required("tooltip", &C::tooltip),
                         json::required("availability", &C::availability));
}

// The candidates of a wiki-link search: state "ready", "notFound" or "unavailable".
struct WikiLinkSearchResult {
  std::string state;
  std::vector<WikiLinkCandidate> candidates;
  std::vector<std::string> unavailableWorkspaceIds;
};

// How a wiki-link target resolved: "exact", "ambiguous", "unavailable" or "notFound"; the
// four texts only for "exact" and "unavailable".
struct WikiLinkResolveResult {
  std::string state;
  std::optional<std::string> absolutePath;
  std::optional<std::string> tooltip;
  std::optional<std::string> icon;
  std::optional<std::string> workspaceId;
};

template <std::same_as<WikiLinkResolveResult> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("WikiLinkResolveResult", json::required("state", &R::state),
                         json::optional("absolutePath", &R::absolutePath), json::optional("tooltip", &R::tooltip),
                         json::optional("icon", &R::icon), json::optional("workspaceId", &R::workspaceId));
}

// The files of a relation-target search: state "ready", "unavailable" or "notFound".
struct RelationTargetSearchResult {
  std::string state;
  std::vector<FileBrief> files;
};

template <std::same_as<RelationTargetSearchResult> T>
auto json_description(json::Tag<T>) {
  using R = T;
  return json::record<R>("RelationTargetSearchResult", json::required("state", &R::state),
                         json::required("files", &R::files));
}

Result<WikiLinkSearchResult> search_wiki_links(const folder_store::FolderStore& store,
                                              const WikiLinkSearchRequest& request);
Result<WikiLinkResolveResult> resolve_wiki_link(const folder_store::FolderStore& store,
                                                const WikiLinkResolveRequest& request);
Result<RelationTargetSearchResult> search_relation_targets(const folder_store::FolderStore& store,
                                                           const RelationTargetSearchRequest& request);

}  // namespace quorex::workspace
